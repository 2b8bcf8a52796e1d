#pragma once

#include "toolkit/core/strings.h"

// One process per folder: an exclusive lock on a folder itself (flock on the folder, so no file
// is added to it), held by this process until it releases it or ends. Other processes that ask
// for the lock of the same folder are refused, whatever their process id or process namespace,
// as long as they share the kernel (a folder shared over a network file system cannot be locked
// so, and is refused).

// Takes the lock of `directory` (the working folder when empty) without waiting. A process holds
// one such lock: asking again for the folder whose lock it holds keeps that lock, and taking the
// lock of another folder releases the earlier one once the new one is held. Returns 0 on
// success; -1 with errno set when the lock cannot be taken: EWOULDBLOCK when another process
// holds it, or why the folder cannot be opened or locked.
long WSGFlockFolder(const WSCstring& directory);

// Releases the lock that WSGFlockFolder took, if any.
void WSGFunlockFolder();

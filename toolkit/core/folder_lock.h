#pragma once

#include "toolkit/core/strings.h"

// One process per folder: an exclusive lock on a folder itself (flock on the folder, so no file
// is added to it), held by this process until it releases it or ends. Other processes that ask
// for the lock of the same folder are refused, whatever their process id or process namespace,
// as long as they share the kernel (a folder shared over a network file system cannot be locked
// so, and is refused).
//
// A holder may mark the folder as kept (WSGFkeepFolder) once it knows it keeps the lock, a server
// once it listens, say. Until then the lock counts as held for a moment: another process asking
// for it waits for it, for a bounded time, instead of being refused at once.

// Takes the lock of `directory` (the working folder when empty). A process holds one such lock:
// asking again for the folder whose lock it holds keeps that lock, and taking the lock of another
// folder releases the earlier one once the new one is held. While another process holds the lock
// without having kept the folder, waits up to `wait_ms` milliseconds (measured on a steady clock)
// for it to be released. Returns 0 on success; -1 with errno set when the lock cannot be taken:
// EWOULDBLOCK when another process holds it (kept, or past the wait), or why the folder cannot be
// opened or locked.
long WSGFlockFolder(const WSCstring& directory, long wait_ms = 0);

// Marks the folder whose lock this process holds as kept, so that other processes asking for its
// lock are refused at once. The mark goes with the lock. Returns 0, or -1 with errno set (also
// when no lock is held).
long WSGFkeepFolder();

// Releases the lock that WSGFlockFolder took, if any.
void WSGFunlockFolder();

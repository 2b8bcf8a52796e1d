#pragma once

#include "toolkit/core/strings.h"

// One process per folder: an exclusive lock on a lock file in the folder, which the first process
// to lock the folder creates with mode 0600, held by this process until it releases it or ends.
// Other processes that ask for the lock of the same folder are refused, whatever their process id
// or process namespace, as long as they share the kernel (a folder shared over a network file
// system without such locks is refused).
//
// Only a process that may open the lock file for writing can take its lock or hold it up: with
// mode 0600, the lock file's owner (and the superuser). The lock is an open file description's
// write lock (fcntl), so a process that can only read the folder, whatever lock it takes on the
// folder itself, keeps nobody from locking the folder. The lock file stays when the lock is
// released: removing it would let a process that opened it just before lock a file that no
// longer has the name.
//
// A holder may mark the folder as kept (WSGFkeepFolder) once it knows it keeps the lock, a server
// once it listens, say. Until then the lock counts as held for a moment: another process asking
// for it waits for it, for a bounded time, instead of being refused at once.

// Takes the lock of `directory` (the working folder when empty), through its lock file named
// `lock_name` (a name without '/'), created when missing. A process holds one such lock: asking
// again for the folder whose lock it holds keeps that lock, and taking the lock of another folder
// releases the earlier one once the new one is held. While another process holds the lock without
// having kept the folder, waits up to `wait_ms` milliseconds (measured on a steady clock) for it
// to be released. Returns 0 on success; -1 with errno set when the lock cannot be taken:
// EWOULDBLOCK when another process holds it (kept, or past the wait), or why the folder or its
// lock file cannot be opened or locked (EINVAL when something other than a regular file has the
// lock file's name, ELOOP when a symbolic link has it).
long WSGFlockFolder(const WSCstring& directory, const char* lock_name, long wait_ms = 0);

// Marks the folder whose lock this process holds as kept, so that other processes asking for its
// lock are refused at once. The mark goes with the lock. Returns 0, or -1 with errno set (also
// when no lock is held).
long WSGFkeepFolder();

// Releases the lock that WSGFlockFolder took, if any.
void WSGFunlockFolder();

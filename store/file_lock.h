#pragma once
// Advisory locks between processes, taken with a bounded wait so that a process that holds a lock
// for too long costs the others an error, not a hang. Locks belong to the open file (open file
// description), so they end when it is closed or the process ends, and two opens of one file
// exclude each other even within one process.

#include <chrono>
#include <string>

namespace ql {

enum class LockKind { Shared, Exclusive };

enum class LockOutcome {
    Locked,
    TimedOut,    // another holder kept it for the whole wait
    Unsupported, // the file system keeps no locks; the caller goes on without one
    Failed,      // any other error (reason in `error`)
};

// The change lock of a file: one byte far past any data, locked (a lock beyond the end of a file
// changes nothing in it). Waiting is in turn: an exclusive waiter holds a second byte, the
// turnstile, while it waits, so a holder that comes back for the lock at once queues behind it
// instead of taking it again before the waiter ever sees it free. Exclusive needs a descriptor
// open for writing, shared one open for reading.
LockOutcome lockFile(int fd, LockKind kind, std::chrono::milliseconds wait, std::string& error);
// Only when no conflicting lock is held; nothing is waited for.
LockOutcome tryLockFile(int fd, LockKind kind, std::string& error);
void unlockFile(int fd);

// An exclusive lock on the whole of whatever `fd` opens, folders too (flock).
LockOutcome lockWhole(int fd, std::chrono::milliseconds wait, std::string& error);

} // namespace ql

#pragma once
// Advisory whole-file locks between processes (flock): one writer at a time, taken with a
// bounded wait so that a process that holds a lock for too long costs the others an error, not
// a hang. Locks belong to the open file, so they end when it is closed or the process ends.

#include <chrono>
#include <string>

namespace ql {

enum class LockKind { Shared, Exclusive };

enum class LockOutcome {
    Locked,
    TimedOut,    // another process held the lock for the whole wait
    Unsupported, // the file system keeps no locks; the caller goes on without one
    Failed,      // any other error (reason in `error`)
};

// Takes the lock on `fd`, trying again every few milliseconds until `wait` has passed.
LockOutcome lockFile(int fd, LockKind kind, std::chrono::milliseconds wait, std::string& error);

// Takes the lock only when nobody holds a conflicting one.
LockOutcome tryLockFile(int fd, LockKind kind, std::string& error);

void unlockFile(int fd);

} // namespace ql

/*
 * Implements locks between processes: open-file-description fcntl locks on single bytes far past a
 * file's data, and flock for whole-file locks. Every wait is a loop of non-blocking tries with
 * growing pauses until a deadline. An exclusive lockFile() first takes a turnstile byte, then the
 * change byte, and then drops the turnstile.
 */
#include "store/file_lock.h"

#include "store/posix_file.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <functional>
#include <sys/file.h>
#include <thread>

namespace ql {

namespace {

// Past any record file (they hold at most a few megabytes) and below every file system's limit.
constexpr off_t kChangeByte = off_t{1} << 40;
constexpr off_t kTurnstileByte = kChangeByte + 1;

LockOutcome outcomeOfError(int error, std::string& text) {
    switch (error) {
    // fcntl reports a lock held elsewhere with either of these, so both count as a reason to keep
    // waiting.
    case EAGAIN:
    case EACCES:
        return LockOutcome::TimedOut;
    case ENOLCK:
    case EOPNOTSUPP:
    case EINVAL: // a kernel without open-file-description locks
        return LockOutcome::Unsupported;
    default:
        text = "无法锁定文件：" + systemReason(error);
        return LockOutcome::Failed;
    }
}

LockOutcome setByteLock(int fd, short type, off_t byte, std::string& error) {
    struct flock lock {};
    lock.l_type = type;
    lock.l_whence = SEEK_SET;
    lock.l_start = byte;
    lock.l_len = 1;
    // F_OFD_SETLK never blocks; a try cut short by a signal is repeated.
    while (::fcntl(fd, F_OFD_SETLK, &lock) != 0) {
        if (errno != EINTR)
            return outcomeOfError(errno, error);
    }
    return LockOutcome::Locked;
}

// Tries `attempt` until it stops reporting a lock held elsewhere or the deadline passes; short
// pauses first, since another process's change usually takes a few milliseconds.
LockOutcome retryUntil(std::chrono::steady_clock::time_point deadline,
                       const std::function<LockOutcome()>& attempt) {
    std::chrono::milliseconds pause(1);
    for (;;) {
        const LockOutcome outcome = attempt();
        const auto now = std::chrono::steady_clock::now();
        // Locked, Unsupported and Failed end the wait at once; only TimedOut is retried.
        if (outcome != LockOutcome::TimedOut || now >= deadline)
            return outcome;
        std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(pause, deadline - now));
        // Pauses go 1, 2, 4 and 8 ms, then 16 ms each time, and never run past the deadline.
        pause = std::min(pause * 2, std::chrono::milliseconds(16));
    }
}

} // namespace

LockOutcome tryLockFile(int fd, LockKind kind, std::string& error) {
    return setByteLock(fd, kind == LockKind::Exclusive ? F_WRLCK : F_RDLCK, kChangeByte, error);
}

LockOutcome lockFile(int fd, LockKind kind, std::chrono::milliseconds wait, std::string& error) {
    const auto deadline = std::chrono::steady_clock::now() + wait;
    // Shared lockers take no turnstile, so readers do not queue among themselves.
    if (kind == LockKind::Shared)
        return retryUntil(deadline, [&] { return tryLockFile(fd, kind, error); });
    const LockOutcome turn =
        retryUntil(deadline, [&] { return setByteLock(fd, F_WRLCK, kTurnstileByte, error); });
    if (turn != LockOutcome::Locked)
        return turn;
    const LockOutcome outcome = retryUntil(deadline, [&] { return tryLockFile(fd, kind, error); });
    std::string ignored;
    // The turnstile is released whatever the outcome; its own error goes to a separate text, so
    // the outcome's error text is kept.
    setByteLock(fd, F_UNLCK, kTurnstileByte, ignored);
    return outcome;
}

void unlockFile(int fd) {
    std::string ignored;
    setByteLock(fd, F_UNLCK, kChangeByte, ignored);
}

LockOutcome lockWhole(int fd, std::chrono::milliseconds wait, std::string& error) {
    return retryUntil(std::chrono::steady_clock::now() + wait, [&] {
        // flock locks also belong to the open file description; EWOULDBLOCK means another holder
        // has the lock.
        while (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            if (errno == EWOULDBLOCK)
                return LockOutcome::TimedOut;
            if (errno != EINTR)
                return outcomeOfError(errno, error);
        }
        return LockOutcome::Locked;
    });
}

} // namespace ql

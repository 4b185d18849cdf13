#include "store/file_lock.h"

#include "store/posix_file.h"

#include <algorithm>
#include <cerrno>
#include <sys/file.h>
#include <thread>

namespace ql {

LockOutcome tryLockFile(int fd, LockKind kind, std::string& error) {
    const int operation = (kind == LockKind::Exclusive ? LOCK_EX : LOCK_SH) | LOCK_NB;
    while (::flock(fd, operation) != 0) {
        switch (errno) {
        case EINTR:
            continue;
        case EWOULDBLOCK:
            return LockOutcome::TimedOut;
        case ENOLCK:
        case EOPNOTSUPP:
        case EINVAL:
            return LockOutcome::Unsupported;
        default:
            error = "无法锁定文件：" + systemReason(errno);
            return LockOutcome::Failed;
        }
    }
    return LockOutcome::Locked;
}

LockOutcome lockFile(int fd, LockKind kind, std::chrono::milliseconds wait, std::string& error) {
    using Clock = std::chrono::steady_clock;
    const Clock::time_point deadline = Clock::now() + wait;
    // Short pauses first: the other process's change usually takes a few milliseconds.
    std::chrono::milliseconds pause(1);
    for (;;) {
        const LockOutcome outcome = tryLockFile(fd, kind, error);
        if (outcome != LockOutcome::TimedOut)
            return outcome;
        const Clock::time_point now = Clock::now();
        if (now >= deadline)
            return LockOutcome::TimedOut;
        std::this_thread::sleep_for(std::min<Clock::duration>(pause, deadline - now));
        pause = std::min(pause * 2, std::chrono::milliseconds(16));
    }
}

void unlockFile(int fd) {
    while (::flock(fd, LOCK_UN) != 0 && errno == EINTR) {
    }
}

} // namespace ql

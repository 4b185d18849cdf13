#pragma once
// A fuzz target's own check: a broken promise stops the run like a crash, with the input kept.

namespace ql::fuzz {

inline void require(bool condition) {
    if (!condition)
        __builtin_trap();
}

} // namespace ql::fuzz

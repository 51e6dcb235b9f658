// Keeps exceptions out of C code. A function that GLib, GTK, libsoup or libmpv calls must not let
// one escape: the C frames beneath it cannot unwind, so it would end the program. The guard logs
// the exception's kind, and the operation ends through its own error path: the guard's `end`
// step where the callback alone would leave it unfinished.
#pragma once

#include <exception>
#include <string_view>
#include <utility>

namespace valdora::platform {

// Logs the exception being handled, by kind only: its message may hold addresses or secrets.
// Call from a catch block.
void logEscapedException(std::string_view where) noexcept;

// Logs, by kind, the exception a task ended with that no awaiter read; `file` and `line` tell
// where the task was let go ("task <file>:<line>" in the line; "task" when `file` is null).
void logUnreadException(const std::exception_ptr& error, const char* file, int line) noexcept;

// Runs `fn`; an exception it throws is logged and `fallback` returned instead.
template <typename R, typename Fn>
R guarded(std::string_view where, R fallback, Fn&& fn) noexcept {
    try {
        return std::forward<Fn>(fn)();
    } catch (...) {
        logEscapedException(where);
        return fallback;
    }
}

// Runs `fn`; an exception it throws is logged.
template <typename Fn>
void guarded(std::string_view where, Fn&& fn) noexcept {
    try {
        std::forward<Fn>(fn)();
    } catch (...) {
        logEscapedException(where);
    }
}

// Runs `fn`; an exception it throws is logged and `end` is run to end the operation through its
// error path, so that whoever waits for it is told (an exception from `end` is logged too).
template <typename Fn, typename End>
void guardedOrEnd(std::string_view where, Fn&& fn, End&& end) noexcept {
    try {
        std::forward<Fn>(fn)();
    } catch (...) {
        logEscapedException(where);
        guarded(where, std::forward<End>(end));
    }
}

}  // namespace valdora::platform

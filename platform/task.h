// Coroutines resumed on the GLib main loop: Task<T>, sleepFor, onWorker, and a test runner.
//
// A Task starts running when it is called. Awaiting it suspends the caller until it finishes;
// dropping it lets it run on to the end by itself (fire and forget). Every awaitable here
// resumes its coroutine from a main-loop callback, so coroutine code never runs on a worker.
#pragma once

#include <glib.h>

#include <chrono>
#include <coroutine>
#include <exception>
#include <functional>
#include <optional>
#include <stdexcept>
#include <system_error>
#include <thread>
#include <type_traits>
#include <utility>

#include "platform/callback_guard.h"

namespace valdora::platform {

template <typename T>
class Task;

namespace detail {

struct PromiseBase {
    std::coroutine_handle<> continuation;
    std::exception_ptr error;
    bool errorRead = false;
    bool detached = false;
    // Where the task was let go (detach); the log line of an exception nobody reads names it.
    const char* letGoFile = nullptr;
    int letGoLine = 0;

    std::suspend_never initial_suspend() noexcept { return {}; }
    void unhandled_exception() noexcept { error = std::current_exception(); }

    // Logs the exception the task ended with when no awaiter has read it: it would be lost.
    void reportUnread() noexcept {
        if (error && !errorRead) {
            logUnreadException(error, letGoFile, letGoLine);
        }
    }

    struct FinalAwaiter {
        bool await_ready() noexcept { return false; }
        template <typename P>
        std::coroutine_handle<> await_suspend(std::coroutine_handle<P> h) noexcept {
            auto& promise = h.promise();
            if (promise.continuation) {
                return promise.continuation;
            }
            if (promise.detached) {
                promise.reportUnread();
                h.destroy();
            }
            return std::noop_coroutine();
        }
        void await_resume() noexcept {}
    };
    FinalAwaiter final_suspend() noexcept { return {}; }
};

template <typename T>
struct Promise : PromiseBase {
    std::optional<T> value;
    Task<T> get_return_object();
    template <typename U>
    void return_value(U&& v) {
        value.emplace(std::forward<U>(v));
    }
    T take() {
        if (error) {
            errorRead = true;
            std::rethrow_exception(error);
        }
        return std::move(*value);
    }
};

template <>
struct Promise<void> : PromiseBase {
    Task<void> get_return_object();
    void return_void() noexcept {}
    void take() {
        if (error) {
            errorRead = true;
            std::rethrow_exception(error);
        }
    }
};

}  // namespace detail

template <typename T = void>
class [[nodiscard]] Task {
public:
    using promise_type = detail::Promise<T>;
    using Handle = std::coroutine_handle<promise_type>;

    Task() = default;
    explicit Task(Handle h) : m_handle(h) {}
    Task(Task&& other) noexcept : m_handle(std::exchange(other.m_handle, {})) {}
    Task& operator=(Task&& other) noexcept {
        if (this != &other) {
            release();
            m_handle = std::exchange(other.m_handle, {});
        }
        return *this;
    }
    Task(const Task&) = delete;
    Task& operator=(const Task&) = delete;
    ~Task() { release(); }

    bool done() const { return !m_handle || m_handle.done(); }

    // The result of a finished task; rethrows what the coroutine threw.
    T result() { return m_handle.promise().take(); }

    // Lets the coroutine run to its end without an owner. An exception it ends with is logged,
    // naming the place that let it go.
    void detach(const char* file = __builtin_FILE(), int line = __builtin_LINE()) {
        if (m_handle) {
            m_handle.promise().letGoFile = file;
            m_handle.promise().letGoLine = line;
        }
        release();
    }

    bool await_ready() const noexcept { return done(); }
    void await_suspend(std::coroutine_handle<> caller) noexcept {
        m_handle.promise().continuation = caller;
    }
    T await_resume() { return m_handle.promise().take(); }

private:
    void release() {
        if (!m_handle) {
            return;
        }
        if (m_handle.done()) {
            m_handle.promise().reportUnread();
            m_handle.destroy();
        } else {
            m_handle.promise().detached = true;
        }
        m_handle = {};
    }

    Handle m_handle;
};

namespace detail {
template <typename T>
Task<T> Promise<T>::get_return_object() {
    return Task<T>(std::coroutine_handle<Promise<T>>::from_promise(*this));
}
inline Task<void> Promise<void>::get_return_object() {
    return Task<void>(std::coroutine_handle<Promise<void>>::from_promise(*this));
}
}  // namespace detail

// Resumes after `ms` milliseconds, from a main-loop timer.
struct SleepFor {
    unsigned ms;
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> h) const {
        g_timeout_add_full(
            G_PRIORITY_DEFAULT, ms,
            [](gpointer data) -> gboolean {
                std::coroutine_handle<>::from_address(data).resume();
                return G_SOURCE_REMOVE;
            },
            h.address(), nullptr);
    }
    void await_resume() const noexcept {}
};
inline SleepFor sleepFor(unsigned ms) {
    return SleepFor{ms};
}

// Runs `fn` on a short-lived worker thread and resumes on the main loop with its result.
// `fn` takes and returns plain values and touches nothing that the main loop owns.
// An exception thrown by `fn` is rethrown at the co_await, and so is the std::system_error of
// a thread the system refuses to start.
template <typename Fn>
class OnWorker {
public:
    using R = std::invoke_result_t<Fn>;
    explicit OnWorker(Fn fn) : m_fn(std::move(fn)) {}

    bool await_ready() const noexcept { return false; }
    bool await_suspend(std::coroutine_handle<> h) {
        m_caller = h;
        try {
            startThread();
        } catch (const std::system_error&) {
            // No thread to run on: the awaiting task goes on at once and ends with the error.
            m_error = std::current_exception();
            return false;
        }
        return true;
    }
    R await_resume() {
        if (m_error) {
            std::rethrow_exception(m_error);
        }
        if constexpr (!std::is_void_v<R>) {
            return std::move(*m_value);
        }
    }

private:
    void startThread() {
        std::thread([this] {
            try {
                if constexpr (std::is_void_v<R>) {
                    m_fn();
                    m_value.emplace(true);
                } else {
                    m_value.emplace(m_fn());
                }
            } catch (...) {
                m_error = std::current_exception();
            }
            g_idle_add_full(
                G_PRIORITY_DEFAULT,
                [](gpointer data) -> gboolean {
                    static_cast<OnWorker*>(data)->m_caller.resume();
                    return G_SOURCE_REMOVE;
                },
                this, nullptr);
        }).detach();
    }

    using Stored = std::conditional_t<std::is_void_v<R>, bool, R>;
    Fn m_fn;
    std::coroutine_handle<> m_caller;
    std::optional<Stored> m_value;
    std::exception_ptr m_error;
};

template <typename Fn>
OnWorker<std::decay_t<Fn>> onWorker(Fn&& fn) {
    return OnWorker<std::decay_t<Fn>>(std::forward<Fn>(fn));
}

// Runs the default main loop until `task` finishes or `timeoutMs` passes.
// Returns whether the task finished. For tests and for start-up code that must wait.
template <typename T>
bool runUntilDone(Task<T>& task, unsigned timeoutMs = 10000) {
    bool timedOut = false;
    guint timer = g_timeout_add_full(
        G_PRIORITY_DEFAULT, timeoutMs,
        [](gpointer flag) -> gboolean {
            *static_cast<bool*>(flag) = true;
            return G_SOURCE_REMOVE;
        },
        &timedOut, nullptr);
    while (!task.done() && !timedOut) {
        g_main_context_iteration(nullptr, TRUE);
    }
    if (!timedOut) {
        g_source_remove(timer);
    }
    return task.done();
}

}  // namespace valdora::platform

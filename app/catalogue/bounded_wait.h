// A wait on a running task that can be given a deadline after it started: the deadline ends the
// wait, not the task, which runs on and whose result is then dropped.
#pragma once

#include <glib.h>

#include <algorithm>
#include <chrono>
#include <coroutine>
#include <cstdint>
#include <exception>
#include <memory>
#include <optional>
#include <utility>

#include "platform/callback_guard.h"
#include "platform/task.h"

namespace valdora::catalogue {

template <typename T>
class BoundedWait {
public:
    // Copies share one wait, so a callback of the task can arm the deadline.
    BoundedWait() : m_state(std::make_shared<State>()) {}

    // Starts watching `task` (once); without arm() the wait lasts until the task ends.
    void start(platform::Task<T> task) { watch(m_state, std::move(task)).detach(); }

    // Starts the deadline (once; later calls and calls after the end do nothing). Main loop only.
    void arm(std::chrono::milliseconds ms) {
        State& s = *m_state;
        if (s.settled || s.timer) {
            return;
        }
        s.timer = g_timeout_add_full(
            G_PRIORITY_DEFAULT, static_cast<guint>(std::max<std::int64_t>(0, ms.count())),
            [](gpointer data) -> gboolean {
                auto state = *static_cast<std::shared_ptr<State>*>(data);
                state->timer = 0;
                platform::guarded("wait deadline", [&state] { settle(*state); });
                return G_SOURCE_REMOVE;
            },
            new std::shared_ptr<State>(m_state),
            [](gpointer data) { delete static_cast<std::shared_ptr<State>*>(data); });
    }

    // Awaitable: the task's result, or nothing when the deadline came first. Rethrows what the
    // task threw.
    auto wait() { return Awaiter{m_state}; }

private:
    struct State {
        std::optional<T> value;
        std::exception_ptr error;
        bool settled = false;
        guint timer = 0;
        std::coroutine_handle<> waiter;
    };

    static void settle(State& s) {
        if (s.settled) {
            return;
        }
        s.settled = true;
        if (s.timer) {
            g_source_remove(s.timer);
            s.timer = 0;
        }
        if (auto waiter = std::exchange(s.waiter, {})) {
            waiter.resume();
        }
    }

    static platform::Task<void> watch(std::shared_ptr<State> state, platform::Task<T> task) {
        try {
            T value = co_await task;
            if (!state->settled) {
                state->value.emplace(std::move(value));
            }
        } catch (...) {
            if (!state->settled) {
                state->error = std::current_exception();
            }
        }
        settle(*state);
    }

    struct Awaiter {
        std::shared_ptr<State> state;
        bool await_ready() const noexcept { return state->settled; }
        void await_suspend(std::coroutine_handle<> h) { state->waiter = h; }
        std::optional<T> await_resume() {
            if (state->error) {
                std::rethrow_exception(state->error);
            }
            return std::move(state->value);
        }
    };

    std::shared_ptr<State> m_state;
};

}  // namespace valdora::catalogue

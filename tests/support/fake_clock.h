// A clock for coroutine tests: sleeps resume only when the test advances the time.
#pragma once

#include <coroutine>
#include <map>
#include <utility>

#include "platform/task.h"

namespace valdora::testing {

// Time that moves only when the test says so.
class FakeClock {
public:
    ~FakeClock() {
        // Whatever still waits ends now; its owner is gone and it only returns.
        while (!m_waiting.empty()) {
            auto handle = m_waiting.begin()->second;
            m_waiting.erase(m_waiting.begin());
            handle.resume();
        }
    }

    struct Awaiter {
        FakeClock& clock;
        long long due;
        bool await_ready() const noexcept { return false; }
        void await_suspend(std::coroutine_handle<> handle) {
            clock.m_waiting.emplace(std::make_pair(due, clock.m_sequence++), handle);
        }
        void await_resume() const noexcept {}
    };

    platform::Task<void> sleep(unsigned ms) { co_await Awaiter{*this, m_now + ms}; }

    void advance(long long ms) {
        long long until = m_now + ms;
        while (!m_waiting.empty() && m_waiting.begin()->first.first <= until) {
            auto it = m_waiting.begin();
            m_now = it->first.first;
            auto handle = it->second;
            m_waiting.erase(it);
            handle.resume();
        }
        m_now = until;
    }

    long long now() const { return m_now; }

private:
    long long m_now = 0;
    long long m_sequence = 0;
    std::map<std::pair<long long, long long>, std::coroutine_handle<>> m_waiting;
};

}  // namespace valdora::testing

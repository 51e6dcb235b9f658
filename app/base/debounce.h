// A one-shot main-loop timer that a new start replaces, removed when its owner goes.
#pragma once

#include <functional>

namespace valdora::base {

class Debounce {
public:
    Debounce() = default;
    ~Debounce();
    Debounce(const Debounce&) = delete;
    Debounce& operator=(const Debounce&) = delete;

    // Cancels a pending call and runs `action` once, `ms` milliseconds from now.
    void start(unsigned ms, std::function<void()> action);
    void cancel();
    bool pending() const { return m_source != 0; }

private:
    static int fire(void* self);

    unsigned m_source = 0;
    std::function<void()> m_action;
};

}  // namespace valdora::base

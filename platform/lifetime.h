// A screen's lifetime token: asynchronous work asks alive() after each co_await before it touches
// the screen that started it.
#pragma once

#include <memory>

namespace valdora::platform {

class Lifetime {
public:
    Lifetime() : m_alive(std::make_shared<bool>(true)) {}
    ~Lifetime() { *m_alive = false; }
    Lifetime(const Lifetime&) = delete;
    Lifetime& operator=(const Lifetime&) = delete;

    // A cheap copy that a coroutine keeps; it outlives the screen and then reads false.
    class Watch {
    public:
        explicit Watch(std::shared_ptr<bool> alive) : m_alive(std::move(alive)) {}
        bool alive() const { return *m_alive; }

    private:
        std::shared_ptr<bool> m_alive;
    };

    Watch watch() const { return Watch(m_alive); }
    bool alive() const { return *m_alive; }

private:
    std::shared_ptr<bool> m_alive;
};

}  // namespace valdora::platform

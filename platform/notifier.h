// A value with change listeners that fire only when the value really changes. Main loop only.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <utility>

namespace valdora::platform {

// Holds a value and calls its listeners when set() brings a different one. listen() stores a
// callback under a fresh id and returns a Connection, which must be kept, because destroying it
// removes the callback. The Connection holds the listener map weakly, so it may outlive the
// Notifier.
template <typename T>
class Notifier {
public:
    using Listener = std::function<void(const T&)>;

    // Disconnects its listener when destroyed (or on disconnect()).
    class Connection {
    public:
        Connection() = default;
        Connection(std::weak_ptr<std::map<int, Listener>> listeners, int id)
            : m_listeners(std::move(listeners)), m_id(id) {}
        Connection(Connection&& other) noexcept
            : m_listeners(std::move(other.m_listeners)), m_id(std::exchange(other.m_id, 0)) {}
        Connection& operator=(Connection&& other) noexcept {
            if (this != &other) {
                disconnect();
                m_listeners = std::move(other.m_listeners);
                m_id = std::exchange(other.m_id, 0);
            }
            return *this;
        }
        ~Connection() { disconnect(); }
        void disconnect() {
            // Ids start at 1, so 0 marks a connection that is empty, moved from or already
            // disconnected.
            if (auto listeners = m_listeners.lock(); listeners && m_id) {
                listeners->erase(m_id);
            }
            m_id = 0;
        }

    private:
        std::weak_ptr<std::map<int, Listener>> m_listeners;
        int m_id = 0;
    };

    explicit Notifier(T initial = T{}) : m_value(std::move(initial)) {}

    const T& value() const { return m_value; }

    void set(T value) {
        if (value == m_value) {
            return;
        }
        m_value = std::move(value);
        // A copy, so a listener may connect or disconnect while being called.
        auto listeners = *m_listeners;
        for (auto& [id, listener] : listeners) {
            // A listener removed earlier in this round is skipped; one added during it waits for
            // the next change.
            if (m_listeners->count(id)) {
                // Passes the current value: if a listener calls set() itself, those after it in
                // this round get the newer value.
                listener(m_value);
            }
        }
    }

    [[nodiscard]] Connection listen(Listener listener) {
        int id = ++m_nextId;
        m_listeners->emplace(id, std::move(listener));
        return Connection(m_listeners, id);
    }

private:
    T m_value;
    std::shared_ptr<std::map<int, Listener>> m_listeners =
        std::make_shared<std::map<int, Listener>>();
    int m_nextId = 0;
};

}  // namespace valdora::platform

// The route stack inside the window: one screen per route, the top one shown; routes can be
// awaited for a result, and the back keys ask the top route first.
#pragma once

#include <gtkmm.h>

#include <any>
#include <coroutine>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "platform/lifetime.h"
#include "platform/task.h"

namespace valdora::engine {

// A value handed over once to a coroutine waiting for it. The first complete() wins; the
// waiter resumes from a main-loop idle, never inside the call that completes it.
template <typename T>
class Handover {
    struct State {
        bool done = false;
        std::optional<T> value;
        std::coroutine_handle<> waiter;
    };

public:
    Handover() : m_state(std::make_shared<State>()) {}

    void complete(std::optional<T> value) {
        if (m_state->done) {
            return;
        }
        m_state->done = true;
        m_state->value = std::move(value);
        if (m_state->waiter) {
            g_idle_add_full(
                G_PRIORITY_DEFAULT,
                [](gpointer data) -> gboolean {
                    auto& state = *static_cast<std::shared_ptr<State>*>(data);
                    if (auto waiter = std::exchange(state->waiter, {})) {
                        waiter.resume();
                    }
                    return G_SOURCE_REMOVE;
                },
                new std::shared_ptr<State>(m_state),
                [](gpointer data) { delete static_cast<std::shared_ptr<State>*>(data); });
        }
    }
    bool completed() const { return m_state->done; }

    class Awaiter {
    public:
        explicit Awaiter(std::shared_ptr<State> state) : m_state(std::move(state)) {}
        bool await_ready() const noexcept { return m_state->done; }
        void await_suspend(std::coroutine_handle<> h) noexcept { m_state->waiter = h; }
        std::optional<T> await_resume() { return std::move(m_state->value); }

    private:
        std::shared_ptr<State> m_state;
    };
    Awaiter wait() const { return Awaiter(m_state); }

private:
    std::shared_ptr<State> m_state;
};

// What a route answers when the user goes back while it is on top.
enum class BackAnswer {
    Leave,  // pop the route (nothing happens on the first route)
    Stay,   // keep it: the route handled back itself or refuses to be left
};

// A full-window page. It builds its widgets from its state and builds its texts again on
// rebuild(), e.g. after a change of the interface language.
class Screen : public Gtk::Box {
public:
    Screen() : Gtk::Box(Gtk::ORIENTATION_VERTICAL) {}
    virtual void rebuild() {}
    virtual BackAnswer onBack() { return BackAnswer::Leave; }

    // True while the route is in a navigator's stack; asynchronous work checks it after each
    // wait before it touches the screen.
    bool alive() const { return m_lifetime.has_value(); }
    platform::Lifetime::Watch watch() const;

private:
    friend class Navigator;
    std::optional<platform::Lifetime> m_lifetime{std::in_place};
    Handover<std::any> m_result;
};

class Navigator : public Gtk::Stack {
public:
    Navigator();
    ~Navigator() override;

    void push(std::unique_ptr<Screen> screen);
    // Pushes `screen` and completes with the value it is popped with; nothing when it leaves
    // the stack otherwise or with a value of another type.
    template <typename T>
    platform::Task<std::optional<T>> pushForResult(std::unique_ptr<Screen> screen);
    // Replaces the top route (pushes when the stack is empty).
    void replace(std::unique_ptr<Screen> screen);
    // Pushes `screen` and removes every route beneath it.
    void pushAndRemoveAll(std::unique_ptr<Screen> screen);
    // Removes the top route, handing `result` to whoever awaits it; the last one stays.
    bool pop();
    template <typename T>
    bool pop(T result) {
        return popWith(std::any(std::move(result)));
    }
    // Removes the route of `screen` wherever it is in the stack (routes above it stay); a
    // screen that is not in the stack, or is its only route, stays. Returns whether it left.
    bool popRoute(Screen& screen);

    // The user asked to go back (a back key or the back button): the top route answers
    // first; a route that leaves is popped unless it is the first one. Returns whether a
    // route was popped or handled it.
    bool back();

    // Every route is rebuilt in place; the stack stays as it is.
    void rebuildAll();

    std::size_t depth() const { return m_routes.size(); }
    Screen* top() const { return m_routes.empty() ? nullptr : m_routes.back().get(); }

    // The navigator that holds `widget`, or none.
    static Navigator* of(Gtk::Widget& widget);

private:
    bool popWith(std::any result);
    void showTop();
    void drop(std::unique_ptr<Screen> screen, std::optional<std::any> result);
    void attachToWindow();
    bool onWindowKey(GdkEventKey* event);

    std::vector<std::unique_ptr<Screen>> m_routes;
    sigc::connection m_windowKeys;
};

template <typename T>
platform::Task<std::optional<T>> Navigator::pushForResult(std::unique_ptr<Screen> screen) {
    auto awaiter = screen->m_result.wait();
    push(std::move(screen));
    std::optional<std::any> result = co_await awaiter;
    if (result) {
        if (auto* value = std::any_cast<T>(&*result)) {
            co_return std::move(*value);
        }
    }
    co_return std::nullopt;
}

}  // namespace valdora::engine

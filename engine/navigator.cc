#include "engine/navigator.h"

namespace valdora::engine {

Navigator::Navigator() {
    set_hexpand(true);
    set_vexpand(true);
    set_transition_type(Gtk::STACK_TRANSITION_TYPE_NONE);
}

void Navigator::push(std::unique_ptr<Screen> screen) {
    add(*screen);
    screen->show();
    m_routes.push_back(std::move(screen));
    showTop();
}

void Navigator::replace(std::unique_ptr<Screen> screen) {
    std::unique_ptr<Screen> old;
    if (!m_routes.empty()) {
        old = std::move(m_routes.back());
        m_routes.pop_back();
    }
    push(std::move(screen));
    drop(std::move(old));
}

void Navigator::pushAndRemoveAll(std::unique_ptr<Screen> screen) {
    auto old = std::move(m_routes);
    m_routes.clear();
    push(std::move(screen));
    for (auto& route : old) {
        drop(std::move(route));
    }
}

bool Navigator::pop() {
    if (m_routes.size() < 2) {
        return false;
    }
    auto old = std::move(m_routes.back());
    m_routes.pop_back();
    showTop();
    drop(std::move(old));
    return true;
}

void Navigator::rebuildAll() {
    for (auto& route : m_routes) {
        route->rebuild();
    }
}

void Navigator::showTop() {
    if (auto* screen = top()) {
        set_visible_child(*screen);
    }
}

void Navigator::drop(std::unique_ptr<Screen> screen) {
    if (screen) {
        remove(*screen);
    }
}

}  // namespace valdora::engine

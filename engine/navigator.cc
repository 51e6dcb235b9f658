#include "engine/navigator.h"

#include <algorithm>
#include <iterator>

#include "engine/key_actions.h"
#include "engine/overlays.h"

namespace valdora::engine {

platform::Lifetime::Watch Screen::watch() const {
    if (m_lifetime) {
        return m_lifetime->watch();
    }
    return platform::Lifetime::Watch(std::make_shared<bool>(false));
}

Navigator::Navigator() {
    set_hexpand(true);
    set_vexpand(true);
    set_transition_type(Gtk::STACK_TRANSITION_TYPE_NONE);
    signal_hierarchy_changed().connect([this](Gtk::Widget*) { attachToWindow(); });
}

Navigator::~Navigator() {
    m_windowKeys.disconnect();
    for (auto& route : m_routes) {
        route->m_lifetime.reset();
        route->m_result.complete(std::nullopt);
    }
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
    drop(std::move(old), std::nullopt);
}

void Navigator::pushAndRemoveAll(std::unique_ptr<Screen> screen) {
    auto old = std::move(m_routes);
    m_routes.clear();
    push(std::move(screen));
    for (auto& route : old) {
        drop(std::move(route), std::nullopt);
    }
}

bool Navigator::pop() {
    return popWith(std::any());
}

bool Navigator::popWith(std::any result) {
    if (m_routes.size() < 2) {
        return false;
    }
    auto old = std::move(m_routes.back());
    m_routes.pop_back();
    showTop();
    std::optional<std::any> handed;
    if (result.has_value()) {
        handed = std::move(result);
    }
    drop(std::move(old), std::move(handed));
    return true;
}

bool Navigator::popRoute(Screen& screen) {
    auto found = std::find_if(m_routes.begin(), m_routes.end(),
                              [&](const auto& route) { return route.get() == &screen; });
    if (found == m_routes.end() || m_routes.size() < 2) {
        return false;
    }
    const bool wasTop = std::next(found) == m_routes.end();
    auto old = std::move(*found);
    m_routes.erase(found);
    if (wasTop) {
        showTop();
    }
    drop(std::move(old), std::nullopt);
    return true;
}

bool Navigator::back() {
    Screen* route = top();
    if (!route) {
        return false;
    }
    if (route->onBack() == BackAnswer::Stay) {
        return true;
    }
    return pop();
}

void Navigator::rebuildAll() {
    for (auto& route : m_routes) {
        route->rebuild();
    }
}

Navigator* Navigator::of(Gtk::Widget& widget) {
    for (Gtk::Widget* at = &widget; at; at = at->get_parent()) {
        if (auto* navigator = dynamic_cast<Navigator*>(at)) {
            return navigator;
        }
    }
    return nullptr;
}

void Navigator::showTop() {
    if (auto* screen = top()) {
        set_visible_child(*screen);
    }
}

// The route leaves the stack at once; its widgets are deleted from an idle, because the call
// that removes it often comes from a signal of one of those widgets.
void Navigator::drop(std::unique_ptr<Screen> screen, std::optional<std::any> result) {
    if (!screen) {
        return;
    }
    remove(*screen);
    // A dialog the route opened (say, when a download it started completes while it closes)
    // would otherwise stay over the routes beneath and take their keys.
    dismissOverlaysOf(*this, *screen);
    screen->m_lifetime.reset();
    screen->m_result.complete(std::move(result));
    g_idle_add_full(
        G_PRIORITY_DEFAULT_IDLE, [](gpointer) -> gboolean { return G_SOURCE_REMOVE; },
        screen.release(), [](gpointer data) { delete static_cast<Screen*>(data); });
}

void Navigator::attachToWindow() {
    m_windowKeys.disconnect();
    auto* window = dynamic_cast<Gtk::Window*>(get_toplevel());
    if (!window) {
        return;
    }
    (void)KeyTracker::of(*window);
    // After the window's own handler: the focused widget and its screen see the key first.
    m_windowKeys = window->signal_key_press_event().connect(
        [this](GdkEventKey* event) { return onWindowKey(event); }, true);
}

bool Navigator::onWindowKey(GdkEventKey* event) {
    KeyInput input = readKey(*this, *event);
    // An insensitive navigator lies beneath a modal overlay, which owns the back keys.
    if (input.action != KeyAction::Back || !input.isDown() || !get_is_drawable() ||
        !is_sensitive()) {
        return false;
    }
    return back();
}

}  // namespace valdora::engine

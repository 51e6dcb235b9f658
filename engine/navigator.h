// The route stack inside the window: one screen per route, the top one shown.
#pragma once

#include <gtkmm.h>

#include <memory>
#include <vector>

namespace valdora::engine {

// A full-window page. It builds its widgets from its state and builds its texts again on
// rebuild(), e.g. after a change of the interface language.
class Screen : public Gtk::Box {
public:
    Screen() : Gtk::Box(Gtk::ORIENTATION_VERTICAL) {}
    virtual void rebuild() {}
};

class Navigator : public Gtk::Stack {
public:
    Navigator();

    void push(std::unique_ptr<Screen> screen);
    // Replaces the top route (pushes when the stack is empty).
    void replace(std::unique_ptr<Screen> screen);
    // Pushes `screen` and removes every route beneath it.
    void pushAndRemoveAll(std::unique_ptr<Screen> screen);
    // Removes the top route; the last one stays.
    bool pop();

    // Every route is rebuilt in place; the stack stays as it is.
    void rebuildAll();

    std::size_t depth() const { return m_routes.size(); }
    Screen* top() const { return m_routes.empty() ? nullptr : m_routes.back().get(); }

private:
    void showTop();
    void drop(std::unique_ptr<Screen> screen);

    std::vector<std::unique_ptr<Screen>> m_routes;
};

}  // namespace valdora::engine

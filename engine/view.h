// The embedding view: the widget filling the launcher's window, which loads the application
// library, runs its entry and hosts its widgets.
#pragma once

#include <gtkmm.h>

#include <memory>

#include "engine/plugin_registry.h"
#include "engine/project.h"

namespace valdora::engine {

// The entry every application library exports: started once, on the main loop, with the view
// and the project's arguments. Returns 0 when the application has started.
using AppEntry = int (*)(class View* view, int argc, const char* const* argv);
inline constexpr const char* kAppEntrySymbol = "valdora_app_main";

class View : public Gtk::Overlay {
public:
    // Prepares gtkmm for a program that created GTK itself.
    static View* create(std::shared_ptr<Project> project);

    explicit View(std::shared_ptr<Project> project);
    ~View() override;

    // Painted behind every screen and before the first one.
    void setBackground(const Gdk::RGBA& colour);

    PluginRegistry& pluginRegistry() { return m_registry; }
    const Project& project() const { return *m_project; }

    // The application's root widget. The first one completes the first frame.
    void setRoot(Gtk::Widget& root);

    // Emitted once, when the first frame of the application is complete. The window is hidden
    // until then, so the frame is the first widget tree the application built, laid out.
    sigc::signal<void>& signalFirstFrame() { return m_firstFrame; }
    bool firstFrameSent() const { return m_firstFrameSent; }

    // Where the application's entry is looked up: the project's library, or an entry set here
    // (an application linked into the program itself).
    void setEntry(AppEntry entry) { m_entry = entry; }

protected:
    void on_realize() override;
    void on_remove(Gtk::Widget* widget) override;
    bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;

private:
    void runApplication();
    void scheduleFirstFrame();

    std::shared_ptr<Project> m_project;
    PluginRegistry m_registry;
    Gdk::RGBA m_background;
    Gtk::Widget* m_root = nullptr;
    sigc::signal<void> m_firstFrame;
    bool m_started = false;
    bool m_firstFrameSent = false;
    AppEntry m_entry = nullptr;
    sigc::connection m_startIdle;
    sigc::connection m_frameIdle;
};

}  // namespace valdora::engine

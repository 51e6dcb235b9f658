/*
 * Hosts the application's widgets and starts its code. The first realisation queues an idle call
 * that takes the entry from m_entry or the project's library and runs it with this view and the
 * arguments. Setting a root queues a first-frame signal, sent once per view. A failed load, an
 * absent symbol or a nonzero result is logged and quits the default application.
 */
#include "engine/view.h"

#include <dlfcn.h>

#include <string>
#include <vector>

#include "platform/log.h"

namespace valdora::engine {

namespace {
void quitApplication() {
    if (GApplication* app = g_application_get_default()) {
        g_application_quit(app);
    }
}
}  // namespace

View* View::create(std::shared_ptr<Project> project) {
    Gtk::Main::init_gtkmm_internals();
    return Gtk::manage(new View(std::move(project)));
}

View::View(std::shared_ptr<Project> project) : m_project(std::move(project)), m_registry(this) {
    m_background.set_rgba(0, 0, 0, 1);
    set_app_paintable(true);
}

View::~View() {
    // Both idle callbacks capture this, so neither may stay queued after the view is gone.
    m_startIdle.disconnect();
    m_frameIdle.disconnect();
}

void View::setBackground(const Gdk::RGBA& colour) {
    m_background = colour;
    queue_draw();
}

void View::setRoot(Gtk::Widget& root) {
    if (m_root == &root) {
        return;
    }
    if (m_root) {
        // Removing the old child reaches on_remove, which clears m_root before the new root is
        // stored.
        remove();
    }
    m_root = &root;
    add(root);
    root.show();
    scheduleFirstFrame();
}

void View::on_remove(Gtk::Widget* widget) {
    // Also covers a root removed by other code: with m_root cleared, setRoot can add the same
    // widget again.
    if (widget == m_root) {
        m_root = nullptr;
    }
    Gtk::Overlay::on_remove(widget);
}

void View::on_realize() {
    Gtk::Overlay::on_realize();
    // A widget can be unrealised and realised again; the entry must still run only once.
    if (m_started) {
        return;
    }
    m_started = true;
    // From the loop, so that the launcher has registered the plug-ins before the entry runs.
    m_startIdle = Glib::signal_idle().connect([this] {
        runApplication();
        return false;
    });
}

void View::runApplication() {
    AppEntry entry = m_entry;
    if (!entry) {
        // The library stays loaded for the whole run: its widgets and callbacks live until exit.
        void* library = dlopen(m_project->libraryPath().c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!library) {
            platform::log(std::string("[Engine] Uygulama kitaplığı yüklenemedi: ") + dlerror());
            quitApplication();
            return;
        }
        entry = reinterpret_cast<AppEntry>(dlsym(library, kAppEntrySymbol));
        if (!entry) {
            platform::log(std::string("[Engine] Uygulama girişi bulunamadı: ") + kAppEntrySymbol);
            quitApplication();
            return;
        }
    }
    std::vector<const char*> argv;
    for (const auto& argument : m_project->entrypointArguments()) {
        argv.push_back(argument.c_str());
    }
    argv.push_back(nullptr);
    // The closing null is not counted: two arguments give three pointers and argc 2. The array
    // lives only until this function returns, so the entry must copy the pointers it keeps.
    int argc = static_cast<int>(argv.size()) - 1;
    if (entry(this, argc, argv.data()) != 0) {
        platform::log("[Engine] Uygulama başlatılamadı");
        quitApplication();
    }
}

void View::scheduleFirstFrame() {
    // A root replaced while the idle call is pending shares that call, and one set after the
    // signal queues nothing.
    if (m_firstFrameSent || m_frameIdle.connected()) {
        return;
    }
    // After the pending layout work, and outside the call that attached the root.
    m_frameIdle = Glib::signal_idle().connect([this] {
        m_firstFrameSent = true;
        m_firstFrame.emit();
        return false;
    });
}

bool View::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
    cr->set_source_rgba(m_background.get_red(), m_background.get_green(), m_background.get_blue(),
                        m_background.get_alpha());
    // Painted before the base class draws the children, so the background lies beneath them.
    cr->paint();
    return Gtk::Overlay::on_draw(cr);
}

}  // namespace valdora::engine

// The embedding view: the widget inside the launcher's window that hosts the application's screens.
#pragma once

#include <gtkmm.h>

namespace valdora::engine {

class View : public Gtk::Overlay {
public:
    View();

    // Paints the area behind every screen.
    void setBackground(const Gdk::RGBA& colour);

    // Emitted once, after the first frame of the view has been painted.
    sigc::signal<void>& signalFirstFrame() { return m_firstFrame; }

protected:
    bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;

private:
    Gdk::RGBA m_background;
    sigc::signal<void> m_firstFrame;
    bool m_firstFrameSent = false;
};

}  // namespace valdora::engine

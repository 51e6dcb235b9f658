#include "engine/view.h"

namespace valdora::engine {

View::View() { m_background.set_rgba(0, 0, 0, 1); }

void View::setBackground(const Gdk::RGBA& colour) {
    m_background = colour;
    queue_draw();
}

bool View::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
    cr->set_source_rgba(m_background.get_red(), m_background.get_green(), m_background.get_blue(),
                        m_background.get_alpha());
    cr->paint();
    bool handled = Gtk::Overlay::on_draw(cr);
    if (!m_firstFrameSent) {
        m_firstFrameSent = true;
        // After the paint: a listener showing the window must not run inside the draw.
        Glib::signal_idle().connect_once([this] { m_firstFrame.emit(); });
    }
    return handled;
}

}  // namespace valdora::engine

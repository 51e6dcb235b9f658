/*
 * Turns a primary-button drag into scroll offsets. The offset read as the drag begins is the base
 * for the whole drag, and each update passes that base less the pointer's travel to the callback.
 * The dragging flag outlives the end of the drag until the main loop is idle, so a click handler
 * running on the same release can still see it.
 */
#include "app/multiview/ui/multi_view_scroll_behavior.h"

#include <cmath>
#include <utility>

namespace valdora::multiview {

MultiViewScrollBehavior::MultiViewScrollBehavior(Gtk::Widget& area, Gtk::Widget& eventWidget,
                                                 Gtk::Orientation orientation, Position position,
                                                 ScrollTo scrollTo)
    : m_orientation(orientation),
      m_position(std::move(position)),
      m_scrollTo(std::move(scrollTo)),
      m_drag(Gtk::GestureDrag::create(area)) {
    eventWidget.add_events(Gdk::BUTTON_PRESS_MASK | Gdk::BUTTON_RELEASE_MASK |
                           Gdk::BUTTON1_MOTION_MASK);
    m_drag->set_button(GDK_BUTTON_PRIMARY);
    // Seen before the tabs and rows, which otherwise keep the press to themselves.
    m_drag->set_propagation_phase(Gtk::PHASE_CAPTURE);
    m_drag->signal_drag_begin().connect([this](double, double) {
        m_start = m_position();
        m_dragging = false;
    });
    m_drag->signal_drag_update().connect([this](double dx, double dy) {
        const double moved = m_orientation == Gtk::ORIENTATION_HORIZONTAL ? dx : dy;
        if (!m_dragging && std::abs(moved) < kDragThreshold) {
            return;
        }
        if (!m_dragging) {
            m_dragging = true;
            // The drag now owns the press: the tab or row under it gets no click.
            m_drag->set_state(Gtk::EVENT_SEQUENCE_CLAIMED);
        }
        // The content follows the pointer: from a start of 100, moving 30 right or down asks for
        // 70. Nothing is clamped here, so the value can be negative.
        m_scrollTo(m_start - moved);
    });
    m_drag->signal_drag_end().connect([this](double, double) {
        m_reset.disconnect();
        m_reset = Glib::signal_idle().connect([this] {
            m_dragging = false;
            return false;
        });
    });
}

MultiViewScrollBehavior::~MultiViewScrollBehavior() {
    // The idle handler captures this object, so it must not outlive it.
    m_reset.disconnect();
}

}  // namespace valdora::multiview

// Scrolling by dragging with the mouse, as with a finger: the picker's tab bar and lists follow
// a primary-button drag (the wheel scrolls as usual). Past a few pixels the drag takes the press
// from the tab or row under it, so the drag picks nothing.
#pragma once

#include <gtkmm.h>

#include <functional>

namespace valdora::multiview {

class MultiViewScrollBehavior {
public:
    using Position = std::function<double()>;
    using ScrollTo = std::function<void(double)>;

    // `area` is what the drag starts on; `eventWidget` is the widget with the window that
    // receives its pointer events (the same, or its canvas). `position` reads the scroll offset
    // along `orientation` and `scrollTo` sets it.
    MultiViewScrollBehavior(Gtk::Widget& area, Gtk::Widget& eventWidget,
                            Gtk::Orientation orientation, Position position, ScrollTo scrollTo);

    // How far the pointer moves before the press becomes a drag.
    static constexpr double kDragThreshold = 8;

    ~MultiViewScrollBehavior();
    MultiViewScrollBehavior(const MultiViewScrollBehavior&) = delete;
    MultiViewScrollBehavior& operator=(const MultiViewScrollBehavior&) = delete;

    // Whether the press being released became a drag: a click that it still produces picks
    // nothing. It holds until the release has been handled.
    bool dragged() const { return m_dragging; }

private:
    Gtk::Orientation m_orientation;
    Position m_position;
    ScrollTo m_scrollTo;
    Glib::RefPtr<Gtk::GestureDrag> m_drag;
    double m_start = 0;
    bool m_dragging = false;
    sigc::connection m_reset;
};

}  // namespace valdora::multiview

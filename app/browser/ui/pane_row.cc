/*
 * Lays out three panes side by side with a draggable divider between each pair. PaneRow asks its
 * width callback for the pane widths on every allocation and places the five children from left to
 * right. PaneDivider only reports a drag: one begin signal, then the distance from the press
 * point; turning that into new widths is left to the listener.
 */
#include "app/browser/ui/pane_row.h"

#include <algorithm>
#include <cmath>

namespace valdora::browser {

PaneDivider::PaneDivider() {
    set_size_request(static_cast<int>(kDividerWidth), -1);
    set_app_paintable(true);
    add_events(Gdk::BUTTON_PRESS_MASK | Gdk::BUTTON_RELEASE_MASK | Gdk::POINTER_MOTION_MASK);
}

// The cursor belongs to the GDK window, which exists only after the base class has realized the
// widget.
void PaneDivider::on_realize() {
    Gtk::EventBox::on_realize();
    get_window()->set_cursor(Gdk::Cursor::create(get_display(), "col-resize"));
}

// Draws a centred bar 2 wide and 40 high with rounded ends. In a 10 by 100 area x is 4 and y is
// 30, so the caps are centred at (5, 31) and (5, 69), and cairo joins the two arcs with straight
// sides.
bool PaneDivider::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
    const double w = get_allocated_width();
    const double h = get_allocated_height();
    const double handleH = 40;
    const double x = (w - 2) / 2;
    const double y = (h - handleH) / 2;
    cr->set_source_rgba(1, 1, 1, 0.24);
    cr->arc(x + 1, y + 1, 1, M_PI, 2 * M_PI);
    cr->arc(x + 1, y + handleH - 1, 1, 0, M_PI);
    cr->close_path();
    cr->fill();
    return true;
}

bool PaneDivider::on_button_press_event(GdkEventButton* event) {
    if (event->button != 1) {
        return false;
    }
    m_dragging = true;
    // Root coordinates are used because the divider itself moves during a drag, which would shift
    // window-relative positions under the pointer.
    m_startX = event->x_root;
    m_begin.emit();
    return true;
}

bool PaneDivider::on_motion_notify_event(GdkEventMotion* event) {
    if (!m_dragging) {
        return false;
    }
    // The offset is the total since the press, not a step: pressed at 500 and now at 530 gives 30.
    // Listeners must add it to the width at the start of the drag, not to the current one.
    m_moved.emit(event->x_root - m_startX);
    return true;
}

bool PaneDivider::on_button_release_event(GdkEventButton* event) {
    if (!m_dragging || event->button != 1) {
        return false;
    }
    m_dragging = false;
    m_moved.emit(event->x_root - m_startX);
    return true;
}

PaneRow::PaneRow(Gtk::Widget& left, Gtk::Widget& middle, Gtk::Widget& right, Widths widths)
    : m_widths(std::move(widths)) {
    set_has_window(false);
    set_redraw_on_allocate(false);
    // The order must match the widths array in on_size_allocate(), which pairs the two by index.
    m_children = {&left, &m_leftDivider, &middle, &m_rightDivider, &right};
    for (Gtk::Widget* child : m_children) {
        child->set_parent(*this);
    }
    m_leftDivider.show();
    m_rightDivider.show();
}

// Unparents the children without deleting them, so no pane is left pointing at a destroyed row.
PaneRow::~PaneRow() {
    for (Gtk::Widget*& child : m_children) {
        if (child) {
            child->unparent();
            child = nullptr;
        }
    }
}

Gtk::SizeRequestMode PaneRow::get_request_mode_vfunc() const {
    return Gtk::SIZE_REQUEST_CONSTANT_SIZE;
}

// A zero minimum keeps the panes' own minimum widths from forcing the window wider.
void PaneRow::get_preferred_width_vfunc(int& minimum, int& natural) const {
    minimum = 0;
    natural = kMinScreenWidth;
}

void PaneRow::get_preferred_height_vfunc(int& minimum, int& natural) const {
    minimum = 0;
    natural = 0;
    for (Gtk::Widget* child : m_children) {
        if (child && child->get_visible()) {
            int childMin = 0;
            int childNat = 0;
            child->get_preferred_height(childMin, childNat);
            minimum = std::max(minimum, childMin);
            natural = std::max(natural, childNat);
        }
    }
}

void PaneRow::get_preferred_height_for_width_vfunc(int, int& minimum, int& natural) const {
    get_preferred_height_vfunc(minimum, natural);
}

void PaneRow::get_preferred_width_for_height_vfunc(int, int& minimum, int& natural) const {
    get_preferred_width_vfunc(minimum, natural);
}

void PaneRow::on_size_allocate(Gtk::Allocation& allocation) {
    set_allocation(allocation);
    m_lastWidth = allocation.get_width();
    m_last = m_widths(m_lastWidth);
    const std::array<double, 5> widths = {m_last.left, kDividerWidth, m_last.middle, kDividerWidth,
                                          m_last.right};
    // The row has no window of its own, so children are placed in the parent window's coordinates,
    // starting at the allocation's x.
    double x = allocation.get_x();
    for (std::size_t i = 0; i < m_children.size(); ++i) {
        Gtk::Widget* child = m_children[i];
        const double next = x + widths[i];
        if (child) {
            int childMin = 0;
            int childNat = 0;
            // GTK expects a size request before an allocation; the result is deliberately unused.
            child->get_preferred_width(childMin, childNat);
            // Edges are rounded, not widths, so neighbours meet without gaps. Two widths of 100.4
            // from 0 give edges 0, 100 and 201, hence boxes of 100 and 101.
            Gtk::Allocation box(static_cast<int>(std::lround(x)), allocation.get_y(),
                                std::max(0, static_cast<int>(std::lround(next) - std::lround(x))),
                                allocation.get_height());
            child->size_allocate(box);
        }
        // Advances for an empty slot too, so the remaining children keep their places.
        x = next;
    }
}

// Visits the dividers as well, whatever the internals flag says, so that GTK draws them.
void PaneRow::forall_vfunc(gboolean, GtkCallback callback, gpointer data) {
    for (Gtk::Widget* child : m_children) {
        if (child) {
            callback(child->gobj(), data);
        }
    }
}

// The children are fixed at construction, so adding another has no effect; child_type_vfunc()
// reports the same to GTK.
void PaneRow::on_add(Gtk::Widget*) {}

void PaneRow::on_remove(Gtk::Widget* child) {
    for (Gtk::Widget*& slot : m_children) {
        if (slot == child) {
            // Visibility is read before unparent() gives up the row's reference. The slot is
            // emptied, not closed up, to keep indexes aligned with the widths.
            const bool visible = child->get_visible();
            child->unparent();
            slot = nullptr;
            if (visible) {
                queue_resize();
            }
        }
    }
}

GType PaneRow::child_type_vfunc() const {
    return G_TYPE_NONE;
}

}  // namespace valdora::browser

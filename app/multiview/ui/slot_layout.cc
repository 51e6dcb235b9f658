/*
 * Holds plain pointers to its children and gives each visible one a rectangle chosen by a callback
 * at every allocation. The container asks for no space of its own and has no window, so the
 * callback's coordinates are shifted by the container's origin before a child is placed.
 */
#include "app/multiview/ui/slot_layout.h"

#include <algorithm>
#include <cmath>

namespace valdora::multiview {

SlotLayout::SlotLayout(Place place)
    : Glib::ObjectBase("ValdoraSlotLayout"), m_place(std::move(place)) {
    set_has_window(false);
    set_redraw_on_allocate(false);
}

SlotLayout::~SlotLayout() {
    // Walks a copy, so a change to m_children during the loop cannot upset it. Children are
    // detached here, not deleted.
    for (Gtk::Widget* child : std::vector<Gtk::Widget*>(m_children)) {
        child->unparent();
    }
}

void SlotLayout::put(Gtk::Widget& child) {
    m_children.push_back(&child);
    child.set_parent(*this);
}

void SlotLayout::on_add(Gtk::Widget* child) {
    put(*child);
}

void SlotLayout::on_remove(Gtk::Widget* child) {
    auto it = std::find(m_children.begin(), m_children.end(), child);
    if (it != m_children.end()) {
        m_children.erase(it);
        // Read before unparenting; a hidden child took no space, so its removal needs no new
        // layout.
        const bool visible = child->get_visible();
        child->unparent();
        if (visible) {
            queue_resize();
        }
    }
}

void SlotLayout::forall_vfunc(gboolean, GtkCallback callback, gpointer data) {
    // The callback may remove the child it is given, which erases it from m_children; the copy
    // keeps the loop valid.
    for (Gtk::Widget* child : std::vector<Gtk::Widget*>(m_children)) {
        callback(child->gobj(), data);
    }
}

GType SlotLayout::child_type_vfunc() const {
    return Gtk::Widget::get_type();
}

Gtk::SizeRequestMode SlotLayout::get_request_mode_vfunc() const {
    return Gtk::SIZE_REQUEST_CONSTANT_SIZE;
}

// The layout takes the space it is given; its tiles shrink with it.
void SlotLayout::get_preferred_width_vfunc(int& minimum, int& natural) const {
    minimum = natural = 0;
}

void SlotLayout::get_preferred_height_vfunc(int& minimum, int& natural) const {
    minimum = natural = 0;
}

void SlotLayout::on_size_allocate(Gtk::Allocation& allocation) {
    set_allocation(allocation);
    for (Gtk::Widget* child : m_children) {
        if (!child->get_visible()) {
            continue;
        }
        // GTK wants every child measured before it is placed.
        Gtk::Requisition minimum, natural;
        child->get_preferred_size(minimum, natural);
        const Rect r = m_place(*child);
        // With the container at x 100, a rectangle at 10.4 starts at 110. A width of 0.3 rounds to
        // 0 and is raised to 1.
        Gtk::Allocation place(allocation.get_x() + static_cast<int>(std::lround(r.x)),
                              allocation.get_y() + static_cast<int>(std::lround(r.y)),
                              std::max(1, static_cast<int>(std::lround(r.width))),
                              std::max(1, static_cast<int>(std::lround(r.height))));
        child->size_allocate(place);
    }
}

}  // namespace valdora::multiview

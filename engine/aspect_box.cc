/*
 * Answers GTK's size negotiation for a single-child container so that height is derived from
 * width. GTK asks for the width range, then for the height at a chosen width, and finally hands
 * over an allocation, which goes on to the child. The ratio, width over height, is the only state
 * the methods share. It has to be positive, because the height is found by dividing by it.
 */
#include "engine/aspect_box.h"

#include <algorithm>
#include <cmath>

namespace valdora::engine {

// Never expanding: the height always follows the width, whatever a child would take.
AspectBox::AspectBox(double ratio) : m_ratio(ratio) {
    // Without a window of its own the box uses its parent's coordinates, so the child can be given
    // the box's allocation unchanged.
    set_has_window(false);
    set_vexpand(false);
}

Gtk::SizeRequestMode AspectBox::get_request_mode_vfunc() const {
    return Gtk::SIZE_REQUEST_HEIGHT_FOR_WIDTH;
}

void AspectBox::get_preferred_width_vfunc(int& minimum, int& natural) const {
    minimum = 0;
    natural = 0;
    // A missing or hidden child leaves both widths at 0.
    if (const Gtk::Widget* child = get_child(); child && child->get_visible()) {
        child->get_preferred_width(minimum, natural);
    }
}

// The ratio's height, or more where the child cannot be that low.
void AspectBox::get_preferred_height_for_width_vfunc(int width, int& minimum, int& natural) const {
    // At ratio 2.0 a width of 320 gives 160. A child that needs at least 180 at that width raises
    // the result to 180.
    minimum = static_cast<int>(std::lround(width / m_ratio));
    if (const Gtk::Widget* child = get_child(); child && child->get_visible()) {
        int childMinimum = 0;
        int childNatural = 0;
        child->get_preferred_height_for_width(width, childMinimum, childNatural);
        minimum = std::max(minimum, childMinimum);
    }
    // Equal values tell the parent that extra height is not wanted.
    natural = minimum;
}

void AspectBox::get_preferred_height_vfunc(int& minimum, int& natural) const {
    int widthMinimum = 0;
    int widthNatural = 0;
    // With no width given, the height is worked out for the child's natural width, or for 0
    // without a visible child.
    get_preferred_width_vfunc(widthMinimum, widthNatural);
    get_preferred_height_for_width_vfunc(widthNatural, minimum, natural);
}

void AspectBox::get_preferred_width_for_height_vfunc(int height, int& minimum, int& natural) const {
    minimum = 0;
    natural = static_cast<int>(std::lround(height * m_ratio));
}

void AspectBox::on_size_allocate(Gtk::Allocation& allocation) {
    set_allocation(allocation);
    if (Gtk::Widget* child = get_child(); child && child->get_visible()) {
        child->size_allocate(allocation);
    }
}

}  // namespace valdora::engine

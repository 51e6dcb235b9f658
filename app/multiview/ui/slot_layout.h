// A container that gives each child the rectangle a placement function names: the tiles and
// dividers of the multi-view, resized by their shares.
#pragma once

#include <gtkmm.h>

#include <functional>
#include <vector>

#include "app/multiview/multi_view_rules.h"

namespace valdora::multiview {

class SlotLayout : public Gtk::Container {
public:
    // The rectangle of a visible child, in the container's coordinates.
    using Place = std::function<Rect(Gtk::Widget& child)>;

    explicit SlotLayout(Place place);
    ~SlotLayout() override;

    void put(Gtk::Widget& child);

protected:
    void on_size_allocate(Gtk::Allocation& allocation) override;
    void forall_vfunc(gboolean includeInternals, GtkCallback callback, gpointer data) override;
    void on_add(Gtk::Widget* child) override;
    void on_remove(Gtk::Widget* child) override;
    GType child_type_vfunc() const override;
    Gtk::SizeRequestMode get_request_mode_vfunc() const override;
    void get_preferred_width_vfunc(int& minimum, int& natural) const override;
    void get_preferred_height_vfunc(int& minimum, int& natural) const override;

private:
    Place m_place;
    std::vector<Gtk::Widget*> m_children;
};

}  // namespace valdora::multiview

/*
 * Swaps the box's content for one video view and, under a realised window, realises that view
 * before returning.
 */
#include "engine/video_view_place.h"

namespace valdora::engine {

void placeVideoView(Gtk::Box& box, Gtk::Widget* view, const std::function<void()>& beforeRealize) {
    // get_children returns a separate vector, so removing children does not disturb the loop.
    for (Gtk::Widget* child : box.get_children()) {
        if (child != view) {
            box.remove(*child);
        }
    }
    if (!view) {
        return;
    }
    if (view->get_parent() != &box) {
        view->set_hexpand(true);
        view->set_vexpand(true);
        box.pack_start(*view, true, true);
        view->show();
    }
    Gtk::Widget* toplevel = view->get_toplevel();
    // In a window not yet realised, the view is left to GTK's normal realisation.
    if (!view->get_realized() && toplevel && toplevel->get_realized()) {
        if (beforeRealize) {
            beforeRealize();
        }
        gtk_widget_realize(view->gobj());
    }
}

}  // namespace valdora::engine

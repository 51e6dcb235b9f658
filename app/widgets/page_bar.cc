/*
 * Builds a page's title label and the bar that puts it after a back button. Both results are
 * managed, so the container they are packed into owns them.
 */
#include "app/widgets/page_bar.h"

#include "app/widgets/tv_back_button.h"

namespace valdora::widgets {

Gtk::Label* pageTitle(const std::string& text) {
    auto* title = Gtk::manage(new Gtk::Label(text));
    title->set_xalign(0);
    title->set_ellipsize(Pango::ELLIPSIZE_END);
    title->get_style_context()->add_class("valdora-page-title");
    return title;
}

Gtk::Box* pageBar(Gtk::Widget& title) {
    auto* bar = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 12));
    bar->set_margin_start(12);
    bar->set_margin_end(20);
    bar->set_margin_top(12);
    bar->set_margin_bottom(8);
    auto* back = Gtk::manage(new widgets::TvBackButton(Gdk::RGBA("#E2E8F0")));
    back->set_name("page-back");
    bar->pack_start(*back, false, false);
    // The title gets all width the arrow leaves, and its ellipsis absorbs any shortage.
    bar->pack_start(title, true, true);
    return bar;
}

}  // namespace valdora::widgets

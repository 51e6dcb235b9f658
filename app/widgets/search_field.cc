/*
 * Draws an entry whose two icons are set once and stay set, so its layout is the same with the
 * clear icon shown or hidden. The owner switches the icon through showClearIcon, as nothing here
 * watches the text; the switch queues a redraw, and on_draw then decides whether to cover the
 * icon.
 */
#include "app/widgets/search_field.h"

namespace valdora::widgets {

namespace {
constexpr const char* kSearchIcon = "system-search-symbolic";
constexpr const char* kClearIcon = "edit-clear-symbolic";
}  // namespace

SearchField::SearchField() {
    set_icon_from_icon_name(kSearchIcon, Gtk::ENTRY_ICON_PRIMARY);
    set_icon_from_icon_name(kClearIcon, Gtk::ENTRY_ICON_SECONDARY);
    // A hidden icon takes no clicks and shows the text cursor; neither changes its style.
    set_icon_activatable(false, Gtk::ENTRY_ICON_SECONDARY);
}

void SearchField::showClearIcon(bool shown) {
    if (shown == m_clearShown) {
        return;
    }
    m_clearShown = shown;
    set_icon_activatable(shown, Gtk::ENTRY_ICON_SECONDARY);
    queue_draw();
}

bool SearchField::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
    // The entry must draw first: the cover goes over the icon it has just painted.
    const bool handled = Gtk::Entry::on_draw(cr);
    if (!m_clearShown) {
        coverClearIcon(cr);
    }
    return handled;
}

void SearchField::coverClearIcon(const Cairo::RefPtr<Cairo::Context>& cr) {
    const Gdk::Rectangle area = get_icon_area(Gtk::ENTRY_ICON_SECONDARY);
    if (area.get_width() <= 0 || area.get_height() <= 0) {
        return;
    }
    // The background is rendered for the whole field but clipped to the icon, so the patch lines
    // up with its surroundings; restore lifts the clip.
    cr->save();
    cr->rectangle(area.get_x(), area.get_y(), area.get_width(), area.get_height());
    cr->clip();
    get_style_context()->render_background(cr, 0, 0, get_allocated_width(), get_allocated_height());
    cr->restore();
}

}  // namespace valdora::widgets

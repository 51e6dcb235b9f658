/*
 * Builds the rows shared by the player's popup menu and its dialog, then hands the finished widget
 * tree to the engine's overlay functions. Each row carries its position in the entries vector, and
 * clicking it closes the overlay with that position, which is how the returned task gets its
 * answer. The menu puts the rows in a scroller with an optional height cap; the dialog stacks them
 * in a plain box under an optional heading.
 */
#include "app/player/ui/player_menu.h"

#include <memory>
#include <utility>

#include "app/widgets/icon_glyphs.h"
#include "app/widgets/palette.h"
#include "engine/overlays.h"

namespace valdora::player {

namespace {

constexpr int kMenuIconSize = 18;

// One row: a button that closes its layer with its index when chosen.
Gtk::Button* entryRow(const PlayerMenuEntry& entry, std::size_t index, const char* rowClass) {
    // Managed widgets belong to the container they are packed into, so the caller must pack the
    // returned row.
    auto* row = Gtk::manage(new Gtk::Button());
    row->set_relief(Gtk::RELIEF_NONE);
    row->get_style_context()->add_class(rowClass);
    auto* content = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 10));
    if (entry.icon) {
        auto* icon = Gtk::manage(new engine::MaterialIcon(*entry.icon, kMenuIconSize));
        icon->setColor(entry.iconColor);
        content->pack_start(*icon, false, false);
    }
    if (!entry.badge.empty()) {
        auto* badge = Gtk::manage(new Gtk::Label());
        badge->set_text(entry.badge);
        badge->set_valign(Gtk::ALIGN_CENTER);
        badge->get_style_context()->add_class("valdora-player-menu-badge");
        content->pack_start(*badge, false, false);
    }
    auto* text = Gtk::manage(new Gtk::Label());
    text->set_text(entry.text);
    text->set_xalign(0);
    // The current style wins: an entry that is both current and danger gets only the first class.
    if (entry.current) {
        text->get_style_context()->add_class("valdora-player-menu-current");
    } else if (entry.danger) {
        text->get_style_context()->add_class("valdora-player-menu-danger");
    }
    content->pack_start(*text, true, true);
    if (entry.checked) {
        auto* check = Gtk::manage(new engine::MaterialIcon(widgets::icons::kCheck, kMenuIconSize));
        check->setColor(widgets::palette::amber());
        content->pack_start(*check, false, false);
    }
    row->add(*content);
    // The button holds a box rather than a plain label, so its spoken name is set by hand: badge
    // "EN" with text "English" reads "EN English".
    std::string name = entry.badge.empty() ? entry.text : entry.badge + " " + entry.text;
    row->get_accessible()->set_name(name);
    // The entry in use (checked, or the current speed or choice), for screen readers.
    if (entry.checked || entry.current) {
        row->get_accessible()->set_description("✓");
    }
    // An insensitive button emits no click, so a disabled entry cannot be the answer, though it
    // still takes up an index.
    row->set_sensitive(!entry.disabled);
    row->signal_clicked().connect([row, index] { engine::closeOverlay(*row, index); });
    return row;
}

}  // namespace

platform::Task<std::optional<std::size_t>> showPlayerMenu(Gtk::Widget& from, Gtk::Widget& anchor,
                                                          std::vector<PlayerMenuEntry> entries,
                                                          int maxHeight) {
    auto scroller = std::make_unique<Gtk::ScrolledWindow>();
    scroller->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
    scroller->set_propagate_natural_height(true);
    scroller->set_propagate_natural_width(true);
    // The scroller follows the natural height of its rows, so this only caps long menus; with 0
    // GTK's default of no maximum stays.
    if (maxHeight > 0) {
        scroller->set_max_content_height(maxHeight);
    }
    auto* list = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0));
    for (std::size_t i = 0; i < entries.size(); ++i) {
        list->pack_start(*entryRow(entries[i], i, "valdora-menu-option"), false, false);
    }
    scroller->add(*list);
    // A box cannot scroll by itself, so GTK wraps it in a viewport, and that is the child found
    // here. Tying its focus to the adjustment scrolls a row into view when the keyboard focus
    // reaches it.
    if (auto* viewport = dynamic_cast<Gtk::Container*>(scroller->get_child())) {
        viewport->set_focus_vadjustment(scroller->get_vadjustment());
    }
    scroller->show_all();
    return engine::showContentMenu<std::size_t>(from, std::move(scroller), anchor);
}

// The rows are not scrolled here, so the dialog grows with the number of entries.
platform::Task<std::optional<std::size_t>> showPlayerDialog(Gtk::Widget& from,
                                                            std::vector<PlayerMenuEntry> entries,
                                                            const std::string& title) {
    auto list = std::make_unique<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 6);
    if (!title.empty()) {
        auto* heading = Gtk::manage(new Gtk::Label());
        heading->set_text(title);
        heading->set_xalign(0);
        heading->get_style_context()->add_class("valdora-dialog-title");
        list->pack_start(*heading, false, false);
    }
    for (std::size_t i = 0; i < entries.size(); ++i) {
        list->pack_start(*entryRow(entries[i], i, "valdora-player-dialog-row"), false, false);
    }
    list->show_all();
    return engine::showContentDialog<std::size_t>(from, std::move(list));
}

}  // namespace valdora::player

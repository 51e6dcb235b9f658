/*
 * Builds the settings hub as a column of tiles under a title bar, and builds it again on rebuild()
 * or when the window's height crosses between the normal and the compact layout. build() clears
 * the screen and makes a tile per row of its table: a row with a page pushes that page's screen,
 * the one without starts refreshList(). on_size_allocate() measures the window and leaves the new
 * build to an idle callback held in m_relayout. refreshList() is a coroutine that can end after
 * the screen is gone, so it asks its watch before it navigates.
 */
#include "app/library/ui/settings_screen.h"

#include <functional>
#include <optional>
#include <utility>

#include "app/base/localisation.h"
#include "app/library/settings_refresh.h"
#include "app/library/ui/settings_routes.h"
#include "app/routes.h"
#include "app/widgets/icon_glyphs.h"
#include "app/widgets/page_bar.h"
#include "app/widgets/palette.h"
#include "engine/focus.h"
#include "engine/material_icon.h"
#include "platform/settings_store.h"

namespace valdora::library {

namespace {

using base::t;

// Sizes handed to MaterialIcon: the compact layout takes the main icon from 22 to 18 and the
// chevron from 14 to 12.
struct TileSizes {
    int icon, chevron;
};
constexpr TileSizes kNormal{22, 14};
constexpr TileSizes kCompact{18, 12};

// One tile: the amber icon on a faintly amber square, the title and description, a chevron.
Gtk::Button* _buildSettingTile(bool compact, const engine::MaterialGlyph& icon,
                               std::function<void()> onTap, const std::string& description,
                               const std::string& title) {
    const TileSizes& size = compact ? kCompact : kNormal;
    auto* tile = Gtk::manage(new Gtk::Button());
    tile->set_relief(Gtk::RELIEF_NONE);
    engine::addFocusStyles(*tile, engine::FocusRing);
    tile->get_style_context()->add_class("valdora-settings-tile");
    if (compact) {
        tile->get_style_context()->add_class("valdora-compact");
    }
    auto* row = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 14));
    auto* square = Gtk::manage(new Gtk::Box());
    square->get_style_context()->add_class("valdora-settings-tile-square");
    auto* glyph = Gtk::manage(new engine::MaterialIcon(icon, size.icon));
    glyph->setColor(widgets::palette::amber());
    square->pack_start(*glyph, false, false);
    square->set_valign(Gtk::ALIGN_CENTER);
    row->pack_start(*square, false, false);

    auto* texts = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 2));
    texts->set_valign(Gtk::ALIGN_CENTER);
    auto* heading = Gtk::manage(new Gtk::Label(title));
    heading->set_xalign(0);
    heading->get_style_context()->add_class("valdora-settings-tile-title");
    if (compact) {
        heading->get_style_context()->add_class("valdora-compact");
    }
    texts->pack_start(*heading, false, false);
    // The compact layout leaves the description out of view; the accessible description set below
    // carries it in both layouts.
    if (!compact) {
        auto* text = Gtk::manage(new Gtk::Label(description));
        text->set_xalign(0);
        text->set_line_wrap(true);
        text->get_style_context()->add_class("valdora-field-label");
        texts->pack_start(*text, false, false);
    }
    row->pack_start(*texts, true, true);
    auto* chevron =
        Gtk::manage(new engine::MaterialIcon(widgets::icons::kChevronRight, size.chevron));
    chevron->setColor(Gdk::RGBA("#64748B"));
    chevron->set_valign(Gtk::ALIGN_CENTER);
    row->pack_end(*chevron, false, false);
    tile->add(*row);
    tile->get_accessible()->set_name(title);
    tile->get_accessible()->set_description(description);
    tile->signal_clicked().connect(std::move(onTap));
    return tile;
}

}  // namespace

SettingsScreen::SettingsScreen() {
    set_name("settings-screen");
    build();
}

// The waiting idle callback holds this screen, so it must be dropped before the screen goes.
SettingsScreen::~SettingsScreen() {
    m_relayout.disconnect();
}

void SettingsScreen::rebuild() {
    build();
}

void SettingsScreen::build() {
    // get_children() returns a list of its own, so destroying the widgets does not disturb the
    // loop. Without this step a second build would add another bar and list below the first.
    for (Gtk::Widget* child : get_children()) {
        gtk_widget_destroy(child->gobj());
    }
    pack_start(*widgets::pageBar(*widgets::pageTitle(t("settings"))), false, false);

    auto* scroller = Gtk::manage(new Gtk::ScrolledWindow());
    scroller->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
    scroller->set_vexpand(true);
    auto* list = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, m_compact ? 8 : 12));
    list->set_margin_start(20);
    list->set_margin_end(20);
    list->set_margin_top(m_compact ? 4 : 12);
    list->set_margin_bottom(m_compact ? 8 : 20);

    // The handler copies make because it outlives this call. The navigator is looked up and the
    // page's screen made when the tile is tapped, not here; outside a navigator the tap does
    // nothing.
    auto open = [this](ScreenFactory make) {
        return [this, make] {
            if (engine::Navigator* navigator = engine::Navigator::of(*this)) {
                navigator->push(make());
            }
        };
    };
    // title and description are localisation keys. The title key also names the widget, so a tile
    // is called settings-tile-epg_settings whatever the language.
    struct Spec {
        engine::MaterialGlyph icon;
        const char* title;
        const char* description;
        std::optional<SettingsPage> page;
    };
    const Spec specs[] = {
        {widgets::icons::kAccountCircle, "account_management", "account_desc",
         SettingsPage::Accounts},
        {widgets::icons::kPlayCircleFilled, "player_settings", "player_desc", SettingsPage::Player},
        {widgets::icons::kCalendarToday, "epg_settings", "epg_desc", SettingsPage::Guide},
        {widgets::icons::kLanguage, "language_options", "language_desc", SettingsPage::Language},
        {widgets::icons::kImportExport, "backup_restore", "backup_restore_desc",
         SettingsPage::Backup},
        {widgets::icons::kRefresh, "refresh_list", "refresh_list_desc", std::nullopt},
    };
    for (const Spec& spec : specs) {
        std::function<void()> onTap;
        if (spec.page) {
            onTap = open(settingsPageRoute(*spec.page));
        } else {
            onTap = [this] { refreshList().detach(); };
        }
        // The description goes before the title here; both are strings, so swapping them would
        // still compile.
        Gtk::Button* tile = _buildSettingTile(m_compact, spec.icon, std::move(onTap),
                                              t(spec.description), t(spec.title));
        tile->set_name(std::string("settings-tile-") + spec.title);
        list->pack_start(*tile, false, false);
    }
    auto* version = Gtk::manage(new Gtk::Label(kVersionLine));
    version->set_name("settings-version");
    version->set_margin_top(m_compact ? 8 : 20);
    version->get_style_context()->add_class("valdora-settings-version");
    list->pack_start(*version, false, false);
    scroller->add(*list);
    pack_start(*scroller, true, true);
    show_all();
}

void SettingsScreen::on_size_allocate(Gtk::Allocation& allocation) {
    engine::Screen::on_size_allocate(allocation);
    // Outside a window the topmost widget is something else, the cast gives null and the layout
    // stays as it is.
    auto* window = dynamic_cast<Gtk::Window*>(get_toplevel());
    if (window == nullptr) {
        return;
    }
    // The window's height decides, not the screen's own. A rebuild already waiting holds off a
    // second one; the callback returns false, which ends its connection, so a later allocation can
    // schedule again.
    const bool compact = isCompactSettingsLayout(window->get_allocated_height());
    if (compact == m_compact || m_relayout.connected()) {
        return;
    }
    // Rebuilding inside an allocation would be ignored until the next one.
    m_relayout = Glib::signal_idle().connect([this, compact] {
        m_compact = compact;
        build();
        return false;
    });
}

platform::Task<void> SettingsScreen::refreshList() {
    // Taken before the wait, since the screen may be destroyed while the refresh runs; after it no
    // member may be touched until the watch reports the screen alive.
    platform::Lifetime::Watch watch = this->watch();
    co_await refreshChannelList(platform::settings());
    if (!watch.alive()) {
        co_return;
    }
    if (engine::Navigator* navigator = engine::Navigator::of(*this)) {
        navigator->pushAndRemoveAll(routes::startup());
    }
}

}  // namespace valdora::library

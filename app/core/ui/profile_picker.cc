/*
 * Shows the stored profiles as round buttons under a lock and a title, in a column that scrolls
 * vertically. The buttons are built once and owned by the picker, while the row boxes around them
 * are thrown away and rebuilt whenever the number that fits across changes. A size allocation
 * schedules an idle, and the idle regroups the buttons. A click passes a copy of its profile to
 * the callback given at construction.
 */
#include "app/core/ui/profile_picker.h"

#include <algorithm>

#include "app/base/localisation.h"
#include "app/core/profile_appearance.h"
#include "app/widgets/icon_glyphs.h"
#include "app/widgets/palette.h"
#include "engine/focus.h"
#include "engine/material_icon.h"

namespace valdora::core {
namespace {

// Tiles stand 22 px apart in both directions, at least 24 px from the window's sides; before
// the picker has a width, the rows are laid out for the default window.
constexpr int kGap = 22;
constexpr int kSideMargin = 24;
constexpr int kWideWindow = 1280;

void setSource(const Cairo::RefPtr<Cairo::Context>& cr, ProfileColor c, double alpha) {
    cr->set_source_rgba(c.red() / 255.0, c.green() / 255.0, c.blue() / 255.0, alpha);
}

}  // namespace

ProfilePicker::ProfilePicker(const std::vector<ProfileRecord>& profiles, std::string highlightedUrl,
                             std::function<void(const ProfileRecord&)> onSelect)
    : m_highlightedUrl(std::move(highlightedUrl)), m_onSelect(std::move(onSelect)) {
    set_name("profile-picker");
    set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
    set_hexpand(true);
    set_vexpand(true);
    auto* column = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 16));
    column->set_valign(Gtk::ALIGN_CENTER);
    column->set_halign(Gtk::ALIGN_FILL);
    column->set_margin_top(24);
    column->set_margin_bottom(24);
    auto* lock = Gtk::manage(new engine::MaterialIcon(widgets::icons::kLock, 48));
    lock->setColor(widgets::palette::amber());
    lock->set_halign(Gtk::ALIGN_CENTER);
    column->pack_start(*lock, false, false);
    auto* title = Gtk::manage(new Gtk::Label());
    title->set_name("picker-title");
    title->set_text(base::t("select_profile_title"));
    title->get_style_context()->add_class("valdora-dialog-title");
    column->pack_start(*title, false, false);
    for (const ProfileRecord& profile : profiles) {
        m_tiles.emplace_back(_buildStartupProfileTile(profile));
    }
    m_rows.set_halign(Gtk::ALIGN_CENTER);
    column->pack_start(m_rows, false, false);
    add(*column);
    // No allocation has happened yet, so the first grouping assumes the default window.
    layOutRows(kWideWindow);
    // The rows follow the width the picker gets; they are laid out again from an idle, never
    // inside the allocation that asked for it.
    signal_size_allocate().connect([this](Gtk::Allocation& allocation) {
        const int width = allocation.get_width();
        // While an idle is pending, further allocations do not queue another.
        if (!m_relayout.connected()) {
            m_relayout = Glib::signal_idle().connect([this, width] {
                layOutRows(width);
                return false;
            });
        }
    });
    show_all();
}

ProfilePicker::~ProfilePicker() {
    // The idle's lambda holds a bare `this`, so it must not run once the picker is gone.
    m_relayout.disconnect();
}

void ProfilePicker::layOutRows(int width) {
    if (m_tiles.empty()) {
        return;
    }
    int minimum = 0;
    int natural = 0;
    // The first tile's natural width stands for that of all tiles.
    m_tiles.front()->get_preferred_width(minimum, natural);
    const int room = std::max(0, width - 2 * kSideMargin);
    // n tiles need n widths but only n - 1 gaps, so one gap is added to the room before dividing.
    // With tiles 110 wide and 374 of room, 396 / 132 gives 3. A window too narrow for one tile
    // still gets one per row.
    const auto fits = static_cast<std::size_t>(std::max(1, (room + kGap) / (natural + kGap)));
    const std::size_t perRow = std::min(fits, m_tiles.size());
    // Repacking causes new allocations, which schedule this again; stopping at an unchanged count
    // ends that cycle. m_perRow starts at 0 and perRow is at least 1, so the first call with tiles
    // goes on.
    if (perRow == m_perRow) {
        return;
    }
    m_perRow = perRow;
    // The tiles must leave their old rows before those are destroyed, because destroying a
    // container destroys its children too.
    for (auto& tile : m_tiles) {
        if (Gtk::Container* row = tile->get_parent()) {
            row->remove(*tile);
        }
    }
    for (Gtk::Widget* row : m_rows.get_children()) {
        gtk_widget_destroy(row->gobj());
    }
    // Seven tiles at three per row give rows of 3, 3 and 1, the last one centred as well.
    for (std::size_t i = 0; i < m_tiles.size(); i += perRow) {
        auto* row = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, kGap));
        row->set_halign(Gtk::ALIGN_CENTER);
        for (std::size_t j = i; j < std::min(i + perRow, m_tiles.size()); ++j) {
            row->pack_start(*m_tiles[j], false, false);
        }
        m_rows.pack_start(*row, false, false);
    }
    m_rows.show_all();
}

Gtk::Button* ProfilePicker::_buildStartupProfileTile(const ProfileRecord& profile) {
    // Not managed by GTK: the constructor puts the returned pointer into m_tiles, which owns it
    // and lets the tile move between rows.
    auto* tile = new Gtk::Button();
    tile->set_name("profile-tile");
    tile->set_relief(Gtk::RELIEF_NONE);
    engine::addFocusStyles(*tile, engine::FocusRing);
    auto* box = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 6));
    box->set_size_request(92, -1);
    auto* circle = Gtk::manage(new Gtk::DrawingArea());
    circle->set_size_request(72, 72);
    circle->set_halign(Gtk::ALIGN_CENTER);
    ProfileColor colour = _profileColor(profile);
    ProfileIcon icon = _profileIcon(profile);
    bool strong = profileField(profile, "url") == m_highlightedUrl;
    bool guarded = !profileField(profile, "pin").empty();
    // Everything drawn is captured by value, since the locals and `profile` are gone when the
    // signal fires. The ring has radius 34 around (36, 36); even the strong 2.5 line ends at
    // 35.25, inside the 72 px area.
    circle->signal_draw().connect([=](const Cairo::RefPtr<Cairo::Context>& cr) {
        const double r = 36;
        cr->arc(r, r, r - 2, 0, 2 * G_PI);
        setSource(cr, colour, 0.15);
        // Keeps the circle's path so that the stroke below can outline it.
        cr->fill_preserve();
        setSource(cr, colour, strong ? 1.0 : 0.4);
        cr->set_line_width(strong ? 2.5 : 1.5);
        cr->stroke();
        Gdk::RGBA tint;
        tint.set_rgba(colour.red() / 255.0, colour.green() / 255.0, colour.blue() / 255.0);
        engine::drawMaterialIcon(cr, *circle, {icon.glyph, icon.codePoint}, 34, tint, r - 17,
                                 r - 17);
        // A profile with a PIN gets a lock badge at the lower right. Its disc reaches 70 of 72 px,
        // and 53 is its centre 60 less half the 14 px icon.
        if (guarded) {
            cr->arc(60, 60, 10, 0, 2 * G_PI);
            cr->set_source_rgb(0x0F / 255.0, 0x17 / 255.0, 0x2A / 255.0);
            cr->fill();
            engine::drawMaterialIcon(cr, *circle, widgets::icons::kLock, 14, tint, 53, 53);
        }
        return true;
    });
    box->pack_start(*circle, false, false);
    auto* name = Gtk::manage(new Gtk::Label());
    name->set_text(profileField(profile, "name"));
    name->set_ellipsize(Pango::ELLIPSIZE_END);
    name->set_max_width_chars(10);
    name->set_lines(1);
    box->pack_start(*name, false, false);
    tile->add(*box);
    // `profile` refers into the caller's list, which may be gone by the time of a click.
    ProfileRecord copy = profile;
    tile->signal_clicked().connect([this, copy] { m_onSelect(copy); });
    return tile;
}

}  // namespace valdora::core

#include "app/core/ui/profile_picker.h"

#include "app/core/localisation.h"
#include "app/core/profile_appearance.h"
#include "engine/focus.h"
#include "engine/material_icon.h"

namespace valdora::core {
namespace {

std::string field(const ProfileRecord& profile, const char* key) {
    auto found = profile.find(key);
    return found == profile.end() ? std::string() : found->second;
}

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
    auto* lock = Gtk::manage(new engine::MaterialIcon({"lock", 0xE897}, 48));
    lock->setColor(Gdk::RGBA("#FFC107"));
    lock->set_halign(Gtk::ALIGN_CENTER);
    column->pack_start(*lock, false, false);
    auto* title = Gtk::manage(new Gtk::Label());
    title->set_name("picker-title");
    title->set_text(t("select_profile_title"));
    title->get_style_context()->add_class("valdora-dialog-title");
    column->pack_start(*title, false, false);
    auto* tiles = Gtk::manage(new Gtk::FlowBox());
    tiles->set_selection_mode(Gtk::SELECTION_NONE);
    tiles->set_halign(Gtk::ALIGN_CENTER);
    tiles->set_row_spacing(22);
    tiles->set_column_spacing(22);
    tiles->set_max_children_per_line(12);
    for (const ProfileRecord& profile : profiles) {
        tiles->add(*_buildStartupProfileTile(profile));
    }
    column->pack_start(*tiles, false, false);
    add(*column);
    show_all();
}

Gtk::Button* ProfilePicker::_buildStartupProfileTile(const ProfileRecord& profile) {
    auto* tile = Gtk::manage(new Gtk::Button());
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
    bool strong = field(profile, "url") == m_highlightedUrl;
    bool guarded = !field(profile, "pin").empty();
    circle->signal_draw().connect([=](const Cairo::RefPtr<Cairo::Context>& cr) {
        const double r = 36;
        cr->arc(r, r, r - 2, 0, 2 * G_PI);
        setSource(cr, colour, 0.15);
        cr->fill_preserve();
        setSource(cr, colour, strong ? 1.0 : 0.4);
        cr->set_line_width(strong ? 2.5 : 1.5);
        cr->stroke();
        Gdk::RGBA tint;
        tint.set_rgba(colour.red() / 255.0, colour.green() / 255.0, colour.blue() / 255.0);
        engine::drawMaterialIcon(cr, *circle, {icon.glyph, icon.codePoint}, 34, tint, r - 17,
                                 r - 17);
        if (guarded) {
            cr->arc(60, 60, 10, 0, 2 * G_PI);
            cr->set_source_rgb(0x0F / 255.0, 0x17 / 255.0, 0x2A / 255.0);
            cr->fill();
            engine::drawMaterialIcon(cr, *circle, {"lock", 0xE897}, 14, tint, 53, 53);
        }
        return true;
    });
    box->pack_start(*circle, false, false);
    auto* name = Gtk::manage(new Gtk::Label());
    name->set_text(field(profile, "name"));
    name->set_ellipsize(Pango::ELLIPSIZE_END);
    name->set_max_width_chars(10);
    name->set_lines(1);
    box->pack_start(*name, false, false);
    tile->add(*box);
    ProfileRecord copy = profile;
    tile->signal_clicked().connect([this, copy] { m_onSelect(copy); });
    return tile;
}

}  // namespace valdora::core

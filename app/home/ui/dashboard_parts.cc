/*
 * Builds the small widgets the dashboard's views are put together from. The free functions return
 * managed widgets, which the container they are packed into then owns. The ring and the dot paint
 * themselves from their current allocation, so they follow a change of size without stored
 * geometry. The tile remembers whether it has the focus, and the Downloads button ties its dot to
 * the list of running transfers.
 */
#include "app/home/ui/dashboard_parts.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "app/base/localisation.h"
#include "app/widgets/app_logo.h"
#include "engine/focus.h"

namespace valdora::home {

Gdk::RGBA rgba(const char* spec) {
    return Gdk::RGBA(spec);
}

Gtk::Label* label(const std::string& text, const char* cssClass) {
    auto* l = Gtk::manage(new Gtk::Label(text));
    if (cssClass != nullptr) {
        l->get_style_context()->add_class(cssClass);
    }
    return l;
}

Gtk::Widget* logo(int size) {
    auto* mark = Gtk::manage(new widgets::AppLogo(size));
    mark->set_name("dashboard-logo");
    return mark;
}

Gtk::Widget* iconIn(const engine::MaterialGlyph& glyph, int size, const char* colour) {
    auto* icon = Gtk::manage(new engine::MaterialIcon(glyph, size));
    icon->setColor(rgba(colour));
    return icon;
}

Gtk::Button* iconButton(const engine::MaterialGlyph& glyph, const std::string& text,
                        const char* colour, const char* textClass, const char* name) {
    auto* button = Gtk::manage(new Gtk::Button());
    button->set_name(name);
    button->set_relief(Gtk::RELIEF_NONE);
    button->set_halign(Gtk::ALIGN_CENTER);
    engine::addFocusStyles(*button, engine::FocusRing);
    auto* content = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 8));
    content->pack_start(*iconIn(glyph, 20, colour), false, false);
    content->pack_start(*label(text, textClass), false, false);
    button->add(*content);
    return button;
}

// Scans the whole catalogue on each call and matches the type exactly, including its case.
int countOfType(const catalogue::Catalogue& channels, std::string_view type) {
    return static_cast<int>(std::count_if(channels->begin(), channels->end(), [&](const auto& r) {
        return r.get(catalogue::Field::Type) == type;
    }));
}

// Whatever is neither "Live" nor "Movie", an empty type included, gets the orange.
const char* typeColour(std::string_view type) {
    if (type == "Live") {
        return kBlueAccent;
    }
    if (type == "Movie") {
        return kPinkAccent;
    }
    return kOrangeAccent;
}

ProgressRing::ProgressRing() {
    set_size_request(110, 110);
}

// Clamping keeps the arc within one full turn. The call only asks for a redraw; the new value
// shows at the next on_draw.
void ProgressRing::setValue(double value) {
    m_value = std::clamp(value, 0.0, 1.0);
    queue_draw();
}

bool ProgressRing::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
    const double size = std::min(get_allocated_width(), get_allocated_height());
    const double stroke = 7;
    // Cairo centres a stroke on its path, so half the line width must stay inside the allocation:
    // at 110 pixels the radius is 51.5, and the outer edge lies at 51.5 + 3.5 = 55.
    const double radius = (size - stroke) / 2;
    const double cx = get_allocated_width() / 2.0;
    const double cy = get_allocated_height() / 2.0;
    cr->set_line_width(stroke);
    cr->set_source_rgba(1, 1, 1, 0.1);
    cr->arc(cx, cy, radius, 0, 2 * M_PI);
    cr->stroke();
    if (m_value > 0) {
        cr->set_source_rgb(1.0, 0.757, 0.027);
        // Angles start at three o'clock and grow clockwise, so -M_PI / 2 puts the start at the
        // top. A value of 0.25 ends at angle 0, a quarter turn on.
        cr->arc(cx, cy, radius, -M_PI / 2, -M_PI / 2 + 2 * M_PI * m_value);
        cr->stroke();
    }
    return true;
}

// The column and its labels are members rather than managed widgets, so they live exactly as long
// as the tile; only the badge is handed to its container.
BigTile::BigTile(std::string title, std::string subtitle, int count, engine::MaterialGlyph icon,
                 const char* lookClass, std::function<void()> onTap, BigTileSize size)
    : m_onTap(std::move(onTap)), m_column(Gtk::ORIENTATION_VERTICAL, 6) {
    set_relief(Gtk::RELIEF_NONE);
    set_can_focus(true);
    get_style_context()->add_class("valdora-dashboard-tile");
    get_accessible()->set_name(title);
    get_style_context()->add_class(lookClass);
    auto* badge = Gtk::manage(new engine::MaterialIcon(icon, 40));
    badge->set_halign(Gtk::ALIGN_CENTER);
    m_column.pack_start(*badge, false, false);
    m_title.set_text(title);
    m_title.get_style_context()->add_class("valdora-dashboard-tile-title");
    m_column.pack_start(m_title, false, false);
    m_subtitle.set_text(subtitle);
    m_subtitle.get_style_context()->add_class("valdora-dashboard-tile-subtitle");
    m_column.pack_start(m_subtitle, false, false);
    // Without a positive count the pill is never packed and no accessible description is set;
    // pill() then returns an empty label.
    if (count > 0) {
        m_pill.set_text(std::to_string(count) + " " + base::t("content_count"));
        get_accessible()->set_description(m_pill.get_text());
        m_pill.get_style_context()->add_class("valdora-dashboard-tile-pill");
        m_column.pack_start(m_pill, false, false);
    }
    m_column.set_valign(Gtk::ALIGN_CENTER);
    add(m_column);
    resize(size);
}

// An empty callback makes the tile do nothing when pressed.
void BigTile::on_clicked() {
    if (m_onTap) {
        m_onTap();
    }
}

// The flag is only recorded here. The base handler still has to run, as it does the button's own
// focus work and decides whether the event goes on.
bool BigTile::on_focus_in_event(GdkEventFocus* event) {
    m_focused = true;
    return Gtk::Button::on_focus_in_event(event);
}

bool BigTile::on_focus_out_event(GdkEventFocus* event) {
    m_focused = false;
    return Gtk::Button::on_focus_out_event(event);
}

ActivityDot::ActivityDot() {
    set_size_request(10, 10);
    // Without these alignments the overlay would stretch the dot over its whole area instead of
    // keeping it in the top-right corner.
    set_halign(Gtk::ALIGN_END);
    set_valign(Gtk::ALIGN_START);
}

bool ActivityDot::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
    const double size = std::min(get_allocated_width(), get_allocated_height());
    Gdk::Cairo::set_source_rgba(cr, rgba(kAmber));
    // Anchored to the top-right of the allocation: at 10 by 10 the centre is (5, 5), at 20 by 10
    // it would be (15, 5), with radius 5 in both.
    cr->arc(get_allocated_width() - size / 2, size / 2, size / 2, 0, 2 * M_PI);
    cr->fill();
    return true;
}

DownloadsAppBarButton::DownloadsAppBarButton(std::function<void()> onPressed)
    : m_button(widgets::icons::kFileDownload, rgba(kLightGrey), kAppBarIconSize,
               base::t("downloads_screen_title"), std::move(onPressed)) {
    m_button.set_name("dashboard-downloads");
    add(m_button);
    m_dot.set_name("dashboard-downloads-dot");
    // The screen calls show_all after building a view; without this the dot would appear even with
    // no transfer running.
    m_dot.set_no_show_all(true);
    add_overlay(m_dot);
    // Lets a click on the dot reach the button beneath it.
    set_overlay_pass_through(m_dot, true);
    // Applies the present list at once, so that the dot is right before any change is reported.
    follow(media::activeDownloads().value());
    // The callback uses the dot through this object. The connection is the last member and is
    // therefore destroyed first, while the dot still exists.
    m_listening = media::activeDownloads().listen(
        [this](const media::ActiveDownloadList& list) { follow(list); });
}

}  // namespace valdora::home

/*
 * Builds a focusable card for one watched entry and turns a primary click or the select key into a
 * call of the given action. The constructor fixes the type colour and the picture, which do not
 * change afterwards. Focus events pass through setFocused(), which keeps m_focused and lets
 * restyle() mirror it in a style class, so the look follows the flag.
 */
#include "app/home/ui/watch_history_item.h"

#include "app/base/app_info.h"
#include "app/home/ui/dashboard_parts.h"
#include "app/widgets/panel_style.h"
#include "engine/key_actions.h"

namespace valdora::home {

namespace {

constexpr int kWidth = 82;
constexpr int kLogoSize = 36;
constexpr int kIconSize = 28;

// The theme's class for the type colour of `type`, the one typeColour() gives.
const char* typeClass(std::string_view type) {
    if (type == "Live") {
        return "valdora-watch-item-live";
    }
    if (type == "Movie") {
        return "valdora-watch-item-movie";
    }
    // Any type other than the two above, an empty one included, gets the series look.
    return "valdora-watch-item-series";
}

}  // namespace

WatchHistoryItem::WatchHistoryItem(std::string logo, std::string name, std::string_view type,
                                   std::function<void()> onTap)
    : m_color(typeColour(type)), m_onTap(std::move(onTap)) {
    // An event box takes no focus by default, and without it neither the select key nor the focus
    // look would work.
    set_can_focus(true);
    set_size_request(kWidth, -1);
    set_margin_end(10);
    add_events(Gdk::BUTTON_PRESS_MASK | Gdk::BUTTON_RELEASE_MASK);
    get_style_context()->add_class("valdora-watch-item");
    get_style_context()->add_class(typeClass(type));

    m_column.set_valign(Gtk::ALIGN_CENTER);
    m_column.set_margin_top(6);
    m_column.set_margin_bottom(6);
    // Exactly one of m_icon and m_logo is created, so logoImage() returns null for an entry
    // without a logo address.
    if (logo.empty()) {
        m_icon = std::make_unique<engine::MaterialIcon>(engine::kPlayCircle, kIconSize);
        m_icon->setColor(m_color);
        m_icon->set_halign(Gtk::ALIGN_CENTER);
        m_column.pack_start(*m_icon, Gtk::PACK_SHRINK);
    } else {
        m_logo =
            std::make_unique<engine::NetImage>(kLogoSize, kLogoSize, engine::ImageFit::Contain);
        m_logo->setPlaceholderFill(Gdk::RGBA("rgba(0,0,0,0)"));
        m_logo->setPlaceholderGlyph(engine::kPlayCircle, kIconSize, m_color);
        m_logo->set_halign(Gtk::ALIGN_CENTER);
        // `logo` is moved from here and must not be read afterwards.
        m_logo->setUrl(std::move(logo), std::string(base::kPlainUserAgent));
        m_column.pack_start(*m_logo, Gtk::PACK_SHRINK);
    }
    // A screen reader (and a pointer user's assistive tool) sees the item as the button it acts as.
    get_accessible()->set_role(Atk::ROLE_PUSH_BUTTON);
    get_accessible()->set_name(name);
    // Provider texts are shown as plain text.
    m_name.set_text(name);
    m_name.set_justify(Gtk::JUSTIFY_CENTER);
    m_name.set_line_wrap(true);
    m_name.set_line_wrap_mode(Pango::WRAP_WORD_CHAR);
    // The limit of two lines needs both wrapping and ellipsizing switched on; a longer name ends
    // in an ellipsis.
    m_name.set_lines(2);
    m_name.set_ellipsize(Pango::ELLIPSIZE_END);
    // A tiny natural width keeps long names from widening the card; the size request below sets
    // the real width, 82 - 8 = 74 pixels.
    m_name.set_max_width_chars(1);
    m_name.set_size_request(kWidth - 8, -1);
    m_name.get_style_context()->add_class("valdora-watch-name");
    m_column.pack_start(m_name, Gtk::PACK_SHRINK);
    add(m_column);
    show_all_children();
    restyle();
}

void WatchHistoryItem::restyle() {
    widgets::setStyleClass(*this, "valdora-watch-item-focused", m_focused);
}

bool WatchHistoryItem::on_button_release_event(GdkEventButton* event) {
    if (event->button == GDK_BUTTON_PRIMARY && m_onTap) {
        m_onTap();
        return true;
    }
    return Gtk::EventBox::on_button_release_event(event);
}

bool WatchHistoryItem::on_key_press_event(GdkEventKey* event) {
    const engine::KeyInput key = engine::readKey(*this, *event);
    // Only the down stroke acts, so the release of the same key does not open the entry again. The
    // key counts as handled even without an action.
    if (key.action == engine::KeyAction::Select && key.isDown()) {
        if (m_onTap) {
            m_onTap();
        }
        return true;
    }
    return Gtk::EventBox::on_key_press_event(event);
}

bool WatchHistoryItem::on_focus_in_event(GdkEventFocus* event) {
    setFocused(true);
    return Gtk::EventBox::on_focus_in_event(event);
}

bool WatchHistoryItem::on_focus_out_event(GdkEventFocus* event) {
    setFocused(false);
    return Gtk::EventBox::on_focus_out_event(event);
}

void WatchHistoryItem::setFocused(bool focused) {
    if (focused == m_focused) {
        return;
    }
    m_focused = focused;
    restyle();
}

}  // namespace valdora::home

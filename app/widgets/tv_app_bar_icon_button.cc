/*
 * Keeps the icon's colour in step with the keyboard focus: both focus handlers go through follow,
 * which stores the state and recolours the icon, and then let the base button do its own handling.
 * A click runs the stored callback, if there is one.
 */
#include "app/widgets/tv_app_bar_icon_button.h"
#include "app/widgets/palette.h"

#include <utility>

namespace valdora::widgets {

namespace {

// Read from the palette at the first use and kept, so iconColor can return a reference to it.
const Gdk::RGBA& focusAmber() {
    static const Gdk::RGBA amber = palette::amber();
    return amber;
}

}  // namespace

TvAppBarIconButton::TvAppBarIconButton(engine::MaterialGlyph icon, Gdk::RGBA color, int size,
                                       std::optional<std::string> tooltip,
                                       std::function<void()> onPressed)
    : m_color(color), m_onPressed(std::move(onPressed)), m_icon(icon, size) {
    auto style = get_style_context();
    style->add_class("valdora-round-button");
    style->add_class("valdora-round-inset");
    set_relief(Gtk::RELIEF_NONE);
    set_can_focus(true);
    set_valign(Gtk::ALIGN_CENTER);
    // The button has no text, so the tooltip also serves as its name for assistive tools.
    if (tooltip) {
        set_tooltip_text(*tooltip);
        get_accessible()->set_name(*tooltip);
    }
    m_icon.setColor(m_color);
    add(m_icon);
    m_icon.show();
}

// The reference may point to `m_color`, so it must not outlive the button.
const Gdk::RGBA& TvAppBarIconButton::iconColor() const {
    return m_focused ? focusAmber() : m_color;
}

void TvAppBarIconButton::on_clicked() {
    if (m_onPressed) {
        m_onPressed();
    }
}

bool TvAppBarIconButton::on_focus_in_event(GdkEventFocus* event) {
    follow(true);
    return Gtk::Button::on_focus_in_event(event);
}

bool TvAppBarIconButton::on_focus_out_event(GdkEventFocus* event) {
    follow(false);
    return Gtk::Button::on_focus_out_event(event);
}

void TvAppBarIconButton::follow(bool focused) {
    // Must be set first, as iconColor chooses by it.
    m_focused = focused;
    m_icon.setColor(iconColor());
}

}  // namespace valdora::widgets

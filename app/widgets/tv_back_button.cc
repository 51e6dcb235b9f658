/*
 * A round back button that either runs its owner's callback or, without one, asks the navigator it
 * sits in to go back. Focus changes pass through setFocused, which recolours the arrow before the
 * base button handles the event.
 */
#include "app/widgets/tv_back_button.h"

#include "app/base/localisation.h"
#include "app/widgets/palette.h"
#include "engine/navigator.h"

namespace valdora::widgets {

namespace {

// The palette is asked once, at the first focus, and the colour is kept for all back buttons.
const Gdk::RGBA& amber() {
    static const Gdk::RGBA color = palette::amber();
    return color;
}

}  // namespace

TvBackButton::TvBackButton(Gdk::RGBA color, std::function<void()> onPressed)
    : m_color(color), m_onPressed(std::move(onPressed)), m_icon(engine::kArrowBack, 24) {
    get_style_context()->add_class("valdora-round-button");
    get_style_context()->add_class("valdora-round-ring");
    set_relief(Gtk::RELIEF_NONE);
    set_can_focus(true);
    // The button shows only an arrow, so assistive tools need this name.
    get_accessible()->set_name(base::t("back"));
    set_valign(Gtk::ALIGN_CENTER);
    set_halign(Gtk::ALIGN_CENTER);
    m_icon.setColor(m_color);
    add(m_icon);
    m_icon.show();
}

Gdk::RGBA TvBackButton::iconColor() const {
    return m_focused ? amber() : m_color;
}

void TvBackButton::on_clicked() {
    if (m_onPressed) {
        m_onPressed();
        // A callback replaces the default: it must navigate itself if the screen is to close.
        return;
    }
    // Outside a navigator the lookup gives null and the click does nothing.
    if (auto* navigator = engine::Navigator::of(*this)) {
        navigator->back();
    }
}

bool TvBackButton::on_focus_in_event(GdkEventFocus* event) {
    setFocused(true);
    return Gtk::Button::on_focus_in_event(event);
}

bool TvBackButton::on_focus_out_event(GdkEventFocus* event) {
    setFocused(false);
    return Gtk::Button::on_focus_out_event(event);
}

void TvBackButton::setFocused(bool focused) {
    m_focused = focused;
    m_icon.setColor(iconColor());
}

}  // namespace valdora::widgets

#include "app/widgets/tv_back_button.h"

#include "app/base/localisation.h"
#include "engine/navigator.h"

namespace valdora::widgets {

namespace {

const Gdk::RGBA& amber() {
    static const Gdk::RGBA color("#FFC107");
    return color;
}

Glib::RefPtr<Gtk::CssProvider> backButtonStyle() {
    static Glib::RefPtr<Gtk::CssProvider> provider = [] {
        auto css = Gtk::CssProvider::create();
        css->load_from_data(
            "button.valdora-back-button { padding: 8px; min-width: 0; min-height: 0;"
            " border-radius: 9999px; border: none; background: none; box-shadow: none;"
            " transition: background-color 150ms ease-out, box-shadow 150ms ease-out; }"
            "button.valdora-back-button:focus { background-color: alpha(#FFC107, 0.15);"
            " box-shadow: 0 0 0 2.5px #FFC107; }");
        return css;
    }();
    return provider;
}

}  // namespace

TvBackButton::TvBackButton(Gdk::RGBA color, std::function<void()> onPressed)
    : m_color(color), m_onPressed(std::move(onPressed)), m_icon(engine::kArrowBack, 24) {
    get_style_context()->add_class("valdora-back-button");
    get_style_context()->add_provider(backButtonStyle(),
                                      GTK_STYLE_PROVIDER_PRIORITY_APPLICATION + 1);
    set_relief(Gtk::RELIEF_NONE);
    set_can_focus(true);
    get_accessible()->set_name(base::t("back"));
    set_valign(Gtk::ALIGN_CENTER);
    set_halign(Gtk::ALIGN_CENTER);
    m_icon.setColor(m_color);
    add(m_icon);
    m_icon.show();
}

Gdk::RGBA TvBackButton::iconColor() const { return m_focused ? amber() : m_color; }

void TvBackButton::on_clicked() {
    if (m_onPressed) {
        m_onPressed();
        return;
    }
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

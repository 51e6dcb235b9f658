#include "app/widgets/player_action_button.h"

#include "engine/key_actions.h"

namespace valdora::widgets {

namespace {

constexpr int kIconSize = 18;

Glib::RefPtr<Gtk::CssProvider> buttonStyle() {
    static Glib::RefPtr<Gtk::CssProvider> provider = [] {
        auto css = Gtk::CssProvider::create();
        css->load_from_data(
            "button.valdora-player-action { padding: 8px; min-width: 0; min-height: 0;"
            " border-radius: 9999px; border: none; box-shadow: none;"
            " background-image: none; background-color: rgba(0, 0, 0, 0.54);"
            " transition: background-color 150ms ease-out, box-shadow 150ms ease-out; }"
            "button.valdora-player-action:focus { background-color: #FFC107;"
            " box-shadow: inset 0 0 0 1.5px #FFFFFF; }");
        return css;
    }();
    return provider;
}

}  // namespace

PlayerActionButton::PlayerActionButton(engine::MaterialGlyph glyph, Gdk::RGBA color)
    : m_icon(glyph, kIconSize), m_color(color) {
    get_style_context()->add_class("valdora-player-action");
    get_style_context()->add_provider(buttonStyle(), GTK_STYLE_PROVIDER_PRIORITY_APPLICATION + 1);
    set_relief(Gtk::RELIEF_NONE);
    set_can_focus(true);
    // A tap runs the action without moving the keyboard focus onto the picture's controls.
    set_focus_on_click(false);
    set_valign(Gtk::ALIGN_CENTER);
    add(m_icon);
    m_icon.show();
    showColor();
}

void PlayerActionButton::setLook(engine::MaterialGlyph glyph, Gdk::RGBA color) {
    m_icon.setGlyph(glyph);
    m_color = color;
    showColor();
}

void PlayerActionButton::on_clicked() {
    if (m_action) {
        m_action();
    }
}

bool PlayerActionButton::on_key_press_event(GdkEventKey* event) {
    engine::KeyInput input = engine::readKey(*this, *event);
    if (input.action == engine::KeyAction::Select) {
        if (input.isDown()) {
            clicked();
        }
        return true;
    }
    // GtkButton would activate on Space through its key bindings; here Space and every other
    // key go on to the player screen.
    if (event->keyval == GDK_KEY_space || event->keyval == GDK_KEY_KP_Space) {
        return false;
    }
    return Gtk::Button::on_key_press_event(event);
}

bool PlayerActionButton::on_focus_in_event(GdkEventFocus* event) {
    bool handled = Gtk::Button::on_focus_in_event(event);
    showColor();
    return handled;
}

bool PlayerActionButton::on_focus_out_event(GdkEventFocus* event) {
    bool handled = Gtk::Button::on_focus_out_event(event);
    showColor();
    return handled;
}

void PlayerActionButton::showColor() {
    m_icon.setColor(has_focus() ? Gdk::RGBA("#000000") : m_color);
}

}  // namespace valdora::widgets

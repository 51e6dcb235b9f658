#include "app/widgets/player_action_button.h"

#include "engine/key_actions.h"

namespace valdora::widgets {

namespace {

constexpr int kIconSize = 18;

}  // namespace

PlayerActionButton::PlayerActionButton(engine::MaterialGlyph glyph, Gdk::RGBA color)
    : m_icon(glyph, kIconSize), m_color(color) {
    get_style_context()->add_class("valdora-round-button");
    get_style_context()->add_class("valdora-round-disc");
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

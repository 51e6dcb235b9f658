// The round icon buttons over the full-screen player: a translucent black disc with the icon in
// the colour of its state, amber with a white ring and a black icon while focused. Enter and
// Select run it; Space is left to the player's keys.
#pragma once

#include <gtkmm.h>

#include <functional>

#include "engine/material_icon.h"

namespace valdora::widgets {

class PlayerActionButton : public Gtk::Button {
public:
    PlayerActionButton(engine::MaterialGlyph glyph, Gdk::RGBA color);

    void setLook(engine::MaterialGlyph glyph, Gdk::RGBA color);
    void setAction(std::function<void()> action) { m_action = std::move(action); }

    const engine::MaterialGlyph& glyph() const { return m_icon.glyph(); }
    const Gdk::RGBA& color() const { return m_color; }

protected:
    void on_clicked() override;
    bool on_key_press_event(GdkEventKey* event) override;
    bool on_focus_in_event(GdkEventFocus* event) override;
    bool on_focus_out_event(GdkEventFocus* event) override;

private:
    void showColor();

    engine::MaterialIcon m_icon;
    Gdk::RGBA m_color;
    std::function<void()> m_action;
};

}  // namespace valdora::widgets

// A round icon button of an app bar: the icon with 8 px around it, and while it holds the
// keyboard focus an amber ring over a faint amber fill with the icon turned amber.
#pragma once

#include <gtkmm.h>

#include <functional>
#include <optional>
#include <string>

#include "engine/material_icon.h"

namespace valdora::widgets {

class TvAppBarIconButton : public Gtk::Button {
public:
    // `color` is the icon's colour while the button is not focused; `size` the icon's size in
    // pixels; without `tooltip` nothing is shown on hover.
    TvAppBarIconButton(engine::MaterialGlyph icon, Gdk::RGBA color, int size,
                       std::optional<std::string> tooltip, std::function<void()> onPressed);

    bool focused() const { return m_focused; }
    // The colour the icon is drawn in now.
    const Gdk::RGBA& iconColor() const;

protected:
    void on_clicked() override;
    bool on_focus_in_event(GdkEventFocus* event) override;
    bool on_focus_out_event(GdkEventFocus* event) override;

private:
    void follow(bool focused);

    Gdk::RGBA m_color;
    std::function<void()> m_onPressed;
    bool m_focused = false;
    engine::MaterialIcon m_icon;
};

}  // namespace valdora::widgets

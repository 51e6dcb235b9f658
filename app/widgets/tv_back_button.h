// The round back button of the app bars: an arrow icon with the amber focus highlight.
#pragma once

#include <gtkmm.h>

#include <functional>

#include "engine/material_icon.h"

namespace valdora::widgets {

class TvBackButton : public Gtk::Button {
public:
    // Without `onPressed` the button asks the navigator to go back: nothing happens on the first
    // route, and a route that refuses to be left handles back itself.
    explicit TvBackButton(Gdk::RGBA color, std::function<void()> onPressed = {});

    bool focused() const { return m_focused; }
    Gdk::RGBA iconColor() const;

protected:
    void on_clicked() override;
    bool on_focus_in_event(GdkEventFocus* event) override;
    bool on_focus_out_event(GdkEventFocus* event) override;

private:
    void setFocused(bool focused);

    Gdk::RGBA m_color;
    std::function<void()> m_onPressed;
    bool m_focused = false;
    engine::MaterialIcon m_icon;
};

}  // namespace valdora::widgets

// A tile of the recently-watched row: the entry's logo (or a play icon in its type colour) above
// its name.
#pragma once

#include <gtkmm.h>

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "engine/material_icon.h"
#include "engine/net_image.h"

namespace valdora::home {

class WatchHistoryItem : public Gtk::EventBox {
public:
    // `type` picks the colour of the play icon and the card's border.
    WatchHistoryItem(std::string logo, std::string name, std::string_view type,
                     std::function<void()> onTap);

    bool focused() const { return m_focused; }
    // The logo being shown, or none when the play icon stands in for an empty address.
    engine::NetImage* logoImage() { return m_logo.get(); }
    const Gtk::Label& nameLabel() const { return m_name; }

protected:
    bool on_button_release_event(GdkEventButton* event) override;
    bool on_key_press_event(GdkEventKey* event) override;
    bool on_focus_in_event(GdkEventFocus* event) override;
    bool on_focus_out_event(GdkEventFocus* event) override;

private:
    void setFocused(bool focused);
    void restyle();

    Gdk::RGBA m_color;
    std::function<void()> m_onTap;
    bool m_focused = false;
    Gtk::Box m_column{Gtk::ORIENTATION_VERTICAL, 4};
    std::unique_ptr<engine::NetImage> m_logo;
    std::unique_ptr<engine::MaterialIcon> m_icon;
    Gtk::Label m_name;
};

}  // namespace valdora::home

// The like and dislike pair of a title, shown in the information panel and in the header of an
// opened title: a lit thumb shows the title's stored rating, and pressing one toggles it.
#pragma once

#include <gtkmm.h>

#include <functional>
#include <string>
#include <string_view>

#include "engine/material_icon.h"

namespace valdora::browser {

class RatingButtons : public Gtk::Box {
public:
    // Called with the title and "like" or "dislike".
    using Toggle = std::function<void(std::string title, std::string value)>;

    explicit RatingButtons(Toggle toggle);

    // The pair for `title`, lit by its `rating` ("like", "dislike" or none); nothing shows for
    // an empty title.
    void update(const std::string& title, std::string_view rating);

    // The parts the tests drive.
    Gtk::ToggleButton& likeButton() { return m_like; }
    Gtk::ToggleButton& dislikeButton() { return m_dislike; }
    const engine::MaterialIcon& likeIcon() const { return m_likeIcon; }
    const engine::MaterialIcon& dislikeIcon() const { return m_dislikeIcon; }

private:
    void setUp(Gtk::ToggleButton& button, engine::MaterialIcon& icon, std::string_view value);
    // Sets the button's pressed state without reporting a press.
    void show(Gtk::ToggleButton& button, engine::MaterialIcon& icon, bool lit,
              const engine::MaterialGlyph& filled, const engine::MaterialGlyph& outlined,
              const char* litColour, const char* text);

    Toggle m_toggle;
    std::string m_title;
    bool m_updating = false;
    Gtk::ToggleButton m_like;
    Gtk::ToggleButton m_dislike;
    engine::MaterialIcon m_likeIcon;
    engine::MaterialIcon m_dislikeIcon;
};

}  // namespace valdora::browser

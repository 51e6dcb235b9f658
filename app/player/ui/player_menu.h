// The full-screen player's popup menus and its quick-actions dialog: rows of an optional icon,
// an optional language badge, a text and an optional check mark, opened just below the
// action-row button they belong to and scrolling beyond their height limit.
#pragma once

#include <gtkmm.h>

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "engine/material_icon.h"
#include "platform/task.h"

namespace valdora::player {

struct PlayerMenuEntry {
    std::string text;
    std::optional<engine::MaterialGlyph> icon;
    std::optional<Gdk::RGBA> iconColor;
    std::string badge;
    bool checked = false;
    // Amber bold text (the speed in use).
    bool current = false;
    // Red text (the sleep timer's cancel entry).
    bool danger = false;
    // Shown but not choosable.
    bool disabled = false;
};

// Opens `entries` as a popup menu below `anchor`, at most `maxHeight` pixels high (0: no
// limit); answers the index of the entry chosen, nothing when dismissed.
platform::Task<std::optional<std::size_t>> showPlayerMenu(Gtk::Widget& from, Gtk::Widget& anchor,
                                                          std::vector<PlayerMenuEntry> entries,
                                                          int maxHeight = 0);

// A dialog of `entries` as focusable rows, drawn highlighted while focused, the first focused,
// under `title` when it is not empty; answers the index chosen.
platform::Task<std::optional<std::size_t>> showPlayerDialog(Gtk::Widget& from,
                                                            std::vector<PlayerMenuEntry> entries,
                                                            const std::string& title = {});

}  // namespace valdora::player

// Pieces of the profile manager's cards: the status line, the round icon buttons, the profile's
// badge, and the glyphs and colours the cards and the bar draw.
#pragma once

#include <gtkmm.h>

#include <functional>
#include <optional>
#include <string>

#include "app/core/active_profile.h"
#include "app/core/profile_status.h"
#include "app/widgets/icon_glyphs.h"
#include "app/widgets/palette.h"
#include "app/widgets/tv_app_bar_icon_button.h"
#include "engine/material_icon.h"

namespace valdora::profiles {

inline constexpr const char* kAmber = widgets::palette::kAmberHex;
inline constexpr const char* kGrey = "#94A3B8";
inline constexpr const char* kRed = "#EF5350";

// The text of a card's status line: "Checking…" while there is none, with the expiry date when
// the status carries one.
[[nodiscard]] std::string statusText(const std::optional<core::ProfileStatus>& status);

// The status line of a card: a grey ring while checking, else a dot and the text in its colour.
class StatusRow : public Gtk::Box {
public:
    StatusRow();
    void showStatus(const std::optional<core::ProfileStatus>& status);

private:
    Gtk::Spinner m_ring;
    Gtk::DrawingArea m_dot;
    Gtk::Label m_text;
    Gdk::RGBA m_colour;
    Glib::RefPtr<Gtk::CssProvider> m_style = Gtk::CssProvider::create();
};

// The round icon buttons of a card: the app bar's button, with a faint white fill on focus.
widgets::TvAppBarIconButton* cardIconButton(const engine::MaterialGlyph& glyph, const char* colour,
                                            const std::string& name,
                                            std::function<void()> onPressed);

// A button made under a resting pointer (the screen opened over the spot where the previous
// screen's button was pressed, or the bar was redrawn) would pop its tooltip over the first
// card's buttons; the tooltip waits until the pointer moves.
void holdTooltipUntilPointerMoves(Gtk::Widget& button);

// The profile's icon in its colour on a faint tint of it.
Gtk::Widget* profileBadge(const core::ProfileRecord& profile);

}  // namespace valdora::profiles

// Profile icons, colour palette and PIN hash: how a stored profile's texts become what is drawn.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "app/core/active_profile.h"

namespace valdora::core {

// A Material glyph; its code point is also the identifier stored in "iconCode".
struct ProfileIcon {
    std::string_view glyph;
    std::uint32_t codePoint;
};

// An opaque colour; `rgb` holds RRGGBB in its low 24 bits.
struct ProfileColor {
    std::uint32_t rgb;

    std::uint8_t red() const { return static_cast<std::uint8_t>((rgb >> 16) & 0xFF); }
    std::uint8_t green() const { return static_cast<std::uint8_t>((rgb >> 8) & 0xFF); }
    std::uint8_t blue() const { return static_cast<std::uint8_t>(rgb & 0xFF); }
    // Six upper-case hexadecimal digits, as "color" stores them.
    std::string hex() const;

    bool operator==(const ProfileColor&) const = default;
};

// The icon grid of the personalisation sheet, in order.
inline constexpr std::array<ProfileIcon, 24> kProfileIcons = {{
    {"tv", 59015},
    {"movie", 58381},
    {"family_restroom", 57943},
    {"child_care", 57696},
    {"sports_esports", 58856},
    {"music_note", 58389},
    {"public", 58608},
    {"workspace_premium", 984494},
    {"theaters", 58965},
    {"live_tv", 58247},
    {"local_movies", 58267},
    {"sports_soccer", 58866},
    {"sports_basketball", 58854},
    {"sports_motorsports", 58863},
    {"menu_book", 58333},
    {"pets", 58529},
    {"favorite", 57947},
    {"star", 58873},
    {"home", 58136},
    {"work", 59122},
    {"school", 58713},
    {"flight", 58007},
    {"restaurant", 58674},
    {"rocket_launch", 984413},
}};

// The colour row of the personalisation sheet, in order; the first is the default (amber).
inline constexpr std::array<ProfileColor, 12> kProfilePalette = {{
    {0xFFC107},
    {0xE53935},
    {0x43A047},
    {0x1E88E5},
    {0xD500F9},
    {0xFF6F00},
    {0x00ACC1},
    {0xEC407A},
    {0x009688},
    {0x3F51B5},
    {0xC0CA33},
    {0x8D6E63},
}};

// Each of these four takes any profile map of texts; missing keys are allowed.
// The icon whose code point equals the record's "iconCode", else the first (tv).
ProfileIcon _profileIcon(const ProfileRecord& profile);
// Position of that icon in kProfileIcons, else 0.
int _profileIconIdx(const ProfileRecord& profile);
// The record's "color" (any six hex digits, "#" ignored), else amber.
ProfileColor _profileColor(const ProfileRecord& profile);
// Position of that colour in kProfilePalette, else 0 (also for a colour outside it).
int _profileColorIdx(const ProfileRecord& profile);

}  // namespace valdora::core

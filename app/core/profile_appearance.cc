/*
 * Turns the texts of a stored profile into an icon and a colour. Two strict parsers return nothing
 * for a missing or malformed value, and the public functions put the first table entry in its
 * place, so callers get something drawable for any record.
 */
#include "app/core/profile_appearance.h"

#include <charconv>
#include <cstdint>
#include <optional>

#include "platform/text.h"

namespace valdora::core {

namespace {

// The view points into the record, so it must not outlive or survive a change of that entry.
std::string_view field(const ProfileRecord& profile, const std::string& key) {
    auto it = profile.find(key);
    return it == profile.end() ? std::string_view() : std::string_view(it->second);
}

std::optional<int> iconIndexOf(const ProfileRecord& profile) {
    std::string_view text = field(profile, "iconCode");
    std::int64_t code = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), code);
    // The whole text must be a number: "59015" matches the first icon, while "59015x" stops early
    // and is rejected, as is a value too large for 64 bits.
    if (text.empty() || ec != std::errc() || end != text.data() + text.size()) {
        return std::nullopt;
    }
    for (std::size_t i = 0; i < kProfileIcons.size(); ++i) {
        if (kProfileIcons[i].codePoint == code) {
            return static_cast<int>(i);
        }
    }
    return std::nullopt;
}

std::optional<ProfileColor> colorOf(const ProfileRecord& profile) {
    std::string digits;
    for (char c : field(profile, "color")) {
        if (c != '#') {
            digits.push_back(c);
        }
    }
    if (digits.size() != 6) {
        return std::nullopt;
    }
    std::uint32_t value = 0;
    for (char c : digits) {
        int d = platform::text::hexDigit(c);
        if (d < 0) {
            return std::nullopt;
        }
        // Each digit shifts the earlier ones left by four bits: "FFC" gives 0xFF * 16 + 12 =
        // 0xFFC.
        value = value * 16 + static_cast<std::uint32_t>(d);
    }
    return ProfileColor{value};
}

}  // namespace

std::string ProfileColor::hex() const {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string out(6, '0');
    // Filled from the last digit backwards, which keeps leading zeros: 0x00ACC1 gives "00ACC1".
    for (int i = 5, v = static_cast<int>(rgb & 0xFFFFFF); i >= 0; --i, v >>= 4) {
        out[static_cast<std::size_t>(i)] = kDigits[v & 0xF];
    }
    return out;
}

ProfileIcon _profileIcon(const ProfileRecord& profile) {
    return kProfileIcons[static_cast<std::size_t>(_profileIconIdx(profile))];
}

int _profileIconIdx(const ProfileRecord& profile) {
    return iconIndexOf(profile).value_or(0);
}

ProfileColor _profileColor(const ProfileRecord& profile) {
    return colorOf(profile).value_or(kProfilePalette[0]);
}

// A valid colour outside the palette also gives 0, although _profileColor returns that colour
// itself, so the index alone cannot tell it from amber.
int _profileColorIdx(const ProfileRecord& profile) {
    std::optional<ProfileColor> color = colorOf(profile);
    if (!color) {
        return 0;
    }
    for (std::size_t i = 0; i < kProfilePalette.size(); ++i) {
        if (kProfilePalette[i] == *color) {
            return static_cast<int>(i);
        }
    }
    return 0;
}

}  // namespace valdora::core

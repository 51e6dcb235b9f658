/*
 * Reads profile records as they are stored, as text under keys, and checks the icon, colour and
 * PIN hash derived from them. A value that cannot be used gives a default with index 0 instead of
 * an error, so index and value are checked side by side. The later tests tie the lists to their
 * stored form and hold the hash to fixed digests.
 */
#include "app/core/profile_appearance.h"

#include "app/base/pin_rule.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace valdora::core {
namespace {

TEST(ProfileAppearance, IconFromStoredCode) {
    struct Case {
        const char* label;
        ProfileRecord profile;
        int index;
        std::uint32_t codePoint;
    };
    // The whole text has to be a number: 58529x falls back to 59015 although its digits alone are
    // entry 15. 984494 needs more than 16 bits; cut to 16 it would become 1454.
    const Case cases[] = {
        {"missing", {}, 0, 59015},
        {"empty", {{"iconCode", ""}}, 0, 59015},
        {"not a number", {{"iconCode", "pets"}}, 0, 59015},
        {"trailing junk", {{"iconCode", "58529x"}}, 0, 59015},
        {"not in the list", {{"iconCode", "12345"}}, 0, 59015},
        {"movie", {{"iconCode", "58381"}}, 1, 58381},
        {"pets", {{"iconCode", "58529"}}, 15, 58529},
        {"beyond 16 bits", {{"iconCode", "984494"}}, 7, 984494},
        {"last", {{"iconCode", "984413"}}, 23, 984413},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(_profileIconIdx(c.profile), c.index);
        EXPECT_EQ(_profileIcon(c.profile).codePoint, c.codePoint);
    }
}

TEST(ProfileAppearance, ColourFromStoredText) {
    struct Case {
        const char* color;
        std::uint32_t rgb;
        int index;
    };
    // Leading hash signs are dropped and hex letters count in either case, then exactly six hex
    // digits must remain. 123456 keeps its own rgb while its index is 0, so index 0 alone does not
    // prove a default colour.
    const Case cases[] = {
        {"", 0xFFC107, 0},          {"E53935", 0xE53935, 1}, {"#e53935", 0xE53935, 1},
        {"##8D6E63", 0x8D6E63, 11}, {"123456", 0x123456, 0},  // valid colour outside the palette
        {"F00", 0xFFC107, 0},       {"E5393", 0xFFC107, 0},  {"E539351", 0xFFC107, 0},
        {"GGGGGG", 0xFFC107, 0},    {"12 456", 0xFFC107, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.color);
        ProfileRecord profile{{"color", c.color}};
        EXPECT_EQ(_profileColor(profile).rgb, c.rgb);
        EXPECT_EQ(_profileColorIdx(profile), c.index);
    }
    EXPECT_EQ(_profileColor({}).rgb, 0xFFC107u);
}

TEST(ProfileAppearance, ListsHaveDistinctEntriesInStoredForm) {
    std::set<std::uint32_t> codes;
    for (const ProfileIcon& icon : kProfileIcons) {
        codes.insert(icon.codePoint);
    }
    EXPECT_EQ(codes.size(), kProfileIcons.size());

    std::set<std::string> colours;
    for (std::size_t i = 0; i < kProfilePalette.size(); ++i) {
        std::string hex = kProfilePalette[i].hex();
        colours.insert(hex);
        // What a profile editor stores reads back as the same palette entry.
        EXPECT_EQ(_profileColorIdx({{"color", hex}}), static_cast<int>(i)) << hex;
    }
    EXPECT_EQ(colours.size(), kProfilePalette.size());
    EXPECT_EQ(kProfilePalette[5].hex(), "FF6F00");
    // Leading zeros are kept: as ACC1 the text would have four digits and read back as the default
    // colour.
    EXPECT_EQ((ProfileColor{0x00ACC1}).hex(), "00ACC1");
    EXPECT_EQ((ProfileColor{0x00ACC1}).red(), 0x00);
    EXPECT_EQ((ProfileColor{0x00ACC1}).green(), 0xAC);
    EXPECT_EQ((ProfileColor{0x00ACC1}).blue(), 0xC1);
}

TEST(ProfileAppearance, PinHashIsPlainSha256Hex) {
    // A hash stored earlier matches its PIN only while the PIN gives these exact digests.
    EXPECT_EQ(base::_hashPin("1234"),
              "03ac674216f3e15c761ee1a5e255f067953623c8b388b4459e13f978d7c846f4");
    EXPECT_EQ(base::_hashPin("0000"),
              "9af15b336e6a9619928537df30b2e6a2376569fcf9d7e773eccede65606529a0");
    EXPECT_EQ(base::_hashPin("1234"), base::_hashPin("1234"));
    EXPECT_NE(base::_hashPin("1234"), base::_hashPin("1243"));
}

}  // namespace
}  // namespace valdora::core

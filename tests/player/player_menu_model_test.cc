// The menus' contents: tracks read from libmpv's track list, their badges and labels, the
// speed and sleep texts, and the speed kept for normal play.
#include "app/player/player_menu_model.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/player/playback_rate.h"

namespace valdora::player {
namespace {

// The badge comes from the language, else from the track id, and "?" stands in when the id is
// empty too. Language codes are matched in either case ("TUR" gives "TR"), some become country
// codes ("el" gives "GR", "uk" gives "UA"), and one without a mapping is shown in upper case
// ("JPN"). The label takes the title first, then the language as stored, then the id, so
// "Commentary" changes the label but leaves the badge at "9".
TEST(PlayerMenuModel, BadgesAndLabelsOfTracks) {
    struct Case {
        MediaTrack track;
        const char* badge;
        const char* label;
    } cases[] = {
        {{"1", "Deutsch", "ger"}, "DE", "Deutsch"},
        {{"2", std::nullopt, "eng"}, "EN", "eng"},
        {{"3", std::nullopt, std::nullopt}, "3", "3"},
        {{"4", "Türkçe", "TUR"}, "TR", "Türkçe"},
        {{"5", std::nullopt, "el"}, "GR", "el"},
        {{"6", std::nullopt, "dut"}, "NL", "dut"},
        {{"7", std::nullopt, "uk"}, "UA", "uk"},
        {{"8", std::nullopt, "jpn"}, "JPN", "jpn"},
        {{"", std::nullopt, std::nullopt}, "?", ""},
        {{"9", "Commentary", std::nullopt}, "9", "Commentary"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(languageBadge(c.track), c.badge) << c.track.id;
        EXPECT_EQ(trackLabel(c.track), c.label) << c.track.id;
    }
}

TEST(PlayerMenuModel, TracksOfAKindInTheirOrderWithoutPseudoTracks) {
    // Ids are unique only within a type, so id 1 occurs for video, audio and sub. The entries with
    // a number, null or array as type, and the bare string, must be skipped without spoiling the
    // good ones.
    const std::string list = R"([
        {"id": 1, "type": "video"},
        {"id": 1, "type": "audio", "title": "Deutsch", "lang": "ger"},
        {"id": 2, "type": "audio", "lang": "eng", "title": ""},
        {"id": "auto", "type": "sub"},
        {"id": "no", "type": "sub"},
        {"id": 1, "type": "sub", "lang": "tur"},
        {"id": 3, "type": 5}, {"id": 4, "type": null}, {"id": 5, "type": ["audio"]},
        "not a track"
    ])";
    EXPECT_EQ(menuTracks(list, TrackKind::Audio),
              (std::vector<MediaTrack>{{"1", "Deutsch", "ger"}, {"2", std::nullopt, "eng"}}));
    EXPECT_EQ(menuTracks(list, TrackKind::Subtitle),
              (std::vector<MediaTrack>{{"1", std::nullopt, "tur"}}));
    // Empty text and an object in place of the array both give an empty list.
    EXPECT_TRUE(menuTracks("", TrackKind::Audio).empty());
    EXPECT_TRUE(menuTracks("{\"id\": 1}", TrackKind::Audio).empty());
}

TEST(PlayerMenuModel, SpeedAndSleepTexts) {
    // Whole rates drop their decimals and others get two, so 1.5 reads "1.50x".
    struct Case {
        double rate;
        const char* label;
    } cases[] = {{1.0, "Normal (1x)"}, {1.25, "1.25x"}, {1.5, "1.50x"}, {2.0, "2x"}, {4.0, "4x"}};
    for (const auto& c : cases) {
        EXPECT_EQ(speedLabel(c.rate, "Normal"), c.label) << c.rate;
    }
    EXPECT_EQ(sleepChoiceText(15, "min"), "15 min");
    EXPECT_EQ(sleepBadgeText(14, "min"), "14min");
}

TEST(PlaybackRate, KeepsTheChosenSpeedUntilTheNextEntry) {
    PlaybackRate rate;
    EXPECT_TRUE(rate.isNormal());
    EXPECT_TRUE(rate.choose(1.5));
    EXPECT_EQ(rate.chosen(), 1.5);
    EXPECT_FALSE(rate.isNormal());
    // Zero and negative speeds are refused with false, and the earlier 1.5 stays in force.
    EXPECT_FALSE(rate.choose(0));
    EXPECT_FALSE(rate.choose(-2));
    EXPECT_EQ(rate.chosen(), 1.5);
    EXPECT_EQ(PlaybackRate::speedText(1.25), "1.2500");
    rate.resetForEntry();
    EXPECT_EQ(rate.chosen(), 1.0);
}

}  // namespace
}  // namespace valdora::player

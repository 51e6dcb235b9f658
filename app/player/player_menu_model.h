// What the full-screen player's menus list: the tracks of the track menus with their language
// badges and labels, the speed choices with their labels, and the sleep-timer choices.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace valdora::player {

// One audio or subtitle track of the player.
struct MediaTrack {
    std::string id;
    std::optional<std::string> title;
    std::optional<std::string> language;
    bool selected = false;  // the track libmpv plays (or shows) now
    bool operator==(const MediaTrack&) const = default;
};

enum class TrackKind { Audio, Subtitle };

// The tracks of `kind` in libmpv's "track-list" (JSON text), in its order, without the
// pseudo-tracks "no" and "auto"; nothing when the text is not a list.
[[nodiscard]] std::vector<MediaTrack> menuTracks(std::string_view trackListJson, TrackKind kind);

// The short code shown before a track: from its language, else its id, looked up lower-cased
// in the table of known codes; unknown texts in upper case, an empty one as "?".
[[nodiscard]] std::string languageBadge(const MediaTrack& track);

// The track's title, else its language, else its id.
[[nodiscard]] std::string trackLabel(const MediaTrack& track);

inline constexpr double kSpeedChoices[] = {1.0, 1.25, 1.5, 2.0, 4.0};

// "<normal> (1x)" for 1.0; otherwise the rate with two decimals unless it is whole, then "x".
[[nodiscard]] std::string speedLabel(double rate, std::string_view normalText);

inline constexpr int kSleepChoices[] = {15, 30, 60, 90};

// "15 min": the minutes, a space and the unit.
[[nodiscard]] std::string sleepChoiceText(int minutes, std::string_view unit);
// "14min": the minutes left directly followed by the short unit.
[[nodiscard]] std::string sleepBadgeText(int minutesLeft, std::string_view shortUnit);

}  // namespace valdora::player

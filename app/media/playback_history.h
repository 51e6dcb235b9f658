// Resume points ("pos_" + h, "pos_" + h + "_dur") and the watch history ("watch_history") of
// movies and episodes.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "app/catalogue/channel_record.h"

namespace valdora::media {

inline constexpr std::string_view kWatchHistoryKey = "watch_history";
inline constexpr std::size_t kWatchHistoryLimit = 20;
// A stored position is resumed only above this many seconds, and written only from it on.
inline constexpr std::int64_t kResumeThresholdSeconds = 30;

// Whether entries of this "type" get resume points and history ("Movie", "Series").
[[nodiscard]] bool isResumableType(std::string_view type);

// "pos_" + the decimal urlHashCode of `url`.
[[nodiscard]] std::string resumeKey(std::string_view url);

// The stored position of `url` in whole seconds, 0 when none is stored.
[[nodiscard]] std::int64_t storedResumePosition(std::string_view url);

// `history` (JSON text of the list, newest first) with `entry` at the front: older elements of
// the same stream (same unscrambled "url" or same "urlHash") removed, at most 20 kept. Text that
// is not a JSON list counts as an empty list.
[[nodiscard]] std::string updatedWatchHistory(std::string_view history,
                                              const catalogue::ChannelRecord& entry);

// Writes the resume point and the history of `entry` at `position` seconds of `duration`
// (both whole seconds): nothing below 30 s or for types other than "Movie" and "Series"; the
// duration only when it is above 0.
void saveResumePoint(const catalogue::ChannelRecord& entry, std::int64_t position,
                     std::int64_t duration);

}  // namespace valdora::media

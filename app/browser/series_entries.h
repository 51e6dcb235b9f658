// The rules of an opened title's entries panel: its seasons in chip order, the episodes of the
// chosen season, the row labels and the count line of the header.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "app/catalogue/channel_record.h"

namespace valdora::browser {

// An entry's season: its "season" when present and non-empty, else "1".
[[nodiscard]] std::string entrySeason(const catalogue::ChannelRecord& entry);

// The distinct seasons of `entries`, ascending by integer value (0 for a season that is not an
// integer); seasons of equal value keep the order of their first occurrence, so "1" and "01"
// are two seasons.
[[nodiscard]] std::vector<std::string> seasonsOf(
    const std::vector<catalogue::ChannelRecord>& entries);

// `current` when it is one of `seasons`, else the first season, else "1".
[[nodiscard]] std::string chooseSeason(std::string_view current,
                                       const std::vector<std::string>& seasons);

// The entries of `season`, in their order.
[[nodiscard]] std::vector<catalogue::ChannelRecord> episodesOfSeason(
    const std::vector<catalogue::ChannelRecord>& entries, std::string_view season);

// Whether the entries are a series' (the first one's "type" is "Series").
[[nodiscard]] bool isSeriesEntries(const std::vector<catalogue::ChannelRecord>& entries);

// A row's label: the entry's "episodeInfo" when non-empty, else `episodeWord` + " " +
// (position + 1).
[[nodiscard]] std::string episodeLabel(const catalogue::ChannelRecord& entry, std::size_t position,
                                       std::string_view episodeWord);

// The header's count line: fewer than two seasons give the entry count, a space and
// `episodeWord`; more give `seasonsFormat` with "{s}" and "{e}" filled in.
[[nodiscard]] std::string entriesCountLine(std::size_t seasonCount, std::size_t entryCount,
                                           std::string_view episodeWord,
                                           std::string_view seasonsFormat);

// The show title a season download is filed under: `selectedTitle` when not empty, else the
// first episode's "showTitle", else its "name", else the empty text.
[[nodiscard]] std::string seasonShowTitle(std::string_view selectedTitle,
                                          const std::vector<catalogue::ChannelRecord>& episodes);

}  // namespace valdora::browser

/*
 * Groups an opened title's entries into seasons and words the texts shown for them. A season is
 * text throughout, read through entrySeason so that listing and filtering agree on entries without
 * one; its integer value serves for ordering alone. The usual path is seasonsOf, then chooseSeason
 * on its result, then episodesOfSeason with the chosen text.
 */
#include "app/browser/series_entries.h"

#include <algorithm>
#include <charconv>
#include <utility>

#include "app/base/localisation.h"

namespace valdora::browser {

using catalogue::ChannelRecord;
using catalogue::Field;

namespace {

// A season's integer value; 0 for one that is not an integer.
long long seasonValue(std::string_view season) {
    long long value = 0;
    auto [end, error] = std::from_chars(season.data(), season.data() + season.size(), value);
    // The end check rejects "2a", which from_chars would otherwise read as 2. Empty text, a
    // leading space or plus sign, and a number too large for the type also give 0.
    if (error != std::errc() || end != season.data() + season.size()) {
        return 0;
    }
    return value;
}

}  // namespace

std::string entrySeason(const ChannelRecord& entry) {
    std::string_view season = entry.get(Field::Season);
    return season.empty() ? std::string("1") : std::string(season);
}

std::vector<std::string> seasonsOf(const std::vector<ChannelRecord>& entries) {
    std::vector<std::string> seasons;
    for (const auto& entry : entries) {
        std::string season = entrySeason(entry);
        if (std::find(seasons.begin(), seasons.end(), season) == seasons.end()) {
            seasons.push_back(std::move(season));
        }
    }
    // Non-numeric seasons sort as 0, ahead of the positive ones: "10", "2", "Extras" becomes
    // "Extras", "2", "10". The stable sort keeps equal values such as "1" and "01" in order of
    // first occurrence.
    std::stable_sort(seasons.begin(), seasons.end(),
                     [](const auto& a, const auto& b) { return seasonValue(a) < seasonValue(b); });
    return seasons;
}

std::string chooseSeason(std::string_view current, const std::vector<std::string>& seasons) {
    if (!current.empty() && std::find(seasons.begin(), seasons.end(), current) != seasons.end()) {
        return std::string(current);
    }
    // The front is the lowest season only because seasonsOf sorted the list; this function does
    // not sort.
    return seasons.empty() ? std::string("1") : seasons.front();
}

std::vector<ChannelRecord> episodesOfSeason(const std::vector<ChannelRecord>& entries,
                                            std::string_view season) {
    std::vector<ChannelRecord> episodes;
    for (const auto& entry : entries) {
        // Compared as text, so "1" also collects entries without a season but not those marked
        // "01".
        if (entrySeason(entry) == season) {
            episodes.push_back(entry);
        }
    }
    return episodes;
}

bool isSeriesEntries(const std::vector<ChannelRecord>& entries) {
    // The emptiness test must come first, as front() on an empty vector is undefined.
    return !entries.empty() && entries.front().get(Field::Type) == "Series";
}

std::string episodeLabel(const ChannelRecord& entry, std::size_t position,
                         std::string_view episodeWord) {
    std::string_view info = entry.get(Field::EpisodeInfo);
    if (!info.empty()) {
        return std::string(info);
    }
    // The number comes from the zero-based position, not from the entry: position 4 with "Episode"
    // gives "Episode 5".
    return std::string(episodeWord) + " " + std::to_string(position + 1);
}

std::string entriesCountLine(std::size_t seasonCount, std::size_t entryCount,
                             std::string_view episodeWord, std::string_view seasonsFormat) {
    if (seasonCount < 2) {
        return std::to_string(entryCount) + " " + std::string(episodeWord);
    }
    // With 3 seasons and 24 entries, "{s} seasons, {e} episodes" becomes "3 seasons, 24 episodes".
    return base::fill(seasonsFormat,
                      {{"s", std::to_string(seasonCount)}, {"e", std::to_string(entryCount)}});
}

std::string seasonShowTitle(std::string_view selectedTitle,
                            const std::vector<ChannelRecord>& episodes) {
    if (!selectedTitle.empty()) {
        return std::string(selectedTitle);
    }
    // Guards the front() calls below; the caller then gets an empty title.
    if (episodes.empty()) {
        return {};
    }
    std::string_view show = episodes.front().get(Field::ShowTitle);
    return std::string(show.empty() ? episodes.front().get(Field::Name) : show);
}

}  // namespace valdora::browser

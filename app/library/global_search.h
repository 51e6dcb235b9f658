// Global search over the whole catalogue: the lower-cased texts prepared once per catalogue, the
// match with the type filter and one result per series, and the stored search history.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/catalogue/channel_record.h"
#include "platform/settings_store.h"

namespace valdora::library {

inline constexpr std::string_view kSearchHistoryKey = "search_history";
inline constexpr std::size_t kSearchHistoryLimit = 10;

// The searched texts of every record, lower-cased per code point whatever the process locale.
struct SearchIndex {
    std::vector<std::string> names;
    std::vector<std::string> shows;
    // Per record, the show a "Series" record belongs to (`seriesTitleOf`); empty for others.
    std::vector<std::string> series;
};

// The title the Series browser groups a "Series" record under: its "showTitle" when not empty,
// else the show named in its names ("Show S01 E02" -> "Show"); empty when it names none, so
// that such records stay apart and play as they are.
[[nodiscard]] std::string seriesTitleOf(const catalogue::ChannelRecord& record);

// Runs on a worker; reads the shared catalogue, which nobody changes.
[[nodiscard]] std::shared_ptr<const SearchIndex> buildSearchIndex(
    const catalogue::Catalogue& channels);

// Positions in `channels` of the records that match `query` (as typed: not trimmed) under the
// type filter ("All", "Live", "Movie", "Series"), in catalogue order. Live entries match on their
// name, others on name or show title; a series is listed once, through its first match with that
// exact series title (`seriesTitleOf`). An empty query matches nothing. Runs on a worker or the
// main loop.
[[nodiscard]] std::vector<std::uint32_t> searchCatalogue(const catalogue::Catalogue& channels,
                                                         const SearchIndex& index,
                                                         std::string_view query,
                                                         std::string_view filter);

// The stored history, newest first; empty when missing. While a write asked for by
// storeSearchHistory has not landed, the history it writes.
[[nodiscard]] std::vector<std::string> loadSearchHistory(const platform::SettingsStore& store);

// Stores `history` under kSearchHistoryKey, or removes the key when it is `std::nullopt`. The
// store commits each write to disk, which can outlast a frame, so the write runs on a worker,
// through a connection of its own that it closes when done;
// writes land one at a time in the order they were asked for, and one asked for while another
// runs replaces any still waiting. Main loop only; the main loop must run for it to finish.
void storeSearchHistory(std::optional<std::vector<std::string>> history);

// Whether a history write asked for by storeSearchHistory has not landed yet.
[[nodiscard]] bool searchHistoryWritePending();

// `history` with the trimmed `text` moved or put in front, at most ten entries; unchanged when
// the trimmed text is empty.
[[nodiscard]] std::vector<std::string> historyWith(std::vector<std::string> history,
                                                   std::string_view text);

}  // namespace valdora::library

// What the content browser hands to the full-screen player: the playlist to zap through, the
// entry's index in it, the start position and every category with its entries.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/browser/middle_titles.h"
#include "app/catalogue/category_channels.h"
#include "app/catalogue/channel_record.h"
#include "app/catalogue/grouping.h"

namespace valdora::browser {

struct HandoffInputs {
    std::vector<catalogue::ChannelRecord> channels;
    int initialIndex = 0;
    std::optional<std::chrono::milliseconds> startPosition;
    std::optional<catalogue::CategoryChannels> categoryChannels;
};

// The browser state the playlist is built from.
struct HandoffSelection {
    const catalogue::GroupedCatalogue& grouped;
    const TitleIndex& titles;  // indexed over `grouped`
    const std::optional<std::vector<catalogue::ChannelRecord>>& selectedEntries;
    std::string_view selectedCategory;
    std::string_view searchQuery;
    // `_allTitles`, read only when "__all__" is selected.
    const std::vector<std::string>& allTitles;
};

// Whether two records are the same record (not merely equal copies).
[[nodiscard]] bool sameRecord(const catalogue::ChannelRecord& a, const catalogue::ChannelRecord& b);

// The playlist, the index of `entry` in it (the entry alone at 0 when it is not there) and the
// category lists; the start position is left to startPositionFor().
[[nodiscard]] HandoffInputs buildHandoffInputs(const HandoffSelection& selection,
                                               const catalogue::ChannelRecord& entry);

// The start position: the preview's position (also 0) when the entry is the previewed one,
// else the stored resume point "pos_" + h above 0. `previewPosition` is set only while a
// preview player exists and shows the selected item.
[[nodiscard]] std::optional<std::chrono::milliseconds> startPositionFor(
    const catalogue::ChannelRecord& entry,
    const std::optional<catalogue::ChannelRecord>& selectedItem,
    std::optional<double> previewPositionSeconds);

// The stored resume point "pos_" + h of an entry, when it is above 0; none when it is absent or
// cannot be read.
[[nodiscard]] std::optional<std::chrono::milliseconds> storedStartPosition(
    const catalogue::ChannelRecord& entry);

// The resume key of an entry: "pos_" + its "urlHash", else + urlHashCode of its "url"; none
// without either.
[[nodiscard]] std::optional<std::string> resumeKeyFor(const catalogue::ChannelRecord& entry);

}  // namespace valdora::browser

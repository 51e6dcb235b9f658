// Changing the entry inside the full-screen player: a step up or down the list (no wrap), a
// jump from the nearby-channel strip, a switch to an entry of another category from the
// panels, and what the two panels highlight.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "app/catalogue/category_channels.h"
#include "app/catalogue/channel_record.h"

namespace valdora::player {

// The index a step of `step` from `current` reaches in a list of `size`; none beyond its ends.
[[nodiscard]] std::optional<int> zapTarget(int current, int step, int size);

// `index` when it lies within a list of `size`, else none.
[[nodiscard]] std::optional<int> jumpTarget(int index, int size);

// The nearby-channel strip's entries: current − 2, − 1, + 1, + 2, those within the list.
[[nodiscard]] std::vector<int> nearbyCandidates(int current, int size);

struct ChannelSwitch {
    std::vector<catalogue::ChannelRecord> list;
    int index = 0;
};

// A switch to entry `index` of `category`: a copy of its list and the index kept within it;
// none without category lists, for an unknown category or an empty one.
[[nodiscard]] std::optional<ChannelSwitch> switchTarget(
    const catalogue::CategoryChannels* categories, const std::string& category, int index);

// The entries of `category`; empty when it is not among `categories`.
[[nodiscard]] const std::vector<catalogue::ChannelRecord>& categoryEntries(
    const catalogue::CategoryChannels& categories, const std::string& category);

// The category panel's highlighted row: the chosen category, else the "category" of the first
// entry of the list being played (empty text when there is none).
[[nodiscard]] std::string highlightedCategory(
    const std::optional<std::string>& panelCategory,
    const std::vector<catalogue::ChannelRecord>& channelList);

}  // namespace valdora::player

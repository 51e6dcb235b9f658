/*
 * Works out which entry the player goes to next, without touching the player itself. Steps and
 * neighbour tiles share one range check, so a position outside the list gives no value, while a
 * switch from a panel clamps its index instead. Category lookups hand out references to the
 * caller's lists, and a switch copies the list it found.
 */
#include "app/player/zapping.h"

#include <algorithm>

namespace valdora::player {

std::optional<int> jumpTarget(int index, int size) {
    if (index < 0 || index >= size) {
        return std::nullopt;
    }
    return index;
}

std::optional<int> zapTarget(int current, int step, int size) {
    return jumpTarget(current + step, size);
}

std::vector<int> nearbyCandidates(int current, int size) {
    std::vector<int> candidates;
    // At current 0 in a list of 5, -2 and -1 fail the check and 1 and 2 remain; ascending offsets
    // keep the result in list order.
    for (int offset : {-2, -1, 1, 2}) {
        if (auto index = jumpTarget(current + offset, size)) {
            candidates.push_back(*index);
        }
    }
    return candidates;
}

const std::vector<catalogue::ChannelRecord>& categoryEntries(
    const catalogue::CategoryChannels& categories, const std::string& category) {
    // Static, so the reference returned for an unknown category stays valid after the call.
    static const std::vector<catalogue::ChannelRecord> none;
    auto it = std::find_if(categories.begin(), categories.end(),
                           [&](const auto& entry) { return entry.first == category; });
    return it == categories.end() ? none : it->second;
}

std::optional<ChannelSwitch> switchTarget(const catalogue::CategoryChannels* categories,
                                          const std::string& category, int index) {
    if (!categories) {
        return std::nullopt;
    }
    const auto& entries = categoryEntries(*categories, category);
    if (entries.empty()) {
        return std::nullopt;
    }
    const int last = static_cast<int>(entries.size()) - 1;
    // The list is not empty here, so last is at least 0: with 3 entries, index 7 becomes 2 and -1
    // becomes 0.
    return ChannelSwitch{entries, std::clamp(index, 0, last)};
}

std::string highlightedCategory(const std::optional<std::string>& panelCategory,
                                const std::vector<catalogue::ChannelRecord>& channelList) {
    if (panelCategory) {
        return *panelCategory;
    }
    if (channelList.empty()) {
        return {};
    }
    return std::string(channelList.front().get(catalogue::Field::Category));
}

}  // namespace valdora::player

// The recently watched list of the home dashboard, as the player stores it under
// "watch_history": a JSON list of objects, newest first.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace valdora::home {

inline constexpr std::string_view kWatchHistoryKey = "watch_history";

// One stored entry: its members in stored order, each value in its JSON text form; a null
// member is left out.
struct WatchHistoryEntry {
    std::vector<std::pair<std::string, std::string>> members;

    // The value of `key`, or nothing when the entry has no such member.
    [[nodiscard]] std::optional<std::string_view> find(std::string_view key) const;
    // The value of `key`, or the empty text.
    [[nodiscard]] std::string_view get(std::string_view key) const;
};

// The entries of a stored history text; nothing when it is not JSON, not a list, or holds
// an entry that is not an object.
[[nodiscard]] std::optional<std::vector<WatchHistoryEntry>> parseWatchHistory(
    std::string_view text);

// Reads "watch_history" from the process's settings store ("[]" when missing) and parses it.
// Main loop only.
[[nodiscard]] std::optional<std::vector<WatchHistoryEntry>> _loadWatchHistory();

// The plain address of an entry: its "url" unscrambled ("" when missing).
[[nodiscard]] std::string watchHistoryUrl(const WatchHistoryEntry& entry);

// Removes the stored history; the resume positions stay. Returns whether it was committed.
bool clearWatchHistory();

}  // namespace valdora::home

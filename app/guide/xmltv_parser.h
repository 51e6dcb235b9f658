// XMLTV guide parser: the programmes of a time window around a moment, per channel id.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace valdora::guide {

// One programme as the parser worker hands it back. Times are milliseconds since the epoch.
struct ProgrammeEntry {
    std::string title;
    std::string desc;
    std::int64_t start = 0;
    std::int64_t end = 0;

    bool operator==(const ProgrammeEntry&) const = default;
};

// Channel id -> its programmes in ascending start order.
using ProgrammeTable = std::unordered_map<std::string, std::vector<ProgrammeEntry>>;

// Kept: programmes that end no earlier than `now` minus this and start no later than `now` plus
// the look-ahead.
inline constexpr std::chrono::seconds kWindowBack{3 * 3600};
inline constexpr std::chrono::seconds kWindowAhead{48 * 3600};

// An XMLTV time ("20240101120000 +0300", "20240101120000 +03:00", "20240101120000") as an
// instant, or nothing when the text is not such a time.
[[nodiscard]] std::optional<std::chrono::system_clock::time_point> _parseXmlTvTime(
    std::string_view text);

// Runs on a worker; takes and returns plain values. `body` is the guide as received: a gzip or
// zlib stream is inflated while it is parsed, so the inflated text is never held whole; the text
// is read as UTF-8 with malformed sequences as U+FFFD. Keeps the programmes of the window around
// `now`. A text that is not well-formed XML, or corrupt compressed data, gives an empty table.
// No DTD or external entity is loaded and nothing is fetched from the network.
[[nodiscard]] ProgrammeTable _parseXmlTvIsolate(
    std::string_view body,
    std::chrono::system_clock::time_point now = std::chrono::system_clock::now());

}  // namespace valdora::guide

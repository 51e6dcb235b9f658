// XMLTV guide parser: the programmes of a time window around a moment, per channel id.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/clock.h"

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

// What one guide may take, so that a hostile guide cannot exhaust memory. Past the inflated size
// or the number of programmes the guide counts as unreadable; a longer title or description is
// cut (at a character boundary).
struct GuideLimits {
    std::size_t inflatedBytes = std::size_t{1} << 30;
    std::size_t programmes = 1'000'000;
    std::size_t textBytes = 64 * 1024;
};

// Milliseconds since the epoch as a clock instant, held at the clock's first or last instant
// when they lie beyond its range (about the years 1678 to 2262).
[[nodiscard]] std::chrono::system_clock::time_point timePointOfMs(std::int64_t ms);

// An XMLTV time ("20240101120000 +0300", "20240101120000 +03:00", "20240101120000") as an
// instant, or nothing when the text is not such a time.
[[nodiscard]] std::optional<std::chrono::system_clock::time_point> _parseXmlTvTime(
    std::string_view text);

// Runs on a worker; takes and returns plain values. `body` is the guide as received: a gzip or
// zlib stream is inflated while it is parsed, so the inflated text is never held whole; the text
// is read as UTF-8 with malformed sequences as U+FFFD. Keeps the programmes of the window around
// `now`. A text that is not well-formed XML, corrupt compressed data, or a guide past `limits`
// gives an empty table. No DTD or external entity is loaded, declared entities expand to nothing
// and nothing is fetched from the network.
[[nodiscard]] ProgrammeTable _parseXmlTvIsolate(
    std::string_view body,
    std::chrono::system_clock::time_point now = platform::wallNow(),
    const GuideLimits& limits = {});

}  // namespace valdora::guide

// XMLTV guide parser: the programmes of a time window around a moment, per channel id.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <memory_resource>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/clock.h"
#include "platform/huge_pages.h"

namespace valdora::guide {

// One programme as the parser worker hands it back. Times are milliseconds since the epoch. The
// texts lie in the storage of the table that holds the programme (or are literals).
struct ProgrammeEntry {
    std::string_view title;
    std::string_view desc;
    std::int64_t start = 0;
    std::int64_t end = 0;

    bool operator==(const ProgrammeEntry&) const = default;
};

using ProgrammeList = std::pmr::vector<ProgrammeEntry>;

// Where a parsed table keeps its lists and texts: a few large buffers of huge pages, filled in
// order and freed together, so that a hundred thousand programmes cost a few page faults instead
// of one every few programmes.
class GuideStorage {
public:
    GuideStorage();
    // A copy of `text` that lasts as long as the storage.
    std::string_view keep(std::string_view text);
    std::pmr::memory_resource* memory() { return &m_buffers; }

private:
    platform::HugePageMemory m_pages;
    std::pmr::monotonic_buffer_resource m_buffers;
};

// Holds the storage of a parsed table; a base of the table, so that the storage outlives its
// lists.
struct GuideStorageHolder {
    std::unique_ptr<GuideStorage> m_storage;
};

// Channel id -> its programmes in ascending start order. A parsed table owns the storage its
// lists and texts lie in and moves with it; a table written out as literals has none.
class ProgrammeTable : private GuideStorageHolder,
                       public std::unordered_map<std::string, ProgrammeList> {
public:
    using unordered_map::unordered_map;
    ProgrammeTable() = default;
    explicit ProgrammeTable(std::unique_ptr<GuideStorage> storage)
        : GuideStorageHolder{std::move(storage)} {}
    ProgrammeTable(ProgrammeTable&&) noexcept = default;
    // The lists held so far go before the storage they lie in.
    ProgrammeTable& operator=(ProgrammeTable&& other) noexcept {
        unordered_map::operator=(std::move(other));
        m_storage.swap(other.m_storage);
        return *this;
    }

    // The storage of a parsed table; null for one written out as literals.
    GuideStorage* storage() { return m_storage.get(); }
};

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
    std::string_view body, std::chrono::system_clock::time_point now = platform::wallNow(),
    const GuideLimits& limits = {});

}  // namespace valdora::guide

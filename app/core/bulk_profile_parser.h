// Reads a pasted block of accounts, one per line, into new profiles, duplicates and rejects.
#pragma once

#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace valdora::core {

struct BulkAcceptedEntry {
    std::string name;
    std::string url;   // plain profile address: an "xtream://" form or the playlist as typed
    std::string kind;  // "xtream" or "m3u"
};

struct BulkRejectedLine {
    std::string no;    // 1-based line number, counting blank and comment lines
    std::string text;  // the unreadable value, cut for display
};

// Verdict on a bulk text; a fresh one is empty.
struct BulkParseResult {
    std::vector<BulkAcceptedEntry> accepted;
    std::vector<BulkRejectedLine> rejected;
    int duplicates = 0;

    int xtreamCount() const;
    int m3uCount() const;
};

// Never fails. `existingUrls` holds the plain addresses of the stored profiles, `existingNames`
// their names; neither is changed.
[[nodiscard]] BulkParseResult _parseBulkProfileLines(std::string_view text,
                                                     const std::set<std::string>& existingUrls,
                                                     const std::set<std::string>& existingNames);

// Server, user name and password split at "|", ";", a tab, white space or ",", or nothing.
[[nodiscard]] std::optional<std::vector<std::string>> _bulkXtreamParts(std::string_view value);

// The server with "http://" put in front when it has no scheme and trailing "/" removed, or
// nothing when it is not an http(s) address with a host.
[[nodiscard]] std::optional<std::string> _bulkNormalizeServer(std::string_view server);

// One-line JSON of a result: accepted, rejected, duplicates and the two counts.
std::string bulkParseResultToJson(const BulkParseResult& result);

}  // namespace valdora::core

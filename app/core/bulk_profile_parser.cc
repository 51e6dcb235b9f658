/*
 * Reads pasted text line by line into profiles with unique addresses and names, and reports what
 * it refused. A line may start with a name, which splitNamePrefix cuts off; readValue then tries
 * the rest as a complete xtream address, as three login parts, and as a plain web or file address.
 * A known address is counted as a duplicate, and a taken name gets a number. The sets behind both
 * tests start as copies of the caller's and grow with each accepted line, so earlier lines keep
 * the plain name. bulkParseResultToJson turns the outcome into JSON text.
 */
#include "app/core/bulk_profile_parser.h"

#include <glib.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <map>
#include <memory>

#include "app/catalogue/panel_account.h"
#include "app/core/active_profile.h"
#include "app/core/profile_name.h"
#include "platform/json_text.h"
#include "platform/text.h"

namespace valdora::core {

namespace {

using platform::text::isPatternSpace;

namespace text = platform::text;

// `length` is at least 1, even for a malformed byte, so a scan that steps by it reaches the end.
struct CodePoint {
    char32_t value;
    std::size_t length;
};

// Decodes the code point at byte `i`; a malformed byte counts as one non-space character.
CodePoint decodeAt(std::string_view s, std::size_t i) {
    auto byte = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
    unsigned char lead = byte(i);
    // The high bits of the lead byte give the length; 0 marks a byte that cannot start a
    // character.
    std::size_t length = lead < 0x80         ? 1
                         : lead >> 5 == 0x6  ? 2
                         : lead >> 4 == 0xE  ? 3
                         : lead >> 3 == 0x1E ? 4
                                             : 0;
    if (length == 0 || i + length > s.size()) {
        // U+FFFD is neither a space nor a name stop, so a broken byte passes as ordinary text and
        // the scan resumes at the very next byte.
        return {0xFFFD, 1};
    }
    if (length == 1) {
        return {lead, 1};
    }
    // The shifted mask keeps the payload bits of the lead byte: 0x1F for length 2, 0x0F for 3 and
    // 0x07 for 4.
    char32_t value = lead & (0x7F >> length);
    for (std::size_t k = 1; k < length; ++k) {
        if ((byte(i + k) & 0xC0) != 0x80) {
            return {0xFFFD, 1};
        }
        value = (value << 6) | (byte(i + k) & 0x3F);
    }
    return {value, length};
}

bool isLineTerminator(char32_t c) {
    return c == '\n' || c == '\r' || c == 0x2028 || c == 0x2029;
}

// Meeting one of these ends the search for a name. In "list?user=a" the "=" does so, and the whole
// line stays the value.
bool isNameStop(char32_t c) {
    return c == '=' || c == '|' || c == ';' || c == '<' || c == '>';
}

bool containsSpace(std::string_view s) {
    for (std::size_t i = 0; i < s.size();) {
        CodePoint cp = decodeAt(s, i);
        if (isPatternSpace(cp.value)) {
            return true;
        }
        i += cp.length;
    }
    return false;
}

struct NamedValue {
    std::string name;
    std::string value;
};

// A line of the form: name (starting with a non-space character, holding none of = | ; < >),
// white space, "=", white space, value (at least one character, no line terminator). The name is
// the shortest such prefix. Linear in the line length, so a huge pasted line is harmless.
std::optional<NamedValue> splitNamePrefix(std::string_view line) {
    if (line.empty()) {
        return std::nullopt;
    }
    CodePoint first = decodeAt(line, 0);
    if (isNameStop(first.value) || isPatternSpace(first.value)) {
        return std::nullopt;
    }
    // The value may not hold a line terminator: it must start after the last one.
    std::size_t valueMinStart = 0;
    for (std::size_t i = 0; i < line.size();) {
        CodePoint cp = decodeAt(line, i);
        i += cp.length;
        if (isLineTerminator(cp.value)) {
            valueMinStart = i;
        }
    }
    for (std::size_t i = first.length; i < line.size();) {
        CodePoint cp = decodeAt(line, i);
        // The white space must stand directly before the "=". With two spaces there, the first
        // fails and the second matches, so the name keeps a trailing space, which the caller
        // trims.
        if (isPatternSpace(cp.value) && i + cp.length < line.size() && line[i + cp.length] == '=') {
            std::size_t after = i + cp.length + 1;
            if (after < line.size()) {
                CodePoint next = decodeAt(line, after);
                std::size_t valueStart = after + next.length;
                // "Home = x" gives "Home" and "x". "Home =x" fails here for lack of white space,
                // and the "=" then ends the search as a name stop.
                if (isPatternSpace(next.value) && valueStart < line.size() &&
                    valueStart >= valueMinStart) {
                    return NamedValue{std::string(line.substr(0, i)),
                                      std::string(line.substr(valueStart))};
                }
            }
        }
        if (isNameStop(cp.value)) {
            return std::nullopt;
        }
        i += cp.length;
    }
    return std::nullopt;
}

// Empty pieces are kept, so two separators give three pieces even in "a||b".
std::vector<std::string> splitAt(std::string_view s, char separator) {
    std::vector<std::string> pieces;
    std::size_t start = 0;
    while (true) {
        std::size_t at = s.find(separator, start);
        // At the last piece `at` is npos, and substr cuts the oversized count down to the rest of
        // the text.
        pieces.push_back(text::trim(s.substr(start, at - start)));
        if (at == std::string_view::npos) {
            return pieces;
        }
        start = at + 1;
    }
}

// A run of white space separates once, and a run at either end yields an empty piece: " a b" gives
// "", "a" and "b".
std::vector<std::string> splitAtSpaceRuns(std::string_view s) {
    std::vector<std::string> pieces(1);
    bool inRun = false;
    for (std::size_t i = 0; i < s.size();) {
        CodePoint cp = decodeAt(s, i);
        if (isPatternSpace(cp.value)) {
            inRun = true;
        } else {
            if (inRun) {
                pieces.emplace_back();
                inRun = false;
            }
            pieces.back().append(s.substr(i, cp.length));
        }
        i += cp.length;
    }
    if (inRun) {
        pieces.emplace_back();
    }
    return pieces;
}

struct ParsedAddress {
    std::string scheme;  // lower case
    std::string host;    // lower case, without port
};

// An absolute address as the URI parser reads it; a host holding white space is no host.
std::optional<ParsedAddress> parseAddress(const std::string& address) {
    // The pointer releases the GUri on each return. The texts read from it below belong to it, so
    // they are copied into strings before that.
    std::unique_ptr<GUri, decltype(&g_uri_unref)> uri(
        g_uri_parse(address.c_str(), G_URI_FLAGS_NONE, nullptr), &g_uri_unref);
    if (!uri || !g_uri_get_scheme(uri.get())) {
        return std::nullopt;
    }
    const char* host = g_uri_get_host(uri.get());
    // A missing host becomes an empty text; the callers decide whether that is acceptable.
    std::string hostText = host ? host : "";
    if (containsSpace(hostText)) {
        return std::nullopt;
    }
    return ParsedAddress{text::toLower(g_uri_get_scheme(uri.get())), text::toLower(hostText)};
}

bool startsWith(std::string_view s, std::string_view prefix) {
    return s.substr(0, prefix.size()) == prefix;
}

bool startsWithIgnoringCase(std::string_view s, std::string_view prefix) {
    if (s.size() < prefix.size()) {
        return false;
    }
    for (std::size_t i = 0; i < prefix.size(); ++i) {
        // Only `s` is lowered, so `prefix` has to be given in lower case.
        if (g_ascii_tolower(s[i]) != prefix[i]) {
            return false;
        }
    }
    return true;
}

// What one line yields. `address` is stored and compared for duplicates, while `host` and `user`
// only help to make up a name when the line gives none.
struct ReadValue {
    std::string address;
    std::string host;
    std::string user;
    std::string kind;
};

std::optional<ReadValue> xtreamValue(std::string_view server, const std::string& user,
                                     const std::string& password) {
    std::optional<std::string> normalized = _bulkNormalizeServer(server);
    if (!normalized || user.empty() || password.empty()) {
        return std::nullopt;
    }
    std::optional<ParsedAddress> parsed = parseAddress(*normalized);
    if (!parsed) {
        return std::nullopt;
    }
    return ReadValue{"xtream://" + *normalized + ":::" + user + ":::" + password, parsed->host,
                     user, "xtream"};
}

std::optional<ReadValue> readValue(const std::string& value) {
    // A value with this prefix is not tried in any other way: if its login cannot be read, the
    // line is rejected.
    if (startsWith(value, "xtream://")) {
        std::optional<catalogue::XtreamCredentials> creds =
            catalogue::_parseXtreamProfileUrl(value);
        if (!creds) {
            return std::nullopt;
        }
        return xtreamValue(creds->server, creds->username, creds->password);
    }
    if (std::optional<std::vector<std::string>> parts = _bulkXtreamParts(value)) {
        return xtreamValue((*parts)[0], (*parts)[1], (*parts)[2]);
    }
    if (!(startsWithIgnoringCase(value, "http://") || startsWithIgnoringCase(value, "https://") ||
          startsWithIgnoringCase(value, "file://")) ||
        containsSpace(value)) {
        return std::nullopt;
    }
    std::optional<ParsedAddress> parsed = parseAddress(value);
    // A web address names its server; only a file address may have an empty host.
    if (!parsed ||
        !(startsWith(parsed->scheme, "http") ? !parsed->host.empty() : parsed->scheme == "file")) {
        return std::nullopt;
    }
    return ReadValue{value, parsed->host, "", "m3u"};
}

constexpr std::size_t kRejectedTextChars = 28;

std::vector<std::string_view> splitLines(std::string_view s) {
    std::vector<std::string_view> lines;
    std::size_t start = 0;
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '\n' || s[i] == '\r') {
            lines.push_back(s.substr(start, i - start));
            // A CR LF pair is one break. Counting it twice would add an empty line and shift the
            // numbers reported for rejected lines.
            if (s[i] == '\r' && i + 1 < s.size() && s[i + 1] == '\n') {
                ++i;
            }
            start = i + 1;
        }
    }
    lines.push_back(s.substr(start));
    return lines;
}

}  // namespace

int BulkParseResult::xtreamCount() const {
    return static_cast<int>(std::count_if(accepted.begin(), accepted.end(),
                                          [](const auto& e) { return e.kind == "xtream"; }));
}

int BulkParseResult::m3uCount() const {
    // readValue yields only the kinds "xtream" and "m3u", so the rest of the accepted entries are
    // m3u.
    return static_cast<int>(accepted.size()) - xtreamCount();
}

std::optional<std::vector<std::string>> _bulkXtreamParts(std::string_view value) {
    // Tests only the number of pieces. An empty server, user name or password passes here and is
    // refused by xtreamValue.
    auto three = [](std::vector<std::string> pieces) -> std::optional<std::vector<std::string>> {
        if (pieces.size() != 3) {
            return std::nullopt;
        }
        return pieces;
    };
    // The first of these separators that occurs decides, even if the count then fails: "a|b;c;d"
    // is split at "|" into two pieces and gives nothing.
    for (char separator : {'|', ';', '\t'}) {
        if (value.find(separator) != std::string_view::npos) {
            return three(splitAt(value, separator));
        }
    }
    // Tried before the comma, so in "host u p,1" the comma stays part of the password.
    std::vector<std::string> words = splitAtSpaceRuns(value);
    if (words.size() == 3) {
        return words;
    }
    // A web address with a query may hold commas of its own, so a "?" rules this split out.
    if (value.find(',') != std::string_view::npos && value.find('?') == std::string_view::npos) {
        return three(splitAt(value, ','));
    }
    return std::nullopt;
}

std::optional<std::string> _bulkNormalizeServer(std::string_view server) {
    std::string s = text::trim(server);
    // "host" and "host///" end up the same, so a trailing slash does not hide a duplicate.
    while (!s.empty() && s.back() == '/') {
        s.pop_back();
    }
    if (s.empty()) {
        return std::nullopt;
    }
    // Has to happen before parsing: in "host:8080" the parser would otherwise take "host" for the
    // scheme.
    if (s.find("://") == std::string::npos) {
        s = "http://" + s;
    }
    std::optional<ParsedAddress> parsed = parseAddress(s);
    if (!parsed || !startsWith(parsed->scheme, "http") || parsed->host.empty()) {
        return std::nullopt;
    }
    // Parsing was only a test. The text goes back with its own letter case, port and path.
    return s;
}

BulkParseResult _parseBulkProfileLines(std::string_view input,
                                       const std::set<std::string>& existingUrls,
                                       const std::set<std::string>& existingNames) {
    BulkParseResult result;
    std::set<std::string> seenUrls = existingUrls;
    std::set<std::string> seenNames = existingNames;
    // Per base name, the first number not yet tried: names are only ever added, so every lower
    // number stays taken and the search for the next free one resumes there.
    std::map<std::string, int> nextNumber;
    std::vector<std::string_view> lines = splitLines(input);
    for (std::size_t index = 0; index < lines.size(); ++index) {
        std::string line = text::trim(lines[index]);
        // Blank lines and "#" lines are neither accepted nor rejected, but `index` still counts
        // them, so a reported number is the position in the pasted text, starting at 1.
        if (line.empty() || line[0] == '#') {
            continue;
        }
        std::string givenName;
        std::string value = line;
        if (std::optional<NamedValue> named = splitNamePrefix(line)) {
            // If cleaning leaves nothing of the name, the empty text leads to a generated one
            // below.
            givenName = text::trim(cleanProfileName(named->name));
            value = text::trim(named->value);
        }
        std::optional<ReadValue> read = readValue(value);
        if (!read) {
            result.rejected.push_back(
                {std::to_string(index + 1), text::cutWithEllipsis(value, kRejectedTextChars)});
            continue;
        }
        // insert reports false for an address from the caller's set or an earlier line. Such a
        // line is dropped before naming, so it uses up no name.
        if (!seenUrls.insert(read->address).second) {
            ++result.duplicates;
            continue;
        }
        std::string base = givenName;
        if (base.empty()) {
            if (read->kind == "xtream") {
                base = read->host + " \u00B7 " + read->user;
            } else {
                base = read->host.empty() ? "M3U" : read->host;
            }
        }
        std::string name = base;
        if (seenNames.count(name) != 0) {
            // If "TV" is taken, the next ones become "TV (2)" and "TV (3)"; the loop skips a
            // number that is already in use. `n` refers to the map's own counter, so each
            // increment is kept for later lines.
            int& n = nextNumber.try_emplace(base, 2).first->second;
            do {
                name = base + " (" + std::to_string(n++) + ")";
            } while (seenNames.count(name) != 0);
        }
        seenNames.insert(name);
        result.accepted.push_back({name, read->address, read->kind});
    }
    return result;
}

std::string bulkParseResultToJson(const BulkParseResult& result) {
    nlohmann::ordered_json accepted = nlohmann::ordered_json::array();
    for (const BulkAcceptedEntry& e : result.accepted) {
        accepted.push_back({{"name", e.name}, {"url", e.url}, {"kind", e.kind}});
    }
    nlohmann::ordered_json rejected = nlohmann::ordered_json::array();
    for (const BulkRejectedLine& r : result.rejected) {
        rejected.push_back({{"no", r.no}, {"text", r.text}});
    }
    // The moves empty only the local JSON arrays; the counts are taken from `result`, which stays
    // as it was.
    nlohmann::ordered_json out = {{"accepted", std::move(accepted)},
                                  {"rejected", std::move(rejected)},
                                  {"duplicates", result.duplicates},
                                  {"xtreamCount", result.xtreamCount()},
                                  {"m3uCount", result.m3uCount()}};
    return platform::json::dumpSafe(out);
}

}  // namespace valdora::core

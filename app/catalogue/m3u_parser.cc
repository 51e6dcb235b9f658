#include "app/catalogue/m3u_parser.h"

#include <sched.h>

#include <algorithm>
#include <cstring>
#include <exception>
#include <iterator>
#include <string>
#include <system_error>
#include <thread>

#include "app/catalogue/text_match.h"
#include "platform/string_map.h"
#include "platform/text.h"

namespace valdora::catalogue {

namespace {

// Below this a playlist is parsed on one thread: starting more costs more than they save.
constexpr std::size_t kMinChunkBytes = 256 * 1024;
// At most this many threads parse one playlist: past it the parse is bound by the memory that the
// records fill, and more threads only add CPU time (waiting on page faults) without ending sooner.
constexpr std::size_t kMaxParseThreads = 4;
// Less than the lines of a usual entry take (#EXTINF with its attributes and the address), so
// that reserving room for a chunk's records by its size seldom needs to grow it.
constexpr std::size_t kTypicalEntryBytes = 128;

constexpr std::string_view kUnknownName = "Bilinmeyen İçerik";
constexpr std::string_view kDefaultCategory = "Genel";
constexpr std::string_view kSchemes[] = {"http://", "https://", "rtsp://", "rtmp://",
                                         "mms://",  "mmsh://",  "udp://",  "rtp://"};

// U+200E or U+200F at `i`: removed by cleaning but not white space.
std::size_t directionMarkAt(std::string_view s, std::size_t i) {
    if (i + 2 < s.size() && static_cast<unsigned char>(s[i]) == 0xE2 &&
        static_cast<unsigned char>(s[i + 1]) == 0x80 &&
        (static_cast<unsigned char>(s[i + 2]) == 0x8E ||
         static_cast<unsigned char>(s[i + 2]) == 0x8F)) {
        return 3;
    }
    return 0;
}

// A character that cleaning removes wherever it stands: U+FEFF, U+200E, U+200F or CR.
std::size_t removableAt(std::string_view s, std::size_t i) {
    auto c = static_cast<unsigned char>(s[i]);
    if (c == '\r')
        return 1;
    if (c == 0xEF && i + 2 < s.size() && static_cast<unsigned char>(s[i + 1]) == 0xBB &&
        static_cast<unsigned char>(s[i + 2]) == 0xBF) {
        return 3;
    }
    return c == 0xE2 ? directionMarkAt(s, i) : 0;
}

// Trimming where the removable characters count as white space: the same edges as removing
// them first and trimming afterwards.
std::string_view trimEdges(std::string_view s) {
    for (;;) {
        std::string_view trimmed = match::trim(s);
        std::size_t begin = 0;
        while (begin < trimmed.size()) {
            std::size_t length = directionMarkAt(trimmed, begin);
            if (length == 0)
                break;
            begin += length;
        }
        std::size_t end = trimmed.size();
        while (end >= begin + 3 && directionMarkAt(trimmed, end - 3) == 3) {
            end -= 3;
        }
        trimmed = trimmed.substr(begin, end - begin);
        if (trimmed.size() == s.size())
            return trimmed;
        s = trimmed;
    }
}

// _cleanText without copying: a view into `s`, or into `scratch` when characters inside the
// text have to be removed.
std::string_view cleanView(std::string_view s, std::string& scratch) {
    s = trimEdges(s);
    bool inner = std::memchr(s.data(), '\r', s.size()) != nullptr;
    for (std::size_t i = 0; !inner && i < s.size();) {
        const void* hit = std::memchr(s.data() + i, 0xE2, s.size() - i);
        const void* bom = std::memchr(s.data() + i, 0xEF, s.size() - i);
        if (!hit && !bom)
            break;
        std::size_t at = s.size();
        if (hit)
            at = static_cast<const char*>(hit) - s.data();
        if (bom)
            at = std::min<std::size_t>(at, static_cast<const char*>(bom) - s.data());
        inner = removableAt(s, at) != 0;
        i = at + 1;
    }
    if (!inner)
        return s;
    scratch.clear();
    for (std::size_t i = 0; i < s.size();) {
        if (std::size_t length = removableAt(s, i)) {
            i += length;
            continue;
        }
        scratch.push_back(s[i]);
        ++i;
    }
    return match::trim(scratch);
}

// Where the characters that cleaning removes stand in a text read front to back, found by wide
// searches over the text ahead rather than by scans of every line: a line without one (nearly
// every line) is cleaned by trimming alone.
class RemovableScan {
public:
    explicit RemovableScan(std::string_view text) : m_text(text) {}

    // Whether [from, to) holds no removable character. Calls in the order of the text reuse what
    // the searches found ahead; a call for an earlier place searches afresh.
    bool noneIn(std::size_t from, std::size_t to) {
        const bool afresh = !m_started || from < m_from;
        if (afresh || m_nextReturn < from)
            m_nextReturn = find('\r', from);
        if (afresh || m_nextMark < from)
            m_nextMark = nextRemovable(0xE2, from);
        if (afresh || m_nextBom < from)
            m_nextBom = nextRemovable(0xEF, from);
        m_started = true;
        m_from = from;
        return std::min({m_nextReturn, m_nextMark, m_nextBom}) >= to;
    }

private:
    std::size_t find(char c, std::size_t from) const {
        const void* hit = std::memchr(m_text.data() + from, c, m_text.size() - from);
        return hit ? static_cast<std::size_t>(static_cast<const char*>(hit) - m_text.data())
                   : m_text.size();
    }
    // The first removable character at or after `from` that starts with `lead`.
    std::size_t nextRemovable(unsigned char lead, std::size_t from) const {
        std::size_t at = find(static_cast<char>(lead), from);
        while (at < m_text.size() && removableAt(m_text, at) == 0) {
            at = find(static_cast<char>(lead), at + 1);
        }
        return at;
    }

    std::string_view m_text;
    // The first of each kind at or after m_from, the place of the last call.
    std::size_t m_nextReturn = 0, m_nextMark = 0, m_nextBom = 0;
    std::size_t m_from = 0;
    bool m_started = false;
};

// cleanView of the line that starts at `pos` of the text `removable` scans.
std::string_view cleanLine(std::string_view line, std::size_t pos, RemovableScan& removable,
                           std::string& scratch) {
    return removable.noneIn(pos, pos + line.size()) ? match::trim(line) : cleanView(line, scratch);
}

// Whether the cleaned form of `line` starts with `prefix` (an ASCII word), without cleaning it.
bool cleanStartsWith(std::string_view line, std::string_view prefix) {
    std::string_view s = trimEdges(line);
    std::size_t i = 0;
    for (char expected : prefix) {
        while (i < s.size() && removableAt(s, i)) {
            i += removableAt(s, i);
        }
        if (i >= s.size() || s[i] != expected)
            return false;
        ++i;
    }
    return true;
}

struct CategoryTraits {
    bool exactTurkishLive;
    bool vodCategory;
    bool series;
    bool movie;
};

CategoryTraits traitsOf(std::string_view normalised) {
    return {normalised == "tr-dizi" || normalised == "tr dizi" || normalised == "tr-sinema" ||
                normalised == "tr sinema",
            _reCatVod.matches(normalised), _reCatSeries.matches(normalised),
            _reCatMovie.matches(normalised)};
}

std::string_view classify(const CategoryTraits& traits, std::string_view title, bool vodExtension,
                          std::string_view lowerUrl) {
    if (!vodExtension && traits.exactTurkishLive)
        return "Live";
    if (!vodExtension && !traits.vodCategory)
        return "Live";
    if (traits.series)
        return "Series";
    if (traits.movie)
        return "Movie";
    if (_reEpisodePattern.matches(title))
        return "Series";
    if (_reSeriesPath.matches(lowerUrl))
        return "Series";
    if (!vodExtension && !_reVodPath.matches(lowerUrl))
        return "Live";
    return "Movie";
}

// The URL as the patterns that ignore letter case read it. Those fold ASCII letters themselves,
// so a plain ASCII URL (nearly every one) is read as it is; any other is lower-cased into
// `scratch` first, as lower-casing may also give ASCII letters.
std::string_view caseBlindUrl(std::string_view url, std::string& scratch) {
    if (match::isAscii(url))
        return url;
    scratch = platform::text::toLower(url);
    return scratch;
}

// Classification depends on the category only through these traits; categories repeat across
// tens of thousands of entries, so each is normalised once.
class CategoryMemo {
public:
    const CategoryTraits& get(std::string_view category) {
        if (m_last && m_lastKey == category)
            return *m_last;
        auto found = m_map.find(category);
        if (found == m_map.end()) {
            found =
                m_map.emplace(std::string(category), traitsOf(_normalizeTurkish(category))).first;
        }
        m_lastKey = found->first;
        m_last = &found->second;
        return *m_last;
    }

private:
    platform::StringMap<CategoryTraits> m_map;
    std::string_view m_lastKey;
    const CategoryTraits* m_last = nullptr;
};

struct Attributes {
    std::optional<std::string_view> groupTitle, tvgName, tvgId, tvgLogo;
};

// Each attribute is the first `name="` in the line; its value runs to the next double quote.
Attributes findAttributes(std::string_view line) {
    Attributes found;
    bool seenGroup = false, seenName = false, seenId = false, seenLogo = false;
    auto valueAfter = [&](std::size_t quote) -> std::optional<std::string_view> {
        std::size_t close = line.find('"', quote + 1);
        if (close == std::string_view::npos)
            return std::nullopt;
        return match::trim(line.substr(quote + 1, close - quote - 1));
    };
    auto endsWith = [&](std::size_t end, std::string_view name) {
        return end >= name.size() && line.compare(end - name.size(), name.size(), name) == 0;
    };
    for (std::size_t eq = line.find("=\""); eq != std::string_view::npos;
         eq = line.find("=\"", eq + 1)) {
        if (!seenGroup && endsWith(eq, "group-title")) {
            seenGroup = true;
            found.groupTitle = valueAfter(eq + 1);
        } else if (!seenName && endsWith(eq, "tvg-name")) {
            seenName = true;
            found.tvgName = valueAfter(eq + 1);
        } else if (!seenId && endsWith(eq, "tvg-id")) {
            seenId = true;
            found.tvgId = valueAfter(eq + 1);
        } else if (!seenLogo && endsWith(eq, "tvg-logo")) {
            seenLogo = true;
            found.tvgLogo = valueAfter(eq + 1);
        }
        if (seenGroup && seenName && seenId && seenLogo)
            break;
    }
    return found;
}

bool hasScheme(std::string_view url) {
    for (std::string_view scheme : kSchemes) {
        if (match::asciiNoCaseAt(url, 0, scheme))
            return true;
    }
    return false;
}

// Lines split at every line feed: the line starting at `pos` and where the next one starts
// (past the end of the text after the last line).
struct LineCursor {
    std::string_view text;
    bool atEnd(std::size_t pos) const { return pos > text.size(); }
    std::string_view line(std::size_t pos, std::size_t& next) const {
        const void* feed = std::memchr(text.data() + pos, '\n', text.size() - pos);
        std::size_t end =
            feed ? static_cast<std::size_t>(static_cast<const char*>(feed) - text.data())
                 : text.size();
        next = end + 1;
        return text.substr(pos, end - pos);
    }
};

}  // namespace

std::string _cleanText(std::string_view text) {
    std::string scratch;
    return std::string(cleanView(text, scratch));
}

std::string _normalizeTurkish(std::string_view text) {
    std::string lower = platform::text::toLower(text);
    std::string out;
    out.reserve(lower.size());
    for (std::size_t i = 0; i < lower.size(); ++i) {
        auto c = static_cast<unsigned char>(lower[i]);
        if ((c == 0xC4 || c == 0xC5 || c == 0xC3) && i + 1 < lower.size()) {
            auto d = static_cast<unsigned char>(lower[i + 1]);
            char folded = 0;
            if (c == 0xC4 && d == 0xB1)
                folded = 'i';  // ı
            else if (c == 0xC5 && d == 0x9F)
                folded = 's';  // ş
            else if (c == 0xC4 && d == 0x9F)
                folded = 'g';  // ğ
            else if (c == 0xC3 && d == 0xA7)
                folded = 'c';  // ç
            else if (c == 0xC3 && d == 0xB6)
                folded = 'o';  // ö
            else if (c == 0xC3 && d == 0xBC)
                folded = 'u';  // ü
            if (folded) {
                out.push_back(folded);
                ++i;
                continue;
            }
        }
        out.push_back(static_cast<char>(c));
    }
    return out;
}

std::optional<std::string_view> EpgUrlPattern::firstGroup(std::string_view line) const {
    for (std::size_t eq = line.find("=\""); eq != std::string_view::npos;
         eq = line.find("=\"", eq + 1)) {
        bool named = (eq >= 7 && line.substr(eq - 7, 7) == "url-tvg") ||
                     (eq >= 9 && line.substr(eq - 9, 9) == "x-tvg-url");
        if (!named)
            continue;
        std::size_t close = line.find('"', eq + 2);
        if (close == std::string_view::npos)
            return std::nullopt;
        return line.substr(eq + 2, close - eq - 2);
    }
    return std::nullopt;
}

bool VodExtPattern::matches(std::string_view url) const {
    static constexpr std::string_view kExtensions[] = {".mkv", ".mp4", ".avi", ".mov", ".m4v"};
    auto endsInExtension = [&](std::size_t end) {
        if (end < 4)
            return false;
        for (std::string_view ext : kExtensions) {
            if (match::asciiNoCaseAt(url, end - 4, ext))
                return true;
        }
        return false;
    };
    if (endsInExtension(url.size()))
        return true;
    for (std::size_t q = url.find('?'); q != std::string_view::npos; q = url.find('?', q + 1)) {
        if (endsInExtension(q))
            return true;
    }
    return false;
}

bool WordsPattern::matches(std::string_view text) const {
    for (std::size_t w = 0; w < count; ++w) {
        std::string_view word = words[w];
        if (!ignoreCase) {
            if (text.find(word) != std::string_view::npos)
                return true;
            continue;
        }
        // A word that starts with a character without case is looked for by that character.
        const char first = word[0];
        const char lower = match::asciiLower(first);
        const bool caseless = lower < 'a' || lower > 'z';
        for (std::size_t i = 0; i + word.size() <= text.size(); ++i) {
            if (caseless && (i = text.find(first, i)) == std::string_view::npos)
                break;
            if (match::asciiNoCaseAt(text, i, word))
                return true;
        }
    }
    return false;
}

namespace {

std::size_t digitsAt(std::string_view s, std::size_t i) {
    std::size_t start = i;
    while (i < s.size() && match::isDigit(s[i]))
        ++i;
    return i - start;
}

// One of the five alternatives of the episode pattern matches at `i`.
bool episodeAlternativeAt(std::string_view s, std::size_t i) {
    if (i >= s.size())
        return false;
    char c = match::asciiLower(s[i]);
    if (c == 's') {
        // S\d+\s*E\d+
        if (std::size_t d = digitsAt(s, i + 1)) {
            std::size_t j = match::skipSpaces(s, i + 1 + d);
            if (j < s.size() && match::asciiLower(s[j]) == 'e' && digitsAt(s, j + 1))
                return true;
        }
        // Sezon\s*\d+.*?Bölüm\s*\d+
        if (match::asciiNoCaseAt(s, i, "sezon")) {
            std::size_t j = match::skipSpaces(s, i + 5);
            if (digitsAt(s, j)) {
                for (std::size_t k = j + 1; k < s.size();) {
                    if (match::lineTerminatorAt(s, k))
                        break;
                    if (std::size_t b = match::bolumAt(s, k)) {
                        if (digitsAt(s, match::skipSpaces(s, k + b)))
                            return true;
                    }
                    k += match::charLength(static_cast<unsigned char>(s[k]));
                }
            }
        }
        return false;
    }
    if (c == 'b') {
        std::size_t b = match::bolumAt(s, i);
        return b && digitsAt(s, match::skipSpaces(s, i + b));
    }
    if (std::size_t d = digitsAt(s, i)) {
        std::size_t j = i + d;
        // \d+\.\s*Bölüm
        if (j < s.size() && s[j] == '.' && match::bolumAt(s, match::skipSpaces(s, j + 1))) {
            return true;
        }
        // \d+x\d+
        return j < s.size() && match::asciiLower(s[j]) == 'x' && digitsAt(s, j + 1);
    }
    return false;
}

}  // namespace

std::optional<std::size_t> EpisodePattern::find(std::string_view s) const {
    for (std::size_t i = 0; i < s.size();) {
        auto c = static_cast<unsigned char>(s[i]);
        std::size_t space = match::spaceAt(s, i);
        if (space || c == '-') {
            // (?:\s*-\s*) then an alternative
            std::size_t j = match::skipSpaces(s, i);
            if (j < s.size() && s[j] == '-' &&
                episodeAlternativeAt(s, match::skipSpaces(s, j + 1))) {
                return i;
            }
        } else if (episodeAlternativeAt(s, i)) {
            return i;
        }
        i += space ? space : match::charLength(c);
    }
    return std::nullopt;
}

std::string_view _determineType(std::string_view title, std::string_view normalisedCategory,
                                bool hasVodExtension, bool isVodCategory,
                                std::string_view lowerUrl) {
    CategoryTraits traits = traitsOf(normalisedCategory);
    traits.vodCategory = isVodCategory;
    return classify(traits, title, hasVodExtension, lowerUrl);
}

namespace {

// Parses the entries whose #EXTINF line starts in [begin, end) of `text` into `out`. The
// look-ahead for an entry's address may read past `end`; chunks cut by entryBoundaryFrom never
// need it to.
void parseEntries(std::string_view text, std::size_t begin, std::size_t end,
                  std::vector<ChannelRecord>& out) {
    LineCursor lines{text};
    std::string lineScratch, urlScratch, logoScratch, lowerScratch;
    CategoryMemo categories;
    // A record holds about as many bytes as its lines.
    const std::size_t bytes = std::min(end, text.size()) - begin;
    ChannelRecord::Arena arena(bytes);
    out.reserve(out.size() + bytes / kTypicalEntryBytes);
    RemovableScan removable(text);
    std::size_t pos = begin;
    while (pos < end && !lines.atEnd(pos)) {
        std::size_t next = 0;
        std::string_view raw = lines.line(pos, next);
        std::string_view line;
        if (removable.noneIn(pos, pos + raw.size())) {
            line = match::trim(raw);
            if (line.substr(0, 7) != "#EXTINF") {
                pos = next;
                continue;
            }
        } else if (raw.empty() || !cleanStartsWith(raw, "#EXTINF")) {
            pos = next;
            continue;
        } else {
            line = cleanView(raw, lineScratch);
        }

        std::string_view url;
        std::size_t afterUrl = 0;
        std::size_t look = next;
        for (int n = 0; n < 4 && !lines.atEnd(look); ++n) {
            std::size_t lookNext = 0;
            std::string_view candidate =
                cleanLine(lines.line(look, lookNext), look, removable, urlScratch);
            look = lookNext;
            if (candidate.empty() || candidate[0] == '#')
                continue;
            url = candidate;
            afterUrl = look;
            break;
        }
        if (afterUrl == 0) {
            pos = next;
            continue;
        }
        pos = afterUrl;
        if (!hasScheme(url))
            continue;

        Attributes attributes = findAttributes(line);
        std::string_view category = attributes.groupTitle.value_or(kDefaultCategory);
        std::string_view tvgName = attributes.tvgName.value_or("");
        std::string_view logo = attributes.tvgLogo.value_or("");
        if (logo.find(' ') != std::string_view::npos) {
            logoScratch.clear();
            for (char c : logo) {
                if (c == ' ')
                    logoScratch += "%20";
                else
                    logoScratch.push_back(c);
            }
            logo = logoScratch;
        }
        std::string_view name = kUnknownName;
        std::size_t comma = line.rfind(',');
        if (comma != std::string_view::npos && comma + 1 < line.size()) {
            name = match::trim(line.substr(comma + 1));
        }

        std::string_view blindUrl = caseBlindUrl(url, lowerScratch);
        bool vodExtension = _reVodExt.matches(blindUrl);
        std::string_view title = tvgName == name                                          ? name
                                 : match::utf16Length(tvgName) > match::utf16Length(name) ? tvgName
                                                                                          : name;
        std::string_view type = classify(categories.get(category), title, vodExtension, blindUrl);

        const ChannelRecord::MemberView members[] = {
            {Field::Name, {}, name},
            {Field::TvgName, {}, tvgName},
            {Field::TvgId, {}, attributes.tvgId.value_or("")},
            {Field::Url, {}, url},
            {Field::Logo, {}, logo},
            {Field::Category, {}, category},
            {Field::Type, {}, type}};
        out.push_back(ChannelRecord::fromMembers(members, arena));
    }
}

// The first line start after `from` at which the scan above is sure to stand: the line after an
// address line (cleaned, neither empty nor a '#' line). An entry's look-ahead stops at the first
// address line, so no scan ever steps over one. Past the end of the text when there is none.
std::size_t entryBoundaryFrom(std::string_view text, std::size_t from) {
    LineCursor lines{text};
    std::string scratch;
    const void* feed = std::memchr(text.data() + from, '\n', text.size() - from);
    if (!feed)
        return std::string_view::npos;
    std::size_t pos = static_cast<std::size_t>(static_cast<const char*>(feed) - text.data()) + 1;
    while (!lines.atEnd(pos)) {
        std::size_t next = 0;
        std::string_view line = cleanView(lines.line(pos, next), scratch);
        if (!line.empty() && line[0] != '#')
            return next;
        pos = next;
    }
    return std::string_view::npos;
}

// Where the chunks of `text` start, in order, ending with npos.
std::vector<std::size_t> chunkStarts(std::string_view text, std::size_t chunks,
                                     std::size_t minChunkBytes) {
    chunks = std::max<std::size_t>(
        1, std::min(chunks, text.size() / std::max<std::size_t>(1, minChunkBytes)));
    std::vector<std::size_t> starts{0};
    for (std::size_t k = 1; k < chunks; ++k) {
        std::size_t cut = entryBoundaryFrom(text, text.size() / chunks * k);
        if (cut >= text.size())
            break;
        if (cut > starts.back())
            starts.push_back(cut);
    }
    starts.push_back(std::string_view::npos);
    return starts;
}

std::string epgUrlOf(std::string_view text) {
    LineCursor lines{text};
    std::string scratch;
    std::size_t pos = 0;
    for (int n = 0; n < 10 && !lines.atEnd(pos); ++n) {
        std::size_t next = 0;
        std::string_view line = cleanView(lines.line(pos, next), scratch);
        pos = next;
        if (line.substr(0, 7) == "#EXTM3U") {
            if (auto url = _reEpgUrl.firstGroup(line))
                return std::string(match::trim(*url));
            break;
        }
    }
    return {};
}

// The processors this process may run on (a taskset or a container may allow fewer than the
// machine has).
std::size_t usableCpus() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (::sched_getaffinity(0, sizeof set, &set) == 0) {
        return static_cast<std::size_t>(std::max(1, CPU_COUNT(&set)));
    }
    return std::max(1u, std::thread::hardware_concurrency());
}

}  // namespace

PlaylistParseResult parseM3UInChunks(std::string_view text, std::size_t chunks,
                                     std::size_t minChunkBytes) {
    PlaylistParseResult result;
    result.epgUrl = epgUrlOf(text);
    std::vector<std::size_t> starts = chunkStarts(text, chunks, minChunkBytes);
    std::size_t count = starts.size() - 1;
    std::vector<std::vector<ChannelRecord>> parts(count);
    std::vector<std::exception_ptr> failures(count);
    auto parsePart = [&](std::size_t k) {
        try {
            parseEntries(text, starts[k], starts[k + 1], parts[k]);
        } catch (...) {
            failures[k] = std::current_exception();
        }
    };
    std::vector<std::thread> workers;
    workers.reserve(count - 1);
    // A thread the system refuses leaves its chunk and those after it to the calling thread.
    std::size_t started = 1;
    for (; started < count; ++started) {
        try {
            workers.emplace_back(parsePart, started);
        } catch (const std::system_error&) {
            break;
        }
    }
    parsePart(0);
    for (std::size_t k = started; k < count; ++k) {
        parsePart(k);
    }
    for (std::thread& worker : workers) {
        worker.join();
    }
    for (const std::exception_ptr& failure : failures) {
        if (failure)
            std::rethrow_exception(failure);
    }
    if (count == 1) {
        result.channels = std::move(parts[0]);
        return result;
    }
    std::size_t total = 0;
    for (const auto& part : parts)
        total += part.size();
    result.channels.reserve(total);
    for (auto& part : parts) {
        std::move(part.begin(), part.end(), std::back_inserter(result.channels));
    }
    return result;
}

PlaylistParseResult _parseM3UIsolate(std::string_view text) {
    return parseM3UInChunks(text, std::min(usableCpus(), kMaxParseThreads), kMinChunkBytes);
}

PlaylistParseResult parsePlaylistBytes(std::string_view bytes) {
    if (platform::text::isValidUtf8(bytes))
        return _parseM3UIsolate(bytes);
    return _parseM3UIsolate(platform::text::decodeUtf8Lenient(bytes));
}

}  // namespace valdora::catalogue

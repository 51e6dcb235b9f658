#include "app/guide/xmltv_parser.h"

#include <libxml/SAX2.h>
#include <libxml/parser.h>
#include <libxml/parserInternals.h>
#include <simdjson.h>

#include <algorithm>
#include <cstring>
#include <mutex>
#include <span>

#include "platform/callback_guard.h"
#include "platform/encoding.h"
#include "platform/text.h"

namespace valdora::guide {

namespace {

using Clock = std::chrono::system_clock;

// ---- Times ---------------------------------------------------------------------------------

bool isAscii(std::string_view s) {
    return std::all_of(s.begin(), s.end(),
                       [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// Decimal digits only; nothing for an empty or non-digit text.
template <typename CharT>
std::optional<std::int64_t> readNumber(std::basic_string_view<CharT> s) {
    if (s.empty()) {
        return std::nullopt;
    }
    std::int64_t value = 0;
    for (CharT c : s) {
        if (c < CharT('0') || c > CharT('9')) {
            return std::nullopt;
        }
        value = value * 10 + static_cast<std::int64_t>(c - CharT('0'));
    }
    return value;
}

// Days since 1970-01-01 of a proleptic Gregorian date; a month or day out of range rolls over.
std::int64_t daysFromCivil(std::int64_t y, std::int64_t m, std::int64_t d) {
    const std::int64_t m0 = m - 1;
    const std::int64_t carry = m0 / 12 - (m0 % 12 < 0 ? 1 : 0);
    y += carry;
    m = m0 - carry * 12 + 1;
    y -= m <= 2 ? 1 : 0;
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const std::int64_t yoe = y - era * 400;
    const std::int64_t doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5;
    const std::int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468 + (d - 1);
}

// Seconds since the epoch of the date part; counts positions in the same units as `part`.
template <typename CharT>
std::optional<std::int64_t> readDateTime(std::basic_string_view<CharT> part) {
    if (part.size() < 14) {
        return std::nullopt;
    }
    std::int64_t fields[6];
    const std::size_t at[6] = {0, 4, 6, 8, 10, 12};
    const std::size_t len[6] = {4, 2, 2, 2, 2, 2};
    for (int i = 0; i < 6; ++i) {
        auto value = readNumber(part.substr(at[i], len[i]));
        if (!value) {
            return std::nullopt;
        }
        fields[i] = *value;
    }
    return daysFromCivil(fields[0], fields[1], fields[2]) * 86400 + fields[3] * 3600 +
           fields[4] * 60 + fields[5];
}

// Minutes east of UTC given by the offset part.
template <typename CharT>
std::int64_t readOffsetMinutes(std::basic_string_view<CharT> part) {
    std::basic_string<CharT> s;
    for (CharT c : part) {
        if (c != CharT(':')) {
            s.push_back(c);
        }
    }
    if (s.size() < 5) {
        return 0;
    }
    std::basic_string_view<CharT> v(s);
    const std::int64_t sign = v[0] == CharT('-') ? -1 : 1;
    const std::int64_t hours = readNumber(v.substr(1, 2)).value_or(0);
    const std::int64_t minutes = readNumber(v.substr(3, 2)).value_or(0);
    return sign * (hours * 60 + minutes);
}

// Positions in the time forms count UTF-16 units; an ASCII part is read as it stands.
std::optional<std::int64_t> dateTimeOf(std::string_view part) {
    if (isAscii(part)) {
        return readDateTime(part);
    }
    std::u16string units = platform::text::toUtf16(part);
    return readDateTime(std::u16string_view(units));
}

std::int64_t offsetOf(std::string_view part) {
    if (isAscii(part)) {
        return readOffsetMinutes(part);
    }
    std::u16string units = platform::text::toUtf16(part);
    return readOffsetMinutes(std::u16string_view(units));
}

// Milliseconds since the epoch of "YYYYMMDDhhmmss +hhmm", the form nearly every guide writes,
// read straight without the general form's search for white space of every kind; nothing for any
// other text.
std::optional<std::int64_t> parseCommonTimeMs(std::string_view text) {
    const auto isDigit = [](char c) { return c >= '0' && c <= '9'; };
    if (text.size() != 20 || text[14] != ' ' || (text[15] != '+' && text[15] != '-') ||
        !std::all_of(text.begin(), text.begin() + 14, isDigit) ||
        !std::all_of(text.begin() + 16, text.end(), isDigit)) {
        return std::nullopt;
    }
    const auto number = [&](std::size_t at, std::size_t len) {
        std::int64_t value = 0;
        for (std::size_t i = at; i < at + len; ++i) {
            value = value * 10 + (text[i] - '0');
        }
        return value;
    };
    const std::int64_t seconds = daysFromCivil(number(0, 4), number(4, 2), number(6, 2)) * 86400 +
                                 number(8, 2) * 3600 + number(10, 2) * 60 + number(12, 2);
    const std::int64_t offset = (text[15] == '-' ? -1 : 1) * (number(16, 2) * 60 + number(18, 2));
    return (seconds - offset * 60) * 1000;
}

// Milliseconds since the epoch, or nothing.
// Date and offset are split at the white space every trim removes (NBSP included).
std::optional<std::int64_t> parseTimeMs(std::string_view text) {
    if (auto common = parseCommonTimeMs(text)) {
        return common;
    }
    std::size_t at = 0;
    auto seconds = dateTimeOf(platform::text::nextWord(text, at));
    if (!seconds) {
        return std::nullopt;
    }
    if (std::string_view offset = platform::text::nextWord(text, at); !offset.empty()) {
        *seconds -= offsetOf(offset) * 60;
    }
    return *seconds * 1000;
}

// ---- Streaming parse -------------------------------------------------------------------------

// Text collected up to a cap; once cut, later pieces are dropped so the text stays a prefix.
struct CappedText {
    std::string text;
    bool full = false;

    // Empties the text and keeps its buffer for the next programme.
    void clear() {
        text.clear();
        full = false;
    }

    void append(std::string_view more, std::size_t cap) {
        if (full) {
            return;
        }
        if (text.size() + more.size() <= cap) {
            text.append(more);
            return;
        }
        std::size_t room = cap - text.size();
        while (room > 0 && (static_cast<unsigned char>(more[room]) & 0xC0) == 0x80) {
            --room;  // never split a UTF-8 sequence
        }
        text.append(more.substr(0, room));
        full = true;
    }
};

// One "programme" element being read. Its attributes are checked when it opens, so the text of a
// programme that will be dropped is never collected. Frames are reused from one programme to the
// next, so their texts grow in buffers that are already there; a kept text is copied out once, at
// its final size, into the table's storage.
struct Frame {
    int depth = 0;
    bool keep = false;
    std::string channel;
    std::int64_t start = 0;
    std::int64_t end = 0;
    bool titleSeen = false;
    bool descSeen = false;
    int titleDepth = 0;  // depth of the title being collected, 0 when none
    int descDepth = 0;
    CappedText title;
    CappedText desc;

    void reset(int at) {
        depth = at;
        keep = false;
        channel.clear();
        start = end = 0;
        titleSeen = descSeen = false;
        titleDepth = descDepth = 0;
        title.clear();
        desc.clear();
    }
};

struct ParseState {
    explicit ParseState(const GuideLimits& guideLimits)
        : limits(guideLimits), table(std::make_unique<GuideStorage>()) {}

    GuideLimits limits;
    std::int64_t from = 0;
    std::int64_t to = 0;
    int depth = 0;
    // The programmes open now are the first `open` frames; the rest wait for reuse.
    std::vector<Frame> frames;
    std::size_t open = 0;
    ProgrammeTable table;
    // The channel the last programme was stored under: guides list a channel's programmes one
    // after another, so most programmes skip the table lookup.
    std::string lastChannel;
    ProgrammeList* lastList = nullptr;
    std::size_t kept = 0;
    bool overLimit = false;

    std::span<Frame> openFrames() { return {frames.data(), open}; }
};

bool isName(const xmlChar* localname, const xmlChar* prefix, const char* name) {
    // A prefixed (qualified) name holds a colon, so it never equals a plain name.
    return prefix == nullptr && std::strcmp(reinterpret_cast<const char*>(localname), name) == 0;
}

// Attribute values reach SAX with "&" kept as "&#38;" (entities are not substituted). The value
// as it stands when it holds no "&", else decoded into `out`.
std::string_view attributeText(const xmlChar* begin, const xmlChar* end, std::string& out) {
    std::string_view raw(reinterpret_cast<const char*>(begin),
                         static_cast<std::size_t>(end - begin));
    if (raw.find('&') == std::string_view::npos) {
        return raw;
    }
    out.clear();
    out.reserve(raw.size());
    for (std::size_t i = 0; i < raw.size();) {
        if (raw.compare(i, 5, "&#38;") == 0) {
            out.push_back('&');
            i += 5;
        } else {
            out.push_back(raw[i++]);
        }
    }
    return out;
}

ParseState& stateOf(void* ctx) {
    return *static_cast<ParseState*>(static_cast<xmlParserCtxtPtr>(ctx)->_private);
}

Frame& nextFrame(ParseState& st) {
    if (st.open == st.frames.size()) {
        st.frames.emplace_back();
    }
    Frame& frame = st.frames[st.open++];
    frame.reset(st.depth);
    return frame;
}

// The list that the programme being kept goes to. A new channel's list starts with room for as
// many programmes as the channels before it hold on average: lists that grew by doubling would
// leave their outgrown arrays behind in the storage, which frees nothing before the table goes,
// several times the memory that the lists themselves fill.
ProgrammeList& listOf(ParseState& st, const std::string& channel) {
    if (!st.lastList || st.lastChannel != channel) {
        auto [at, added] = st.table.try_emplace(channel, st.table.storage()->memory());
        const std::size_t earlierLists = st.table.size() - 1;
        if (added && earlierLists > 0) {
            at->second.reserve((st.kept - 1) / earlierLists + 1);
        }
        st.lastList = &at->second;
        st.lastChannel = channel;
    }
    return *st.lastList;
}

void openProgramme(ParseState& st, int nbAttributes, const xmlChar** attributes) {
    Frame& frame = nextFrame(st);
    std::string channelStore, startStore, stopStore;
    std::string_view startText;
    std::string_view stopText;
    for (int i = 0; i < nbAttributes; ++i) {
        const xmlChar** a = attributes + 5 * i;
        if (isName(a[0], a[1], "channel")) {
            frame.channel = attributeText(a[3], a[4], channelStore);
        } else if (isName(a[0], a[1], "start")) {
            startText = attributeText(a[3], a[4], startStore);
        } else if (isName(a[0], a[1], "stop")) {
            stopText = attributeText(a[3], a[4], stopStore);
        }
    }
    if (!frame.channel.empty() && !startText.empty() && !stopText.empty()) {
        auto start = parseTimeMs(startText);
        auto end = start ? parseTimeMs(stopText) : std::nullopt;
        if (start && end && *end >= st.from && *start <= st.to) {
            frame.keep = true;
            frame.start = *start;
            frame.end = *end;
        }
    }
}

void closeProgramme(void* ctx, ParseState& st) {
    Frame& frame = st.frames[st.open - 1];
    if (frame.keep && !frame.title.text.empty()) {
        if (++st.kept > st.limits.programmes) {
            st.overLimit = true;
            xmlStopParser(static_cast<xmlParserCtxtPtr>(ctx));
        } else {
            GuideStorage& storage = *st.table.storage();
            listOf(st, frame.channel)
                .push_back(ProgrammeEntry{storage.keep(frame.title.text),
                                          storage.keep(frame.desc.text), frame.start, frame.end});
        }
    }
    --st.open;
}

void onStartElement(void* ctx, const xmlChar* localname, const xmlChar* prefix, const xmlChar*, int,
                    const xmlChar**, int nbAttributes, int, const xmlChar** attributes) {
    ParseState& st = stateOf(ctx);
    ++st.depth;
    for (Frame& frame : st.openFrames()) {
        if (!frame.keep || st.depth != frame.depth + 1) {
            continue;
        }
        if (!frame.titleSeen && isName(localname, prefix, "title")) {
            frame.titleSeen = true;
            frame.titleDepth = st.depth;
        } else if (!frame.descSeen && isName(localname, prefix, "desc")) {
            frame.descSeen = true;
            frame.descDepth = st.depth;
        }
    }
    if (isName(localname, prefix, "programme")) {
        openProgramme(st, nbAttributes, attributes);
    }
}

void onEndElement(void* ctx, const xmlChar*, const xmlChar*, const xmlChar*) {
    ParseState& st = stateOf(ctx);
    for (Frame& frame : st.openFrames()) {
        if (frame.titleDepth == st.depth) {
            frame.titleDepth = 0;
        }
        if (frame.descDepth == st.depth) {
            frame.descDepth = 0;
        }
    }
    if (st.open > 0 && st.frames[st.open - 1].depth == st.depth) {
        closeProgramme(ctx, st);
    }
    --st.depth;
}

void onText(void* ctx, const xmlChar* ch, int len) {
    ParseState& st = stateOf(ctx);
    const std::string_view text(reinterpret_cast<const char*>(ch), static_cast<std::size_t>(len));
    for (Frame& frame : st.openFrames()) {
        if (frame.titleDepth != 0) {
            frame.title.append(text, st.limits.textBytes);
        }
        if (frame.descDepth != 0) {
            frame.desc.append(text, st.limits.textBytes);
        }
    }
}

// Every declared entity is kept with empty content, so a reference expands to nothing: no
// entity can multiply the text, and no external one is ever read. Declaring it keeps
// references to it well-formed.
void onEntityDecl(void* ctx, const xmlChar* name, int type, const xmlChar*, const xmlChar*,
                  xmlChar*) {
    const bool parameter =
        type == XML_INTERNAL_PARAMETER_ENTITY || type == XML_EXTERNAL_PARAMETER_ENTITY;
    static xmlChar empty[] = "";
    xmlSAX2EntityDecl(ctx, name,
                      parameter ? XML_INTERNAL_PARAMETER_ENTITY : XML_INTERNAL_GENERAL_ENTITY,
                      nullptr, nullptr, empty);
}

void onError(void*, xmlErrorPtr) {}

void initLibxml() {
    static std::once_flag once;
    std::call_once(once, [] { xmlInitParser(); });
}

// Lenient UTF-8 decoding of a text that arrives in pieces. A multi-byte sequence cut by a piece
// boundary is carried over to the next piece.
class Utf8Pieces {
public:
    // The piece's text up to such a cut sequence. Strict UTF-8 without NUL, which the lenient
    // decoder keeps as it is but libxml2 refuses, comes back as it stands; the view lasts until
    // the next call.
    std::string_view decode(std::string_view bytes) {
        if (!m_carry.empty()) {
            m_joined = m_carry;
            m_joined.append(bytes);
            m_carry.clear();
            bytes = m_joined;
        }
        const std::size_t cut = incompleteTail(bytes);
        m_carry.assign(bytes.substr(cut));
        const std::string_view body = bytes.substr(0, cut);
        if (simdjson::validate_utf8(body.data(), body.size()) &&
            std::memchr(body.data(), '\0', body.size()) == nullptr) {
            return body;
        }
        m_decoded = platform::text::decodeUtf8Lenient(body);
        return m_decoded;
    }

    // The carried sequence that no piece completed, decoded.
    std::string_view finish() {
        m_decoded = platform::text::decodeUtf8Lenient(m_carry);
        m_carry.clear();
        return m_decoded;
    }

private:
    // Start of a trailing multi-byte sequence that is valid so far but not complete, or the size.
    static std::size_t incompleteTail(std::string_view s) {
        const std::size_t n = s.size();
        for (std::size_t back = 1; back <= 3 && back <= n; ++back) {
            const auto lead = static_cast<unsigned char>(s[n - back]);
            if (lead < 0x80) {
                return n;
            }
            if (lead < 0xC0) {
                continue;  // continuation byte: look further back for the lead
            }
            std::size_t need = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
            if (lead < 0xC2 || lead > 0xF4 || need <= back) {
                return n;
            }
            if (back >= 2) {
                const auto second = static_cast<unsigned char>(s[n - back + 1]);
                unsigned char lo = 0x80, hi = 0xBF;
                if (lead == 0xE0)
                    lo = 0xA0;
                if (lead == 0xED)
                    hi = 0x9F;
                if (lead == 0xF0)
                    lo = 0x90;
                if (lead == 0xF4)
                    hi = 0x8F;
                if (second < lo || second > hi) {
                    return n;
                }
            }
            return n - back;
        }
        return n;
    }

    std::string m_carry;
    std::string m_joined;
    std::string m_decoded;
};

// The guide's text as libxml2 reads it: the body in pieces, inflated first where it is gzip or
// zlib data, decoded as lenient UTF-8. libxml2 pulls the text as its parse goes, as it reads a
// file, so the parse runs without the bookkeeping of a push parser, and the inflated text is
// never held whole.
class GuideInput {
public:
    GuideInput(std::string_view body, std::optional<platform::encoding::Compression> kind,
               std::size_t maxInflated)
        : m_body(body) {
        if (kind) {
            m_inflater.emplace(
                *kind, [this](std::string_view out) { m_block.append(m_utf8.decode(out)); },
                maxInflated);
        }
    }

    // The parse stops reading once it has failed or been stopped.
    void watch(xmlParserCtxtPtr ctxt) { m_ctxt = ctxt; }

    // The data proved corrupt, too large or cut short, or the text could not be decoded.
    bool failed() const { return m_failed; }

    // libxml2's read callback: up to `size` bytes of text; 0 at the end, -1 on a failure.
    static int read(void* context, char* buffer, int size) {
        auto& input = *static_cast<GuideInput*>(context);
        const int count = platform::guarded("guide read", -1, [&] {
            return input.readInto(buffer, static_cast<std::size_t>(size));
        });
        if (count < 0) {
            input.m_failed = true;
        }
        return count;
    }

private:
    int readInto(char* buffer, std::size_t size) {
        while (m_text.empty() && !m_ended) {
            if (m_failed || (m_ctxt && m_ctxt->disableSAX)) {
                return m_failed ? -1 : 0;
            }
            nextBlock();
        }
        if (m_failed) {
            return -1;
        }
        const std::size_t count = std::min(size, m_text.size());
        std::memcpy(buffer, m_text.data(), count);
        m_text.remove_prefix(count);
        return static_cast<int>(count);
    }

    // Small input pieces keep each block of text, and each burst of inflated text, small.
    void nextBlock() {
        constexpr std::size_t kPiece = 1 << 16;
        if (m_at < m_body.size()) {
            const std::string_view piece = m_body.substr(m_at, kPiece);
            m_at += piece.size();
            if (!m_inflater) {
                m_text = m_utf8.decode(piece);
                return;
            }
            m_block.clear();
            if (!m_inflater->feed(piece)) {
                m_failed = true;
            }
            m_text = m_block;
            return;
        }
        m_ended = true;
        if (m_inflater && m_inflater->finish() != platform::encoding::Inflater::Status::Ok) {
            m_failed = true;
            return;
        }
        m_text = m_utf8.finish();
    }

    std::string_view m_body;
    std::size_t m_at = 0;
    std::optional<platform::encoding::Inflater> m_inflater;
    Utf8Pieces m_utf8;
    std::string m_block;
    std::string_view m_text;
    bool m_ended = false;
    bool m_failed = false;
    xmlParserCtxtPtr m_ctxt = nullptr;
};

// A SAX2 parse of the guide's text into `state`; true when the whole text was well-formed.
bool parseGuide(GuideInput& input, ParseState& state) {
    xmlSAXHandler sax;
    std::memset(&sax, 0, sizeof sax);
    xmlSAXVersion(&sax, 2);
    // The document's DTD is never fetched, and no external entity is resolved.
    sax.externalSubset = nullptr;
    sax.resolveEntity = nullptr;
    sax.reference = nullptr;
    sax.entityDecl = onEntityDecl;
    sax.unparsedEntityDecl = nullptr;
    // Comments and processing instructions would pile up in the parser's document.
    sax.comment = nullptr;
    sax.processingInstruction = nullptr;
    sax.startElementNs = onStartElement;
    sax.endElementNs = onEndElement;
    sax.characters = onText;
    sax.ignorableWhitespace = onText;
    sax.cdataBlock = onText;
    sax.serror = onError;
    sax.warning = nullptr;
    sax.error = nullptr;
    sax.fatalError = nullptr;
    xmlParserCtxtPtr ctxt = xmlCreateIOParserCtxt(&sax, nullptr, &GuideInput::read, nullptr, &input,
                                                  XML_CHAR_ENCODING_UTF8);
    if (!ctxt) {
        return false;
    }
    ctxt->_private = &state;
    xmlCtxtUseOptions(
        ctxt, XML_PARSE_NONET | XML_PARSE_IGNORE_ENC | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
    // The text is UTF-8 whatever its first bytes or its declaration say.
    xmlSwitchEncoding(ctxt, XML_CHAR_ENCODING_UTF8);
    input.watch(ctxt);
    xmlParseDocument(ctxt);
    const bool wellFormed = ctxt->wellFormed && !ctxt->disableSAX && !input.failed();
    if (ctxt->myDoc) {
        xmlFreeDoc(ctxt->myDoc);
    }
    xmlFreeParserCtxt(ctxt);
    return wellFormed;
}

// The first buffer holds the texts of about four thousand programmes; later ones grow from it.
constexpr std::size_t kFirstStorageBytes = platform::kHugePageBytes;

}  // namespace

GuideStorage::GuideStorage() : m_buffers(kFirstStorageBytes, &m_pages) {}

std::string_view GuideStorage::keep(std::string_view text) {
    if (text.empty()) {
        return {};
    }
    auto* copy = static_cast<char*>(m_buffers.allocate(text.size(), 1));
    std::memcpy(copy, text.data(), text.size());
    return {copy, text.size()};
}

Clock::time_point timePointOfMs(std::int64_t ms) {
    using std::chrono::milliseconds;
    constexpr std::int64_t kFirst =
        std::chrono::duration_cast<milliseconds>(Clock::duration::min()).count();
    constexpr std::int64_t kLast =
        std::chrono::duration_cast<milliseconds>(Clock::duration::max()).count();
    return Clock::time_point(
        std::chrono::duration_cast<Clock::duration>(milliseconds(std::clamp(ms, kFirst, kLast))));
}

std::optional<Clock::time_point> _parseXmlTvTime(std::string_view text) {
    auto ms = parseTimeMs(text);
    if (!ms) {
        return std::nullopt;
    }
    return timePointOfMs(*ms);
}

ProgrammeTable _parseXmlTvIsolate(std::string_view body, Clock::time_point now,
                                  const GuideLimits& limits) {
    initLibxml();
    ParseState state(limits);
    const std::int64_t nowMs =
        std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count();
    state.from = nowMs - std::chrono::milliseconds(kWindowBack).count();
    state.to = nowMs + std::chrono::milliseconds(kWindowAhead).count();

    // Compressed data that fails to inflate would be read as it came, and text starting with a
    // gzip or zlib header is never well-formed XML: either way the result is empty.
    GuideInput input(body, platform::encoding::detectCompression(body), limits.inflatedBytes);
    const bool wellFormed = parseGuide(input, state);
    if (!wellFormed || state.overLimit) {
        return {};
    }
    const auto byStart = [](const ProgrammeEntry& a, const ProgrammeEntry& b) {
        return a.start < b.start;
    };
    for (auto& [channel, list] : state.table) {
        // Guides list a channel's programmes in order nearly always: a look costs less than a
        // sort, which would copy them all through a buffer of its own.
        if (!std::is_sorted(list.begin(), list.end(), byStart)) {
            std::stable_sort(list.begin(), list.end(), byStart);
        }
    }
    return std::move(state.table);
}

}  // namespace valdora::guide

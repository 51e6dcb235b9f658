#include "app/catalogue/channel_cache.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <deque>
#include <future>
#include <iterator>
#include <memory>
#include <span>
#include <stdexcept>

#include "app/base/stored_url.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/folders.h"
#include "platform/json_text_ondemand.h"
#include "platform/log.h"

namespace valdora::catalogue {

namespace {

constexpr std::string_view kFilePrefix = "channel_cache_";
constexpr std::string_view kFileSuffix = ".json";
constexpr std::size_t kWriteChunk = 1 << 20;

void logLine(std::string_view prefix, std::string_view error) {
    std::string line(prefix);
    line += error;
    platform::log(line);
}

}  // namespace

std::int64_t nowEpochMs() {
    return platform::wallNowMs();
}

std::string _channelCacheFile(std::string_view profileUrl) {
    return platform::folders::documentsDir() + "/" + std::string(kFilePrefix) +
           std::to_string(base::urlHashCode(profileUrl)) + std::string(kFileSuffix);
}

bool isChannelCacheFileName(std::string_view name) {
    return name.size() >= kFilePrefix.size() && name.substr(0, kFilePrefix.size()) == kFilePrefix;
}

void appendJsonString(std::string& out, std::string_view text) {
    static constexpr char kHex[] = "0123456789abcdef";
    out.push_back('"');
    std::size_t run = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        auto c = static_cast<unsigned char>(text[i]);
        if (c >= 0x20 && c != '"' && c != '\\')
            continue;
        out.append(text.data() + run, i - run);
        run = i + 1;
        switch (c) {
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            case '\b':
                out += "\\b";
                break;
            case '\f':
                out += "\\f";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\t':
                out += "\\t";
                break;
            default:
                out += "\\u00";
                out.push_back(kHex[c >> 4]);
                out.push_back(kHex[c & 0xF]);
        }
    }
    out.append(text.data() + run, text.size() - run);
    out.push_back('"');
}

void appendRecordJson(std::string& out, const ChannelRecord& record) {
    out.push_back('{');
    for (std::size_t i = 0; i < record.size(); ++i) {
        if (i)
            out.push_back(',');
        appendJsonString(out, record.keyAt(i));
        out.push_back(':');
        appendJsonString(out, record.valueAt(i));
    }
    out.push_back('}');
}

void _writeChannelCacheIsolate(const ChannelCacheWriteRequest& request) {
    platform::files::AtomicStreamWriter writer(request.path, 0600);
    if (!writer.isOpen()) {
        throw std::runtime_error("cannot open " + request.path);
    }
    std::string chunk;
    chunk.reserve(kWriteChunk + 4096);
    chunk += "{\"v\":" + std::to_string(request.v) + ",\"ts\":" + std::to_string(request.ts) +
             ",\"epgUrl\":";
    appendJsonString(chunk, request.epgUrl);
    chunk += ",\"channels\":[";
    bool first = true;
    if (request.channels) {
        for (const ChannelRecord& record : *request.channels) {
            if (!first)
                chunk.push_back(',');
            first = false;
            appendRecordJson(chunk, record);
            if (chunk.size() >= kWriteChunk) {
                if (!writer.write(chunk))
                    break;
                chunk.clear();
            }
        }
    }
    chunk += "]}";
    writer.write(chunk);
    if (!writer.commit()) {
        throw std::runtime_error("cannot write " + request.path);
    }
}

namespace {

using simdjson::ondemand::json_type;

// The members of records read in a row, as views into the document for texts without escapes
// (nearly all), into the parser's string buffer (which holds every unescaped text until the next
// document) for the others, or into `owned` for values of other types.
struct RecordBatch {
    std::vector<ChannelRecord::MemberView> members;
    std::vector<std::size_t> ends;  // where each record's members end in `members`
    std::deque<std::string> owned;
    const char* documentEnd = nullptr;  // the end of the last text viewed in the document

    std::size_t records() const { return ends.size(); }
    void clear() {
        members.clear();
        ends.clear();
        if (!owned.empty())
            owned.clear();
        documentEnd = nullptr;
    }
};

// The text of a string that starts at `text` (just past its opening quote) and ends before
// `limit`, where it lies in the document, when it holds no escape: then it is what unescaping
// would give. Nothing for a string with an escape.
std::optional<std::string_view> unescapedInPlace(const char* text, const char* limit) {
    const auto* quote = static_cast<const char*>(std::memchr(text, '"', limit - text));
    if (!quote)
        return std::nullopt;
    std::string_view found(text, static_cast<std::size_t>(quote - text));
    if (found.find('\\') != std::string_view::npos)
        return std::nullopt;
    return found;
}

// A member's key and, for a string value, its text, in place in the document when neither holds
// an escape (the value is left unread then: the object's iteration steps over it).
struct InPlaceMember {
    std::optional<std::string_view> key;
    std::optional<std::string_view> text;
};

InPlaceMember inPlaceMember(simdjson::ondemand::field& member) {
    // The value's token runs from its first character to the next structural character.
    std::string_view token = member.value().raw_json_token();
    InPlaceMember found;
    found.key = unescapedInPlace(member.key().raw(), token.data());
    if (!token.empty() && token.front() == '"') {
        found.text = unescapedInPlace(token.data() + 1, token.data() + token.size());
    }
    return found;
}

// A member whose value is not a string: its key and the value's text form, both kept in `owned`.
bool readOtherValue(simdjson::ondemand::value& value, std::string_view& key, std::string_view& text,
                    std::deque<std::string>& owned) {
    // Keep a copy of the key across the value's decoding.
    key = owned.emplace_back(key);
    auto form = platform::json::textForm(value);
    if (!form)
        return false;
    text = owned.emplace_back(std::move(*form));
    return true;
}

// Reads one record object onto the end of `batch`; false when the document turns out to be
// damaged.
bool decodeRecord(simdjson::ondemand::object object, RecordBatch& batch) {
    for (auto result : object) {
        simdjson::ondemand::field member;
        if (std::move(result).get(member))
            return false;
        InPlaceMember inPlace = inPlaceMember(member);
        std::string_view key;
        if (inPlace.key) {
            key = *inPlace.key;
        } else if (member.unescaped_key().get(key)) {
            return false;
        }
        std::string_view text;
        if (inPlace.text) {
            text = *inPlace.text;
            batch.documentEnd = text.data() + text.size();
        } else if (auto error = member.value().get_string().get(text)) {
            // Only a refusal by type (which leaves the value unread) takes the general way.
            if (error != simdjson::INCORRECT_TYPE ||
                !readOtherValue(member.value(), key, text, batch.owned)) {
                return false;
            }
        }
        batch.members.push_back({fieldOf(key), key, text});
    }
    batch.ends.push_back(batch.members.size());
    return true;
}

// The records of a batch, in order, their blocks carved from `arena`.
std::vector<ChannelRecord> buildRecords(const RecordBatch& batch, ChannelRecord::Arena& arena) {
    std::vector<ChannelRecord> records;
    records.reserve(batch.records());
    std::size_t begin = 0;
    for (std::size_t end : batch.ends) {
        records.push_back(ChannelRecord::fromMembers(
            std::span(batch.members).subspan(begin, end - begin), arena));
        begin = end;
    }
    return records;
}

// Builds the records of one batch on a thread of its own while the reader decodes the next:
// building them is a third of a large read. One batch is built at a time, so one arena serves
// them all in turn. When the document is a file read whole, the part of it that built records
// were read from is handed back, so that the file and its records hardly coexist.
class PipelinedRecords {
public:
    static constexpr std::size_t kBatchRecords = 8192;

    PipelinedRecords(std::vector<ChannelRecord>& out, platform::files::RegularFileRead* file)
        : m_out(out), m_file(file) {}
    ~PipelinedRecords() {
        if (m_pending.valid())
            m_pending.wait();
    }
    PipelinedRecords(const PipelinedRecords&) = delete;
    PipelinedRecords& operator=(const PipelinedRecords&) = delete;

    RecordBatch& filling() { return m_filling; }

    // Hands the filled batch to a builder thread and starts an empty one.
    void submit() {
        collect();
        if (m_file && m_building.documentEnd)
            m_file->releaseBefore(m_building.documentEnd);
        std::swap(m_filling, m_building);
        m_filling.clear();
        m_pending =
            std::async(std::launch::async, [this] { return buildRecords(m_building, m_arena); });
    }

    // Builds what is left on this thread and appends every record, in order.
    void finish() {
        collect();
        append(buildRecords(m_filling, m_arena));
        m_filling.clear();
    }

    // Drops every record read so far.
    void discard() {
        collect();
        m_out.clear();
        m_filling.clear();
    }

private:
    void collect() {
        if (m_pending.valid())
            append(m_pending.get());
    }
    void append(std::vector<ChannelRecord> records) {
        if (m_out.empty()) {
            m_out = std::move(records);
            return;
        }
        m_out.insert(m_out.end(), std::make_move_iterator(records.begin()),
                     std::make_move_iterator(records.end()));
    }

    std::vector<ChannelRecord>& m_out;
    platform::files::RegularFileRead* m_file;
    ChannelRecord::Arena m_arena;
    RecordBatch m_filling;
    RecordBatch m_building;
    std::future<std::vector<ChannelRecord>> m_pending;
};

bool decodeChannels(simdjson::ondemand::value value, DecodedChannelCache& out,
                    platform::files::RegularFileRead* file) {
    json_type type;
    if (value.type().get(type))
        return false;
    out.channels.clear();
    if (type == json_type::null) {
        out.channelsState = DecodedChannelCache::Channels::Missing;
        return true;
    }
    if (type != json_type::array) {
        out.channelsState = DecodedChannelCache::Channels::NotAList;
        return true;
    }
    simdjson::ondemand::array array;
    if (value.get_array().get(array))
        return false;
    out.channelsState = DecodedChannelCache::Channels::Ok;
    PipelinedRecords records(out.channels, file);
    for (auto element : array) {
        // Nearly every element is an object: only a refusal by type (which leaves the element
        // unread) asks what it is.
        simdjson::ondemand::object object;
        if (auto error = element.get_object().get(object)) {
            if (error != simdjson::INCORRECT_TYPE || element.type().get(type))
                return false;
            out.channelsState = DecodedChannelCache::Channels::NonObjectElement;
            records.discard();
            continue;  // read on to the end: damaged JSON counts before a bad element
        }
        RecordBatch& batch = records.filling();
        if (!decodeRecord(object, batch))
            return false;
        if (out.channelsState != DecodedChannelCache::Channels::Ok) {
            batch.clear();
        } else if (batch.records() == PipelinedRecords::kBatchRecords) {
            records.submit();
        }
    }
    if (out.channelsState == DecodedChannelCache::Channels::Ok)
        records.finish();
    return true;
}

std::optional<DecodedChannelCache> decodeDocument(simdjson::padded_string_view text,
                                                  platform::files::RegularFileRead* file) {
    simdjson::ondemand::parser parser;
    simdjson::ondemand::document doc;
    if (parser.iterate(text).get(doc))
        return std::nullopt;
    simdjson::ondemand::object object;
    if (doc.get_object().get(object))
        return std::nullopt;
    DecodedChannelCache out;
    for (auto field : object) {
        std::string_view key;
        if (field.unescaped_key().get(key))
            return std::nullopt;
        simdjson::ondemand::value value;
        if (field.value().get(value))
            return std::nullopt;
        if (key == "v") {
            json_type type;
            if (value.type().get(type))
                return std::nullopt;
            out.versionIsOne = false;
            if (type == json_type::number) {
                double number = 0;
                if (value.get_double().get(number))
                    return std::nullopt;
                out.versionIsOne = number == 1.0;
            }
        } else if (key == "ts") {
            out.ts.reset();
            simdjson::ondemand::number_type numberType;
            json_type type;
            if (value.type().get(type))
                return std::nullopt;
            if (type == json_type::number) {
                if (value.get_number_type().get(numberType))
                    return std::nullopt;
                std::int64_t ts = 0;
                if (numberType == simdjson::ondemand::number_type::signed_integer &&
                    !value.get_int64().get(ts)) {
                    out.ts = ts;
                }
            }
        } else if (key == "epgUrl") {
            json_type type;
            if (value.type().get(type))
                return std::nullopt;
            if (type == json_type::null) {
                out.epgUrl.clear();
            } else {
                auto text = platform::json::textForm(value);
                if (!text)
                    return std::nullopt;
                out.epgUrl = std::move(*text);
            }
        } else if (key == "channels") {
            if (!decodeChannels(value, out, file))
                return std::nullopt;
        }
    }
    // Anything after the object is damage: the document must end there.
    if (!doc.current_location().error())
        return std::nullopt;
    return out;
}

}  // namespace

std::optional<DecodedChannelCache> _decodeChannelCacheIsolate(const simdjson::padded_string& text) {
    return decodeDocument(text, nullptr);
}

std::optional<DecodedChannelCache> decodeChannelCacheFile(platform::files::RegularFileRead& file) {
    std::string_view bytes = file.bytes();
    return decodeDocument(simdjson::padded_string_view(bytes.data(), bytes.size(),
                                                       bytes.size() + simdjson::SIMDJSON_PADDING),
                          &file);
}

platform::files::RegularFileRead readChannelCacheBytes(const std::string& path) {
    return platform::files::readRegularFile(path, simdjson::SIMDJSON_PADDING);
}

std::optional<CachedCatalogue> readChannelCacheFile(const std::string& path, std::int64_t nowMs) {
    if (!platform::files::exists(path))
        return std::nullopt;
    std::optional<DecodedChannelCache> decoded;
    {
        // Freed before the validity tests: the records no longer need it.
        platform::files::RegularFileRead file = readChannelCacheBytes(path);
        if (file.status() != platform::files::RegularFileRead::Status::Read) {
            logLine("[Cache] Kanal onbellegi okunamadi: ", "cannot read " + path);
            return std::nullopt;
        }
        if (!simdjson::validate_utf8(file.bytes().data(), file.bytes().size())) {
            return std::nullopt;
        }
        decoded = decodeChannelCacheFile(file);
    }
    if (!decoded || !decoded->versionIsOne || !decoded->ts)
        return std::nullopt;
    if (nowMs - *decoded->ts > kChannelCacheMaxAgeMs)
        return std::nullopt;
    switch (decoded->channelsState) {
        case DecodedChannelCache::Channels::Missing:
            return std::nullopt;
        case DecodedChannelCache::Channels::NotAList:
            logLine("[Cache] Kanal onbellegi okunamadi: ", "\"channels\" is not a list");
            return std::nullopt;
        case DecodedChannelCache::Channels::NonObjectElement:
            logLine("[Cache] Kanal onbellegi okunamadi: ", "\"channels\" holds a non-object");
            return std::nullopt;
        case DecodedChannelCache::Channels::Ok:
            break;
    }
    if (decoded->channels.empty())
        return std::nullopt;
    return CachedCatalogue{std::move(decoded->channels), std::move(decoded->epgUrl)};
}

platform::Task<std::optional<CachedCatalogue>> _loadChannelCache(std::string profileUrl) {
    std::string path;
    try {
        path = _channelCacheFile(profileUrl);
    } catch (const std::exception& e) {
        logLine("[Cache] Kanal onbellegi okunamadi: ", e.what());
        co_return std::nullopt;
    }
    std::int64_t now = nowEpochMs();
    // The worker catches its own failures, so nothing is thrown across the co_await.
    auto read = platform::onWorker([path, now]() -> std::optional<CachedCatalogue> {
        try {
            return readChannelCacheFile(path, now);
        } catch (const std::exception& e) {
            logLine("[Cache] Kanal onbellegi okunamadi: ", e.what());
            return std::nullopt;
        }
    });
    co_return co_await read;
}

platform::Task<void> _saveChannelCache(std::string profileUrl, std::string epgUrl,
                                       Catalogue channels) {
    std::shared_ptr<const ChannelCacheWriteRequest> request;
    try {
        request = std::make_shared<const ChannelCacheWriteRequest>(
            ChannelCacheWriteRequest{_channelCacheFile(profileUrl), 1, nowEpochMs(),
                                     std::move(epgUrl), std::move(channels)});
        platform::files::ensureDir(platform::folders::documentsDir());
    } catch (const std::exception& e) {
        logLine("[Cache] Kanal onbellegi yazilamadi: ", e.what());
        co_return;
    }
    auto write = platform::onWorker([request]() -> std::string {
        try {
            _writeChannelCacheIsolate(*request);
            return {};
        } catch (const std::exception& e) {
            return e.what();
        }
    });
    std::string error = co_await write;
    if (!error.empty()) {
        logLine("[Cache] Kanal onbellegi yazilamadi: ", error);
        co_return;
    }
    pruneChannelCaches();
}

namespace {

// A temporary file younger than this may have been created a moment ago by a writer that has
// not yet locked it.
constexpr std::int64_t kFreshTemporaryMs = 60'000;

enum class CacheEntry { None, File, AbandonedWrite, WriteInProgress };

// What the folder entry `name` is to the clean-ups: a cache file, the temporary file of a cache
// write left by a killed run, one being written now (by any instance), or none of these.
CacheEntry cacheEntryKind(const std::string& name, const std::string& path, std::int64_t nowMs) {
    if (!isChannelCacheFileName(name) || !platform::files::isRegularFile(path)) {
        return CacheEntry::None;
    }
    if (!platform::files::isAtomicWriteTemporary(name)) {
        return CacheEntry::File;
    }
    std::optional<std::int64_t> modified = platform::files::modifiedTimeMs(path);
    if (platform::files::isBeingWritten(path) || !modified ||
        nowMs - *modified < kFreshTemporaryMs) {
        return CacheEntry::WriteInProgress;
    }
    return CacheEntry::AbandonedWrite;
}

}  // namespace

void pruneChannelCachesIn(const std::string& folder, std::int64_t nowMs) {
    try {
        struct Survivor {
            std::string path;
            std::int64_t modified;
        };
        std::vector<Survivor> survivors;
        for (const std::string& name : platform::files::listDir(folder)) {
            std::string path = folder + "/" + name;
            const CacheEntry kind = cacheEntryKind(name, path, nowMs);
            if (kind == CacheEntry::AbandonedWrite) {
                platform::files::removeFile(path);
            }
            if (kind != CacheEntry::File)
                continue;
            auto modified = platform::files::modifiedTimeMs(path);
            if (!modified)
                continue;
            if (nowMs - *modified > kChannelCacheMaxAgeMs) {
                platform::files::removeFile(path);
            } else {
                survivors.push_back({std::move(path), *modified});
            }
        }
        if (survivors.size() > kChannelCacheFilesKept) {
            std::stable_sort(
                survivors.begin(), survivors.end(),
                [](const Survivor& a, const Survivor& b) { return a.modified > b.modified; });
            for (std::size_t i = kChannelCacheFilesKept; i < survivors.size(); ++i) {
                platform::files::removeFile(survivors[i].path);
            }
        }
    } catch (const std::exception& e) {
        logLine("[Cache] Onbellek budanamadi: ", e.what());
    }
}

void pruneChannelCaches() {
    try {
        pruneChannelCachesIn(platform::folders::documentsDir(), nowEpochMs());
    } catch (const std::exception& e) {
        logLine("[Cache] Onbellek budanamadi: ", e.what());
    }
}

void clearChannelCachesIn(const std::string& folder) {
    try {
        const std::int64_t nowMs = nowEpochMs();
        for (const std::string& name : platform::files::listDir(folder)) {
            std::string path = folder + "/" + name;
            const CacheEntry kind = cacheEntryKind(name, path, nowMs);
            if (kind == CacheEntry::File || kind == CacheEntry::AbandonedWrite) {
                platform::files::removeFile(path);
            }
        }
    } catch (const std::exception& e) {
        logLine("[Cache] Onbellek temizlenemedi: ", e.what());
    }
}

void clearChannelCaches() {
    try {
        clearChannelCachesIn(platform::folders::documentsDir());
    } catch (const std::exception& e) {
        logLine("[Cache] Onbellek temizlenemedi: ", e.what());
    }
}

}  // namespace valdora::catalogue

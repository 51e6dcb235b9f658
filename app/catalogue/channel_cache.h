// Channel cache: the loaded catalogue of a profile kept for a day in the user's documents folder
// as "channel_cache_<urlHashCode>.json", written as a stream and decoded straight into records.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/catalogue/channel_record.h"
#include "platform/files.h"
#include "platform/task.h"

namespace simdjson {
struct padded_string;
}

namespace valdora::catalogue {

inline constexpr std::int64_t kChannelCacheMaxAgeMs = 86'400'000;
inline constexpr std::size_t kChannelCacheFilesKept = 4;

struct ChannelCacheWriteRequest {
    std::string path;
    int v = 1;
    std::int64_t ts = 0;  // milliseconds since the epoch when the request was built
    std::string epgUrl;
    Catalogue channels;
};

// A usable cache: the catalogue and its guide address.
struct CachedCatalogue {
    std::vector<ChannelRecord> channels;
    std::string epgUrl;
};

// What a cache file holds, as far as the validity tests need it.
struct DecodedChannelCache {
    enum class Channels { Missing, NotAList, NonObjectElement, Ok };
    bool versionIsOne = false;
    std::optional<std::int64_t> ts;  // only when written as an integer
    std::string epgUrl;
    Channels channelsState = Channels::Missing;
    std::vector<ChannelRecord> channels;
};

// The documents folder + "/channel_cache_" + urlHashCode(profileUrl) + ".json".
[[nodiscard]] std::string _channelCacheFile(std::string_view profileUrl);

// Whether the clean-ups take `name` as a cache file's: it starts with "channel_cache_", whatever
// follows.
[[nodiscard]] bool isChannelCacheFileName(std::string_view name);

// Appends one record as a JSON object, members in record order.
void appendRecordJson(std::string& out, const ChannelRecord& record);
// Appends a JSON string with the standard escapes; other characters stay as UTF-8.
void appendJsonString(std::string& out, std::string_view text);

// Runs on a worker; writes the file record by record into a temporary file beside it (created
// 0600, never through a link) and renames that over it, so a failed write keeps the previous
// cache. Throws std::runtime_error when the file cannot be written.
void _writeChannelCacheIsolate(const ChannelCacheWriteRequest& request);

// Runs on a worker. Nothing when the text is not JSON or not an object.
[[nodiscard]] std::optional<DecodedChannelCache> _decodeChannelCacheIsolate(
    const simdjson::padded_string& text);

// The cache file at `path` read whole for decodeChannelCacheFile.
[[nodiscard]] platform::files::RegularFileRead readChannelCacheBytes(const std::string& path);

// Runs on a worker. _decodeChannelCacheIsolate over a file read by readChannelCacheBytes, which
// hands each part of the file back to the system once the records read from it are built: the
// file's bytes are spent afterwards.
[[nodiscard]] std::optional<DecodedChannelCache> decodeChannelCacheFile(
    platform::files::RegularFileRead& file);

// The validity tests after the file was found: strict UTF-8, an object, "v" 1, an integer "ts"
// at most a day old (a future one passes), a non-empty list of objects. Logs a damaged
// "channels" list; every other miss is silent.
[[nodiscard]] std::optional<CachedCatalogue> readChannelCacheFile(const std::string& path,
                                                                  std::int64_t nowMs);

// Reads the profile's cache on a worker; nothing on a miss, never an error.
[[nodiscard]] platform::Task<std::optional<CachedCatalogue>> _loadChannelCache(
    std::string profileUrl);

// Writes the profile's cache on a worker, then prunes; failures are log lines only.
[[nodiscard]] platform::Task<void> _saveChannelCache(std::string profileUrl, std::string epgUrl,
                                                     Catalogue channels);

// Deletes cache files modified more than a day ago and all but the four newest of the rest, and
// the temporary files of cache writes that a killed run left (never one being written now).
void pruneChannelCaches();
void pruneChannelCachesIn(const std::string& folder, std::int64_t nowMs);
// Deletes every cache file of the documents folder, and the temporary files a killed run left.
void clearChannelCaches();
void clearChannelCachesIn(const std::string& folder);

// Milliseconds since the epoch.
std::int64_t nowEpochMs();

}  // namespace valdora::catalogue

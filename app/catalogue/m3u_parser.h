// M3U playlist parser and the Live/Movie/Series classifier, with the text helpers and patterns
// that series extraction and title sorting share.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/catalogue/channel_record.h"

namespace valdora::catalogue {

struct PlaylistParseResult {
    std::vector<ChannelRecord> channels;  // in playlist order
    std::string epgUrl;                   // empty when the header names none
};

// Runs on a worker; takes and returns plain values; never fails on malformed text. Large
// playlists are cut into chunks at entry boundaries, parsed on the processors the process may
// run on and joined in order.
[[nodiscard]] PlaylistParseResult _parseM3UIsolate(std::string_view text);

// The parse of a playlist's bytes as they arrived: bytes that are not valid UTF-8 are decoded
// leniently first; valid ones (nearly every playlist) are parsed where they are, without a copy.
[[nodiscard]] PlaylistParseResult parsePlaylistBytes(std::string_view bytes);

// The same parse with the entries cut into at most `chunks` pieces of at least `minChunkBytes`
// bytes, each parsed on a thread of its own; the result does not depend on the cut. Chunks whose
// thread cannot be started are parsed on the calling thread.
[[nodiscard]] PlaylistParseResult parseM3UInChunks(std::string_view text, std::size_t chunks,
                                                   std::size_t minChunkBytes);

// "Live", "Movie" or "Series".
[[nodiscard]] std::string_view _determineType(std::string_view title,
                                              std::string_view normalisedCategory,
                                              bool hasVodExtension, bool isVodCategory,
                                              std::string_view lowerUrl);

// Removes every U+FEFF, U+200E, U+200F and carriage return, then trims white space.
[[nodiscard]] std::string _cleanText(std::string_view text);

// One-to-one lower-casing ("İ" and "I" give "i"), then ı ş ğ ç ö ü folded to i s g c o u.
[[nodiscard]] std::string _normalizeTurkish(std::string_view text);

// The patterns of the module, as matchers with the semantics of their regular expressions.

// (?:url-tvg|x-tvg-url)="([^"]*)" - group 1 of the first match.
struct EpgUrlPattern {
    std::optional<std::string_view> firstGroup(std::string_view line) const;
};
inline constexpr EpgUrlPattern _reEpgUrl{};

// \.(mkv|mp4|avi|mov|m4v)($|\?) without letter case.
struct VodExtPattern {
    bool matches(std::string_view url) const;
};
inline constexpr VodExtPattern _reVodExt{};

// (?:\s*-\s*)?(S\d+\s*E\d+|Sezon\s*\d+.*?Bölüm\s*\d+|\d+\.\s*Bölüm|\d+x\d+|Bölüm\s*\d+)
// without letter case.
struct EpisodePattern {
    // Byte position where the first match starts.
    std::optional<std::size_t> find(std::string_view text) const;
    bool matches(std::string_view text) const { return find(text).has_value(); }
};
inline constexpr EpisodePattern _reEpisodePattern{};

// A fixed word anywhere in the text: the category words (case as written, applied to a
// normalised category) and the URL path words (without letter case).
struct WordsPattern {
    const std::string_view* words;
    std::size_t count;
    bool ignoreCase;
    bool matches(std::string_view text) const;
};

namespace detail {
inline constexpr std::string_view kCatVod[] = {
    "film", "movie", "dizi", "series", "vod", "sinema", "cinema", "belgesel", "boxset", "yesilcam"};
inline constexpr std::string_view kCatSeries[] = {"dizi", "series", "anime"};
inline constexpr std::string_view kCatMovie[] = {"film", "movie", "sinema", "cinema"};
inline constexpr std::string_view kSeriesPath[] = {"/series/"};
inline constexpr std::string_view kVodPath[] = {"/movie/", "/movies/", "/vod/"};
}  // namespace detail

inline constexpr WordsPattern _reCatVod{detail::kCatVod, std::size(detail::kCatVod), false};
inline constexpr WordsPattern _reCatSeries{detail::kCatSeries, std::size(detail::kCatSeries),
                                           false};
inline constexpr WordsPattern _reCatMovie{detail::kCatMovie, std::size(detail::kCatMovie), false};
inline constexpr WordsPattern _reSeriesPath{detail::kSeriesPath, std::size(detail::kSeriesPath),
                                            true};
inline constexpr WordsPattern _reVodPath{detail::kVodPath, std::size(detail::kVodPath), true};

}  // namespace valdora::catalogue

// File names of downloads: the extension taken from the stream address, the refusal of live
// playlists, and a name built from the title that always stays inside the downloads folder.
#pragma once

#include <string>
#include <string_view>

namespace valdora::media {

inline constexpr std::string_view kDefaultDownloadExtension = ".mp4";

// The path of an address as written in it (still percent-encoded), without query or fragment.
[[nodiscard]] std::string urlPathOf(std::string_view url);

// "." and 1 to 4 ASCII letters or digits from the last "." of the address's path, with the case
// the address has; ".mp4" for anything else.
[[nodiscard]] std::string downloadExtension(std::string_view url);

// Whether the address's path ends in ".m3u8" in any case, also when the dot or letters are
// percent-encoded.
[[nodiscard]] bool isLiveStreamPlaylist(std::string_view url);

// The file name for a title: characters that are unsafe in a name replaced by "_", no leading
// dot, white space trimmed, "video" for an empty title, then " (copy)" when copy is 2 or more,
// then the extension; at most kMaxDownloadNameBytes bytes, cut at a character boundary.
inline constexpr std::size_t kMaxDownloadNameBytes = 200;
[[nodiscard]] std::string downloadFileName(std::string_view title, std::string_view extension,
                                           int copy = 1);

}  // namespace valdora::media

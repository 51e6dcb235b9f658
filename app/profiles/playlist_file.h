// The check of a local playlist file chosen for the M3U link field, and the address it becomes.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace valdora::profiles {

// How much of the file's start is looked at.
inline constexpr std::size_t kPlaylistHeadBytes = 2048;

// Whether a file whose first bytes are `head` (at most kPlaylistHeadBytes of them) is taken:
// after a byte-order mark and leading white space its text begins with "#EXTM3U", or it holds
// "://". Bytes that are not UTF-8, and an empty head, are taken too. A character cut by the end
// of a full head is left out.
[[nodiscard]] bool playlistHeadAccepted(std::string_view head);

// The same for the file at `path`; a file that cannot be opened or read is taken. Blocking:
// run it off the main loop.
[[nodiscard]] bool playlistFileAccepted(const std::string& path);

// The "file://" URI of an absolute path, with the characters a URI does not allow
// percent-encoded; empty when the path is not absolute.
[[nodiscard]] std::string fileUriOfPath(const std::string& path);

}  // namespace valdora::profiles

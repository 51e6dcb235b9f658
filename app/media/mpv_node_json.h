// libmpv node trees (track, audio and device lists, stream parameters) as JSON and text. Strings
// in them come from file tags, file names and devices and may be any bytes.
#pragma once

#include <mpv/client.h>

#include <cstddef>
#include <string>

#include <nlohmann/json.hpp>

namespace valdora::media {

// Deepest nesting of lists and maps converted; anything deeper becomes null. libmpv's own trees
// are a few levels deep.
inline constexpr std::size_t kMaxNodeDepth = 64;

// The node as JSON: strings and map keys with invalid UTF-8 replaced by U+FFFD, an unknown
// format or a missing string as null.
[[nodiscard]] nlohmann::json mpvNodeToJson(const mpv_node& node);

// The node's compact JSON text; never throws on the node's content.
[[nodiscard]] std::string mpvNodeJsonText(const mpv_node& node);

// A string node's text with invalid UTF-8 replaced; "" for any other node.
[[nodiscard]] std::string mpvNodeText(const mpv_node& node);

// Text libmpv hands over as a C string (log lines, property strings), made valid UTF-8.
[[nodiscard]] std::string mpvText(const char* text);

}  // namespace valdora::media

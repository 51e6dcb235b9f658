// Debug log: one line to standard error. No levels, no files.
#pragma once

#include <string>
#include <string_view>

namespace valdora::platform {

// The text with every control character written as an escape ("\n", "\r", "\t", "\x1b"), so
// that outside text cannot start a line of its own or drive the terminal.
[[nodiscard]] std::string escapeControls(std::string_view text);

// Writes one line; control characters in `line` are escaped.
void log(std::string_view line);

}  // namespace valdora::platform

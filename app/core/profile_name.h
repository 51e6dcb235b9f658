// Profile names that come from outside (a pasted list, the phone set-up form), made fit to show.
#pragma once

#include <string>
#include <string_view>

namespace valdora::core {

// `name` without control characters (NUL, line breaks...), bidi marks and malformed UTF-8
// bytes, which the profile manager would draw broken or reversed. Not trimmed.
[[nodiscard]] std::string cleanProfileName(std::string_view name);

}  // namespace valdora::core

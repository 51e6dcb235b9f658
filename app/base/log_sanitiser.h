// Masks panel credentials in texts before they are logged or shown.
#pragma once

#include <string>
#include <string_view>

namespace valdora::base {

// Masks, in every address of the text whatever its scheme: the user name and password path
// segments of stream addresses ("/live/u/p/1.ts" -> "/live/***/***//1.ts", "host/u/p/1" ->
// "host/***/***//1"), the "username", "password", "user", "pass" and "api_key" query values,
// the pieces after the server of "xtream://" profile addresses, and "user:password@" before a
// host; schemes and names in any case. An address hidden behind percent or JSON escapes is masked
// in its decoded form. A text without any of these comes back as is.
[[nodiscard]] std::string sanitizeUrlForLog(std::string_view text);

}  // namespace valdora::base

// Identity of the application towards servers: the User-Agent texts every request family sends.
#pragma once

#include <string_view>

namespace valdora::base {

// Sent by players, the playlist download, media downloads and the account probe.
inline constexpr std::string_view kStreamUserAgent =
    "Mozilla/5.0 (Linux; Android 9; TV) AppleWebKit/537.36 (KHTML, like Gecko) "
    "Chrome/91.0.4472.101 Safari/537.36";

// Sent by the guide fetch and most network images.
inline constexpr std::string_view kPlainUserAgent = "Mozilla/5.0";

// The program's name: window title, folder names and the application identifier's last word.
inline constexpr std::string_view kProgramName = "valdora_iptv_player";

}  // namespace valdora::base

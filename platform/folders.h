// Per-user folders (XDG). Where no user-dirs file names them, $HOME/Documents and $HOME/Downloads.
#pragma once

#include <string>

namespace valdora::platform::folders {

std::string documentsDir();
std::string downloadsDir();
// $XDG_CACHE_HOME/valdora_iptv_player
std::string cacheDir();
// $XDG_DATA_HOME/valdora_iptv_player
std::string dataDir();

}  // namespace valdora::platform::folders

/*
 * Stops the build when the program name changes its spelling.
 */
#include "app/core/app_info.h"

namespace valdora::core {

static_assert(kProgramName == "valdora_iptv_player");

}  // namespace valdora::core

/*
 * Stops the build if the program name in the header changes.
 */
#include "app/base/app_info.h"

namespace valdora::base {

static_assert(kProgramName == "valdora_iptv_player");

}  // namespace valdora::base

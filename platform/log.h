// Debug log: one line to standard error. No levels, no files.
#pragma once

#include <string_view>

namespace valdora::platform {

void log(std::string_view line);

}  // namespace valdora::platform

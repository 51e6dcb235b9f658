// Fuzz target: the log sanitiser over any text.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "app/base/log_sanitiser.h"

using namespace valdora::base;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    (void)sanitizeUrlForLog(text);
    return 0;
}

// Fuzz target: the scrambled form of stored addresses. Decoding any value must not fail, and a
// valid UTF-8 address must come back unchanged from its scrambled form (a stream address only
// when it is not already marked as scrambled: that one is stored as it is).
#include <glib.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "app/base/stored_url.h"

using namespace valdora::base;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    (void)_decodeUrl(text);
    (void)_decodeStreamUrl(std::string(kScrambledPrefix) + std::string(text));
    (void)urlHashCode(text);
    if (g_utf8_validate(text.data(), static_cast<gssize>(text.size()), nullptr)) {
        const bool marked = text.starts_with(kScrambledPrefix);
        if (_decodeUrl(_encodeUrl(text)) != text ||
            (!marked && _decodeStreamUrl(_encodeStreamUrl(text)) != text)) {
            std::abort();
        }
    }
    return 0;
}

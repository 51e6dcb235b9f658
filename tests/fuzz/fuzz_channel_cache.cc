// Fuzz target: the channel cache decoder, and the record writer over whatever it decoded.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include <simdjson.h>

#include "app/catalogue/channel_cache.h"

using namespace valdora::catalogue;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    simdjson::padded_string text(reinterpret_cast<const char*>(data), size);
    std::optional<DecodedChannelCache> decoded = _decodeChannelCacheIsolate(text);
    if (!decoded) {
        return 0;
    }
    std::string written;
    appendJsonString(written, decoded->epgUrl);
    for (const ChannelRecord& record : decoded->channels) {
        appendRecordJson(written, record);
    }
    return 0;
}

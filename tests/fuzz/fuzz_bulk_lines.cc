// Fuzz target: the bulk account reader against a few stored profiles, and its JSON summary.
#include <cstddef>
#include <cstdint>
#include <set>
#include <string>
#include <string_view>

#include "app/core/bulk_profile_parser.h"

using namespace valdora::core;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const std::set<std::string> existingUrls = {
        "xtream://http://panel.example:8080/user/pass",
        "http://lists.example/get.php?username=a&password=b&type=m3u"};
    static const std::set<std::string> existingNames = {"Profil 1", "panel.example"};
    std::string_view text(reinterpret_cast<const char*>(data), size);
    BulkParseResult result = _parseBulkProfileLines(text, existingUrls, existingNames);
    (void)bulkParseResultToJson(result);
    return 0;
}

// Fuzz target: the XMLTV guide parser over compressed bodies. The first byte picks gzip or zlib
// framing and where the stream is cut (0 keeps it whole); the rest is the guide text, deflated
// here so the inflating reader sees well-formed streams as well as truncated ones.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>

#include "app/guide/xmltv_parser.h"
#include "tests/guide/xmltv_test_support.h"

using namespace valdora::guide;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) {
        return 0;
    }
    constexpr std::chrono::sys_seconds kNow{std::chrono::seconds(1'704'110'400)};
    const bool gzip = (data[0] & 0x80) == 0;
    const std::size_t cutEighths = data[0] & 0x07;
    const std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
    std::string body = gzip ? testing::gzipOf(text) : testing::zlibOf(text);
    if (cutEighths != 0) {
        body.resize(body.size() * cutEighths / 8);
    }
    ProgrammeTable table = _parseXmlTvIsolate(body, kNow);
    (void)table.size();
    return 0;
}

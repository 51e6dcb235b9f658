// Fuzz target: the XMLTV guide parser over a body as received (plain text, or a gzip or zlib
// stream when it starts like one), with a fixed moment so a run is repeatable.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "app/guide/xmltv_parser.h"

using namespace valdora::guide;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // 2024-01-01 12:00:00 UTC: the seed guides hold programmes around it.
    constexpr std::chrono::sys_seconds kNow{std::chrono::seconds(1'704'110'400)};
    std::string_view body(reinterpret_cast<const char*>(data), size);
    ProgrammeTable table = _parseXmlTvIsolate(body, kNow);
    (void)table.size();
    (void)_parseXmlTvTime(body);
    return 0;
}

// Guide jobs of valdora_bench: `xmltv FILE [--now ISO-8601]` parses a plain or gzip guide file.
#include <glib.h>

#include <chrono>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "app/guide/xmltv_parser.h"
#include "bench/tool/command.h"
#include "platform/files.h"

namespace valdora::bench {
namespace {

std::chrono::system_clock::time_point parseInstant(const std::string& text) {
    GDateTime* dt = g_date_time_new_from_iso8601(text.c_str(), nullptr);
    if (!dt) {
        throw std::runtime_error("--now wants an ISO-8601 date and time: " + text);
    }
    const auto micros = g_date_time_to_unix(dt) * 1'000'000 + g_date_time_get_microsecond(dt);
    g_date_time_unref(dt);
    return std::chrono::system_clock::time_point(std::chrono::microseconds(micros));
}

int runXmltv(const std::vector<std::string>& args) {
    if (args.empty() || (args.size() != 1 && args.size() != 3) ||
        (args.size() == 3 && args[1] != "--now")) {
        throw std::runtime_error("usage: xmltv FILE [--now ISO-8601]");
    }
    const auto now = args.size() == 3 ? parseInstant(args[2]) : std::chrono::system_clock::now();
    const double readStart = nowMs();
    // Read into memory before the parse is timed: the parse works on bytes in memory, as on a
    // downloaded guide, and the read is reported apart.
    const platform::files::RegularFileRead body = readLargeInput(args[0]);
    const double workStart = nowMs();
    const guide::ProgrammeTable table = guide::_parseXmlTvIsolate(body.bytes(), now);
    const double workEnd = nowMs();
    long long count = 0;
    for (const auto& [channel, list] : table) {
        count += static_cast<long long>(list.size());
    }
    printJobLine("xmltv", args[0], count, workStart - readStart, workEnd - workStart);
    return 0;
}

const RegisterCommand kXmltv("xmltv", "FILE [--now ISO-8601]", runXmltv);

}  // namespace
}  // namespace valdora::bench

// valdora_bench jobs of the catalogue: playlist parsing, cache writing and reading, grouping.
#include <sys/resource.h>

#include <simdjson.h>

#include <cstdio>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "app/catalogue/channel_cache.h"
#include "app/catalogue/grouping.h"
#include "app/catalogue/m3u_parser.h"
#include "bench/tool/command.h"
#include "platform/files.h"

namespace valdora::bench {
namespace {

// Times the catalogue steps one at a time: playlist text to channel records, records to a cache
// file, cache bytes back to records, and records to groups. Each job checks its arguments, loads
// its input, reads the clock between steps and ends with a job line and the peak memory. The peak
// is the highest value the process has reached so far and never falls, so it includes the input
// buffer as well as the results. m3u-cache writes a cache file of the kind the reading jobs take,
// so it comes first when none exists.
void printPeakMemory() {
    struct rusage usage {};
    ::getrusage(RUSAGE_SELF, &usage);
    std::fprintf(stderr, "peak_rss_kb %ld\n", usage.ru_maxrss);
}

// Checks only for a minimum, so extra arguments are ignored. It has to run before args is indexed.
int needArgs(const std::vector<std::string>& args, std::size_t n) {
    if (args.size() < n)
        throw std::runtime_error("missing arguments");
    return 0;
}

const RegisterCommand m3u("m3u", "FILE", [](const std::vector<std::string>& args) {
    needArgs(args, 1);
    double start = nowMs();
    const platform::files::RegularFileRead file = readLargeInput(args[0]);
    double read = nowMs();
    auto result = catalogue::_parseM3UIsolate(file.bytes());
    double done = nowMs();
    printJobLine("m3u", args[0], static_cast<long long>(result.channels.size()), read - start,
                 done - read);
    printPeakMemory();
    return 0;
});

const RegisterCommand m3uCache(
    "m3u-cache", "FILE OUT --ts MS", [](const std::vector<std::string>& args) {
        needArgs(args, 4);
        if (args[2] != "--ts")
            throw std::runtime_error("expected --ts MS");
        double start = nowMs();
        const platform::files::RegularFileRead file = readLargeInput(args[0]);
        double read = nowMs();
        auto result = catalogue::_parseM3UIsolate(file.bytes());
        // Taken now because the next statement moves the channels out of result.
        std::size_t count = result.channels.size();
        auto channels = std::make_shared<const std::vector<catalogue::ChannelRecord>>(
            std::move(result.channels));
        // work_ms of this job is parsing and writing together; subtract the m3u job's figure to
        // estimate the writing. std::stoll throws if MS does not start with a number.
        catalogue::_writeChannelCacheIsolate(
            {args[1], 1, std::stoll(args[3]), result.epgUrl, channels});
        double done = nowMs();
        printJobLine("m3u-cache", args[0], static_cast<long long>(count), read - start,
                     done - read);
        printPeakMemory();
        return 0;
    });

const RegisterCommand cacheRead("cache-read", "FILE", [](const std::vector<std::string>& args) {
    needArgs(args, 1);
    // Read and decoded as the player reads its cache.
    double start = nowMs();
    platform::files::RegularFileRead file = catalogue::readChannelCacheBytes(args[0]);
    // Any status other than Read ends the job here, so the decoder sees only a complete read.
    if (file.status() != platform::files::RegularFileRead::Status::Read) {
        throw std::runtime_error("cannot read " + args[0]);
    }
    double read = nowMs();
    auto decoded = catalogue::decodeChannelCacheFile(file);
    double done = nowMs();
    // A file that was read but does not decode is reported with a count of -1, and the command
    // still returns 0.
    printJobLine("cache-read", args[0],
                 decoded ? static_cast<long long>(decoded->channels.size()) : -1, read - start,
                 done - read);
    printPeakMemory();
    return 0;
});

const RegisterCommand group("group", "MODE FILE", [](const std::vector<std::string>& args) {
    needArgs(args, 2);
    double start = nowMs();
    simdjson::padded_string text;
    // get() returns an error code, where zero means success, so a true condition is a failed load.
    // The padded string supplies the spare bytes after the text that simdjson needs.
    if (simdjson::padded_string::load(args[1]).get(text)) {
        throw std::runtime_error("cannot read " + args[1]);
    }
    auto decoded = catalogue::_decodeChannelCacheIsolate(text);
    if (!decoded)
        throw std::runtime_error("not a cache file: " + args[1]);
    catalogue::GroupingRequest request{
        std::make_shared<const std::vector<catalogue::ChannelRecord>>(std::move(decoded->channels)),
        args[0],
        {},
        {}};
    // Loading and decoding both count as read_ms here, unlike in cache-read, so work_ms is the
    // grouping alone.
    double read = nowMs();
    auto grouped = catalogue::_groupChannelsIsolate(request);
    double done = nowMs();
    printJobLine("group", args[1], static_cast<long long>(grouped.titleCount()), read - start,
                 done - read);
    printPeakMemory();
    return 0;
});

}  // namespace
}  // namespace valdora::bench

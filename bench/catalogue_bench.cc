// Catalogue throughput on the generated fixtures (bench/generate.py): parse, cache write and
// read, grouping, each beside the bare baseline it is compared with.
#include <benchmark/benchmark.h>

#include <simdjson.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "app/catalogue/channel_cache.h"
#include "app/catalogue/grouping.h"
#include "app/catalogue/m3u_parser.h"

namespace {

using namespace valdora::catalogue;

// A set, non-empty environment variable wins over the directory compiled in through the macro of
// the same name.
std::string dataPath(const std::string& name) {
    const char* env = std::getenv("VALDORA_BENCH_DATA");
    return std::string(env && *env ? env : VALDORA_BENCH_DATA) + "/" + name;
}

// False means the file could not be opened, and `out` is then left as it was; an empty file gives
// true and an empty string.
bool readFile(const std::string& path, std::string& out) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    std::ostringstream text;
    text << in.rdbuf();
    out = text.str();
    return true;
}

// This baseline for parsePlaylist reads the file anew in each iteration, so its time covers the
// file access as well as the search.
void readAndFindLineBreaks(benchmark::State& state, const char* name) {
    std::string path = dataPath(name);
    for (auto _ : state) {
        std::string text;
        if (!readFile(path, text)) {
            state.SkipWithError("run bench/generate.py first");
            return;
        }
        std::size_t lines = 0;
        // After a match `p` steps past the break and the remaining length shrinks with it. In a
        // 4-byte text with breaks at 1 and 3, `p` ends at 4 with 0 bytes left, memchr returns null
        // and `lines` is 2.
        for (const char* p = text.data();
             (p = static_cast<const char*>(std::memchr(p, '\n', text.data() + text.size() - p)));
             ++p) {
            ++lines;
        }
        benchmark::DoNotOptimize(lines);
    }
}

void parsePlaylist(benchmark::State& state, const char* name) {
    std::string text;
    if (!readFile(dataPath(name), text)) {
        state.SkipWithError("run bench/generate.py first");
        return;
    }
    // Reading stays outside the loop; freeing the parsed result at the end of each iteration is
    // timed with the parse.
    for (auto _ : state) {
        auto result = _parseM3UIsolate(text);
        benchmark::DoNotOptimize(result.channels.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}

// Null when the playlist cannot be read, which the callers turn into a skipped benchmark.
Catalogue parsedCatalogue(const char* name) {
    std::string text;
    if (!readFile(dataPath(name), text))
        return nullptr;
    return std::make_shared<const std::vector<ChannelRecord>>(_parseM3UIsolate(text).channels);
}

void writeCache(benchmark::State& state) {
    Catalogue channels = parsedCatalogue("playlist_300k.m3u");
    if (!channels) {
        state.SkipWithError("run bench/generate.py first");
        return;
    }
    std::string path = dataPath("bench_channel_cache.json");
    for (auto _ : state) {
        _writeChannelCacheIsolate({path, 1, 0, "http://g", channels});
    }
}

void copyCacheFile(benchmark::State& state) {
    std::string from = dataPath("bench_channel_cache.json");
    std::string text;
    // This read only checks that the file is there; the loop reads it again so that the copy's
    // time includes both directions.
    if (!readFile(from, text)) {
        state.SkipWithError("run the cache write benchmark first");
        return;
    }
    for (auto _ : state) {
        std::string again;
        readFile(from, again);
        std::ofstream out(dataPath("bench_copy.json"), std::ios::binary);
        out << again;
    }
}

void simdjsonPass(benchmark::State& state) {
    simdjson::padded_string text;
    // get() returns an error code, so nonzero means failure. padded_string adds the spare bytes
    // that simdjson may read beyond the text.
    if (simdjson::padded_string::load(dataPath("bench_channel_cache.json")).get(text)) {
        state.SkipWithError("run the cache write benchmark first");
        return;
    }
    for (auto _ : state) {
        simdjson::ondemand::parser parser;
        auto doc = parser.iterate(text);
        std::size_t members = 0;
        for (auto record : doc["channels"].get_array()) {
            // On-demand parsing decodes a value only when asked, so every field is requested as a
            // string; other types return an error and are passed over. The sum is of bytes: the
            // value "Live" adds 4.
            for (auto field : record.get_object()) {
                std::string_view value;
                if (!field.value().get_string().get(value))
                    members += value.size();
            }
        }
        benchmark::DoNotOptimize(members);
    }
}

void readCache(benchmark::State& state) {
    simdjson::padded_string text;
    if (simdjson::padded_string::load(dataPath("bench_channel_cache.json")).get(text)) {
        state.SkipWithError("run the cache write benchmark first");
        return;
    }
    // Only the decoding is timed; the padded text is loaded once.
    for (auto _ : state) {
        auto decoded = _decodeChannelCacheIsolate(text);
        benchmark::DoNotOptimize(decoded->channels.data());
    }
}

void groupMode(benchmark::State& state, const char* mode) {
    Catalogue channels = parsedCatalogue("playlist_300k.m3u");
    if (!channels) {
        state.SkipWithError("run bench/generate.py first");
        return;
    }
    // Built once: the iterations group the same catalogue, and parsing it is not timed.
    GroupingRequest request{channels, mode, {}, {}};
    for (auto _ : state) {
        auto grouped = _groupChannelsIsolate(request);
        benchmark::DoNotOptimize(grouped.categories.data());
    }
}

BENCHMARK_CAPTURE(readAndFindLineBreaks, 100k, "playlist_100k.m3u")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(parsePlaylist, 100k, "playlist_100k.m3u")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(readAndFindLineBreaks, 300k, "playlist_300k.m3u")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(parsePlaylist, 300k, "playlist_300k.m3u")->Unit(benchmark::kMillisecond);
// Registration order is run order: writeCache comes first because the next three read the file it
// leaves behind.
BENCHMARK(writeCache)->Unit(benchmark::kMillisecond);
BENCHMARK(copyCacheFile)->Unit(benchmark::kMillisecond);
BENCHMARK(simdjsonPass)->Unit(benchmark::kMillisecond);
BENCHMARK(readCache)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(groupMode, Live, "Live")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(groupMode, Movie, "Movie")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(groupMode, Series, "Series")->Unit(benchmark::kMillisecond);

}  // namespace

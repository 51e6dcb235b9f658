// Guide parse against a bare libxml2 SAX pass over the same generated file, plain and gzip.
// Data: bench/generate_xmltv.py FOLDER, then run with VALDORA_GUIDE_DIR=FOLDER (default: the
// bench data folder).
#include <benchmark/benchmark.h>
#include <libxml/parser.h>
#include <zlib.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "app/guide/xmltv_parser.h"

namespace {

// The generator's guide starts at 2024-06-01 00:00 UTC; this keeps nearly all of it.
const std::chrono::system_clock::time_point kNow(std::chrono::seconds(1717210800));

// The folder comes from VALDORA_GUIDE_DIR when that is set, otherwise from the compile-time
// VALDORA_BENCH_DATA. A file that cannot be opened yields an empty string instead of an error, and
// the benchmarks test for that before they start timing.
std::string readFile(const std::string& name) {
    const char* dir = std::getenv("VALDORA_GUIDE_DIR");
    std::ifstream in(std::string(dir ? dir : VALDORA_BENCH_DATA) + "/" + name, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// The static is filled on the first call and kept for the life of the process, so later calls cost
// no disk access. Callers fetch the text outside the timed loop, which keeps the first read out of
// the results.
const std::string& plainGuide() {
    static const std::string text = readFile("guide.xml");
    return text;
}

const std::string& gzipGuide() {
    static const std::string bytes = readFile("guide.xml.gz");
    return bytes;
}

// Totals of a single pass. The callbacks reach the object through the parser context's _private
// pointer, so it has to outlive the parse.
struct Counts {
    long elements = 0;
    long textBytes = 0;
};

// With no user data given at creation, libxml2 passes the parser context itself as ctx, hence the
// cast before _private is read.
void countStart(void* ctx, const xmlChar*, const xmlChar*, const xmlChar*, int, const xmlChar**,
                int, int, const xmlChar**) {
    static_cast<Counts*>(static_cast<xmlParserCtxtPtr>(ctx)->_private)->elements++;
}

// The parser may deliver one run of text in several calls, so the lengths are added up; len is in
// bytes, not characters.
void countText(void* ctx, const xmlChar*, int len) {
    static_cast<Counts*>(static_cast<xmlParserCtxtPtr>(ctx)->_private)->textBytes += len;
}

// The floor: libxml2's SAX2 push parser over the same pieces, doing nothing but counting.
Counts bareSaxPass(const std::string& text) {
    xmlSAXHandler sax;
    // Callbacks left null are skipped by libxml2, so the zeroing is what limits the work to the
    // two counters.
    std::memset(&sax, 0, sizeof sax);
    // Without this magic value libxml2 treats the handler as SAX1 and does not call
    // startElementNs, leaving the element count at zero.
    sax.initialized = XML_SAX2_MAGIC;
    sax.startElementNs = countStart;
    sax.characters = countText;
    Counts counts;
    xmlParserCtxtPtr ctxt = xmlCreatePushParserCtxt(&sax, nullptr, nullptr, 0, nullptr);
    // Must be set before the first chunk, as the callbacks dereference it. Creation was given no
    // data, so none has run yet.
    ctxt->_private = &counts;
    xmlCtxtUseOptions(ctxt, XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
    constexpr std::size_t kPiece = 1 << 16;
    for (std::size_t at = 0; at < text.size(); at += kPiece) {
        // The last piece is shorter: 150000 bytes go in as 65536, 65536 and 18928.
        const std::size_t n = std::min(kPiece, text.size() - at);
        xmlParseChunk(ctxt, text.data() + at, static_cast<int>(n), 0);
    }
    // The terminate flag tells the parser that the input is complete, so it finishes what it still
    // holds.
    xmlParseChunk(ctxt, nullptr, 0, 1);
    xmlFreeParserCtxt(ctxt);
    return counts;
}

// The other floor of the gzip form: zlib alone inflating the file into a reused buffer.
std::size_t bareInflate(const std::string& bytes) {
    z_stream zs{};
    // 15 selects the largest window, 32 KB, and adding 16 makes zlib expect a gzip header and
    // trailer instead of its own format.
    inflateInit2(&zs, 15 + 16);
    std::string out(1 << 16, '\0');
    zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
    zs.avail_in = static_cast<uInt>(bytes.size());
    std::size_t total = 0;
    int rc = Z_OK;
    // Z_OK means there may be more to do. The end of the stream, an error or a call that can make
    // no progress returns another code and ends the loop.
    while (rc == Z_OK) {
        zs.next_out = reinterpret_cast<Bytef*>(out.data());
        zs.avail_out = static_cast<uInt>(out.size());
        rc = inflate(&zs, Z_NO_FLUSH);
        // The buffer is overwritten in each round, so only the part filled this time is added;
        // avail_out is what inflate left unused.
        total += out.size() - zs.avail_out;
    }
    inflateEnd(&zs);
    return total;
}

// Called inside the timed loops, so walking the channel lists is a small part of the parse
// figures.
long programmeCount(const valdora::guide::ProgrammeTable& table) {
    long n = 0;
    for (const auto& [channel, list] : table) {
        n += static_cast<long>(list.size());
    }
    return n;
}

void BM_BareSaxPass(benchmark::State& state) {
    const std::string& text = plainGuide();
    if (text.empty()) {
        state.SkipWithError("no guide: run bench/generate_xmltv.py");
        return;
    }
    for (auto _ : state) {
        Counts counts = bareSaxPass(text);
        // Keeps the compiler from dropping a pass whose result is otherwise barely used.
        benchmark::DoNotOptimize(counts);
        state.counters["elements"] = static_cast<double>(counts.elements);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}

void BM_ParsePlain(benchmark::State& state) {
    const std::string& text = plainGuide();
    if (text.empty()) {
        state.SkipWithError("no guide: run bench/generate_xmltv.py");
        return;
    }
    for (auto _ : state) {
        auto table = valdora::guide::_parseXmlTvIsolate(text, kNow);
        state.counters["programmes"] = static_cast<double>(programmeCount(table));
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}

void BM_ParseGzip(benchmark::State& state) {
    const std::string& bytes = gzipGuide();
    if (bytes.empty()) {
        state.SkipWithError("no guide: run bench/generate_xmltv.py");
        return;
    }
    for (auto _ : state) {
        auto table = valdora::guide::_parseXmlTvIsolate(bytes, kNow);
        state.counters["programmes"] = static_cast<double>(programmeCount(table));
    }
    // Throughput is stated in uncompressed bytes, so it compares directly with the plain run.
    // guide.xml is therefore needed here too, with the same content as the gzip file.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * plainGuide().size()));
}

void BM_BareInflate(benchmark::State& state) {
    const std::string& bytes = gzipGuide();
    if (bytes.empty()) {
        state.SkipWithError("no guide: run bench/generate_xmltv.py");
        return;
    }
    for (auto _ : state) {
        benchmark::DoNotOptimize(bareInflate(bytes));
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * plainGuide().size()));
}

BENCHMARK(BM_BareSaxPass)->Unit(benchmark::kMillisecond)->MinTime(3.0);
BENCHMARK(BM_ParsePlain)->Unit(benchmark::kMillisecond)->MinTime(3.0);
BENCHMARK(BM_ParseGzip)->Unit(benchmark::kMillisecond)->MinTime(3.0);
BENCHMARK(BM_BareInflate)->Unit(benchmark::kMillisecond)->MinTime(3.0);

}  // namespace

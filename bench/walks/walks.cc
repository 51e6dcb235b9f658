// bench_walks: the floors that scripts/bench times beside the player's own jobs, each the least
// work that reaches the same data with a public library:
//   bench_walks read FILE            reads the file into memory
//   bench_walks simdjson-cache FILE  walks a channel cache with simdjson's on-demand API, every
//                                    record's keys and string values unescaped
//   bench_walks libxml2-sax FILE     runs libxml2's SAX parser over an XMLTV file, counting the
//                                    programmes and the bytes of their attributes and text
// Each prints {"job","file","count","read_ms","work_ms"} as one JSON line.
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include <libxml/parser.h>
#include <simdjson.h>

namespace {

double nowMs() {
    using namespace std::chrono;
    return duration<double, std::milli>(steady_clock::now().time_since_epoch()).count();
}

void printLine(const char* job, const char* file, long long count, double readMs, double workMs) {
    std::printf(
        "{\"job\":\"%s\",\"file\":\"%s\",\"count\":%lld,\"read_ms\":%.3f,\"work_ms\":%.3f}\n", job,
        file, count, readMs, workMs);
}

int readFile(const char* path) {
    double start = nowMs();
    int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    struct stat info {};
    if (fd < 0 || ::fstat(fd, &info) != 0)
        return 1;
    // Faulted in by one call, as the player's own file read does, before the zero fill.
    std::string text;
    text.reserve(static_cast<std::size_t>(info.st_size));
    const auto page = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
    const auto first = (reinterpret_cast<std::uintptr_t>(text.data()) + page - 1) & ~(page - 1);
    const auto end =
        (reinterpret_cast<std::uintptr_t>(text.data()) + text.capacity()) & ~(page - 1);
    if (end > first)
        ::madvise(reinterpret_cast<void*>(first), end - first, MADV_POPULATE_WRITE);
    text.resize(static_cast<std::size_t>(info.st_size));
    std::size_t done = 0;
    while (done < text.size()) {
        ssize_t n = ::read(fd, text.data() + done, text.size() - done);
        if (n <= 0)
            return 1;
        done += static_cast<std::size_t>(n);
    }
    ::close(fd);
    long long lines = 0;
    for (const char* at = text.data();
         (at = static_cast<const char*>(std::memchr(at, '\n', text.data() + text.size() - at)));
         ++at) {
        ++lines;
    }
    // The read is the whole job here: its time is the work.
    printLine("read", path, lines, 0, nowMs() - start);
    return 0;
}

int walkCache(const char* path) {
    double start = nowMs();
    simdjson::padded_string text;
    if (simdjson::padded_string::load(path).get(text))
        return 1;
    double read = nowMs();
    simdjson::ondemand::parser parser;
    simdjson::ondemand::document doc;
    if (parser.iterate(text).get(doc))
        return 1;
    long long records = 0;
    std::size_t bytes = 0;
    simdjson::ondemand::array channels;
    if (doc["channels"].get_array().get(channels))
        return 1;
    for (auto element : channels) {
        simdjson::ondemand::object object;
        if (element.get_object().get(object))
            return 1;
        for (auto field : object) {
            std::string_view key, value;
            if (field.unescaped_key().get(key) || field.value().get_string().get(value))
                return 1;
            bytes += key.size() + value.size();
        }
        ++records;
    }
    printLine("simdjson-cache", path, records, read - start, nowMs() - read);
    std::fprintf(stderr, "bytes %zu\n", bytes);
    return 0;
}

struct SaxCount {
    long long programmes = 0;
    std::size_t textBytes = 0;
};

int walkXmltv(const char* path) {
    double start = nowMs();
    xmlSAXHandler handler{};
    handler.initialized = XML_SAX2_MAGIC;
    // A programme's attributes are taken as the guide parser takes them: every value read.
    handler.startElementNs = [](void* ctx, const xmlChar* localname, const xmlChar*, const xmlChar*,
                                int, const xmlChar**, int attributeCount, int,
                                const xmlChar** attributes) {
        if (std::strcmp(reinterpret_cast<const char*>(localname), "programme") == 0) {
            auto& count = *static_cast<SaxCount*>(ctx);
            ++count.programmes;
            for (int i = 0; i < attributeCount; ++i) {
                count.textBytes +=
                    static_cast<std::size_t>(attributes[5 * i + 4] - attributes[5 * i + 3]);
            }
        }
    };
    handler.characters = [](void* ctx, const xmlChar*, int length) {
        static_cast<SaxCount*>(ctx)->textBytes += static_cast<std::size_t>(length);
    };
    SaxCount count;
    if (xmlSAXUserParseFile(&handler, &count, path) != 0)
        return 1;
    printLine("libxml2-sax", path, count.programmes, 0, nowMs() - start);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 3) {
        std::string_view job = argv[1];
        if (job == "read")
            return readFile(argv[2]);
        if (job == "simdjson-cache")
            return walkCache(argv[2]);
        if (job == "libxml2-sax")
            return walkXmltv(argv[2]);
    }
    std::fprintf(stderr, "usage: bench_walks read|simdjson-cache|libxml2-sax FILE\n");
    return 2;
}

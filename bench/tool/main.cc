// valdora_bench: development tool that runs one job of the player's logic from a shell.
#include <chrono>
#include <cstdio>
#include <exception>
#include <fstream>
#include <map>
#include <sstream>
#include <stdexcept>

#include <nlohmann/json.hpp>

#include "bench/tool/command.h"

namespace valdora::bench {

namespace {
struct Entry {
    std::string usage;
    Command run;
};
// The map is a local static, so it is built on first use. Registrations made by static objects in
// other source files can then run before main() in whatever order those files are initialised.
std::map<std::string, Entry>& registry() {
    static std::map<std::string, Entry> commands;
    return commands;
}
}  // namespace

RegisterCommand::RegisterCommand(std::string words, std::string usage, Command run) {
    // A name registered twice keeps the later entry, because operator[] finds the existing slot
    // and the assignment replaces it.
    registry()[std::move(words)] = Entry{std::move(usage), std::move(run)};
}

double nowMs() {
    using namespace std::chrono;
    // The steady clock has no meaningful zero, so a single reading says nothing: subtract two
    // readings to get a duration.
    return duration<double, std::milli>(steady_clock::now().time_since_epoch()).count();
}

// Binary mode keeps the bytes as they are on disk. An empty file gives an empty string, while a
// file that cannot be opened throws, which main() turns into exit code 1 when a command lets it
// through.
std::string readWholeFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        throw std::runtime_error("cannot read " + path);
    }
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// A status other than Read becomes an exception with the same wording as readWholeFile(), so
// callers receive a file only after a successful read.
platform::files::RegularFileRead readLargeInput(const std::string& path) {
    platform::files::RegularFileRead file = platform::files::readRegularFile(path);
    if (file.status() != platform::files::RegularFileRead::Status::Read) {
        throw std::runtime_error("cannot read " + path);
    }
    return file;
}

void printJobLine(const std::string& job, const std::string& file, long long count, double readMs,
                  double workMs) {
    // The ordered variant keeps the fields in the order written here, where plain json would sort
    // them by name.
    nlohmann::ordered_json line{
        {"job", job}, {"file", file}, {"count", count}, {"read_ms", readMs}, {"work_ms", workMs}};
    std::printf("%s\n", line.dump().c_str());
}

}  // namespace valdora::bench

int main(int argc, char** argv) {
    using valdora::bench::registry;
    std::vector<std::string> args(argv + 1, argv + argc);
    // The longest registered prefix of the words names the command ("probe hash" before "probe").
    for (std::size_t words = std::min<std::size_t>(args.size(), 2); words > 0; --words) {
        std::string name = args[0];
        for (std::size_t i = 1; i < words; ++i) {
            name += " " + args[i];
        }
        // For "probe store-get volume" the first pass looks up "probe store-get" and leaves
        // {"volume"} as the command's arguments. A registered name of three or more words would
        // not be found, since the search starts at two.
        auto found = registry().find(name);
        if (found != registry().end()) {
            try {
                return found->second.run({args.begin() + static_cast<long>(words), args.end()});
            } catch (const std::exception& e) {
                std::fprintf(stderr, "valdora_bench %s: %s\n", name.c_str(), e.what());
                return 1;
            }
        }
    }
    std::fprintf(stderr, "usage:\n");
    // The map is sorted by name, so related commands are listed together. With no arguments the
    // loop above does not run and control comes straight here.
    for (const auto& [name, entry] : registry()) {
        std::fprintf(stderr, "  valdora_bench %s %s\n", name.c_str(), entry.usage.c_str());
    }
    return 2;
}

// Sub-command registry of valdora_bench: each job family registers its commands from its own file.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/files.h"

namespace valdora::bench {

// Receives the arguments after the command's own words; returns the exit status.
using Command = std::function<int(const std::vector<std::string>& args)>;

// Registers `words` (for example "m3u" or "probe hash") at static initialisation.
struct RegisterCommand {
    RegisterCommand(std::string words, std::string usage, Command run);
};

// Milliseconds on a monotonic clock.
double nowMs();

// Reads a whole file into memory; throws std::runtime_error when it cannot.
std::string readWholeFile(const std::string& path);

// Reads a large input once, as the player reads a local playlist; throws std::runtime_error when
// it cannot.
platform::files::RegularFileRead readLargeInput(const std::string& path);

// Prints {"job","file","count","read_ms","work_ms"} as one JSON line.
void printJobLine(const std::string& job, const std::string& file, long long count, double readMs,
                  double workMs);

}  // namespace valdora::bench

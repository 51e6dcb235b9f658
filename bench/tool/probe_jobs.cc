// "probe" commands: run one core helper on an argument and print its result on one line.
#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "app/base/localisation.h"
#include "app/base/log_sanitiser.h"
#include "app/base/stored_url.h"
#include "app/core/bulk_profile_parser.h"
#include "bench/tool/command.h"

namespace valdora::bench {

namespace {

// Runs `fn` on the single argument, or prints the usage and fails.
template <typename Fn>
int withOneArgument(const std::vector<std::string>& args, const char* usage, Fn fn) {
    // An empty string still counts as an argument. Exit code 2 marks wrong usage, as in main(),
    // and an exception thrown by `fn` is left for main() to report with code 1.
    if (args.size() != 1) {
        std::fprintf(stderr, "usage: valdora_bench %s\n", usage);
        return 2;
    }
    std::string line = fn(args[0]);
    std::printf("%s\n", line.c_str());
    return 0;
}

// The object has no use after its construction: its constructor puts the command in the registry
// before main() looks it up. The name is written again in the usage text, so a rename has to
// change both.
const RegisterCommand probeHash("probe hash", "TEXT", [](const std::vector<std::string>& args) {
    return withOneArgument(args, "probe hash TEXT", [](const std::string& text) {
        return std::to_string(base::urlHashCode(text));
    });
});

// Text with spaces has to be quoted in the shell. Unquoted, "a b" arrives as two arguments and
// gets the usage message instead of a result.
const RegisterCommand probeEncode("probe encode", "TEXT", [](const std::vector<std::string>& args) {
    return withOneArgument(args, "probe encode TEXT",
                           [](const std::string& text) { return base::_encodeUrl(text); });
});

const RegisterCommand probeDecode("probe decode", "TEXT", [](const std::vector<std::string>& args) {
    return withOneArgument(args, "probe decode TEXT",
                           [](const std::string& text) { return base::_decodeUrl(text); });
});

// Prints the form of a URL that the log sanitiser returns, so a change to its rules can be checked
// on one example without starting the player.
const RegisterCommand probeSanitize(
    "probe sanitize", "TEXT", [](const std::vector<std::string>& args) {
        return withOneArgument(args, "probe sanitize TEXT", [](const std::string& text) {
            return base::sanitizeUrlForLog(text);
        });
    });

// Takes two arguments, so it makes its own count check instead of going through withOneArgument(),
// with the same exit codes. The key comes first and the language second, the order in which
// translate() receives them.
const RegisterCommand probeText("probe t", "KEY LANG", [](const std::vector<std::string>& args) {
    if (args.size() != 2) {
        std::fprintf(stderr, "usage: valdora_bench probe t KEY LANG\n");
        return 2;
    }
    std::printf("%s\n", base::translate(args[0], args[1]).c_str());
    return 0;
});

// The argument is a path here, not the text itself. An unreadable file throws in readWholeFile()
// before the parser runs. Both sets are passed empty, so the file's content is the only input that
// differs between runs.
const RegisterCommand probeBulk("probe bulk", "FILE", [](const std::vector<std::string>& args) {
    return withOneArgument(args, "probe bulk FILE", [](const std::string& path) {
        return core::bulkParseResultToJson(core::_parseBulkProfileLines(
            readWholeFile(path), std::set<std::string>(), std::set<std::string>()));
    });
});

}  // namespace

}  // namespace valdora::bench

// "probe store-set" and "probe store-get": read and write the player's settings store from a
// shell, so that a profile can be prepared before the player starts.
#include <glib.h>

#include <nlohmann/json.hpp>

#include <charconv>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "bench/tool/command.h"
#include "platform/encoding.h"
#include "platform/settings_store.h"

namespace valdora::bench {

namespace {

using platform::SettingsStore;

// The whole text has to be one decimal integer: "-5" passes, while "+5", " 5" and "5x" do not.
// from_chars stops at the first character it cannot use, hence the comparison of `end`, and it
// reports a value outside 64 bits through `ec`.
std::optional<std::int64_t> parseInt(const std::string& text) {
    std::int64_t value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size() || text.empty()) {
        return std::nullopt;
    }
    return value;
}

std::optional<double> parseDouble(const std::string& text) {
    // Without this test an empty text would pass as 0, because the parser would stop at the start,
    // which is also the end.
    if (text.empty()) {
        return std::nullopt;
    }
    char* end = nullptr;
    // The GLib parser expects a point as the decimal separator whatever the locale, so "0.5" means
    // the same on each machine.
    double value = g_ascii_strtod(text.c_str(), &end);
    if (end != text.c_str() + text.size()) {
        return std::nullopt;
    }
    return value;
}

std::optional<std::vector<std::string>> parseStrings(const std::string& text) {
    // With exceptions turned off, malformed JSON comes back as a discarded value and is refused
    // like any other bad input.
    auto json = nlohmann::json::parse(text, nullptr, false);
    if (json.is_discarded() || !json.is_array()) {
        return std::nullopt;
    }
    std::vector<std::string> out;
    for (const auto& item : json) {
        // One item of another type refuses the whole list, so a partial list is never stored. An
        // empty array is valid and gives an empty list.
        if (!item.is_string()) {
            return std::nullopt;
        }
        out.push_back(item.get<std::string>());
    }
    return out;
}

// Parses VALUE as the named type before calling the matching setter. "probe store-set volume int
// 80" arrives as {"volume", "int", "80"} and stores the integer 80. Bad input returns 2 and a
// write the store refuses returns 1, so a script can tell them apart.
int storeSet(const std::vector<std::string>& args) {
    if (args.size() != 3) {
        std::fprintf(stderr,
                     "usage: valdora_bench probe store-set KEY string|int|double|bool|strings "
                     "VALUE\n");
        return 2;
    }
    const std::string& key = args[0];
    const std::string& type = args[1];
    const std::string& value = args[2];
    SettingsStore& store = platform::settings();
    // Has three states: empty while no setter has been called, false when the store did not
    // commit, true when it did.
    std::optional<bool> written;
    if (type == "string") {
        written = store.setString(key, value);
    } else if (type == "int") {
        if (auto v = parseInt(value))
            written = store.setInt(key, *v);
    } else if (type == "double") {
        if (auto v = parseDouble(value))
            written = store.setDouble(key, *v);
    } else if (type == "bool") {
        // Just these two spellings count. Anything else, such as "1" or "True", leaves `written`
        // empty and is reported below as invalid, not stored as false.
        if (value == "true" || value == "false")
            written = store.setBool(key, value == "true");
    } else if (type == "strings") {
        if (auto v = parseStrings(value))
            written = store.setStringList(key, *v);
    } else {
        std::fprintf(stderr, "unknown type: %s\n", type.c_str());
        return 2;
    }
    // Has to come before the test of `*written`, since reading an empty optional is undefined.
    if (!written) {
        std::fprintf(stderr, "not a valid %s value: %s\n", type.c_str(), value.c_str());
        return 2;
    }
    if (!*written) {
        std::fprintf(stderr, "the store did not commit %s\n", key.c_str());
        return 1;
    }
    return 0;
}

// Prints the value on one line (a string list as a JSON array); an absent key prints nothing
// and fails.
int storeGet(const std::vector<std::string>& args) {
    if (args.size() != 1) {
        std::fprintf(stderr, "usage: valdora_bench probe store-get KEY\n");
        return 2;
    }
    const std::string& key = args[0];
    const SettingsStore& store = platform::settings();
    // The stored type picks the getter, so the caller need not name it. An absent key ends here
    // with code 1 and nothing on standard output, which keeps it distinct from a stored empty
    // string.
    auto type = store.typeOf(key);
    if (!type) {
        std::fprintf(stderr, "absent: %s\n", key.c_str());
        return 1;
    }
    std::string out;
    switch (*type) {
        case SettingsStore::Type::String:
            // The getters return optionals, so each case supplies a plain fallback of its own
            // type.
            out = store.getString(key).value_or("");
            break;
        case SettingsStore::Type::Integer:
            out = platform::encoding::formatInt(store.getInt(key).value_or(0));
            break;
        case SettingsStore::Type::Double:
            out = platform::encoding::formatDouble(store.getDouble(key).value_or(0));
            break;
        case SettingsStore::Type::Bool:
            out = store.getBool(key).value_or(false) ? "true" : "false";
            break;
        case SettingsStore::Type::StringList:
            // An indent of -1 keeps the array on one line. The replace handler substitutes invalid
            // UTF-8 in a stored string, where the default handler would throw and print no value.
            out = nlohmann::json(store.getStringList(key).value_or(std::vector<std::string>()))
                      .dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
            break;
    }
    std::printf("%s\n", out.c_str());
    return 0;
}

// Both names are two words long, the most that main() joins when it looks for a command.
const RegisterCommand probeStoreSet("probe store-set", "KEY TYPE VALUE", storeSet);
const RegisterCommand probeStoreGet("probe store-get", "KEY", storeGet);

}  // namespace

}  // namespace valdora::bench

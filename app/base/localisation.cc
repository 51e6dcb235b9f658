// Language fallback for interface texts and the shared label helpers.
#include "app/base/localisation.h"

#include <glib.h>

#include <charconv>

#include "app/base/app_notifiers.h"

namespace valdora::base {
namespace {

// Pads with zeros on the left up to `minDigits`: 5 with a minimum of 2 gives "05", 2026 with a
// minimum of 1 stays "2026". The 16 characters hold a 32-bit int with its sign, so to_chars() does
// not run out of room.
void appendNumber(std::string& out, int value, int minDigits) {
    char buffer[16];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    const auto length = static_cast<int>(result.ptr - buffer);
    for (int i = length; i < minDigits; ++i) {
        out += '0';
    }
    out.append(buffer, result.ptr);
}

}  // namespace

std::string translate(const TranslationTable& table, std::string_view key, std::string_view lang) {
    // The first language that has the text wins. When `lang` is itself "en" or "tr", that code is
    // merely looked up a second time.
    for (const std::string_view code : {lang, std::string_view("en"), std::string_view("tr")}) {
        if (const auto text = table.find(code, key)) {
            return std::string(*text);
        }
    }
    return std::string(key);
}

std::string translate(std::string_view key, std::string_view lang) {
    return translate(TranslationTable::builtIn(), key, lang);
}

std::string t(std::string_view key) {
    return translate(key, appLanguage().value());
}

std::string fill(std::string_view text,
                 std::initializer_list<std::pair<std::string_view, std::string_view>> values) {
    std::string out;
    out.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        bool replaced = false;
        if (text[i] == '{') {
            for (const auto& [name, value] : values) {
                // Position where the closing brace must stand for this name to match. In "{n}
                // films" with the name "n", i is 0 and end is 2; the value is appended and i goes
                // on at 3.
                const std::size_t end = i + 1 + name.size();
                if (end < text.size() && text[end] == '}' &&
                    text.substr(i + 1, name.size()) == name) {
                    out += value;
                    i = end + 1;
                    replaced = true;
                    break;
                }
            }
        }
        // A brace that opens none of the given names is copied like other text, so an unknown
        // placeholder stays visible.
        if (!replaced) {
            out += text[i];
            ++i;
        }
    }
    return out;
}

std::string _fmtProfileDate(std::chrono::year_month_day date) {
    std::string out;
    appendNumber(out, static_cast<int>(static_cast<unsigned>(date.day())), 2);
    out += '.';
    appendNumber(out, static_cast<int>(static_cast<unsigned>(date.month())), 2);
    out += '.';
    appendNumber(out, static_cast<int>(date.year()), 1);
    return out;
}

// floor() rounds towards the past, so a time before 1970 keeps its own date: one second before the
// epoch is 31.12.1969.
std::string _fmtProfileDate(std::chrono::local_seconds time) {
    return _fmtProfileDate(
        std::chrono::year_month_day{std::chrono::floor<std::chrono::days>(time)});
}

std::string _fmtProfileDate(std::chrono::sys_seconds time) {
    return _fmtProfileDate(
        std::chrono::year_month_day{std::chrono::floor<std::chrono::days>(time)});
}

std::string _filterLabelText(std::string_view type) {
    if (type == "Live") {
        return t("live_short");
    }
    if (type == "Movie") {
        return t("movie_short");
    }
    if (type == "Series") {
        return t("series_short");
    }
    return t("filter_all");
}

std::string upperCase(std::string_view text) {
    // The length is passed because a string_view need not end in a null character. The result is a
    // new GLib buffer, copied and then freed here.
    gchar* up = g_utf8_strup(text.data(), static_cast<gssize>(text.size()));
    std::string out(up);
    g_free(up);
    return out;
}

}  // namespace valdora::base

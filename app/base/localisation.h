// Text lookup in the interface language, and small label helpers shared by several screens.
#pragma once

#include <chrono>
#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>

#include "app/base/translations.h"

namespace valdora::base {

// The text of `key` in `lang`, else in English, else in Turkish, else the key itself.
[[nodiscard]] std::string translate(const TranslationTable& table, std::string_view key,
                                    std::string_view lang);

// translate() on the built-in table.
[[nodiscard]] std::string translate(std::string_view key, std::string_view lang);

// translate() in the current interface language (appLanguage). Main loop only.
[[nodiscard]] std::string t(std::string_view key);

// Replaces every "{name}" of `text` by its value, plainly (a value is never scanned again).
// The text in capitals, per code point, as the process locale writes them.
[[nodiscard]] std::string upperCase(std::string_view text);

[[nodiscard]] std::string fill(
    std::string_view text,
    std::initializer_list<std::pair<std::string_view, std::string_view>> values);

// Day and month with two digits and the unpadded year, joined by ".": 05.03.2026.
[[nodiscard]] std::string _fmtProfileDate(std::chrono::year_month_day date);
// The calendar fields of a local or a UTC time, whichever it is given in.
[[nodiscard]] std::string _fmtProfileDate(std::chrono::local_seconds time);
[[nodiscard]] std::string _fmtProfileDate(std::chrono::sys_seconds time);

// Chip label of a catalogue type: "Live", "Movie", "Series" (exact), anything else "All".
[[nodiscard]] std::string _filterLabelText(std::string_view type);

}  // namespace valdora::base

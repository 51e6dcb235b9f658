// Start-up steps and decisions that need no display: the poster-grid columns, the interface
// language, the certificate rule, and the key-repeat filter of the global key handler.
#pragma once

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "platform/settings_store.h"

namespace valdora::core {

inline constexpr std::string_view kAppLangKey = "app_lang";
inline constexpr std::string_view kVodGridColumnsKey = "vod_grid_columns";

// 2, 3 and 4 are kept; anything else (or nothing) means automatic, 0.
[[nodiscard]] int gridColumnsFromSetting(std::optional<std::int64_t> stored);

// Reads "vod_grid_columns" into `vodGridColumns`; an unreachable store leaves it at 0.
void loadVodGridColumns();

// The language code of a locale name ("de_DE.UTF-8" -> "de") when it is one of the seven
// interface languages; nothing for any other language, "C" or "POSIX".
[[nodiscard]] std::optional<std::string> languageFromLocaleName(std::string_view localeName);

// The interface language of the system's message locale, when it is one of the seven.
[[nodiscard]] std::optional<std::string> systemLanguage();

// The stored code as it is, else the system language, else "tr".
[[nodiscard]] std::string chooseLanguage(const std::optional<std::string>& stored,
                                         const std::optional<std::string>& system);

// Chooses the language, puts it into `appLanguage` and stores it under "app_lang" when the
// stored value differs (that is, when none was stored). Returns the chosen code.
std::string settleInterfaceLanguage(platform::SettingsStore& store,
                                    const std::optional<std::string>& system);

// Installs the certificate rule as the process-wide hook of the HTTP client.
void setupHttpOverrides();

enum class KeyPhase { Down, Repeat, Up };

// GTK 3 reports a held key as further presses: a press of a key already down is a repeat.
class KeyRepeatFilter {
public:
    [[nodiscard]] KeyPhase press(unsigned keycode);
    [[nodiscard]] KeyPhase release(unsigned keycode);
    // The window lost the keyboard: releases will not be delivered.
    void reset() { m_down.clear(); }

private:
    std::set<unsigned> m_down;
};

}  // namespace valdora::core

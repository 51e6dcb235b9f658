/*
 * Settles start-up values from the settings store and the system locale, with a default where
 * neither gives a usable one. The column count and the language are published through shared
 * notifiers, and a newly chosen language is written back so that later starts keep it. The key
 * filter stands apart and remembers only which keys are down.
 */
#include "app/core/startup_rules.h"

#include <array>
#include <clocale>

#include "app/base/app_notifiers.h"
#include "app/base/http_overrides_native.h"
#include "platform/text.h"

namespace valdora::core {

namespace {
constexpr std::array<std::string_view, 7> kInterfaceLanguages = {"tr", "en", "de", "es",
                                                                 "fr", "ru", "pt"};
}  // namespace

int gridColumnsFromSetting(std::optional<std::int64_t> stored) {
    if (stored && *stored >= 2 && *stored <= 4) {
        return static_cast<int>(*stored);
    }
    return 0;
}

void loadVodGridColumns() {
    try {
        base::vodGridColumns().set(
            gridColumnsFromSetting(platform::settings().getInt(kVodGridColumnsKey)));
    } catch (...) {
        // Automatic columns are a sound default; start-up goes on.
    }
}

std::optional<std::string> languageFromLocaleName(std::string_view localeName) {
    // Without a separator the search gives npos and the whole name is kept: "de" stays "de",
    // "pt_BR.UTF-8" becomes "pt", and "C" matches no language.
    std::string_view code = localeName.substr(0, localeName.find_first_of("_.@-"));
    std::string lower = platform::text::toLower(code);
    for (auto language : kInterfaceLanguages) {
        if (lower == language) {
            return lower;
        }
    }
    return std::nullopt;
}

std::optional<std::string> systemLanguage() {
    // A null locale only queries, so the answer is "C" until the program has adopted the
    // environment's locale.
    const char* name = std::setlocale(LC_MESSAGES, nullptr);
    if (!name) {
        return std::nullopt;
    }
    return languageFromLocaleName(name);
}

std::string chooseLanguage(const std::optional<std::string>& stored,
                           const std::optional<std::string>& system) {
    if (stored) {
        return *stored;
    }
    return system.value_or("tr");
}

std::string settleInterfaceLanguage(platform::SettingsStore& store,
                                    const std::optional<std::string>& system) {
    auto stored = store.getString(kAppLangKey);
    std::string chosen = chooseLanguage(stored, system);
    base::appLanguage().set(chosen);
    // An empty optional differs from any text, so the first start writes its choice.
    if (stored != chosen) {
        (void)store.setString(kAppLangKey, chosen);
    }
    return chosen;
}

void setupHttpOverrides() {
    base::MyHttpOverrides::install();
}

KeyPhase KeyRepeatFilter::press(unsigned keycode) {
    // insert reports false for a key already in the set: press, press, release, press of one key
    // gives Down, Repeat, Up, Down.
    return m_down.insert(keycode).second ? KeyPhase::Down : KeyPhase::Repeat;
}

KeyPhase KeyRepeatFilter::release(unsigned keycode) {
    m_down.erase(keycode);
    return KeyPhase::Up;
}

}  // namespace valdora::core

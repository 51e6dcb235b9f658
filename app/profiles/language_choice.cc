/*
 * Reads and changes the stored interface language; the notifier and the cached lookups are touched
 * only after the setting was written.
 */
#include "app/profiles/language_choice.h"

#include "app/base/app_notifiers.h"
#include "app/core/startup_rules.h"

namespace valdora::profiles {

std::string storedLanguage(const platform::SettingsStore& store) {
    return store.getString(core::kAppLangKey).value_or("tr");
}

bool chooseLanguage(platform::SettingsStore& store, std::string_view code) {
    // Read before the write: afterwards the store would return the new code and the comparison
    // below would find no change.
    const std::string previous = storedLanguage(store);
    if (!store.setString(core::kAppLangKey, code)) {
        return false;
    }
    base::appLanguage().set(std::string(code));
    if (previous != code) {
        for (std::string_view key : kTmdbCacheKeys) {
            store.remove(key);
        }
    }
    return true;
}

}  // namespace valdora::profiles

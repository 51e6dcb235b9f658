// The screens that the settings hub's tiles open, in one place: a page that is not part of the
// program yet has no screen, and its tile says so.
#pragma once

#include <memory>

#include "engine/navigator.h"

namespace valdora::library {

enum class SettingsPage { Accounts, Player, Guide, Language, Backup };

// A new screen for `page`, or none while the program has no such screen.
[[nodiscard]] std::unique_ptr<engine::Screen> settingsPageScreen(SettingsPage page);

}  // namespace valdora::library

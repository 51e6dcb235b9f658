// The screens that the settings hub's tiles open, in one place: a page that is not part of the
// program yet has no route, and its tile says so.
#pragma once

#include <functional>
#include <memory>

#include "engine/navigator.h"

namespace valdora::library {

enum class SettingsPage { Accounts, Player, Guide, Language, Backup };

using ScreenFactory = std::function<std::unique_ptr<engine::Screen>()>;

// Makes the screen of `page`; empty while the program has no such screen.
[[nodiscard]] ScreenFactory settingsPageRoute(SettingsPage page);

}  // namespace valdora::library

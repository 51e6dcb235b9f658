// The map of the screens: one function per destination, and the only place where one folder's
// screen is built for another. Each makes the new route with the arguments the screen takes;
// the caller pushes, replaces or embeds it as its own flow needs.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "app/catalogue/category_channels.h"
#include "app/catalogue/channel_record.h"
#include "engine/navigator.h"
#include "platform/task.h"

namespace valdora::routes {

using Route = std::unique_ptr<engine::Screen>;

// The first route: the welcome page, the active profile's dashboard or the profile picker.
[[nodiscard]] Route startup();

// Profiles
// The first profile's form, or with `editUrl` the editor of that stored profile.
[[nodiscard]] Route welcome(std::optional<std::string> editUrl = std::nullopt);
[[nodiscard]] Route profileManager();
[[nodiscard]] Route bulkAddProfiles(std::set<std::string> existingUrls,
                                    std::set<std::string> existingNames);
[[nodiscard]] Route qrSetup();

// The home of one profile; `showImportSuccess` right after a backup was restored.
[[nodiscard]] Route dashboard(std::string url, bool showImportSuccess = false);

// Watching
// `mode` is "Live", "Movie", "Series" or "Favs"; `openShowTitle` selects that show.
[[nodiscard]] Route browser(catalogue::Catalogue channels, std::string mode, std::string profileUrl,
                            std::optional<std::string> openShowTitle = std::nullopt);
[[nodiscard]] Route player(
    std::vector<catalogue::ChannelRecord> channels, int initialIndex,
    std::optional<std::chrono::milliseconds> startPosition = std::nullopt,
    std::optional<catalogue::CategoryChannels> categoryChannels = std::nullopt);
[[nodiscard]] Route multiView(catalogue::Catalogue channels);
[[nodiscard]] Route epgGuide(std::string tvgId, std::string name, std::string logo);
// The category manager of `mode`, behind the profile's PIN; `regroup` runs once it closes.
platform::Task<void> categoryManager(engine::Screen& browser, std::string mode,
                                     std::vector<std::string> categories,
                                     std::function<void()> regroup);

// Library and settings
[[nodiscard]] Route downloads();
[[nodiscard]] Route search(catalogue::Catalogue channels, std::string playlistUrl);
[[nodiscard]] Route settings();
[[nodiscard]] Route playerSettings();
[[nodiscard]] Route guideSettings();
[[nodiscard]] Route language();
[[nodiscard]] Route backupRestore();

}  // namespace valdora::routes

// The season download over a screen: its confirmation, its one progress dialog, the snack bar
// when nothing is left to download, and the summary.
#pragma once

#include <string>
#include <vector>

#include "app/catalogue/channel_record.h"
#include "app/media/season_download.h"
#include "engine/navigator.h"

namespace valdora::widgets {

// Hooks that show the season download's dialogs over `screen` while it is in its navigator's
// stack.
[[nodiscard]] media::SeasonDownloadHooks seasonDownloadHooksFor(engine::Screen& screen);

// The season download started from `screen` with the episodes it shows, in their order.
platform::Task<void> _downloadSeasonToDisk(engine::Screen& screen,
                                           std::vector<catalogue::ChannelRecord> episodes,
                                           std::string season, std::string showTitle);

}  // namespace valdora::widgets

#include "app/library/settings_refresh.h"

#include <cmath>
#include <string>

#include "app/catalogue/channel_cache.h"
#include "platform/folders.h"

namespace valdora::library {

platform::Task<void> refreshChannelList(platform::SettingsStore& store) {
    // The folder is looked up here: GLib's folder lookup belongs to the main loop.
    std::string folder = platform::folders::documentsDir();
    auto clear = platform::onWorker([folder] { catalogue::clearChannelCachesIn(folder); });
    co_await clear;
    store.remove(kSeriesEpisodeCacheKey);
}

bool isCompactSettingsLayout(double windowHeight) {
    return !std::isnan(windowHeight) && windowHeight < 650;
}

}  // namespace valdora::library

// Bookkeeping of downloads: unfinished transfers ("pending_downloads"), finished files
// ("downloaded_items") in the settings store, and the running transfers in activeDownloads.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/notifier.h"
#include "platform/task.h"

namespace valdora::media {

inline constexpr std::string_view kPendingDownloadsKey = "pending_downloads";
inline constexpr std::string_view kDownloadedItemsKey = "downloaded_items";

// Share of a file received, 0..1; none while the total size is unknown.
using DownloadProgress = std::optional<double>;
using ProgressNotifier = platform::Notifier<DownloadProgress>;

// One running transfer, in memory only.
struct ActiveDownload {
    std::string id;
    std::string title;
    std::shared_ptr<ProgressNotifier> progress;
    std::function<void()> cancel;
};

// Every change builds a new list, so a listener may keep the list it was given.
using ActiveDownloadList =
    std::shared_ptr<const std::vector<std::shared_ptr<const ActiveDownload>>>;

// The running transfers, empty at start. Main loop only.
platform::Notifier<ActiveDownloadList>& activeDownloads();

// Stores a list of download records under `key`; throws std::runtime_error when the settings
// store refuses the write, so that a caller never reports a record it did not keep.
void writeDownloadList(std::string_view key, const nlohmann::ordered_json& list);

// The store operations run on the main loop and complete once the store has committed; a
// failing store write throws std::runtime_error.
platform::Task<void> _savePendingDownload(std::string id, std::string path, std::string title,
                                          std::string type, std::string url);
platform::Task<void> _removePendingDownloadByPath(std::string path);
// The stored records that are JSON objects, in stored order.
platform::Task<std::vector<nlohmann::ordered_json>> _loadPendingDownloads();
platform::Task<void> _saveDownloadedItem(std::string path, std::string sourceUrl, std::string title,
                                         std::string type);
platform::Task<bool> _isUrlDownloaded(std::string url);

// The "url" of the pending record of `path`, or nothing.
[[nodiscard]] std::optional<std::string> pendingUrlForPath(std::string_view path);
// The "sourceUrl" of the downloaded record of `path`, or nothing.
[[nodiscard]] std::optional<std::string> downloadedUrlForPath(std::string_view path);

void _registerActiveDownload(std::shared_ptr<const ActiveDownload> download);
void _unregisterActiveDownload(const std::string& id);

}  // namespace valdora::media

// What the downloads screen lists and removes: the finished and resumable records with their
// clean-up of records whose files are gone, the size text, the player record of a finished file,
// and file deletion that stays inside the downloads folder.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/catalogue/channel_record.h"
#include "platform/task.h"

namespace valdora::media {

using DownloadEntry = nlohmann::ordered_json;

// A stored record that a load found dead. `duplicate`: a later record of a path already listed.
struct DeadRecord {
    DownloadEntry record;
    bool duplicate = false;
};

// The lists shown, and the records to remove from the store.
struct DownloadScan {
    std::vector<DownloadEntry> finished;   // newest first; a missing "downloadedAt" counts as 0
    std::vector<DownloadEntry> resumable;  // stored order, running transfers left out
    std::vector<DeadRecord> deadFinished;
    std::vector<DeadRecord> deadPending;
};

struct RunningTransfers {
    std::vector<std::string> titles;
    // Their target paths: a pending record of one of them is never dead, even before its file
    // exists.
    std::vector<std::string> paths;
};

// Sorts the stored lists out: a finished record is kept when its "path" names an existing file;
// a pending record when its path is not empty, is the first of that path and names an existing
// file or a running transfer. `downloaded` is the stored text of "downloaded_items"; `pending`
// the maps of "pending_downloads". Pure; `fileExists` is the only outside look.
[[nodiscard]] DownloadScan scanDownloads(const std::string& downloaded,
                                         const std::vector<DownloadEntry>& pending,
                                         const std::function<bool(const std::string&)>& fileExists,
                                         const RunningTransfers& running);

// Removes the dead records of a scan from the store as it stands now, so that records written
// since the scan read it stay; writes a key only when something was removed there, and logs the
// clean-up of "pending_downloads". Main loop only; throws std::runtime_error when a write fails.
void removeDeadRecords(const DownloadScan& scan);

// The whole load of the downloads screen: reads both lists, tests the files on a worker, cleans
// the store and answers the lists to show.
[[nodiscard]] platform::Task<DownloadScan> loadDownloadLists();

// "0 KB", "1024 KB", "1.0 MB", "1.00 GB": halves rounded up, "." whatever the locale.
[[nodiscard]] std::string _formatSize(std::int64_t bytes);

// The length of the file at `path`, 0 when it cannot be read.
[[nodiscard]] std::int64_t downloadFileSize(const std::string& path);

// The record the player gets for a finished entry: "url", "name", "type" ("Movie" when
// missing) and "category" = "Downloads".
[[nodiscard]] catalogue::ChannelRecord playRecordFor(const DownloadEntry& entry);

// The entry's text member, "" when it is missing or not a string.
[[nodiscard]] std::string entryText(const DownloadEntry& entry, const char* key);

// Whether `path` names a file inside the downloads folder; its folder is resolved first, so
// ".." and links cannot lead out of it.
[[nodiscard]] bool insideDownloadFolder(const std::string& path);

// Deletes the file at `path` only when it is a regular file (not a link) inside the downloads
// folder; answers whether it was deleted.
bool deleteDownloadFile(const std::string& path);

// Delete one: the file, then every stored finished record of its path.
void deleteFinished(const DownloadEntry& entry);
// Delete all: the files of `entries`, then those records only; records written meanwhile stay.
void deleteAllFinished(const std::vector<DownloadEntry>& entries);
// Discard: the partial file, then its pending record.
platform::Task<void> discardPending(DownloadEntry entry);

}  // namespace valdora::media

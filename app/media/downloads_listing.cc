/*
 * Works out which downloads can be shown or resumed from the stored lists, the files on disk and
 * the running transfers, and deletes files together with their records. loadDownloadLists reads
 * both lists, has a worker test the paths, lets scanDownloads divide the records and then has the
 * dead ones removed. The scan sees the disk only through the test passed to it. Because time
 * passes between a scan and a change, removals read the stored list again and filter that instead
 * of writing back an older copy. Files are deleted through deleteDownloadFile, which accepts only
 * regular files inside the downloads folder.
 */
#include "app/media/downloads_listing.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <memory>
#include <set>
#include <stdexcept>
#include <utility>

#include "app/media/download_engine.h"
#include "app/media/download_records.h"
#include "platform/json_text.h"
#include "platform/log.h"
#include "platform/settings_store.h"

namespace valdora::media {

namespace {

using Json = DownloadEntry;

// Gives either an array or a discarded value, so a single is_discarded test tells a caller whether
// the stored list was usable.
Json parseList(std::string_view key) {
    Json list =
        platform::json::parseOrDiscard<Json>(platform::settings().getString(key).value_or("[]"));
    return list.is_array() ? std::move(list) : Json(Json::value_t::discarded);
}

double downloadedAt(const Json& entry) {
    auto it = entry.find("downloadedAt");
    return it != entry.end() && it->is_number() ? it->get<double>() : 0.0;
}

void sortNewestFirst(std::vector<Json>& entries) {
    // Stable, so records with equal times keep their stored order; those without a numeric time
    // count as 0 and end up last.
    std::stable_sort(entries.begin(), entries.end(), [](const Json& a, const Json& b) {
        return downloadedAt(a) > downloadedAt(b);
    });
}

bool contains(const std::vector<std::string>& list, const std::string& text) {
    return std::find(list.begin(), list.end(), text) != list.end();
}

// Compares the whole record, so one that was saved again since the scan, for instance with a new
// time, no longer matches and stays.
bool isDead(const std::vector<DeadRecord>& dead, const Json& record, bool duplicate) {
    return std::any_of(dead.begin(), dead.end(), [&](const DeadRecord& d) {
        return d.duplicate == duplicate && d.record == record;
    });
}

// The canonical form of an existing folder, "" when it cannot be resolved.
std::string canonical(const std::string& path) {
    std::unique_ptr<char, decltype(&std::free)> resolved(::realpath(path.c_str(), nullptr),
                                                         &std::free);
    return resolved ? std::string(resolved.get()) : std::string();
}

bool insideFolder(const std::string& path, const std::string& folder) {
    std::size_t slash = path.rfind('/');
    if (slash == std::string::npos || folder.empty()) {
        return false;
    }
    // Resolves the parent rather than the file itself, so links and ".." among the folders are
    // followed while a link in the last place is not.
    std::string parent = canonical(path.substr(0, slash));
    std::string root = canonical(folder);
    // The slash after the root keeps a sibling folder out: with the root "/d/V", the parent
    // "/d/V2" differs from "/d/V/" at its fifth character. A folder that cannot be resolved counts
    // as outside.
    return !root.empty() && !parent.empty() &&
           (parent == root || parent.compare(0, root.size() + 1, root + "/") == 0);
}

// Removes from the stored finished list every map that `drop` accepts; writes only on a change.
template <typename Drop>
void removeFinishedWhere(Drop drop) {
    Json fresh = parseList(kDownloadedItemsKey);
    if (fresh.is_discarded()) {
        return;
    }
    std::vector<Json> kept;
    bool changed = false;
    for (auto& element : fresh) {
        // Elements that are not objects do not count as a change, but they are gone from the list
        // once a dropped record causes a write.
        if (!element.is_object()) {
            continue;
        }
        if (drop(element)) {
            changed = true;
        } else {
            kept.push_back(std::move(element));
        }
    }
    if (changed) {
        sortNewestFirst(kept);
        writeDownloadList(kDownloadedItemsKey, Json(kept));
    }
}

}  // namespace

std::string entryText(const DownloadEntry& entry, const char* key) {
    if (!entry.is_object()) {
        return {};
    }
    auto it = entry.find(key);
    return it != entry.end() && it->is_string() ? it->get<std::string>() : std::string();
}

DownloadScan scanDownloads(const std::string& downloaded, const std::vector<DownloadEntry>& pending,
                           const std::function<bool(const std::string&)>& fileExists,
                           const RunningTransfers& running) {
    DownloadScan scan;
    Json stored = platform::json::parseOrDiscard<Json>(downloaded);
    if (!stored.is_discarded() && stored.is_array()) {
        for (const auto& element : stored) {
            if (!element.is_object()) {
                continue;
            }
            std::string path = entryText(element, "path");
            if (!path.empty() && fileExists(path)) {
                scan.finished.push_back(element);
            } else {
                scan.deadFinished.push_back({element, false});
            }
        }
    }
    sortNewestFirst(scan.finished);

    std::set<std::string> seen;
    for (const auto& record : pending) {
        std::string path = entryText(record, "path");
        if (path.empty()) {
            scan.deadPending.push_back({record, false});
            continue;
        }
        // The first record of a path stands and later ones are marked as duplicates, even when the
        // file is gone; the mark lets the removal spare the first one.
        if (!seen.insert(path).second) {
            scan.deadPending.push_back({record, true});
            continue;
        }
        bool runningPath = contains(running.paths, path);
        // A running transfer claims its path before its record is written, and its file may not
        // exist yet, so a missing file makes a record dead only when nobody is working on that
        // path.
        if (!runningPath && !fileExists(path)) {
            scan.deadPending.push_back({record, false});
            continue;
        }
        // A record whose title is running under another path goes into none of the lists: it stays
        // in the store but is not offered for resuming.
        if (!runningPath && !contains(running.titles, entryText(record, "title"))) {
            scan.resumable.push_back(record);
        }
    }
    return scan;
}

void removeDeadRecords(const DownloadScan& scan) {
    if (!scan.deadFinished.empty()) {
        removeFinishedWhere(
            [&](const Json& element) { return isDead(scan.deadFinished, element, false); });
    }
    if (scan.deadPending.empty()) {
        return;
    }
    Json fresh = parseList(kPendingDownloadsKey);
    if (fresh.is_discarded()) {
        return;
    }
    std::vector<Json> kept;
    std::set<std::string> seen;
    bool changed = false;
    for (auto& element : fresh) {
        if (!element.is_object()) {
            continue;
        }
        std::string path = entryText(element, "path");
        // Judged by the list as it is now. If the scan saw two equal records and the first has
        // gone since, the remaining one is the first of its path and is kept.
        bool later = !path.empty() && !seen.insert(path).second;
        if (isDead(scan.deadPending, element, false) ||
            (later && isDead(scan.deadPending, element, true))) {
            changed = true;
        } else {
            kept.push_back(std::move(element));
        }
    }
    if (changed) {
        writeDownloadList(kPendingDownloadsKey, Json(kept));
        platform::log("[Download] sahipsiz/yinelenen yarım indirme kayıtları temizlendi");
    }
}

platform::Task<DownloadScan> loadDownloadLists() {
    std::string downloaded = platform::settings().getString(kDownloadedItemsKey).value_or("[]");
    auto reading = _loadPendingDownloads();
    std::vector<Json> pending = co_await reading;

    std::vector<std::string> paths;
    Json stored = platform::json::parseOrDiscard<Json>(downloaded);
    if (!stored.is_discarded() && stored.is_array()) {
        for (const auto& element : stored) {
            paths.push_back(entryText(element, "path"));
        }
    }
    for (const auto& record : pending) {
        paths.push_back(entryText(record, "path"));
    }
    // Runs on a worker; takes and returns plain values.
    auto testing = platform::onWorker([paths] {
        std::set<std::string> found;
        for (const auto& path : paths) {
            struct stat st {};
            if (!path.empty() && ::stat(path.c_str(), &st) == 0) {
                found.insert(path);
            }
        }
        return found;
    });
    std::set<std::string> existing = co_await testing;

    // Read after the worker has answered, so transfers that began during the wait count as
    // running; from here to the removal nothing suspends.
    RunningTransfers running;
    for (const auto& download : *activeDownloads().value()) {
        running.titles.push_back(download->title);
    }
    running.paths = downloadPathsInUse();
    DownloadScan scan = scanDownloads(
        downloaded, pending, [&](const std::string& path) { return existing.count(path) > 0; },
        running);
    removeDeadRecords(scan);
    co_return scan;
}

std::string _formatSize(std::int64_t bytes) {
    constexpr std::uint64_t kKiB = 1024;
    constexpr std::uint64_t kMiB = kKiB * 1024;
    constexpr std::uint64_t kGiB = kMiB * 1024;
    const std::uint64_t n = bytes > 0 ? static_cast<std::uint64_t>(bytes) : 0;
    // Scales whole units and the remainder separately and adds half a unit before dividing: 1536
    // bytes in KB give 1 + (512 + 512) / 1024 = 2, shown as "2 KB".
    auto fixed = [n](std::uint64_t unit, int decimals, const char* suffix) {
        const std::uint64_t scale = decimals == 0 ? 1 : decimals == 1 ? 10 : 100;
        // Integer arithmetic: halves round up exactly, nothing overflows and no locale is
        // consulted.
        const std::uint64_t units = n / unit * scale + (n % unit * scale + unit / 2) / unit;
        std::string whole = std::to_string(units / scale);
        if (decimals == 0) {
            return whole + suffix;
        }
        std::string fraction = std::to_string(units % scale);
        // Pads the fraction to its full width: 1 GiB and 50 MiB make 105 hundredths, whose
        // remainder 5 has to become "05" to read "1.05 GB" and not "1.5 GB".
        fraction.insert(0, static_cast<std::size_t>(decimals) - fraction.size(), '0');
        return whole + "." + fraction + suffix;
    };
    if (n < kMiB) {
        return fixed(kKiB, 0, " KB");
    }
    if (n < kGiB) {
        return fixed(kMiB, 1, " MB");
    }
    return fixed(kGiB, 2, " GB");
}

std::int64_t downloadFileSize(const std::string& path) {
    struct stat st {};
    if (path.empty() || ::stat(path.c_str(), &st) != 0) {
        return 0;
    }
    return static_cast<std::int64_t>(st.st_size);
}

catalogue::ChannelRecord playRecordFor(const DownloadEntry& entry) {
    std::string type = "Movie";
    if (auto it = entry.find("type"); it != entry.end() && it->is_string()) {
        type = it->get<std::string>();
    }
    const std::string path = entryText(entry, "path");
    const std::string title = entryText(entry, "title");
    return catalogue::ChannelRecord{
        {"url", path}, {"name", title}, {"type", type}, {"category", "Downloads"}};
}

bool insideDownloadFolder(const std::string& path) {
    return insideFolder(path, downloadFolder());
}

bool deleteDownloadFile(const std::string& path) {
    struct stat st {};
    // lstat describes a symbolic link itself, where stat would describe its target, so a link is
    // refused here just like a folder.
    if (path.empty() || ::lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
        return false;
    }
    if (!insideDownloadFolder(path)) {
        return false;
    }
    return ::unlink(path.c_str()) == 0;
}

void deleteFinished(const DownloadEntry& entry) {
    const std::string path = entryText(entry, "path");
    // The result is not used, so the record goes even when the file was already gone or its
    // deletion was refused.
    deleteDownloadFile(path);
    Json fresh = parseList(kDownloadedItemsKey);
    Json kept = Json::array();
    if (!fresh.is_discarded()) {
        for (auto& element : fresh) {
            if (!(element.is_object() && element.contains("path") && element["path"].is_string() &&
                  element["path"].get<std::string>() == path)) {
                kept.push_back(std::move(element));
            }
        }
    }
    writeDownloadList(kDownloadedItemsKey, kept);
}

void deleteAllFinished(const std::vector<DownloadEntry>& entries) {
    for (const auto& entry : entries) {
        deleteDownloadFile(entryText(entry, "path"));
    }
    // Whole records are compared, so a download stored after `entries` was built keeps its record.
    removeFinishedWhere([&](const Json& element) {
        return std::find(entries.begin(), entries.end(), element) != entries.end();
    });
}

platform::Task<void> discardPending(DownloadEntry entry) {
    const std::string path = entryText(entry, "path");
    // The file goes first: should the store write then fail, the record left behind has no file,
    // and a later load can drop it as dead.
    deleteDownloadFile(path);
    if (!path.empty()) {
        co_await _removePendingDownloadByPath(path);
    }
}

}  // namespace valdora::media

/*
 * Keeps two JSON arrays in the settings store and one list of running transfers in memory. Each
 * save or removal reads the whole stored array, takes out the records with the same path, appends
 * the new one if there is one and writes everything back, so after a save a path has one record.
 * None of them suspends between reading and writing, so no other main loop work can change the
 * array in between. The running transfers are replaced as a whole list through one shared notifier
 * instead.
 */
#include "app/media/download_records.h"

#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <stdexcept>

#include "platform/clock.h"
#include "platform/json_text.h"
#include "platform/settings_store.h"

namespace valdora::media {

namespace {

using Json = nlohmann::ordered_json;

// The stored array of `key`; a missing key is an empty array, unreadable text or a value that
// is not an array gives nothing.
std::optional<Json> readList(std::string_view key) {
    std::string text = platform::settings().getString(key).value_or("[]");
    // Exceptions are switched off in the parser, so broken text comes back as a discarded value
    // and takes the same way out as a value of the wrong kind.
    Json value = Json::parse(text, nullptr, false);
    if (value.is_discarded() || !value.is_array()) {
        return std::nullopt;
    }
    return value;
}

// False for anything that is not an object with text in this field, so a removal keeps the
// elements it cannot read.
bool matches(const Json& element, const char* field, std::string_view text) {
    if (!element.is_object()) {
        return false;
    }
    auto it = element.find(field);
    return it != element.end() && it->is_string() && it->get_ref<const std::string&>() == text;
}

std::string fieldText(const Json& element, const char* field) {
    auto it = element.find(field);
    return it != element.end() && it->is_string() ? it->get<std::string>() : std::string();
}

void removeMatching(Json& list, const char* field, std::string_view text) {
    Json kept = Json::array();
    for (auto& element : list) {
        if (!matches(element, field, text)) {
            kept.push_back(std::move(element));
        }
    }
    list = std::move(kept);
}

std::optional<std::string> fieldOfPath(std::string_view key, std::string_view path,
                                       const char* field) {
    std::optional<Json> list = readList(key);
    if (!list) {
        return std::nullopt;
    }
    // A record of this path that lacks the field, or holds no text there, is passed over, and a
    // later one may still answer.
    for (const auto& element : *list) {
        if (matches(element, "path", path)) {
            auto it = element.find(field);
            if (it != element.end() && it->is_string()) {
                return it->get<std::string>();
            }
        }
    }
    return std::nullopt;
}

}  // namespace

void writeDownloadList(std::string_view key, const nlohmann::ordered_json& list) {
    if (!platform::settings().setString(key, platform::json::dumpSafe(list))) {
        throw std::runtime_error("settings store: writing \"" + std::string(key) + "\" failed");
    }
}

platform::Notifier<ActiveDownloadList>& activeDownloads() {
    // Starts with an empty list instead of a null pointer, because the functions that change the
    // list dereference the current value without a test.
    static platform::Notifier<ActiveDownloadList> notifier(
        std::make_shared<const std::vector<std::shared_ptr<const ActiveDownload>>>());
    return notifier;
}

platform::Task<void> _savePendingDownload(std::string id, std::string path, std::string title,
                                          std::string type, std::string url) {
    // Unreadable stored text counts as an empty list here, so the save goes through and replaces
    // it; the removal below leaves such text as it is.
    Json list = readList(kPendingDownloadsKey).value_or(Json::array());
    removeMatching(list, "path", path);
    list.push_back(
        Json{{"id", id}, {"title", title}, {"type", type}, {"url", url}, {"path", path}});
    writeDownloadList(kPendingDownloadsKey, list);
    co_return;
}

platform::Task<void> _removePendingDownloadByPath(std::string path) {
    std::optional<Json> list = readList(kPendingDownloadsKey);
    if (list) {
        removeMatching(*list, "path", path);
        writeDownloadList(kPendingDownloadsKey, *list);
    }
    co_return;
}

platform::Task<std::vector<nlohmann::ordered_json>> _loadPendingDownloads() {
    std::vector<Json> records;
    if (std::optional<Json> list = readList(kPendingDownloadsKey)) {
        for (const auto& element : *list) {
            if (element.is_object()) {
                records.push_back(element);
            }
        }
    }
    co_return records;
}

platform::Task<void> _saveDownloadedItem(std::string path, std::string sourceUrl, std::string title,
                                         std::string type) {
    Json list = readList(kDownloadedItemsKey).value_or(Json::array());
    // Downloading to a path again replaces its record and moves it to the end with a new time,
    // while the same address saved under another path keeps its own record.
    removeMatching(list, "path", path);
    auto now = platform::wallNowMs();
    list.push_back(Json{{"path", path},
                        {"title", title},
                        {"sourceUrl", sourceUrl},
                        {"type", type},
                        {"downloadedAt", static_cast<std::int64_t>(now)}});
    writeDownloadList(kDownloadedItemsKey, list);
    co_return;
}

platform::Task<bool> _isUrlDownloaded(std::string url) {
    // One address can have records under several paths, so all of them are gathered, and a single
    // one still on disk is enough for true.
    std::vector<std::string> paths;
    if (std::optional<Json> list = readList(kDownloadedItemsKey)) {
        for (const auto& element : *list) {
            if (matches(element, "sourceUrl", url)) {
                paths.push_back(fieldText(element, "path"));
            }
        }
    }
    if (paths.empty()) {
        co_return false;
    }
    // A file deleted outside the program is not downloaded any more, whether or not the
    // downloads page has dropped its record yet. Runs on a worker; takes and returns plain values.
    auto testing = platform::onWorker([paths] {
        return std::any_of(paths.begin(), paths.end(), [](const std::string& path) {
            struct stat st {};
            return !path.empty() && ::stat(path.c_str(), &st) == 0;
        });
    });
    co_return co_await testing;
}

std::optional<std::string> pendingUrlForPath(std::string_view path) {
    return fieldOfPath(kPendingDownloadsKey, path, "url");
}

std::optional<std::string> downloadedUrlForPath(std::string_view path) {
    return fieldOfPath(kDownloadedItemsKey, path, "sourceUrl");
}

void _registerActiveDownload(std::shared_ptr<const ActiveDownload> download) {
    auto next = std::make_shared<std::vector<std::shared_ptr<const ActiveDownload>>>(
        *activeDownloads().value());
    next->push_back(std::move(download));
    activeDownloads().set(std::move(next));
}

// Drops every entry with this id. An unknown id still sets a new list, but with the same entries,
// so a second call for one transfer removes nothing more.
void _unregisterActiveDownload(const std::string& id) {
    auto next = std::make_shared<std::vector<std::shared_ptr<const ActiveDownload>>>();
    for (const auto& download : *activeDownloads().value()) {
        if (download->id != id) {
            next->push_back(download);
        }
    }
    activeDownloads().set(std::move(next));
}

}  // namespace valdora::media

// "download" command: one quiet transfer into a chosen folder, for trying servers by hand.
#include <sys/stat.h>

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "app/media/download_engine.h"
#include "app/media/download_records.h"
#include "bench/tool/command.h"
#include "platform/settings_store.h"
#include "platform/task.h"

namespace valdora::bench {

namespace {

// Runs one download through the media engine without a window and reports where the file went. The
// settings store and the folder lookup are put in place first, then a listener that notes the
// download's id, and only then is the transfer started. The main context is iterated by hand until
// the task is done, while the callbacks fill local variables. The path is finally looked up in the
// stored records, using the id for an unfinished download.
constexpr const char* kUsage = "download URL DIR [--title TITLE]";

// Gives 0 when the path cannot be examined, the same as for an empty file.
long long fileSize(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? static_cast<long long>(st.st_size) : 0;
}

// Returns the path of the last matching record, or an empty string. A null idField accepts any
// record with a path: paths "", "/d/a" and "/d/b" give "/d/b".
std::string storedPathOf(std::string_view key, const char* idField, const std::string& id) {
    std::string text = platform::settings().getString(key).value_or("[]");
    // Parsing without exceptions turns malformed text into a discarded value, which fails the
    // array check and gives an empty path.
    auto list = nlohmann::ordered_json::parse(text, nullptr, false);
    if (!list.is_array()) {
        return {};
    }
    std::string path;
    for (const auto& record : list) {
        if (record.is_object() && record.value("path", "").size() &&
            (idField == nullptr || record.value(idField, "") == id)) {
            path = record.value("path", "");
        }
    }
    return path;
}

int runDownload(const std::vector<std::string>& args) {
    if (args.size() != 2 && !(args.size() == 4 && args[2] == "--title")) {
        std::fprintf(stderr, "usage: valdora_bench %s\n", kUsage);
        return 2;
    }
    const std::string& url = args[0];
    const std::string& dir = args[1];
    std::string title = args.size() == 4 ? args[3] : "Film";

    // Records stay beside the downloads, so a second run resumes what the first one left.
    platform::useSettingsStore(platform::SettingsStore::open(dir + "/.download_records.db"));
    media::setDownloadsDirLookup([dir] { return dir; });

    std::string id;
    auto watch = media::activeDownloads().listen([&id](const media::ActiveDownloadList& list) {
        // Only the first id seen is kept, since the list may be empty again by the time the path
        // is looked up.
        if (id.empty() && !list->empty()) {
            id = list->back()->id;
        }
    });
    bool success = false;
    std::optional<std::string> error;
    media::DownloadOptions options;
    options.quiet = true;
    // Captures locals by reference, which holds because the loop below does not leave the function
    // before the task is done.
    options.onDone = [&](bool ok, std::optional<std::string> text) {
        success = ok;
        error = std::move(text);
    };
    auto task = media::_downloadVodToDisk({}, title, "Movie", url, std::move(options));
    while (!task.done()) {
        // TRUE blocks until an event is ready, so waiting does not spin. The transfer's callbacks
        // need this context to be run.
        g_main_context_iteration(nullptr, TRUE);
    }

    // A finished download is looked up among the completed items, where the newest path at the end
    // of the list wins; otherwise the pending record with this id supplies the partial file.
    std::string path = success ? storedPathOf(media::kDownloadedItemsKey, nullptr, id)
                               : storedPathOf(media::kPendingDownloadsKey, "id", id);
    // No success and no error text is reported as a cancellation.
    std::string outcome = success ? "done" : error ? "failed: " + *error : "cancelled";
    std::printf("%s\t%lld\t%s\n", path.c_str(), path.empty() ? 0LL : fileSize(path),
                outcome.c_str());
    return success ? 0 : 1;
}

const RegisterCommand download("download", kUsage, runDownload);

}  // namespace

}  // namespace valdora::bench

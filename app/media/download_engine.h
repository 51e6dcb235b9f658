// Copies one movie or episode from its stream address into the downloads folder: resumes a
// partial file with a range request, retries a lost connection, can be cancelled, publishes its
// progress and keeps the download records.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/media/download_records.h"
#include "platform/notifier.h"
#include "platform/task.h"

namespace valdora::media {

inline constexpr std::string_view kDownloadFolderName = "Valdora IPTV";
inline constexpr int kDownloadAttempts = 4;

// State of one transfer, shared by the engine, its dialog and its ActiveDownload.
struct DownloadTransfer {
    std::string id;
    std::string title;
    std::shared_ptr<ProgressNotifier> progress = std::make_shared<ProgressNotifier>(0.0);
    // 0 while an answer is being received; 2..4 while a repeated attempt waits for its answer.
    platform::Notifier<int> attempt{0};
    bool cancelled = false;
    // Set by the progress dialog when the user sends it to the background.
    bool background = false;
    // The target file's name, without the folder.
    std::string fileName;
};

// What the calling screen shows. Every hook is optional; none is called once mounted() is
// false, and none at all for a quiet transfer.
struct DownloadContext {
    std::function<bool()> mounted;
    // Opens the modal progress dialog; `cancel` is the transfer's cancel action.
    std::function<void(std::shared_ptr<DownloadTransfer> transfer, std::function<void()> cancel)>
        openProgress;
    std::function<void()> closeProgress;
    std::function<void(const std::string& fileName)> showComplete;
    // The whole snack bar text: t("download_error") + ": " + the error text.
    std::function<void(const std::string& message)> showError;
};

struct DownloadOptions {
    bool quiet = false;
    std::shared_ptr<ProgressNotifier> progressOut;
    std::function<void(std::function<void()> cancel)> onCancelHandle;
    std::function<void()> onCancelled;
    std::function<void(bool success, std::optional<std::string> error)> onDone;
};

// Runs the transfer to its end on the main loop and reports every outcome itself (log line,
// dialogs, onDone); completes after onDone has been called.
platform::Task<void> _downloadVodToDisk(DownloadContext context, std::string title,
                                        std::string type, std::string url,
                                        DownloadOptions options = {});

// How an answer is written, decided from the offset asked for, the status and Content-Range.
enum class ResponsePlan {
    Append,    // the body continues the file at the offset
    Rewrite,   // the body is the file from its first byte
    Complete,  // the file already holds every byte
    Restart,   // the answer does not fit the file: ask again from byte 0
    Fail,      // "HTTP " + status, not retried
};
[[nodiscard]] ResponsePlan planResponse(std::int64_t offset, int status,
                                        std::string_view contentRange);

// "42%", "%42" (tr) or "42 %" (de) for a fraction, rounded half away from zero.
[[nodiscard]] std::string _pctText(double fraction, std::string_view language);
// _pctText in the interface language. Main loop only.
[[nodiscard]] std::string _pctText(double fraction);

// The progress dialog's status line for an attempt value and a progress.
[[nodiscard]] std::string downloadStatusText(int attempt, DownloadProgress progress);

// The folder downloads are written to ("Valdora IPTV" inside the user's Downloads folder), or
// "" when the platform names no Downloads folder.
[[nodiscard]] std::string downloadFolder();

// The target paths of the transfers running now: a path is claimed before its pending record is
// written and given up when the transfer has ended. Main loop only.
[[nodiscard]] std::vector<std::string> downloadPathsInUse();

// Replaces the downloads folder lookup ("" means the platform gives none); an empty function
// restores the platform's folder.
void setDownloadsDirLookup(std::function<std::string()> lookup);

}  // namespace valdora::media

/*
 * Downloads an address into a file, going on from a partial file and trying again when the
 * connection breaks. _downloadVodToDisk() claims a path, records the download as pending, then
 * makes an Attempt for each request and sleeps until runRequest() or a cancel wakes it. Meanwhile
 * onHead() asks planResponse() what the answer means for the file and onChunk() writes the body,
 * both leaving their findings in the shared Attempt for the engine to judge. The engine marks an
 * Attempt abandoned before moving on, which stops late handlers. The path claim, the registration
 * and the wake lock are given up before onDone is called.
 */
#include "app/media/download_engine.h"

#include <fcntl.h>
#include <glib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstring>
#include <exception>
#include <map>
#include <utility>

#include "app/base/app_info.h"
#include "app/base/app_notifiers.h"
#include "app/base/localisation.h"
#include "app/base/log_sanitiser.h"
#include "app/media/download_names.h"
#include "app/media/download_wake_lock.h"
#include "platform/callback_guard.h"
#include "platform/files.h"
#include "platform/folders.h"
#include "platform/http_client.h"
#include "platform/log.h"
#include "platform/text.h"

namespace valdora::media {

namespace {

std::function<std::string()> g_downloadsDirLookup;

// Target paths being written, with the address each one comes from.
std::map<std::string, std::string>& pathsInUse() {
    static std::map<std::string, std::string> paths;
    return paths;
}

std::string newTransferId() {
    // Kept between calls, so ids go on rising when the system clock is set back: with last at 500
    // and now at 480, the next id is 501.
    static std::int64_t last = 0;
    std::int64_t now = std::chrono::duration_cast<std::chrono::microseconds>(
                           std::chrono::system_clock::now().time_since_epoch())
                           .count();
    // Two transfers started within one microsecond still get ids of their own.
    last = now > last ? now : last + 1;
    return std::to_string(last);
}

// A failure that ends the transfer with its error text as it stands.
struct DownloadFailure {
    std::string text;
};

// Adds the prefix that error texts taken from the HTTP client do not get: a 404 answer ends as
// "Exception: HTTP 404".
DownloadFailure ownFailure(const std::string& message) {
    return DownloadFailure{"Exception: " + message};
}

std::optional<std::int64_t> parseInt(std::string_view text) {
    // Eighteen digits stay below the 64-bit limit of about 9.2e18, so the sum below cannot
    // overflow. Signs and blanks are refused like other non-digits.
    if (text.empty() || text.size() > 18) {
        return std::nullopt;
    }
    std::int64_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') {
            return std::nullopt;
        }
        value = value * 10 + (c - '0');
    }
    return value;
}

struct ContentRange {
    std::optional<std::int64_t> first;  // none for "bytes */total"
    std::optional<std::int64_t> total;  // none for ".../*"
};

std::optional<ContentRange> parseContentRange(std::string_view text) {
    std::string trimmed = platform::text::trim(text);
    std::string_view v = trimmed;
    if (v.substr(0, 6) != "bytes ") {
        return std::nullopt;
    }
    v.remove_prefix(6);
    std::size_t slash = v.find('/');
    if (slash == std::string_view::npos) {
        return std::nullopt;
    }
    std::string_view span = v.substr(0, slash);
    std::string_view total = v.substr(slash + 1);
    ContentRange range;
    if (total != "*") {
        range.total = parseInt(total);
        if (!range.total) {
            return std::nullopt;
        }
    }
    if (span != "*") {
        std::size_t dash = span.find('-');
        if (dash == std::string_view::npos) {
            return std::nullopt;
        }
        range.first = parseInt(span.substr(0, dash));
        if (!range.first || !parseInt(span.substr(dash + 1))) {
            return std::nullopt;
        }
    }
    return range;
}

// One request of a transfer: the open file and what the answer's handlers found. Shared by the
// engine and the request's handlers, which may outlive the engine's wait after a cancel.
struct Attempt {
    std::shared_ptr<DownloadTransfer> transfer;
    std::string path;
    std::int64_t offset = 0;
    // Points at a variable of the engine that the attempts of a transfer share. It is gone once
    // the engine has ended, which is why the handlers test abandoned first.
    std::optional<std::int64_t>* total = nullptr;

    bool headSeen = false;
    int status = 0;
    ResponsePlan plan = ResponsePlan::Fail;
    int fd = -1;
    std::int64_t count = 0;
    std::optional<std::string> fileError;
    // Set when the engine stopped waiting: the handlers then touch nothing any more.
    bool abandoned = false;

    bool finished = false;
    platform::HttpResult result;
    std::coroutine_handle<> waiter;
    // Closes the connection of a request the engine has let go of.
    std::shared_ptr<platform::HttpCancel> cancel = std::make_shared<platform::HttpCancel>();

    ~Attempt() { closeFile(); }

    // False with fileError set when the file cannot be closed cleanly.
    bool closeFile() {
        if (fd < 0) {
            return true;
        }
        // fd becomes -1 at once, so the destructor's call after the engine's own does nothing.
        int closed = ::close(std::exchange(fd, -1));
        if (closed != 0 && !fileError) {
            fileError = "closing " + path + " failed: " + std::strerror(errno);
            return false;
        }
        return true;
    }

    bool openFile(bool append) {
        // Appending keeps the bytes on disk, otherwise the file is emptied. A new file gets mode
        // 0600, for its owner alone.
        int flags = O_WRONLY | O_CREAT | O_CLOEXEC | (append ? O_APPEND : O_TRUNC);
        fd = ::open(path.c_str(), flags, 0600);
        if (fd < 0) {
            fileError = "opening " + path + " failed: " + std::strerror(errno);
            return false;
        }
        return true;
    }

    bool writeAll(std::string_view chunk) {
        // write() may take just part of the chunk, so the rest goes round again, and an
        // interrupted call is repeated. A result of 0 sets no errno and is reported as a full
        // disk.
        while (!chunk.empty()) {
            ssize_t n = ::write(fd, chunk.data(), chunk.size());
            if (n < 0 && errno == EINTR) {
                continue;
            }
            if (n <= 0) {
                fileError = "writing " + path + " failed: " + std::strerror(n < 0 ? errno : ENOSPC);
                return false;
            }
            chunk.remove_prefix(static_cast<std::size_t>(n));
        }
        return true;
    }

    // Empties waiter before resuming, because both the end of the exchange and a cancel come here:
    // the second finds no handle and cannot resume the engine again.
    void wake() {
        if (auto h = std::exchange(waiter, {})) {
            h.resume();
        }
    }
};

// The size of the whole file as a range answer states it after its "/", none when it is
// absent or "*".
std::optional<std::int64_t> rangeTotal(int status, std::string_view contentRange) {
    if (status != 206 && status != 416) {
        return std::nullopt;
    }
    std::optional<ContentRange> range = parseContentRange(contentRange);
    return range ? range->total : std::nullopt;
}

// Settles what the answer means for the file before its body is written. Unless the plan is Append
// or Rewrite no file is opened, fd stays -1 and onChunk() turns the body away.
void onHead(const std::shared_ptr<Attempt>& a, const platform::HttpResponse& head) {
    if (a->abandoned) {
        return;
    }
    a->headSeen = true;
    a->status = head.status;
    a->transfer->attempt.set(0);
    const std::string contentRange = head.header("Content-Range");
    a->plan = planResponse(a->offset, head.status, contentRange);
    if (a->plan == ResponsePlan::Fail) {
        return;
    }
    // A total found by an earlier attempt is kept, so a resumed body is measured against the same
    // size.
    if (!*a->total) {
        *a->total = rangeTotal(head.status, contentRange);
    }
    if (a->plan != ResponsePlan::Append && a->plan != ResponsePlan::Rewrite) {
        return;
    }
    bool append = a->plan == ResponsePlan::Append;
    // count is the length of the file, not of this answer, so it starts at offset when appending.
    // Resuming at 600 with a Content-Length of 400 gives a total of 1000.
    a->count = append ? a->offset : 0;
    if (!*a->total && head.contentLength) {
        *a->total = a->count + *head.contentLength;
    }
    // A cancel during the pause lets the request go out; its answer must not empty the file.
    if (a->transfer->cancelled) {
        return;
    }
    a->openFile(append);
}

bool onChunk(const std::shared_ptr<Attempt>& a, std::string_view chunk) {
    if (a->abandoned || a->fd < 0 || a->transfer->cancelled) {
        return false;
    }
    if (!a->writeAll(chunk)) {
        return false;
    }
    a->count += static_cast<std::int64_t>(chunk.size());
    // Without a total of at least 1 there is nothing to divide by, and the progress becomes
    // unknown.
    const std::optional<std::int64_t>& total = *a->total;
    if (total && *total >= 1) {
        a->transfer->progress->set(static_cast<double>(a->count) / static_cast<double>(*total));
    } else {
        a->transfer->progress->set(std::nullopt);
    }
    return true;
}

// Sends the attempt's request and wakes the engine when the exchange has ended.
platform::Task<void> runRequest(std::shared_ptr<Attempt> a, platform::HttpRequest request) {
    // Handlers and the exchange are named: GCC 12 destroys temporaries of a co_await twice.
    platform::ChunkHandler chunks = [a](std::string_view chunk, std::int64_t,
                                        std::optional<std::int64_t>) { return onChunk(a, chunk); };
    platform::HeadHandler head = [a](const platform::HttpResponse& h) { onHead(a, h); };
    platform::Task<platform::HttpResult> exchange = platform::HttpClient::shared().stream(
        std::move(request), std::move(chunks), std::move(head));
    a->result = co_await exchange;
    // Set before wake(), as the resumed engine reads it to tell an ended exchange from a cancel.
    a->finished = true;
    a->wake();
}

// Suspends the engine until its attempt's exchange ends or a cancel lets go of it.
struct AttemptWait {
    std::shared_ptr<Attempt> attempt;
    // An exchange that ended before the engine came to wait has already called wake() with no
    // handle there; suspending then would leave the engine asleep for good.
    bool await_ready() const noexcept { return attempt->finished; }
    void await_suspend(std::coroutine_handle<> h) { attempt->waiter = h; }
    void await_resume() const noexcept {}
};
AttemptWait waitFor(std::shared_ptr<Attempt> attempt) {
    return AttemptWait{std::move(attempt)};
}

// Lets the engine stop waiting for a request after a cancel. Posted, so the engine never runs on
// inside the caller of the cancel action.
void releaseWaitingEngine(const std::shared_ptr<Attempt>& attempt) {
    g_idle_add_full(
        G_PRIORITY_DEFAULT,
        [](gpointer data) -> gboolean {
            // Takes over the weak pointer allocated below, so it is freed when the callback ends.
            // Being weak, it does not keep an ended attempt alive until then.
            std::unique_ptr<std::weak_ptr<Attempt>> weak(
                static_cast<std::weak_ptr<Attempt>*>(data));
            platform::guarded("download cancel", [&weak] {
                if (auto a = weak->lock(); a && !a->finished) {
                    // wake() goes first: the engine runs on and marks the attempt abandoned, so a
                    // handler called while the connection closes leaves the file and the engine's
                    // variables alone. The local pointer keeps the attempt through both steps.
                    a->wake();
                    a->cancel->cancel();
                }
            });
            return G_SOURCE_REMOVE;
        },
        new std::weak_ptr<Attempt>(attempt), nullptr);
}

std::string downloadsDir() {
    return g_downloadsDirLookup ? g_downloadsDirLookup() : platform::folders::downloadsDir();
}

bool fileHoldsUrl(const std::string& path, const std::string& url) {
    return pendingUrlForPath(path) == url || downloadedUrlForPath(path) == url;
}

// A pending record of another address keeps its name even before its first byte arrives, so
// that a later resume of it never meets another address's file.
bool reservedForOtherUrl(const std::string& path, const std::string& url) {
    std::optional<std::string> pendingUrl = pendingUrlForPath(path);
    return pendingUrl && *pendingUrl != url;
}

// The target path: the title's name, or a numbered one when that name holds another
// address's file or is being written for another address.
std::string choosePath(const std::string& folder, const std::string& title,
                       const std::string& extension, const std::string& url) {
    constexpr int kMaxCopies = 1000;
    // A name being written for another address moves the search on to the next copy. The same
    // address already under way ends it with a failure, as two transfers must not write one file.
    for (int copy = 1; copy <= kMaxCopies; ++copy) {
        std::string path = folder + "/" + downloadFileName(title, extension, copy);
        auto busy = pathsInUse().find(path);
        if (busy != pathsInUse().end()) {
            if (busy->second == url) {
                throw ownFailure("download already in progress");
            }
            continue;
        }
        // An existing file is taken if a pending or finished download ties it to this address, so
        // that it can be resumed; a free name is taken unless a pending record holds it for
        // another address.
        if (platform::files::exists(path) ? fileHoldsUrl(path, url)
                                          : !reservedForOtherUrl(path, url)) {
            return path;
        }
    }
    throw ownFailure("no free file name");
}

std::int64_t fileLength(const std::string& path) {
    // A missing file counts as empty, so its download starts at 0.
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) {
        return 0;
    }
    return static_cast<std::int64_t>(st.st_size);
}

enum class Outcome { Done, Cancelled, Failed };

}  // namespace

ResponsePlan planResponse(std::int64_t offset, int status, std::string_view contentRange) {
    std::optional<ContentRange> range = parseContentRange(contentRange);
    if (offset >= 1 && status == 416) {
        return range && range->total == offset ? ResponsePlan::Complete : ResponsePlan::Restart;
    }
    // A 200 answer carries the whole file even when a range was asked for, so the old bytes are
    // replaced, not added to.
    if (status == 200) {
        return ResponsePlan::Rewrite;
    }
    if (status == 206) {
        if (offset == 0) {
            return ResponsePlan::Rewrite;
        }
        // Appending needs a range that begins just where the file ends: "bytes 500-999/1000" fits
        // offset 500. A range from 0 can replace the file; one from elsewhere, or an unreadable
        // one, fits neither way and calls for a new request from 0.
        if (range && range->first == offset) {
            return ResponsePlan::Append;
        }
        return range && range->first == 0 ? ResponsePlan::Rewrite : ResponsePlan::Restart;
    }
    return ResponsePlan::Fail;
}

// Rounds to a whole percent and places the sign by language: 0.256 becomes "%26" for tr, "26 %"
// for de and "26%" otherwise.
std::string _pctText(double fraction, std::string_view language) {
    std::string number = std::to_string(std::lround(fraction * 100.0));
    if (language == "tr") {
        return "%" + number;
    }
    if (language == "de") {
        return number + " %";
    }
    return number + "%";
}

std::string _pctText(double fraction) {
    return _pctText(fraction, base::appLanguage().value());
}

// An attempt of 1 or more hides the progress. The engine sets 0 for the first request and again
// once an answer has come, so the reconnecting text shows just while a later request waits.
std::string downloadStatusText(int attempt, DownloadProgress progress) {
    if (attempt >= 1) {
        return base::t("download_reconnecting") + " (" + std::to_string(attempt) + "/" +
               std::to_string(kDownloadAttempts) + ")";
    }
    return progress ? _pctText(*progress) : base::t("downloading");
}

// Empty when no downloads folder is known, which the engine turns into a failure.
std::string downloadFolder() {
    std::string base = downloadsDir();
    return base.empty() ? std::string() : base + "/" + std::string(kDownloadFolderName);
}

std::vector<std::string> downloadPathsInUse() {
    std::vector<std::string> paths;
    for (const auto& [path, url] : pathsInUse()) {
        paths.push_back(path);
    }
    return paths;
}

void setDownloadsDirLookup(std::function<std::string()> lookup) {
    g_downloadsDirLookup = std::move(lookup);
}

platform::Task<void> _downloadVodToDisk(DownloadContext context, std::string title,
                                        std::string type, std::string url,
                                        DownloadOptions options) {
    platform::log("[Download] başlıyor: title=\"" + title + "\" type=" + type +
                  " url=" + base::sanitizeUrlForLog(url));

    auto transfer = std::make_shared<DownloadTransfer>();
    transfer->id = newTransferId();
    transfer->title = title;
    transfer->background = options.quiet;
    // The request being waited for, so that a cancel can let go of it.
    auto current = std::make_shared<std::weak_ptr<Attempt>>();

    // Holds the transfer and the attempt weakly, so keeping this action does not keep them alive.
    // cancelled is set before onCancelled runs. Between two requests there is no attempt to
    // release, and the engine finds the flag after its next request.
    std::function<void()> performCancel = [weak = std::weak_ptr<DownloadTransfer>(transfer),
                                           current, onCancelled = options.onCancelled] {
        if (auto t = weak.lock()) {
            t->cancelled = true;
        }
        if (onCancelled) {
            onCancelled();
        }
        if (auto a = current->lock()) {
            releaseWaitingEngine(a);
        }
    };
    if (options.onCancelHandle) {
        options.onCancelHandle(performCancel);
    }
    std::optional<ProgressNotifier::Connection> copyOut;
    if (options.progressOut) {
        copyOut = transfer->progress->listen(
            [out = options.progressOut](const DownloadProgress& value) { out->set(value); });
    }
    _registerActiveDownload(std::make_shared<const ActiveDownload>(
        ActiveDownload{transfer->id, title, transfer->progress, performCancel}));

    // Asked anew at each use, as the screen behind the context may go away during the transfer.
    auto shown = [&context] { return context.mounted && context.mounted(); };
    if (!options.quiet && shown() && context.openProgress) {
        context.openProgress(transfer, performCancel);
    }
    acquireWakeLock();

    Outcome outcome = Outcome::Failed;
    std::string errorText;
    std::string path;
    bool pathClaimed = false;
    try {
        std::string folder = downloadFolder();
        if (folder.empty()) {
            throw ownFailure("downloads dir not found");
        }
        if (!platform::files::ensureDir(folder)) {
            throw ownFailure("creating " + folder + " failed");
        }
        std::string extension = downloadExtension(url);
        if (isLiveStreamPlaylist(url)) {
            throw ownFailure(base::t("download_live_stream_error"));
        }
        path = choosePath(folder, title, extension, url);
        // There is no co_await between choosing and claiming, so no other coroutine of this thread
        // can be given the same path in between.
        pathsInUse().emplace(path, url);
        pathClaimed = true;
        transfer->fileName = path.substr(folder.size() + 1);

        // Recorded before the first request and removed below after success alone, so a failed or
        // cancelled download finds its file again through choosePath().
        co_await _savePendingDownload(transfer->id, path, title, type, url);

        std::int64_t offset = fileLength(path);
        std::optional<std::int64_t> total;
        bool complete = false;
        // n is moved on by hand: a broken connection uses up an attempt, a restart does not.
        // Restarts cannot go on endlessly, since planResponse() does not return Restart at offset
        // 0.
        for (int n = 1; n <= kDownloadAttempts && !complete;) {
            transfer->attempt.set(n == 1 ? 0 : n);
            auto attempt = std::make_shared<Attempt>();
            attempt->transfer = transfer;
            attempt->path = path;
            attempt->offset = offset;
            attempt->total = &total;
            *current = attempt;

            platform::HttpRequest request;
            request.url = url;
            request.headers = {{"User-Agent", std::string(base::kStreamUserAgent)}};
            // Offsets and totals count bytes as they are sent, so the body is taken undecoded.
            // Error statuses have to arrive as answers, because onHead() plans by them and a 416
            // can mean a whole file.
            request.decodeContent = false;
            request.failOnHttpStatus = false;
            if (offset >= 1) {
                request.rangeFirst = offset;
            }
            request.cancel = attempt->cancel;
            runRequest(attempt, std::move(request)).detach();
            co_await waitFor(attempt);
            // Has to come before the file is closed and before the engine can end: a late handler
            // then stops at its first test.
            attempt->abandoned = true;
            bool closedCleanly = attempt->closeFile();
            current->reset();

            if (!attempt->finished) {
                // Given up after a cancel: the request ends on its own.
                outcome = Outcome::Cancelled;
                break;
            }
            if (attempt->fileError) {
                throw ownFailure(*attempt->fileError);
            }
            // No answer came, so the file is untouched and the next request keeps the same offset.
            // The pause grows with the attempts: 1000 after the first, 2000 after the second.
            if (!attempt->headSeen) {
                if (transfer->cancelled) {
                    outcome = Outcome::Cancelled;
                    break;
                }
                if (n == kDownloadAttempts) {
                    std::string text = attempt->result.error ? attempt->result.error->text
                                                             : std::string("download failed");
                    throw DownloadFailure{base::sanitizeUrlForLog(text)};
                }
                co_await platform::sleepFor(static_cast<unsigned>(n) * 1000);
                ++n;
                continue;
            }
            if (attempt->plan == ResponsePlan::Complete) {
                transfer->progress->set(1.0);
                complete = true;
                break;
            }
            if (attempt->plan == ResponsePlan::Restart) {
                offset = 0;
                continue;
            }
            if (attempt->plan == ResponsePlan::Fail) {
                throw ownFailure("HTTP " + std::to_string(attempt->status));
            }
            if (transfer->cancelled) {
                outcome = Outcome::Cancelled;
                break;
            }
            // A body that ends cleanly short of the file's size is a cut-off body as well.
            bool bodyEnded =
                attempt->result.ok() && closedCleanly && !(total && attempt->count < *total);
            if (bodyEnded) {
                complete = true;
                break;
            }
            if (n == kDownloadAttempts) {
                if (attempt->result.error) {
                    throw DownloadFailure{base::sanitizeUrlForLog(attempt->result.error->text)};
                }
                throw ownFailure("download failed");
            }
            co_await platform::sleepFor(static_cast<unsigned>(n) * 1000);
            // count includes the bytes from earlier attempts, so after 800 of 1000 bytes the next
            // request starts at 800.
            offset = attempt->count;
            ++n;
        }

        // A Complete plan leaves the loop ahead of the cancel test there, so a cancelled transfer
        // is caught here and not recorded as downloaded.
        if (complete && transfer->cancelled) {
            outcome = Outcome::Cancelled;
        } else if (complete) {
            // Saved as downloaded before the pending record goes, so the path stays tied to its
            // address throughout.
            co_await _saveDownloadedItem(path, url, title, type);
            co_await _removePendingDownloadByPath(path);
            platform::log("[Download] tamamlandı ve kaydedildi: " + path);
            if (!options.quiet && shown()) {
                if (!transfer->background && context.closeProgress) {
                    context.closeProgress();
                }
                if (context.showComplete) {
                    context.showComplete(transfer->fileName);
                }
            }
            outcome = Outcome::Done;
        }
    } catch (const DownloadFailure& failure) {
        errorText = failure.text;
    } catch (const std::exception& error) {
        errorText = base::sanitizeUrlForLog(error.what());
    }

    if (outcome == Outcome::Failed) {
        platform::log("[Download] hata: " + errorText);
        if (!transfer->cancelled && !options.quiet && shown()) {
            if (!transfer->background && context.closeProgress) {
                context.closeProgress();
            }
            if (context.showError) {
                context.showError(base::t("download_error") + ": " + errorText);
            }
        }
    }

    // Given up before onDone runs, so that onDone can start a download of the same address again.
    if (pathClaimed) {
        pathsInUse().erase(path);
    }
    _unregisterActiveDownload(transfer->id);
    releaseWakeLock();
    if (options.onDone) {
        // A failure alone brings an error text; a cancel arrives as false without one.
        if (outcome == Outcome::Failed) {
            options.onDone(false, errorText);
        } else {
            options.onDone(outcome == Outcome::Done, std::nullopt);
        }
    }
}

}  // namespace valdora::media

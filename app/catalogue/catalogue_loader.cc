/*
 * Loads a channel catalogue from the cache, a panel, a file or an HTTP playlist and publishes its
 * progress in one LoadState. fetchM3UOnce() picks the source; the fresh ones end in finishLoad(),
 * which writes the cache, and failures end in failLoad(). The work runs in detached coroutines
 * that share a Shared object with the loader, so a load can outlive the loader. Reports to the
 * observer go through change(), which goes silent once the loader is gone or abandoned. File
 * reading and parsing run on workers that are given their own values.
 */
#include "app/catalogue/catalogue_loader.h"

#include <glib.h>
#include <glib/gstdio.h>

#include <algorithm>
#include <exception>
#include <utility>
#include <vector>

#include "app/base/app_info.h"
#include "app/base/localisation.h"
#include "app/base/log_sanitiser.h"
#include "app/catalogue/bounded_wait.h"
#include "app/catalogue/channel_cache.h"
#include "app/catalogue/load_error_text.h"
#include "app/catalogue/m3u_parser.h"
#include "app/catalogue/panel_account.h"
#include "app/catalogue/panel_client.h"
#include "platform/files.h"
#include "platform/http_client.h"
#include "platform/log.h"
#include "platform/settings_store.h"

namespace valdora::catalogue {

using platform::HttpError;
using platform::HttpErrorKind;
using Watch = platform::Lifetime::Watch;

namespace {

constexpr std::string_view kEpgUrlOverrideKey = "epg_url_override";
// Progress share of the download; the parse and the finish take the rest.
constexpr double kDownloadShare = 0.85;
constexpr double kUnknownLengthScale = 200'000;

}  // namespace

// Held by shared pointer in the loader and in each running coroutine, so a load that is still
// suspended when the loader is destroyed resumes on live memory.
struct CatalogueLoader::Shared {
    std::string url;
    std::function<void()> onChange;
    LoaderTimings timings;
    GuideStarter startGuide;
    std::int64_t maxPlaylistBytes = kMaxPlaylistBytes;
    LoadState fields;
    // Carried by every request of a load, so that a load the user abandons ends its transfer
    // instead of waiting on a server that has stopped sending.
    std::shared_ptr<platform::HttpCancel> cancel = std::make_shared<platform::HttpCancel>();
    // Set by abandon() and not cleared again: after it, change() and startGuide() do nothing for
    // this loader, even if retry() is called.
    bool abandoned = false;
};

namespace {

using SharedPtr = std::shared_ptr<CatalogueLoader::Shared>;

// Applies a change of the fields and tells the observer, only while it still watches the load.
template <typename Fn>
void change(CatalogueLoader::Shared& s, const Watch& watch, Fn fn) {
    // The change itself is skipped too, not just the notification. Values that later steps of a
    // load depend on are therefore written to the fields directly, outside this function.
    if (!watch.alive() || s.abandoned) {
        return;
    }
    fn(s.fields);
    if (s.onChange) {
        s.onChange();
    }
}

// Rebuilds the counts from zero for a complete list. Any type other than "Live" or "Movie", an
// empty one included, counts as a series.
void recount(LoadState& f) {
    f.liveCount = 0;
    f.movieCount = 0;
    f.seriesCount = 0;
    for (const ChannelRecord& record : *f.channels) {
        std::string_view type = record.get(Field::Type);
        if (type == "Live") {
            ++f.liveCount;
        } else if (type == "Movie") {
            ++f.movieCount;
        } else {
            ++f.seriesCount;
        }
    }
}

std::string storedEpgOverride() {
    return platform::settings().getString(kEpgUrlOverrideKey).value_or(std::string());
}

// The guide address of a finished load: the user's override, else the catalogue's own.
void startGuide(CatalogueLoader::Shared& s, const Watch& watch, const std::string& own) {
    // A load whose observer has gone must not replace the guide of the one now shown.
    if (!watch.alive() || s.abandoned) {
        return;
    }
    // An override stored as empty text counts as none. With neither address present, no guide is
    // started.
    std::string address = storedEpgOverride();
    if (address.empty()) {
        address = own;
    }
    if (!address.empty() && s.startGuide) {
        s.startGuide(address);
    }
}

void failLoad(CatalogueLoader::Shared& s, const Watch& watch, std::string message) {
    // Both fields change in one step, so the observer never sees a load that has ended without its
    // error text.
    change(s, watch, [&](LoadState& f) {
        f.isLoading = false;
        f.errorText = std::move(message);
    });
}

bool startsWith(std::string_view text, std::string_view prefix) {
    // substr() clamps to the text's length, so a text shorter than the prefix compares unequal.
    return text.substr(0, prefix.size()) == prefix;
}

// ---- playlist ----

// A playlist's bytes: a regular file's own read, or the text of a download or a stream.
struct PlaylistBytes {
    platform::files::RegularFileRead file;
    std::string text;

    // The view points into this object, so take it only when the bytes have reached their final
    // place: the parse moves the whole struct into its worker's function and calls view() there.
    std::string_view view() const {
        return file.status() == platform::files::RegularFileRead::Status::Read ? file.bytes()
                                                                               : text;
    }
};

// When `error` is set, `bytes` is empty and must not be parsed.
struct FileRead {
    PlaylistBytes bytes;
    std::optional<HttpError> error;
};

// Used for files and downloads alike, so both report the limit in the same words.
HttpError playlistTooLarge(std::int64_t limit) {
    return HttpError{HttpErrorKind::Other,
                     0,
                     "Playlist too large: more than " + std::to_string(limit) + " bytes",
                     {}};
}

HttpError fileChanged(const char* path) {
    return HttpError{
        HttpErrorKind::Other, 0, std::string("File changed while it was read: ") + path, {}};
}

// Runs on a worker; takes and returns plain values.
FileRead readPlaylistFile(const std::string& url, std::int64_t maxBytes) {
    GError* error = nullptr;
    gchar* host = nullptr;
    // Fails for an address that is not a well-formed file URI. The message is copied into the
    // result before the GError is freed.
    gchar* path = g_filename_from_uri(url.c_str(), &host, &error);
    if (!path) {
        FileRead out{{}, HttpError{HttpErrorKind::BadUrl, 0, error->message, {}}};
        g_error_free(error);
        return out;
    }
    std::string hostName = host ? host : "";
    g_free(host);
    if (!hostName.empty() && hostName != "localhost") {
        g_free(path);
        return {{}, HttpError{HttpErrorKind::BadUrl, 0, "File address names a host: " + url, {}}};
    }
    GStatBuf info;
    // Refuses an oversized file before any of it is read. A file exactly at the limit passes, and
    // a failed stat is left for the read below to report.
    if (g_stat(path, &info) == 0 && info.st_size > maxBytes) {
        g_free(path);
        return {{}, playlistTooLarge(maxBytes)};
    }
    // Read once into memory: the parse threads then scan a copy that a program refreshing the
    // file in place can neither change nor cut short under them.
    platform::files::RegularFileRead read = platform::files::readRegularFile(path);
    // Ends the load instead of parsing a mix of old and new content.
    if (read.status() == platform::files::RegularFileRead::Status::Changed) {
        FileRead out{{}, fileChanged(path)};
        g_free(path);
        return out;
    }
    if (read.status() == platform::files::RegularFileRead::Status::Read) {
        g_free(path);
        // Checked again on the bytes actually read, as the file may have grown since the stat.
        if (read.bytes().size() > static_cast<std::size_t>(maxBytes)) {
            return {{}, playlistTooLarge(maxBytes)};
        }
        return {{std::move(read), {}}, std::nullopt};
    }
    // Not a regular file (a pipe, say, or one that cannot be opened): read it as a stream,
    // which also gives the error text when it cannot be read at all.
    gchar* contents = nullptr;
    gsize length = 0;
    bool ok = g_file_get_contents(path, &contents, &length, &error);
    g_free(path);
    if (!ok) {
        FileRead out{{}, HttpError{HttpErrorKind::Other, 0, error->message, {}}};
        g_error_free(error);
        return out;
    }
    // Built with the length, not up to the first zero byte, so content with embedded zeros is kept
    // whole.
    FileRead out{{{}, std::string(contents, length)}, std::nullopt};
    g_free(contents);
    return out;
}

double downloadProgress(std::int64_t received, std::optional<std::int64_t> total) {
    double value;
    if (total && *total > 0) {
        // The ratio is held between 0 and 1, so receiving more than the announced total cannot
        // push the bar past the download's share.
        value = std::min(std::max(static_cast<double>(received) / static_cast<double>(*total), 0.0),
                         1.0);
    } else {
        // Without a length the bar rises ever more slowly and never reaches the end: 200,000 bytes
        // give 1 - 1/2 = 0.5, or 0.425 after the share; 600,000 give 0.75, or 0.6375.
        value = 1.0 - 1.0 / (static_cast<double>(received) / kUnknownLengthScale + 1.0);
    }
    return value * kDownloadShare;
}

// Ends the load with the status code, a translated line and, when the server sent one, its detail
// on a line of its own.
void serverError(CatalogueLoader::Shared& s, const Watch& watch, int status,
                 const std::string& detail) {
    std::string code = std::to_string(status);
    platform::log("[M3U] Sunucu hatası: HTTP " + code + " " + detail);
    std::string message = "HTTP " + code + " — " + base::t("connection_error");
    if (!detail.empty()) {
        message += "\n" + detail;
    }
    failLoad(s, watch, std::move(message));
}

// State shared between the transfer's callbacks and the waiting coroutine. It lives in a shared
// pointer because the transfer can run on after the wait has ended. Status 0 means that no
// response head has come yet.
struct Download {
    int status = 0;
    std::string body;
    std::string errorBody;
    bool abandoned = false;
};

// The playlist bytes; on a status other than 200 the error is already in the fields and
// nothing is returned. Throws nothing: a failure comes back in `failure`.
platform::Task<std::optional<std::string>> downloadPlaylist(SharedPtr s, Watch watch,
                                                            std::optional<HttpError>& failure) {
    auto dl = std::make_shared<Download>();
    BoundedWait<platform::HttpResult> bounded;
    platform::HttpRequest request;
    request.url = s->url;
    request.headers = {{"User-Agent", std::string(base::kStreamUserAgent)},
                       {"Accept", "*/*"},
                       {"Connection", "keep-alive"}};
    request.headTimeout = s->timings.playlistHead;
    // A status other than 200 is not treated as a failed request, so the body of an error answer
    // can still be received and shown as detail.
    request.failOnHttpStatus = false;
    request.cancel = s->cancel;
    // The client applies the limit while receiving: the transfer stops once the body passes it.
    request.maxBodyBytes = s->maxPlaylistBytes;
    std::chrono::milliseconds errorBodyWait = s->timings.errorBody;
    // The captured `bounded` is a copy that shares the one wait, so arming it here ends the
    // co_await below. The lambda is mutable because arm() is not const.
    auto onHead = [dl, bounded, errorBodyWait,
                   max = s->maxPlaylistBytes](const platform::HttpResponse& head) mutable {
        dl->status = head.status;
        // Only an error answer gets a deadline; this wait sets none on a playlist body, however
        // long it takes. Space is reserved just for a stated length within the limit, so a huge
        // claimed length allocates nothing.
        if (head.status != 200) {
            bounded.arm(errorBodyWait);
        } else if (head.contentLength && *head.contentLength > 0 && *head.contentLength <= max) {
            dl->body.reserve(static_cast<std::size_t>(*head.contentLength));
        }
    };
    auto onChunk = [dl, s, watch](std::string_view chunk, std::int64_t received,
                                  std::optional<std::int64_t> total) {
        if (dl->abandoned) {
            return false;
        }
        // The body of an error answer is collected apart and moves no progress.
        if (dl->status != 200) {
            dl->errorBody.append(chunk);
            return true;
        }
        dl->body.append(chunk);
        change(*s, watch,
               [&](LoadState& f) { f.loadProgress = downloadProgress(received, total); });
        return true;
    };
    bounded.start(platform::HttpClient::shared().stream(std::move(request), onChunk, onHead));
    std::optional<platform::HttpResult> result = co_await bounded.wait();

    // The wait comes back empty only after its deadline, which onHead arms solely for a status
    // other than 200, so dl->status holds the server's code here.
    if (!result) {
        // The error body did not arrive in time: no detail.
        dl->abandoned = true;
        serverError(*s, watch, dl->status, std::string());
        co_return std::nullopt;
    }
    if (!result->ok()) {
        // If the transfer breaks off after an error head, the status says more than the broken
        // transfer, so it is what gets reported. Failures before the head or during a 200 body go
        // back through `failure`.
        if (dl->status != 0 && dl->status != 200) {
            serverError(*s, watch, dl->status, std::string());
        } else if (result->error->kind == HttpErrorKind::TooLarge) {
            failure = playlistTooLarge(s->maxPlaylistBytes);
        } else {
            failure = std::move(result->error);
        }
        co_return std::nullopt;
    }
    if (result->response->status != 200) {
        serverError(*s, watch, result->response->status, serverErrorDetail(dl->errorBody));
        co_return std::nullopt;
    }
    co_return std::move(dl->body);
}

// Finishes a load that produced a catalogue: cache write, the list-valid note, the settle waits
// and the guide start.
platform::Task<void> finishLoad(SharedPtr s, Watch watch, std::string cacheEpgUrl,
                                std::string ownGuide) {
    // Detached, so the load does not wait for the write. Both hold the same constant vector, so
    // the list is not copied here.
    _saveChannelCache(s->url, std::move(cacheEpgUrl), s->fields.channels).detach();
    change(*s, watch, [](LoadState& f) {
        f.loadProgress = 1;
        f.listValid = true;
    });
    // During both waits the list is already marked valid while isLoading stays true; the observer
    // sees the load end only after the second one.
    co_await platform::sleepFor(s->timings.settleBefore);
    CatalogueLoader::_switchToLandscape();
    co_await platform::sleepFor(s->timings.settleAfter);
    change(*s, watch, [](LoadState& f) { f.isLoading = false; });
    startGuide(*s, watch, ownGuide);
}

// The three stream lists, one after the other, each ending in a progress step whatever its
// outcome; the counts grow list by list.
platform::Task<void> fetchStreamLists(SharedPtr s, Watch watch, const PanelClient& panel,
                                      CategoryMap live, CategoryMap vod, CategoryMap series) {
    std::vector<ChannelRecord> all;
    int steps = 0;
    const std::pair<ListKind, CategoryMap*> lists[] = {
        {ListKind::Live, &live}, {ListKind::Movie, &vod}, {ListKind::Series, &series}};
    for (const auto& [kind, categories] : lists) {
        std::vector<ChannelRecord> records =
            co_await panel.fetchStreams(kind, std::move(*categories));
        int added = static_cast<int>(records.size());
        all.insert(all.end(), std::make_move_iterator(records.begin()),
                   std::make_move_iterator(records.end()));
        LoadState& f = s->fields;
        // Each step publishes a new vector with everything so far, so whoever still holds the
        // previous pointer keeps an unchanged list. It is written directly, not through change(),
        // because finishLoad() and the empty check read it even when nobody is watching.
        f.channels = std::make_shared<const std::vector<ChannelRecord>>(all);
        (kind == ListKind::Live    ? f.liveCount
         : kind == ListKind::Movie ? f.movieCount
                                   : f.seriesCount) += added;
        ++steps;
        change(*s, watch, [&](LoadState& fields) {
            // The categories took the first 0.05; each list adds a third of the rest: about 0.37,
            // 0.68 and 1.0.
            fields.loadProgress = steps / 3.0 * 0.95 + 0.05;
            fields.listValid = !fields.channels->empty();
        });
    }
}

platform::Task<void> fetchXtream(SharedPtr s, Watch watch) {
    std::optional<catalogue::XtreamCredentials> creds = catalogue::_parseXtreamProfileUrl(s->url);
    if (!creds) {
        failLoad(*s, watch, base::t("xtream_auth_error"));
        co_return;
    }
    // Lives in this coroutine's frame and is lent by reference to fetchStreamLists(), which is
    // awaited before the frame ends.
    const PanelClient panel(std::move(*creds), {s->timings.panelShort, s->timings.panelList},
                            s->cancel);
    std::optional<HttpError> failure;
    try {
        PanelAccount account = co_await panel.checkAccount();
        // A refused account gives the same message as an address without usable credentials.
        if (!account.accepted) {
            failLoad(*s, watch, base::t("xtream_auth_error"));
            co_return;
        }
        CategoryMap live = co_await panel.fetchCategories(ListKind::Live);
        CategoryMap vod = co_await panel.fetchCategories(ListKind::Movie);
        CategoryMap series = co_await panel.fetchCategories(ListKind::Series);
        change(*s, watch, [](LoadState& f) { f.loadProgress = 0.05; });
        co_await fetchStreamLists(s, watch, panel, std::move(live), std::move(vod),
                                  std::move(series));

        // An empty list is put down to the account only when the panel gave a status other than
        // "active"; an empty status gives the plain empty-list message.
        if (s->fields.channels->empty()) {
            failLoad(*s, watch,
                     base::t(!account.status.empty() && account.status != "active"
                                 ? "xtream_account_inactive"
                                 : "empty_channel_list"));
            co_return;
        }
        std::string guide = panel.guideUrl();
        // The cache records the panel's guide, so that a later cache hit still starts it.
        s->fields.epgUrl = guide;
        co_await finishLoad(s, watch, guide, guide);
        co_return;
    } catch (const HttpError& e) {
        failure = e;
    } catch (const std::exception& e) {
        failure = HttpError{HttpErrorKind::Other, 0, e.what(), {}};
    }
    platform::log("[Xtream] Genel bağlantı hatası: " + base::sanitizeUrlForLog(failure->text));
    failLoad(*s, watch, _buildErrorMsg(*failure));
}

platform::Task<void> fetchM3UOnce(SharedPtr s, Watch watch) {
    // Tried before the kind of address is looked at, so a hit serves panel profiles and playlists
    // alike, with no download, no settle waits and no new cache write.
    std::optional<CachedCatalogue> cached = co_await _loadChannelCache(s->url);
    if (cached) {
        s->fields.channels =
            std::make_shared<const std::vector<ChannelRecord>>(std::move(cached->channels));
        s->fields.epgUrl = std::move(cached->epgUrl);
        // Counts are derived from the records just taken from the cache.
        recount(s->fields);
        change(*s, watch, [](LoadState& f) {
            f.loadProgress = 1;
            f.listValid = true;
        });
        CatalogueLoader::_switchToLandscape();
        change(*s, watch, [](LoadState& f) { f.isLoading = false; });
        startGuide(*s, watch, s->fields.epgUrl);
        co_return;
    }
    if (startsWith(s->url, catalogue::kXtreamScheme)) {
        co_await fetchXtream(s, watch);
        co_return;
    }
    // A playlist address can carry panel credentials; the account details are then fetched
    // alongside, without holding up the load. For any other address the stored details are
    // removed, so those of an earlier panel do not linger.
    if (auto creds = catalogue::_extractXtreamCredsFromM3uUrl(s->url)) {
        catalogue::_fetchAndStoreXtreamAccountInfo(creds->server, creds->username, creds->password)
            .detach();
    } else {
        for (std::string_view key :
             {catalogue::kXtreamMaxConnectionsKey, catalogue::kXtreamActiveConsKey,
              catalogue::kXtreamExpDateKey, catalogue::kXtreamStatusKey}) {
            platform::settings().remove(key);
        }
    }

    std::optional<HttpError> failure;
    try {
        PlaylistBytes bytes;
        if (startsWith(s->url, "file://")) {
            // The lambda copies the address and the limit, so the worker never touches Shared.
            auto read = platform::onWorker(
                [url = s->url, max = s->maxPlaylistBytes] { return readPlaylistFile(url, max); });
            FileRead file = co_await read;
            if (file.error) {
                throw *file.error;
            }
            bytes = std::move(file.bytes);
        } else {
            // Three outcomes: an error in `failure`, thrown to reach the common handling below;
            // nothing, when serverError() has already ended the load; or the playlist text.
            std::optional<std::string> downloaded = co_await downloadPlaylist(s, watch, failure);
            if (failure) {
                throw *failure;
            }
            if (!downloaded) {
                co_return;
            }
            bytes.text = std::move(*downloaded);
        }
        change(*s, watch, [](LoadState& f) { f.loadProgress = kDownloadShare; });
        // The bytes move into the worker's function, which keeps them alive for as long as the
        // parser reads the view.
        auto parse =
            platform::onWorker([raw = std::move(bytes)] { return parsePlaylistBytes(raw.view()); });
        PlaylistParseResult parsed = co_await parse;
        s->fields.channels =
            std::make_shared<const std::vector<ChannelRecord>>(std::move(parsed.channels));
        s->fields.epgUrl = std::move(parsed.epgUrl);
        recount(s->fields);
        if (s->fields.channels->empty()) {
            failLoad(*s, watch, base::t("empty_channel_list"));
            co_return;
        }
        // The address goes in twice: once to be stored with the cache, so that a later hit can
        // start the guide, and once as the guide to start now.
        co_await finishLoad(s, watch, s->fields.epgUrl, s->fields.epgUrl);
        co_return;
    } catch (const HttpError& e) {
        failure = e;
    } catch (const std::exception& e) {
        failure = HttpError{HttpErrorKind::Other, 0, e.what(), {}};
    }
    // Error texts can contain the playlist's address, so they pass through the sanitiser before
    // being logged.
    platform::log("[M3U] Yükleme hatası: " + base::sanitizeUrlForLog(failure->text));
    failLoad(*s, watch, _buildErrorMsg(*failure));
}

}  // namespace

// Only stores the settings; nothing is loaded until start() is called.
CatalogueLoader::CatalogueLoader(std::string url, std::function<void()> onChange, Options options)
    : m_shared(std::make_shared<Shared>()) {
    m_shared->url = std::move(url);
    m_shared->onChange = std::move(onChange);
    m_shared->timings = options.timings;
    m_shared->maxPlaylistBytes = options.maxPlaylistBytes;
    m_shared->startGuide = std::move(options.startGuide);
}

// Cancels no transfer: a load in progress runs on with its own hold on Shared unless abandon() was
// called first.
CatalogueLoader::~CatalogueLoader() = default;

void CatalogueLoader::abandon() {
    // Set before cancelling, so that a failure caused by the cancellation finds the flag and is
    // not reported.
    m_shared->abandoned = true;
    m_shared->cancel->cancel();
}

const std::string& CatalogueLoader::url() const {
    return m_shared->url;
}

// Refers to the live state, which changes as the load proceeds; copy what has to stay fixed.
const LoadState& CatalogueLoader::fields() const {
    return m_shared->fields;
}

void CatalogueLoader::start() {
    _fetchM3UOnce().detach();
}

void CatalogueLoader::retry() {
    // Clears the error and the progress in one step before the new attempt, which goes through the
    // cache lookup again. The channels stay as they are until it delivers others.
    change(*m_shared, m_lifetime.watch(), [](LoadState& f) {
        f.isLoading = true;
        f.errorText.reset();
        f.loadProgress = 0;
    });
    _fetchM3UOnce().detach();
}

platform::Task<void> CatalogueLoader::_fetchM3UOnce() {
    // The coroutine receives its own copy of the shared pointer and a watch, not `this`, so it
    // does not depend on the loader staying alive.
    return fetchM3UOnce(m_shared, m_lifetime.watch());
}

platform::Task<void> CatalogueLoader::_fetchXtream() {
    return fetchXtream(m_shared, m_lifetime.watch());
}

void CatalogueLoader::_recomputeTypeCounts() {
    recount(m_shared->fields);
}

void CatalogueLoader::_switchToLandscape() {}

}  // namespace valdora::catalogue

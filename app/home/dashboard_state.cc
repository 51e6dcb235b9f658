#include "app/home/dashboard_state.h"

#include <glib.h>
#include <glib/gstdio.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <array>
#include <exception>
#include <map>
#include <utility>
#include <vector>

#include "app/base/app_info.h"
#include "app/base/localisation.h"
#include "app/base/log_sanitiser.h"
#include "app/base/stored_url.h"
#include "app/catalogue/channel_cache.h"
#include "app/catalogue/m3u_parser.h"
#include "app/core/active_profile.h"
#include "app/core/xtream_api.h"
#include "app/guide/epg_service.h"
#include "app/home/bounded_wait.h"
#include "app/home/panel_lists.h"
#include "platform/files.h"
#include "platform/json_text.h"
#include "platform/log.h"
#include "platform/settings_store.h"
#include "platform/text.h"

namespace valdora::home {

using catalogue::ChannelRecord;
using catalogue::Field;
using platform::HttpError;
using platform::HttpErrorKind;
using Watch = platform::Lifetime::Watch;

namespace {

constexpr std::string_view kEpgUrlOverrideKey = "epg_url_override";
// Progress share of the download; the parse and the finish take the rest.
constexpr double kDownloadShare = 0.85;
constexpr double kUnknownLengthScale = 200'000;

}  // namespace

struct DashboardScreenState::Shared {
    std::string url;
    std::function<void()> onChange;
    LoaderTimings timings;
    GuideStarter startGuide;
    std::int64_t maxPlaylistBytes = kMaxPlaylistBytes;
    DashboardFields fields;
    // Carried by every request of a load, so that a load the user abandons ends its transfer
    // instead of waiting on a server that has stopped sending.
    std::shared_ptr<platform::HttpCancel> cancel = std::make_shared<platform::HttpCancel>();
    bool abandoned = false;
};

namespace {

using SharedPtr = std::shared_ptr<DashboardScreenState::Shared>;

// Applies a change of the view's fields and tells the view, only while the dashboard is shown.
template <typename Fn>
void change(DashboardScreenState::Shared& s, const Watch& watch, Fn fn) {
    if (!watch.alive() || s.abandoned) {
        return;
    }
    fn(s.fields);
    if (s.onChange) {
        s.onChange();
    }
}

void recount(DashboardFields& f) {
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
void startGuide(DashboardScreenState::Shared& s, const Watch& watch, const std::string& own) {
    // A dashboard no longer shown must not replace the guide of the one now shown.
    if (!watch.alive() || s.abandoned) {
        return;
    }
    std::string address = storedEpgOverride();
    if (address.empty()) {
        address = own;
    }
    if (!address.empty()) {
        s.startGuide(address);
    }
}

void failLoad(DashboardScreenState::Shared& s, const Watch& watch, std::string message) {
    change(s, watch, [&](DashboardFields& f) {
        f.isLoading = false;
        f.errorText = std::move(message);
    });
}

bool startsWith(std::string_view text, std::string_view prefix) {
    return text.substr(0, prefix.size()) == prefix;
}

// ---- playlist ----

struct FileRead {
    std::string bytes;
    std::optional<HttpError> error;
};

HttpError playlistTooLarge(std::int64_t limit) {
    return HttpError{HttpErrorKind::Other, 0,
                     "Playlist too large: more than " + std::to_string(limit) + " bytes", {}};
}

HttpError fileChanged(const char* path) {
    return HttpError{
        HttpErrorKind::Other, 0, std::string("File changed while it was read: ") + path, {}};
}

// Runs on a worker; takes and returns plain values.
FileRead readPlaylistFile(const std::string& url, std::int64_t maxBytes) {
    GError* error = nullptr;
    gchar* host = nullptr;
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
    if (g_stat(path, &info) == 0 && info.st_size > maxBytes) {
        g_free(path);
        return {{}, playlistTooLarge(maxBytes)};
    }
    // Read once into memory: the parse threads then scan a copy that a program refreshing the
    // file in place can neither change nor cut short under them.
    platform::files::RegularFileRead read = platform::files::readRegularFile(path);
    if (read.status == platform::files::RegularFileRead::Status::Changed) {
        FileRead out{{}, fileChanged(path)};
        g_free(path);
        return out;
    }
    if (read.status == platform::files::RegularFileRead::Status::Read) {
        g_free(path);
        if (read.bytes.size() > static_cast<std::size_t>(maxBytes)) {
            return {{}, playlistTooLarge(maxBytes)};
        }
        return {std::move(read.bytes), std::nullopt};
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
    FileRead out{std::string(contents, length), std::nullopt};
    g_free(contents);
    return out;
}

double downloadProgress(std::int64_t received, std::optional<std::int64_t> total) {
    double value;
    if (total && *total > 0) {
        value = std::min(std::max(static_cast<double>(received) / static_cast<double>(*total), 0.0),
                         1.0);
    } else {
        value = 1.0 - 1.0 / (static_cast<double>(received) / kUnknownLengthScale + 1.0);
    }
    return value * kDownloadShare;
}

void serverError(DashboardScreenState::Shared& s, const Watch& watch, int status,
                 const std::string& detail) {
    std::string code = std::to_string(status);
    platform::log("[M3U] Sunucu hatası: HTTP " + code + " " + detail);
    std::string message = "HTTP " + code + " — " + base::t("connection_error");
    if (!detail.empty()) {
        message += "\n" + detail;
    }
    failLoad(s, watch, std::move(message));
}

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
    request.failOnHttpStatus = false;
    request.cancel = s->cancel;
    // The client applies the limit while receiving: the transfer stops once the body passes it.
    request.maxBodyBytes = s->maxPlaylistBytes;
    std::chrono::milliseconds errorBodyWait = s->timings.errorBody;
    auto onHead = [dl, bounded, errorBodyWait,
                   max = s->maxPlaylistBytes](const platform::HttpResponse& head) mutable {
        dl->status = head.status;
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
        if (dl->status != 200) {
            dl->errorBody.append(chunk);
            return true;
        }
        dl->body.append(chunk);
        change(*s, watch,
               [&](DashboardFields& f) { f.loadProgress = downloadProgress(received, total); });
        return true;
    };
    bounded.start(platform::HttpClient::shared().stream(std::move(request), onChunk, onHead));
    std::optional<platform::HttpResult> result = co_await bounded.wait();

    if (!result) {
        // The error body did not arrive in time: no detail.
        dl->abandoned = true;
        serverError(*s, watch, dl->status, std::string());
        co_return std::nullopt;
    }
    if (!result->ok()) {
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

// ---- panel ----

// Panels often answer JSON as text/html without a charset: JSON is UTF-8 unless a charset is
// declared.
std::string panelText(const platform::HttpResponse& response) {
    return response.charset().empty() ? response.utf8Text() : response.text();
}

std::string errorText(const platform::HttpResult& result) {
    return result.error ? result.error->text : std::string();
}

platform::Task<CategoryMap> fetchCategories(SharedPtr s, core::XtreamCredentials creds,
                                            std::string_view action) {
    auto logFailure = [&](const std::string& text) {
        platform::log("[Xtream] Kategori çekme hatası (" + std::string(action) +
                      "): " + base::sanitizeUrlForLog(text));
    };
    platform::HttpRequest request;
    request.url = core::xtreamActionUrl(creds.server, creds.username, creds.password, action);
    request.totalTimeout = s->timings.panelShort;
    request.failOnHttpStatus = false;
    request.cancel = s->cancel;
    platform::HttpResult result = co_await platform::HttpClient::shared().get(std::move(request));
    if (!result.ok()) {
        logFailure(errorText(result));
        co_return CategoryMap();
    }
    if (result.response->status != 200) {
        co_return CategoryMap();
    }
    auto decode = platform::onWorker(
        [response = std::move(*result.response)] { return decodeCategories(panelText(response)); });
    CategoryDecode decoded = co_await decode;
    if (!decoded.error.empty()) {
        logFailure(decoded.error);
    }
    co_return std::move(decoded.map);
}

// Appends the records of one stream list; never fails.
platform::Task<std::vector<ChannelRecord>> fetchStreams(SharedPtr s, core::XtreamCredentials creds,
                                                        ListKind kind, CategoryMap categories) {
    std::string_view action;
    std::string_view logPrefix;
    switch (kind) {
        case ListKind::Live:
            action = core::kActionLiveStreams;
            logPrefix = "[Xtream] Live stream çekme hatası: ";
            break;
        case ListKind::Movie:
            action = core::kActionVodStreams;
            logPrefix = "[Xtream] VOD stream çekme hatası: ";
            break;
        case ListKind::Series:
            action = core::kActionSeries;
            logPrefix = "[Xtream] Dizi listesi çekme hatası: ";
            break;
    }
    platform::HttpRequest request;
    request.url = core::xtreamActionUrl(creds.server, creds.username, creds.password, action);
    request.totalTimeout = s->timings.panelList;
    request.failOnHttpStatus = false;
    request.cancel = s->cancel;
    platform::HttpResult result = co_await platform::HttpClient::shared().get(std::move(request));
    if (!result.ok()) {
        platform::log(std::string(logPrefix) + base::sanitizeUrlForLog(errorText(result)));
        co_return std::vector<ChannelRecord>();
    }
    if (result.response->status != 200) {
        co_return std::vector<ChannelRecord>();
    }
    auto decode = platform::onWorker(
        [kind, response = std::move(*result.response), creds, categories = std::move(categories)] {
            return decodeStreamList(kind, panelText(response), creds, categories);
        });
    ListDecode decoded = co_await decode;
    if (!decoded.error.empty()) {
        platform::log(std::string(logPrefix) + base::sanitizeUrlForLog(decoded.error));
    }
    co_return std::move(decoded.records);
}

std::string jsonMemberText(const nlohmann::json& object, const char* name) {
    auto it = object.find(name);
    if (it == object.end() || it->is_null()) {
        return {};
    }
    return platform::json::textForm(*it);
}

// Finishes a load that produced a catalogue: cache write, the list-valid note, the settle waits
// and the guide start.
platform::Task<void> finishLoad(SharedPtr s, Watch watch, std::string cacheEpgUrl,
                                std::string ownGuide) {
    catalogue::_saveChannelCache(s->url, std::move(cacheEpgUrl), s->fields.channels).detach();
    change(*s, watch, [](DashboardFields& f) {
        f.loadProgress = 1;
        f.listValid = true;
    });
    co_await platform::sleepFor(s->timings.settleBefore);
    DashboardScreenState::_switchToLandscape();
    co_await platform::sleepFor(s->timings.settleAfter);
    change(*s, watch, [](DashboardFields& f) { f.isLoading = false; });
    startGuide(*s, watch, ownGuide);
}

platform::Task<void> fetchXtream(SharedPtr s, Watch watch) {
    std::optional<core::XtreamCredentials> creds = core::_parseXtreamProfileUrl(s->url);
    if (!creds) {
        failLoad(*s, watch, base::t("xtream_auth_error"));
        co_return;
    }
    std::optional<HttpError> failure;
    try {
        platform::HttpRequest request;
        request.url = core::xtreamApiUrl(creds->server, creds->username, creds->password);
        request.totalTimeout = s->timings.panelShort;
        request.failOnHttpStatus = false;
        request.cancel = s->cancel;
        platform::HttpResult account =
            co_await platform::HttpClient::shared().get(std::move(request));
        if (!account.ok()) {
            throw *account.error;
        }
        if (account.response->status != 200) {
            platform::log("[Xtream] Auth başarısız HTTP " +
                          std::to_string(account.response->status));
            failLoad(*s, watch, base::t("xtream_auth_error"));
            co_return;
        }
        auto body = platform::json::parseOrDiscard(panelText(*account.response));
        if (body.is_discarded()) {
            throw HttpError{HttpErrorKind::Other, 0, "Account answer is not JSON", {}};
        }
        if (!body.is_object()) {
            throw HttpError{HttpErrorKind::Other, 0, "Account answer is not a JSON object", {}};
        }
        auto info = body.find("user_info");
        if (info == body.end() || !info->is_object()) {
            platform::log("[Xtream] user_info alanı boş — kimlik bilgileri hatalı");
            failLoad(*s, watch, base::t("xtream_auth_error"));
            co_return;
        }
        // Panels answer wrong credentials with status 200 and an account refused by "auth" 0.
        if (jsonMemberText(*info, "auth") == "0") {
            platform::log("[Xtream] Auth reddedildi (auth 0) — kimlik bilgileri hatalı");
            failLoad(*s, watch, base::t("xtream_auth_error"));
            co_return;
        }
        const std::pair<std::string_view, const char*> figures[] = {
            {core::kXtreamMaxConnectionsKey, "max_connections"},
            {core::kXtreamActiveConsKey, "active_cons"},
            {core::kXtreamExpDateKey, "exp_date"},
            {core::kXtreamStatusKey, "status"},
        };
        for (const auto& [key, name] : figures) {
            // A failed write leaves the figures incomplete; the catalogue still loads.
            (void)platform::settings().setString(key, jsonMemberText(*info, name));
        }
        std::string accountStatus = platform::text::toLower(jsonMemberText(*info, "status"));

        CategoryMap live = co_await fetchCategories(s, *creds, core::kActionLiveCategories);
        CategoryMap vod = co_await fetchCategories(s, *creds, core::kActionVodCategories);
        CategoryMap series = co_await fetchCategories(s, *creds, core::kActionSeriesCategories);
        change(*s, watch, [](DashboardFields& f) { f.loadProgress = 0.05; });

        std::vector<ChannelRecord> all;
        int steps = 0;
        const std::pair<ListKind, CategoryMap*> lists[] = {
            {ListKind::Live, &live}, {ListKind::Movie, &vod}, {ListKind::Series, &series}};
        for (const auto& [kind, categories] : lists) {
            std::vector<ChannelRecord> records =
                co_await fetchStreams(s, *creds, kind, std::move(*categories));
            int added = static_cast<int>(records.size());
            all.insert(all.end(), std::make_move_iterator(records.begin()),
                       std::make_move_iterator(records.end()));
            DashboardFields& f = s->fields;
            f.channels = std::make_shared<const std::vector<ChannelRecord>>(all);
            (kind == ListKind::Live    ? f.liveCount
             : kind == ListKind::Movie ? f.movieCount
                                       : f.seriesCount) += added;
            ++steps;
            change(*s, watch, [&](DashboardFields& fields) {
                fields.loadProgress = steps / 3.0 * 0.95 + 0.05;
                fields.listValid = !fields.channels->empty();
            });
        }

        if (s->fields.channels->empty()) {
            failLoad(*s, watch,
                     base::t(!accountStatus.empty() && accountStatus != "active"
                                 ? "xtream_account_inactive"
                                 : "empty_channel_list"));
            co_return;
        }
        std::string guide = core::xtreamGuideUrl(creds->server, creds->username, creds->password);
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
    std::optional<catalogue::CachedCatalogue> cached =
        co_await catalogue::_loadChannelCache(s->url);
    if (cached) {
        s->fields.channels =
            std::make_shared<const std::vector<ChannelRecord>>(std::move(cached->channels));
        s->fields.epgUrl = std::move(cached->epgUrl);
        recount(s->fields);
        change(*s, watch, [](DashboardFields& f) {
            f.loadProgress = 1;
            f.listValid = true;
        });
        DashboardScreenState::_switchToLandscape();
        change(*s, watch, [](DashboardFields& f) { f.isLoading = false; });
        startGuide(*s, watch, s->fields.epgUrl);
        co_return;
    }
    if (startsWith(s->url, core::kXtreamScheme)) {
        co_await fetchXtream(s, watch);
        co_return;
    }
    if (auto creds = core::_extractXtreamCredsFromM3uUrl(s->url)) {
        core::_fetchAndStoreXtreamAccountInfo(creds->server, creds->username, creds->password)
            .detach();
    } else {
        for (std::string_view key : {core::kXtreamMaxConnectionsKey, core::kXtreamActiveConsKey,
                                     core::kXtreamExpDateKey, core::kXtreamStatusKey}) {
            platform::settings().remove(key);
        }
    }

    std::optional<HttpError> failure;
    try {
        std::string bytes;
        if (startsWith(s->url, "file://")) {
            auto read = platform::onWorker(
                [url = s->url, max = s->maxPlaylistBytes] { return readPlaylistFile(url, max); });
            FileRead file = co_await read;
            if (file.error) {
                throw *file.error;
            }
            bytes = std::move(file.bytes);
        } else {
            std::optional<std::string> downloaded = co_await downloadPlaylist(s, watch, failure);
            if (failure) {
                throw *failure;
            }
            if (!downloaded) {
                co_return;
            }
            bytes = std::move(*downloaded);
        }
        change(*s, watch, [](DashboardFields& f) { f.loadProgress = kDownloadShare; });
        auto parse = platform::onWorker(
            [raw = std::move(bytes)] { return catalogue::parsePlaylistBytes(raw); });
        catalogue::PlaylistParseResult parsed = co_await parse;
        s->fields.channels =
            std::make_shared<const std::vector<ChannelRecord>>(std::move(parsed.channels));
        s->fields.epgUrl = std::move(parsed.epgUrl);
        recount(s->fields);
        if (s->fields.channels->empty()) {
            failLoad(*s, watch, base::t("empty_channel_list"));
            co_return;
        }
        co_await finishLoad(s, watch, s->fields.epgUrl, s->fields.epgUrl);
        co_return;
    } catch (const HttpError& e) {
        failure = e;
    } catch (const std::exception& e) {
        failure = HttpError{HttpErrorKind::Other, 0, e.what(), {}};
    }
    platform::log("[M3U] Yükleme hatası: " + base::sanitizeUrlForLog(failure->text));
    failLoad(*s, watch, _buildErrorMsg(*failure));
}

}  // namespace

DashboardScreenState::DashboardScreenState(std::string url, std::function<void()> onChange,
                                           Options options)
    : m_shared(std::make_shared<Shared>()) {
    m_shared->url = std::move(url);
    m_shared->onChange = std::move(onChange);
    m_shared->timings = options.timings;
    m_shared->maxPlaylistBytes = options.maxPlaylistBytes;
    m_shared->startGuide = std::move(options.startGuide);
    if (!m_shared->startGuide) {
        m_shared->startGuide = [](const std::string& address) {
            guide::EpgService::instance().loadEpg(address).detach();
        };
    }
}

DashboardScreenState::DashboardScreenState(std::string url, std::function<void()> onChange)
    : DashboardScreenState(std::move(url), std::move(onChange), Options{}) {}

DashboardScreenState::~DashboardScreenState() = default;

void DashboardScreenState::abandon() {
    m_shared->abandoned = true;
    m_shared->cancel->cancel();
}

const std::string& DashboardScreenState::url() const {
    return m_shared->url;
}

const DashboardFields& DashboardScreenState::fields() const {
    return m_shared->fields;
}

void DashboardScreenState::initState() {
    _fetchM3UOnce().detach();
}

void DashboardScreenState::retry() {
    change(*m_shared, m_lifetime.watch(), [](DashboardFields& f) {
        f.isLoading = true;
        f.errorText.reset();
        f.loadProgress = 0;
    });
    _fetchM3UOnce().detach();
}

platform::Task<void> DashboardScreenState::_fetchM3UOnce() {
    return fetchM3UOnce(m_shared, m_lifetime.watch());
}

platform::Task<void> DashboardScreenState::_fetchXtream() {
    return fetchXtream(m_shared, m_lifetime.watch());
}

void DashboardScreenState::_recomputeTypeCounts() {
    recount(m_shared->fields);
}

void DashboardScreenState::_switchToLandscape() {}

namespace {

// Written by the player when the user marks the playing entry as start channel.
constexpr std::string_view kStartChannelUrlKey = "start_channel_url";

}  // namespace

std::optional<PlayerHandoff> startChannelHandoff(const catalogue::Catalogue& channels,
                                                 const platform::SettingsStore& store) {
    std::optional<std::string> startUrl = store.getString(kStartChannelUrlKey);
    if (!startUrl) {
        return std::nullopt;
    }
    PlayerHandoff handoff;
    int index = -1;
    for (const catalogue::ChannelRecord& record : *channels) {
        if (record.get(catalogue::Field::Type) != "Live") {
            continue;
        }
        if (index < 0 && record.get(catalogue::Field::Url) == *startUrl) {
            index = static_cast<int>(handoff.channels.size());
        }
        handoff.channels.push_back(record);
    }
    if (index < 0) {
        return std::nullopt;
    }
    handoff.initialIndex = index;
    return handoff;
}

PlayerHandoff historyHandoff(const catalogue::Catalogue& channels, const WatchHistoryEntry& entry,
                             const platform::SettingsStore& store) {
    const std::string url = watchHistoryUrl(entry);
    PlayerHandoff handoff;
    auto found = std::find_if(channels->begin(), channels->end(), [&](const auto& record) {
        return record.get(catalogue::Field::Url) == url;
    });
    if (found != channels->end()) {
        handoff.channels = *channels;
        handoff.initialIndex = static_cast<int>(found - channels->begin());
    } else {
        catalogue::ChannelRecord::Builder record;
        for (const auto& [key, value] : entry.members) {
            record.set(key, value);
        }
        record.set(catalogue::Field::Url, url);
        handoff.channels.push_back(record.build());
    }
    std::optional<std::string_view> hash = entry.find("urlHash");
    const std::string key =
        "pos_" + (hash ? std::string(*hash) : std::to_string(base::urlHashCode(url)));
    handoff.startPosition = std::chrono::seconds(store.getInt(key).value_or(0));
    return handoff;
}

}  // namespace valdora::home

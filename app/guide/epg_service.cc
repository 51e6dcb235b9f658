/*
 * Downloads one XMLTV guide, has it parsed on a worker and answers programme queries from the
 * resulting table. loadEpg clears the previous state, awaits fetchAndParse and publishes either
 * the table or an error text through the notifiers. A generation number, raised by each accepted
 * load and by reset, ties a running load to the state it may write: after a suspension the load
 * compares its number and drops its result when it is stale. The queries read the table only while
 * the loaded flag is on, and they return copies.
 */
#include "app/guide/epg_service.h"

#include <glib.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <exception>
#include <utility>

#include "app/base/app_info.h"
#include "app/base/http_overrides_native.h"
#include "app/base/log_sanitiser.h"
#include "platform/http_client.h"
#include "platform/log.h"

namespace valdora::guide {

namespace {

using std::chrono::duration_cast;
using std::chrono::seconds;

// The kErr texts reach the user through errorNotifier; kLogLoad only prefixes log lines.
constexpr const char* kErrInvalidUrl = "Geçersiz EPG URL formatı.";
constexpr const char* kErrNoData =
    "EPG verisi parse edilemedi. Geçerli bir XMLTV dosyası olduğundan emin olun.";
constexpr const char* kErrLoad = "EPG yüklenirken hata oluştu. İnternet bağlantınızı kontrol edin.";
constexpr const char* kLogLoad = "[EpgService] Yükleme hatası: ";

std::string statusError(int status) {
    return "EPG sunucusu yanıt vermedi (HTTP " + std::to_string(status) + ").";
}

// The division truncates to whole mebibytes: one byte past the limit, 52,428,801, gives ">50 MB".
std::string tooLargeError(std::int64_t bytes) {
    return "EPG dosyası çok büyük (>" + std::to_string(bytes / 1'048'576) +
           " MB). Daha küçük bir EPG kaynağı deneyin.";
}

TimePoint fromMs(std::int64_t ms) {
    // Milliseconds outside the clock's range are clamped to its ends, so an absurd date in a guide
    // cannot overflow.
    return timePointOfMs(ms);
}

// The programme as the screens take it, with texts of its own.
EpgProgram programOf(const ProgrammeEntry& entry) {
    // The entry's texts are views into the table's storage, which goes when a load or reset
    // replaces the table; the copies let the result outlive it.
    return EpgProgram{std::string(entry.title), fromMs(entry.start), fromMs(entry.end),
                      std::string(entry.desc)};
}

// Whole seconds from `from` to `to`, truncated toward zero; exact over the clock's whole range,
// where `to - from` itself may not fit.
std::int64_t wholeSecondsBetween(TimePoint from, TimePoint to) {
    constexpr std::int64_t kPerSecond = 1'000'000'000;
    const auto split = [](TimePoint t) {
        const std::int64_t ns = std::chrono::nanoseconds(t.time_since_epoch()).count();
        return std::pair{ns / kPerSecond, ns % kPerSecond};
    };
    const auto [fromSeconds, fromRest] = split(from);
    const auto [toSeconds, toRest] = split(to);
    std::int64_t whole = toSeconds - fromSeconds;
    std::int64_t rest = toRest - fromRest;  // under two seconds either way
    // The rests can add up to a second of their own: from -0.5 s to 0.7 s the seconds differ by 0
    // and the rests by 1.2 s, so one second is carried.
    whole += rest / kPerSecond;
    rest %= kPerSecond;
    // Opposite signs mean that the seconds overshoot the true distance. From 1.7 s to 3.2 s, whole
    // is 2 and rest is -0.5 s; the distance is 1.5 s, so the result is 1. The next branch mirrors
    // this for negative distances.
    if (whole > 0 && rest < 0) {
        return whole - 1;
    }
    if (whole < 0 && rest > 0) {
        return whole + 1;
    }
    return whole;
}

std::tm localParts(TimePoint t) {
    std::time_t secs = std::chrono::system_clock::to_time_t(t);
    std::tm parts{};
    localtime_r(&secs, &parts);
    return parts;
}

TimePoint localMidnight(TimePoint now) {
    std::tm parts = localParts(now);
    parts.tm_hour = 0;
    parts.tm_min = 0;
    parts.tm_sec = 0;
    // Lets mktime work out whether daylight saving applies at midnight; on a changeover day the
    // value taken from `now` can differ.
    parts.tm_isdst = -1;
    return std::chrono::system_clock::from_time_t(std::mktime(&parts));
}

// The host of an absolute URL (empty when it has none), or nothing when the address is not a URL
// with a scheme.
std::optional<std::string> hostOfAddress(const std::string& address) {
    GUri* uri = g_uri_parse(address.c_str(),
                            static_cast<GUriFlags>(G_URI_FLAGS_ENCODED | G_URI_FLAGS_PARSE_RELAXED),
                            nullptr);
    if (!uri) {
        return std::nullopt;
    }
    const char* scheme = g_uri_get_scheme(uri);
    const char* host = g_uri_get_host(uri);
    std::optional<std::string> found;
    if (scheme && *scheme) {
        found = host ? host : "";
    }
    // Scheme and host point into the GUri, so the host must be copied before this release.
    g_uri_unref(uri);
    return found;
}

}  // namespace

double EpgProgram::progress(TimePoint now) const {
    if (now < start || now > end) {
        return 0.0;
    }
    // A programme shorter than a second has a total of 0 and must return before the division. For
    // an hour's programme, 15 minutes in gives 900 / 3600 = 0.25.
    const std::int64_t total = wholeSecondsBetween(start, end);
    if (total <= 0) {
        return 0.0;
    }
    const std::int64_t elapsed = wholeSecondsBetween(start, now);
    return std::clamp(static_cast<double>(elapsed) / static_cast<double>(total), 0.0, 1.0);
}

std::string EpgProgram::timeRange() const {
    const std::tm from = localParts(start);
    const std::tm to = localParts(end);
    char text[32];
    std::snprintf(text, sizeof text, "%02d:%02d - %02d:%02d", from.tm_hour, from.tm_min, to.tm_hour,
                  to.tm_min);
    return text;
}

// Either a non-empty table or the error text of the failed load; neither when superseded.
struct EpgService::Outcome {
    std::optional<ProgrammeTable> table;
    std::string error;
};

EpgService& EpgService::instance() {
    // Never destroyed: a load may still be running when the process exits.
    static EpgService* const service = new EpgService();
    return *service;
}

EpgService::EpgService(std::chrono::milliseconds timeout) : m_timeout(timeout) {}

platform::Task<void> EpgService::loadEpg(std::string address) {
    // A failed load leaves both stored addresses empty, so the same address can be tried again.
    if (address.empty() || address == m_loadedUrl ||
        (loadingNotifier.value() && address == m_loadingUrl)) {
        co_return;
    }
    // A load for another address (the next profile's guide) supersedes a running one.
    const std::uint64_t generation = ++m_generation;
    m_loadingUrl = address;
    loadingNotifier.set(true);
    // The flag goes off before the table is emptied, and below it comes on only after table and
    // address are in place.
    loadedNotifier.set(false);
    errorNotifier.set(std::string());
    m_programs = {};
    m_loadedUrl.clear();

    Outcome outcome = co_await fetchAndParse(address, generation);
    // If load A took number 1 and load B then took 2, A resumes here and leaves at once; going on
    // would overwrite B's table and clear B's loading address and flag.
    if (generation != m_generation) {
        co_return;
    }
    if (outcome.table) {
        m_programs = std::move(*outcome.table);
        m_loadedUrl = address;
        loadedNotifier.set(true);
    } else {
        errorNotifier.set(outcome.error);
    }
    m_loadingUrl.clear();
    loadingNotifier.set(false);
}

// Turns every outcome into an Outcome, exceptions included. The callbacks capture locals by
// reference, which stay alive in the coroutine frame while the transfer is awaited.
platform::Task<EpgService::Outcome> EpgService::fetchAndParse(std::string address,
                                                              std::uint64_t generation) {
    try {
        const auto host = hostOfAddress(address);
        if (!host) {
            co_return Outcome{std::nullopt, kErrInvalidUrl};
        }
        // The guide's host alone: no host of an earlier guide stays trusted.
        if (!host->empty()) {
            base::updateAllowedHosts({*host});
        }

        platform::HttpRequest request;
        request.url = address;
        request.headers = {{"User-Agent", std::string(base::kPlainUserAgent)}};
        request.totalTimeout = m_timeout;
        request.failOnHttpStatus = false;
        // The client applies the limit while receiving: the transfer stops once the body passes it.
        request.maxBodyBytes = kEpgMaxBodyBytes;

        int status = 0;
        std::optional<std::int64_t> declared;
        std::string body;
        auto onHead = [&](const platform::HttpResponse& head) {
            status = head.status;
            declared = head.contentLength;
            // Memory is reserved on the server's word only within the body limit; a missing or
            // larger length reserves nothing.
            if (head.contentLength && *head.contentLength > 0 &&
                *head.contentLength <= kEpgMaxBodyBytes) {
                body.reserve(static_cast<std::size_t>(*head.contentLength));
            }
        };
        auto onChunk = [&](std::string_view chunk, std::int64_t, std::optional<std::int64_t>) {
            // Refuses the body of an error reply. The status saved from the head still lets the
            // check after the transfer name it.
            if (status != 200) {
                return false;
            }
            body.append(chunk);
            return true;
        };
        platform::HttpResult result =
            co_await platform::HttpClient::shared().stream(std::move(request), onChunk, onHead);

        if (result.ok()) {
            status = result.response->status;
        }
        // Tested before the transfer errors, so a refused reply is reported by its status and not
        // as a failed load. 0 means that no head arrived.
        if (status != 0 && status != 200) {
            co_return Outcome{std::nullopt, statusError(status)};
        }
        if (result.error && result.error->kind == platform::HttpErrorKind::TooLarge) {
            // A declared length tells the size; a body cut off past the limit, just over it.
            const std::int64_t size =
                declared && *declared > kEpgMaxBodyBytes ? *declared : kEpgMaxBodyBytes + 1;
            co_return Outcome{std::nullopt, tooLargeError(size)};
        }
        if (!result.ok()) {
            const std::string text = result.error ? result.error->text : std::string("unknown");
            platform::log(kLogLoad + base::sanitizeUrlForLog(text));
            co_return Outcome{std::nullopt, kErrLoad};
        }
        // Spares a superseded load the parse; loadEpg discards the empty Outcome because its own
        // number check fails too.
        if (generation != m_generation) {
            co_return Outcome{};
        }

        ProgrammeTable table;
        {
            // A named awaiter: g++ 12 destroys a temporary one in a co_await twice. The scope
            // frees the body once the parse is done.
            auto parse =
                platform::onWorker([text = std::move(body)]() { return _parseXmlTvIsolate(text); });
            // The table keeps its own copies of the texts, so it does not depend on the body.
            table = co_await parse;
        }
        // An empty table stands for malformed XML or a guide past the parser's limits, but also
        // for a well-formed guide with no titled programme in the parser's time window.
        if (table.empty()) {
            co_return Outcome{std::nullopt, kErrNoData};
        }
        co_return Outcome{std::move(table), {}};
    } catch (const std::exception& e) {
        platform::log(kLogLoad + base::sanitizeUrlForLog(e.what()));
        co_return Outcome{std::nullopt, kErrLoad};
    }
}

void EpgService::reset() {
    // Makes a running load stale. That load will then not touch the flags, so loading has to be
    // switched off here.
    ++m_generation;
    m_programs = {};
    m_loadedUrl.clear();
    m_loadingUrl.clear();
    loadedNotifier.set(false);
    loadingNotifier.set(false);
}

// The pointer leads into m_programs and holds only until the next load or reset; callers use it at
// once and do not keep it.
const ProgrammeList* EpgService::listFor(const std::string& channelId) const {
    if (channelId.empty() || !isLoaded()) {
        return nullptr;
    }
    auto found = m_programs.find(channelId);
    return found == m_programs.end() ? nullptr : &found->second;
}

bool EpgService::hasData(const std::string& channelId) const {
    // The parser adds a channel only when it stores a programme for it, so the key alone proves
    // that there is data.
    return isLoaded() && m_programs.count(channelId) > 0;
}

std::optional<EpgProgram> EpgService::getCurrentProgram(const std::string& channelId,
                                                        TimePoint now) const {
    if (const auto* list = listFor(channelId)) {
        // The parser leaves each list sorted by start, so where programmes overlap the one that
        // started earliest wins.
        for (const ProgrammeEntry& entry : *list) {
            if (fromMs(entry.start) < now && fromMs(entry.end) > now) {
                return programOf(entry);
            }
        }
    }
    return std::nullopt;
}

std::optional<EpgProgram> EpgService::getNextProgram(const std::string& channelId,
                                                     TimePoint now) const {
    if (const auto* list = listFor(channelId)) {
        for (const ProgrammeEntry& entry : *list) {
            // Because of that order, the first hit is also the nearest upcoming programme.
            if (fromMs(entry.start) > now) {
                return programOf(entry);
            }
        }
    }
    return std::nullopt;
}

std::vector<EpgProgram> EpgService::getTodayPrograms(const std::string& channelId,
                                                     TimePoint now) const {
    std::vector<EpgProgram> today;
    if (const auto* list = listFor(channelId)) {
        const TimePoint midnight = localMidnight(now);
        const TimePoint dayEnd = midnight + seconds(86'400);
        for (const ProgrammeEntry& entry : *list) {
            // An overlap test: a programme from 23:30 to 00:30 belongs to both days, while one
            // ending exactly at midnight is left out of the day that begins then.
            if (fromMs(entry.end) > midnight && fromMs(entry.start) < dayEnd) {
                today.push_back(programOf(entry));
            }
        }
    }
    return today;
}

}  // namespace valdora::guide

/*
 * Turns a profile address into a status kind by asking the panel, testing a local file or sampling
 * a playlist. An address that yields panel credentials is tried as an account first; when that
 * settles nothing, an address outside the panel scheme goes on to the file or playlist check. The
 * playlist check runs a detached transfer that shares one probe object with the stream callbacks,
 * a body timer and the waiting coroutine. Whichever of them calls decide first fixes the verdict
 * and wakes the waiter.
 */
#include "app/core/profile_status.h"

#include <glib.h>

#include <nlohmann/json.hpp>

#include <charconv>
#include <coroutine>
#include <cstdint>
#include <memory>
#include <utility>

#include "app/base/app_info.h"
#include "app/catalogue/panel_account.h"
#include "app/catalogue/xtream_api.h"
#include "app/core/active_profile.h"
#include "platform/callback_guard.h"
#include "platform/clock.h"
#include "platform/http_client.h"
#include "platform/json_text.h"
#include "platform/text.h"

namespace valdora::core {

namespace {

using namespace std::chrono_literals;
using platform::HttpClient;
using platform::HttpRequest;
using platform::HttpResponse;
using platform::HttpResult;
using platform::Task;

constexpr std::chrono::milliseconds kAccountTimeout = 12s;
constexpr std::chrono::milliseconds kPlaylistHeadTimeout = 15s;
constexpr std::chrono::milliseconds kPlaylistBodyTimeout = 10s;
// Enough to see the playlist header even when it arrives in several small pieces.
constexpr std::size_t kPlaylistSampleBytes = 1024;

ProfileStatus status(std::string_view kind,
                     std::optional<std::chrono::sys_seconds> expiry = std::nullopt) {
    return ProfileStatus{std::string(kind), expiry};
}

platform::HttpHeaders identity() {
    return {{"User-Agent", std::string(base::kStreamUserAgent)}};
}

std::string memberTextForm(const nlohmann::json& object, const char* name) {
    auto it = object.find(name);
    return it == object.end() ? std::string() : platform::json::textForm(*it);
}

// The whole text must be one number: "1700000000" is read, while "1700000000.5" leaves the end
// short of the text's end and gives nothing, as does a value too large for 64 bits.
std::optional<std::int64_t> readInteger(const std::string& text) {
    std::int64_t value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || ec != std::errc() || end != text.data() + text.size()) {
        return std::nullopt;
    }
    return value;
}

// How the panel answered the account request.
struct AccountAnswer {
    // The verdict when the panel sent an account object; otherwise whether it sent a 200
    // answer that is JSON but no account object.
    std::optional<ProfileStatus> verdict;
    bool notAnAccount = false;
};

// The order of the tests decides the kind: a refused login comes before any state, and a past date
// before the state word, so "active" with a past date is "expired", and so is "banned" with a past
// date.
AccountAnswer classifyAccount(const HttpResponse& response) {
    nlohmann::json body = platform::json::parseOrDiscard(response.text());
    if (body.is_discarded()) {
        return {};
    }
    auto info = body.is_object() ? body.find("user_info") : body.end();
    if (!body.is_object() || info == body.end() || !info->is_object()) {
        return {std::nullopt, true};
    }
    if (info->contains("auth") && platform::json::textForm((*info)["auth"]) == "0") {
        return {status(kStatusInvalid)};
    }
    std::string state = platform::text::toLower(memberTextForm(*info, "status"));
    std::optional<std::chrono::sys_seconds> expiry;
    std::optional<std::int64_t> seconds = readInteger(memberTextForm(*info, "exp_date"));
    // Zero, negative and unreadable dates count as no known expiry, so they do not make an account
    // expired.
    if (seconds && *seconds >= 1) {
        expiry = std::chrono::sys_seconds(std::chrono::seconds(*seconds));
    }
    if (state == "expired") {
        return {status(kStatusExpired, expiry)};
    }
    // Compared in whole seconds: an expiry past the year 2262 has no nanosecond form.
    const auto now = std::chrono::ceil<std::chrono::seconds>(platform::wallNow());
    // Rounding now up keeps the comparison in whole seconds exact: at 100.2 s now is 101, so an
    // expiry of 100 is past, while at 100.0 s it is not.
    if (expiry && *expiry < now) {
        return {status(kStatusExpired, expiry)};
    }
    if (!state.empty() && state != "active") {
        return {status(kStatusInvalid)};
    }
    return {status(kStatusOk, expiry)};
}

Task<AccountAnswer> checkAccount(catalogue::XtreamCredentials creds) {
    HttpRequest request;
    request.url = catalogue::xtreamApiUrl(creds.server, creds.username, creds.password);
    request.headers = identity();
    request.totalTimeout = kAccountTimeout;
    request.failOnHttpStatus = false;
    HttpResult result = co_await HttpClient::shared().get(std::move(request));
    // The body of any other status is not read. The empty answer becomes "error" for a
    // panel-scheme address and leads to the next check for other addresses.
    if (!result.ok() || result.response->status != 200) {
        co_return AccountAnswer{};
    }
    co_return classifyAccount(*result.response);
}

ProfileStatus classifyPlaylistSample(const std::string& sample) {
    // The sample may be cut in the middle of a multi-byte character, so the decoding has to be
    // lenient. Trimming lets blank lines stand before the header.
    std::string text = platform::text::trim(platform::text::decodeUtf8Lenient(sample));
    if (text.rfind("#EXTM3U", 0) == 0 || text.find("#EXTINF") != std::string::npos) {
        return status(kStatusOk);
    }
    return status(kStatusInvalid);
}

// These four codes blame the address or the credentials; others, such as 500, say nothing lasting
// about the profile and give "error".
ProfileStatus classifyPlaylistStatus(int code) {
    if (code == 401 || code == 403 || code == 404 || code == 410) {
        return status(kStatusInvalid);
    }
    return status(kStatusError);
}

// The playlist check: its verdict is reached from the response head, from the collected sample,
// from a body deadline or from the end of the transfer, whichever comes first.
struct PlaylistProbe {
    // Holds at most kPlaylistSampleBytes bytes; onChunk cuts what it appends.
    std::string sample;
    std::optional<ProfileStatus> verdict;
    // Empty until checkPlaylist suspends, and again once it has been resumed.
    std::coroutine_handle<> waiter;
    guint bodyTimer = 0;
    // Ends a transfer that is still running when the body deadline gives the verdict.
    std::shared_ptr<platform::HttpCancel> cancel = std::make_shared<platform::HttpCancel>();

    // The first call wins and later ones change nothing. The verdict is stored and the timer
    // removed before the resume, because the waiting coroutine reads the verdict and runs on
    // inside this call.
    void decide(ProfileStatus result) {
        if (verdict) {
            return;
        }
        verdict = std::move(result);
        if (bodyTimer) {
            g_source_remove(bodyTimer);
            bodyTimer = 0;
        }
        // The handle is cleared before use, so the waiter is resumed once. It is empty when the
        // verdict comes before anyone waits; await_ready then skips the suspension.
        if (auto h = std::exchange(waiter, {})) {
            h.resume();
        }
    }

    void decideFromSample() {
        // A body without a single byte gives "error", as there is nothing to judge; bytes that are
        // no playlist give "invalid".
        decide(sample.empty() ? status(kStatusError) : classifyPlaylistSample(sample));
    }
};

using ProbePtr = std::shared_ptr<PlaylistProbe>;

// The timer owns a heap copy of the shared pointer, freed by its destroy function, so the probe
// lives as long as the timer can fire.
void startBodyTimer(const ProbePtr& probe) {
    probe->bodyTimer = g_timeout_add_full(
        G_PRIORITY_DEFAULT, static_cast<guint>(kPlaylistBodyTimeout.count()),
        [](gpointer data) -> gboolean {
            ProbePtr p = *static_cast<ProbePtr*>(data);
            // Cleared first so that decide does not remove the source now being dispatched; the
            // return value ends it.
            p->bodyTimer = 0;
            platform::guarded("playlist probe", [&p] { p->decideFromSample(); });
            // Cancelled only after the verdict is set, so the failure the transfer then reports
            // comes too late to change it.
            p->cancel->cancel();
            return G_SOURCE_REMOVE;
        },
        new ProbePtr(probe), [](gpointer data) { delete static_cast<ProbePtr*>(data); });
}

// Starts the transfer; once a verdict is reached the next chunk stops it.
Task<HttpResult> startPlaylistTransfer(const ProbePtr& probe, std::string url) {
    HttpRequest request;
    request.url = std::move(url);
    request.headers = identity();
    request.rangeFirst = 0;
    // Both ends of the range count: 0 to 1023 asks for 1024 bytes. If a server sends more, onChunk
    // stops the transfer.
    request.rangeLast = static_cast<std::int64_t>(kPlaylistSampleBytes) - 1;
    request.headTimeout = kPlaylistHeadTimeout;
    // Ends a stalled transfer that no longer matters once the body deadline has passed.
    request.totalTimeout = kPlaylistHeadTimeout + kPlaylistBodyTimeout;
    request.failOnHttpStatus = false;
    request.cancel = probe->cancel;
    auto onHead = [probe](const HttpResponse& head) {
        if (head.status >= 400) {
            probe->decide(classifyPlaylistStatus(head.status));
        } else {
            // The body deadline counts from the arrival of the head, not from the start of the
            // request.
            startBodyTimer(probe);
        }
    };
    auto onChunk = [probe](std::string_view chunk, std::int64_t, std::optional<std::int64_t>) {
        if (probe->verdict) {
            return false;
        }
        // Cannot wrap below zero, since the sample never exceeds the limit. With 1000 bytes
        // collected the room is 24, so a chunk of 500 adds 24 and completes the sample.
        std::size_t room = kPlaylistSampleBytes - probe->sample.size();
        probe->sample.append(chunk.substr(0, room));
        if (probe->sample.size() >= kPlaylistSampleBytes) {
            probe->decideFromSample();
            return false;
        }
        return true;
    };
    return HttpClient::shared().stream(std::move(request), onChunk, onHead);
}

// Takes its arguments by value because it runs detached: the coroutine frame must own them after
// checkPlaylist has returned.
Task<void> runPlaylistTransfer(ProbePtr probe, std::string url) {
    Task<HttpResult> transfer = startPlaylistTransfer(probe, std::move(url));
    HttpResult result = co_await transfer;
    if (result.ok() && result.response->status >= 400) {
        probe->decide(classifyPlaylistStatus(result.response->status));
    } else if (result.ok()) {
        // A playlist shorter than the sample size is judged here: 300 bytes never fill the sample,
        // so onChunk reaches no verdict.
        probe->decideFromSample();
    } else {
        probe->decide(status(kStatusError));
    }
}

struct VerdictAwaiter {
    ProbePtr probe;
    bool await_ready() const noexcept { return probe->verdict.has_value(); }
    void await_suspend(std::coroutine_handle<> h) { probe->waiter = h; }
    ProfileStatus await_resume() { return *probe->verdict; }
};

Task<ProfileStatus> checkPlaylist(std::string url) {
    auto probe = std::make_shared<PlaylistProbe>();
    // Detached so that the verdict can be returned while the transfer is still winding down.
    runPlaylistTransfer(probe, std::move(url)).detach();
    // A named awaiter: GCC 12 destroys a braced temporary awaiter twice in a coroutine.
    VerdictAwaiter verdict{probe};
    co_return co_await verdict;
}

// Tests only that the path exists and does not read the content. An address that is no valid file
// URI gives "error".
ProfileStatus checkFile(const std::string& url) {
    gchar* path = g_filename_from_uri(url.c_str(), nullptr, nullptr);
    if (!path) {
        return status(kStatusError);
    }
    bool exists = g_file_test(path, G_FILE_TEST_EXISTS);
    g_free(path);
    return status(exists ? kStatusOk : kStatusError);
}

bool hasPrefix(std::string_view s, std::string_view prefix) {
    return s.substr(0, prefix.size()) == prefix;
}

Task<ProfileStatus> probeAddress(std::string url) {
    bool isXtream = hasPrefix(url, catalogue::kXtreamScheme);
    std::optional<catalogue::XtreamCredentials> creds = catalogue::_parseXtreamProfileUrl(url);
    if (!creds) {
        creds = catalogue::_extractXtreamCredsFromM3uUrl(url);
    }
    if (creds) {
        AccountAnswer account = co_await checkAccount(*creds);
        if (account.verdict) {
            co_return *account.verdict;
        }
        // A get.php playlist goes on to the playlist check.
        if (isXtream) {
            // JSON without an account object shows that something other than a panel account
            // answered, hence "invalid"; no usable answer at all is "error".
            co_return status(account.notAnAccount ? kStatusInvalid : kStatusError);
        }
    }
    // A panel-scheme address without readable credentials has no playlist address to fall back on.
    if (isXtream) {
        co_return status(kStatusError);
    }
    if (hasPrefix(url, "file://")) {
        co_return checkFile(url);
    }
    co_return co_await checkPlaylist(std::move(url));
}

}  // namespace

Task<ProfileStatus> _probeProfile(std::string url) {
    try {
        // Awaited inside the try block, so that an exception thrown after a suspension is caught
        // here too.
        co_return co_await probeAddress(std::move(url));
    } catch (...) {
        co_return status(kStatusError);
    }
}

}  // namespace valdora::core

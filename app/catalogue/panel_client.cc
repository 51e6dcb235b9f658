/*
 * Carries out the panel requests of one catalogue load. Each fetch builds its address from
 * m_creds, sends it through request() and the shared HTTP client, and turns the answer into plain
 * values. The account check parses its short answer in place, whereas list bodies are handed to a
 * worker. Failures differ by method: checkAccount throws or reports a refusal, while the list
 * fetches log an error and return what they have. The map from fetchCategories feeds fetchStreams,
 * so the categories of a kind have to be fetched first for its records to carry their names.
 */
#include "app/catalogue/panel_client.h"

#include <nlohmann/json.hpp>

#include <string>
#include <string_view>
#include <utility>

#include "app/base/log_sanitiser.h"
#include "app/catalogue/xtream_api.h"
#include "platform/json_text.h"
#include "platform/log.h"
#include "platform/settings_store.h"
#include "platform/text.h"

namespace valdora::catalogue {

using platform::HttpError;
using platform::HttpErrorKind;

namespace {

// Panels often answer JSON as text/html without a charset: JSON is UTF-8 unless a charset is
// declared.
std::string panelText(const platform::HttpResponse& response) {
    return response.charset().empty() ? response.utf8Text() : response.text();
}

// Gives empty text when the result holds no error object, so that callers can build a log line
// without testing for it.
std::string errorText(const platform::HttpResult& result) {
    return result.error ? result.error->text : std::string();
}

// A failed write leaves the figures incomplete; the catalogue still loads.
void storeAccountFigures(const nlohmann::json& info) {
    // Goes on after a failed write, unlike _fetchAndStoreXtreamAccountInfo, which stops at the
    // first one. Both fill the same keys, so the later of the two wins.
    for (const auto& [key, name] : kAccountFigures) {
        (void)platform::settings().setString(key, platform::json::memberText(info, name));
    }
}

// There is no default label, so a compiler that checks enum switches can report a kind added
// later. Series leaves through the final return, which also gives the function a value on each
// path.
std::string_view categoriesAction(ListKind kind) {
    switch (kind) {
        case ListKind::Live:
            return catalogue::kActionLiveCategories;
        case ListKind::Movie:
            return catalogue::kActionVodCategories;
        case ListKind::Series:
            break;
    }
    return catalogue::kActionSeriesCategories;
}

// What differs between the stream requests of the three kinds. The log prefixes are views of
// string literals and so stay valid across the awaits in fetchStreams.
struct StreamList {
    std::string_view action;
    std::string_view logPrefix;
};

StreamList streamList(ListKind kind) {
    switch (kind) {
        case ListKind::Live:
            return {catalogue::kActionLiveStreams, "[Xtream] Live stream çekme hatası: "};
        case ListKind::Movie:
            return {catalogue::kActionVodStreams, "[Xtream] VOD stream çekme hatası: "};
        case ListKind::Series:
            break;
    }
    return {catalogue::kActionSeries, "[Xtream] Dizi listesi çekme hatası: "};
}

}  // namespace

PanelClient::PanelClient(catalogue::XtreamCredentials creds, PanelWaits waits,
                         std::shared_ptr<platform::HttpCancel> cancel)
    : m_creds(std::move(creds)), m_waits(waits), m_cancel(std::move(cancel)) {}

platform::HttpRequest PanelClient::request(std::string url, std::chrono::milliseconds wait) const {
    platform::HttpRequest request;
    request.url = std::move(url);
    request.totalTimeout = wait;
    // Leaves the HTTP status to the methods, which compare it with 200 themselves; checkAccount
    // relies on this to treat another status as a refusal and not as a thrown error.
    request.failOnHttpStatus = false;
    request.cancel = m_cancel;
    return request;
}

std::string PanelClient::guideUrl() const {
    return catalogue::xtreamGuideUrl(m_creds.server, m_creds.username, m_creds.password);
}

// Separates a refusal from a failed check. A status other than 200, a missing "user_info" or
// "auth" 0 returns accepted == false; a transport error or a body that is no JSON object throws,
// because it says nothing about the credentials.
platform::Task<PanelAccount> PanelClient::checkAccount() const {
    platform::HttpResult account = co_await platform::HttpClient::shared().get(
        request(catalogue::xtreamApiUrl(m_creds.server, m_creds.username, m_creds.password),
                m_waits.shortAnswer));
    if (!account.ok()) {
        throw *account.error;
    }
    if (account.response->status != 200) {
        platform::log("[Xtream] Auth başarısız HTTP " + std::to_string(account.response->status));
        co_return PanelAccount{};
    }
    auto body = platform::json::parseOrDiscard(panelText(*account.response));
    // A discarded value is no object either, so this test comes first to give unparsable text its
    // own error message.
    if (body.is_discarded()) {
        throw HttpError{HttpErrorKind::Other, 0, "Account answer is not JSON", {}};
    }
    if (!body.is_object()) {
        throw HttpError{HttpErrorKind::Other, 0, "Account answer is not a JSON object", {}};
    }
    auto info = body.find("user_info");
    // A "user_info" that is present but null or a list counts as missing.
    if (info == body.end() || !info->is_object()) {
        platform::log("[Xtream] user_info alanı boş — kimlik bilgileri hatalı");
        co_return PanelAccount{};
    }
    // Panels answer wrong credentials with status 200 and an account refused by "auth" 0.
    if (platform::json::memberText(*info, "auth") == "0") {
        platform::log("[Xtream] Auth reddedildi (auth 0) — kimlik bilgileri hatalı");
        co_return PanelAccount{};
    }
    // Runs only after the refusal tests, so a refused login leaves the stored figures alone. An
    // answer without "auth" gets here too, since a missing member reads as empty text and not as
    // "0".
    storeAccountFigures(*info);
    // The status does not affect acceptance: an account reported as "Expired" comes back accepted
    // with the status "expired", and judging it is up to the caller.
    co_return PanelAccount{true,
                           platform::text::toLower(platform::json::memberText(*info, "status"))};
}

platform::Task<CategoryMap> PanelClient::fetchCategories(ListKind kind) const {
    const std::string_view action = categoriesAction(kind);
    // Captures by reference, which holds across the awaits because the referenced locals live in
    // the same coroutine frame. Texts go through sanitizeUrlForLog because the request address is
    // built from the user name and password.
    auto logFailure = [&](const std::string& text) {
        platform::log("[Xtream] Kategori çekme hatası (" + std::string(action) +
                      "): " + base::sanitizeUrlForLog(text));
    };
    platform::HttpResult result = co_await platform::HttpClient::shared().get(request(
        catalogue::xtreamActionUrl(m_creds.server, m_creds.username, m_creds.password, action),
        m_waits.shortAnswer));
    if (!result.ok()) {
        logFailure(errorText(result));
        co_return CategoryMap();
    }
    if (result.response->status != 200) {
        co_return CategoryMap();
    }
    // Moves the response into the closure so that the worker owns its input; result.response must
    // not be read after this point.
    auto decode = platform::onWorker(
        [response = std::move(*result.response)] { return decodeCategories(panelText(response)); });
    CategoryDecode decoded = co_await decode;
    // decodeCategories empties its map on an error, so the value returned below is then an empty
    // map and not part of a list.
    if (!decoded.error.empty()) {
        logFailure(decoded.error);
    }
    co_return std::move(decoded.map);
}

platform::Task<std::vector<ChannelRecord>> PanelClient::fetchStreams(ListKind kind,
                                                                     CategoryMap categories) const {
    const StreamList list = streamList(kind);
    platform::HttpResult result = co_await platform::HttpClient::shared().get(request(
        catalogue::xtreamActionUrl(m_creds.server, m_creds.username, m_creds.password, list.action),
        m_waits.list));
    if (!result.ok()) {
        platform::log(std::string(list.logPrefix) + base::sanitizeUrlForLog(errorText(result)));
        co_return std::vector<ChannelRecord>();
    }
    if (result.response->status != 200) {
        co_return std::vector<ChannelRecord>();
    }
    // The worker gets its own copy of the credentials and takes over the response and the
    // categories, so decoding reads nothing from this client.
    auto decode = platform::onWorker([kind, response = std::move(*result.response), creds = m_creds,
                                      categories = std::move(categories)] {
        return decodeStreamList(kind, panelText(response), creds, categories);
    });
    ListDecode decoded = co_await decode;
    // An error does not discard the records: if the 501st item is not an object, the 500 before it
    // are still returned after the log line.
    if (!decoded.error.empty()) {
        platform::log(std::string(list.logPrefix) + base::sanitizeUrlForLog(decoded.error));
    }
    co_return std::move(decoded.records);
}

}  // namespace valdora::catalogue

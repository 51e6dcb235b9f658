/*
 * Reads panel credentials out of two address forms and copies a panel's account figures into the
 * settings store. The two parsers only take text apart: they return nothing when the form does not
 * match and touch no network or settings. The coroutine takes credentials as plain strings, asks
 * the panel, narrows the answer step by step to its "user_info" object and writes the members
 * named in kAccountFigures. A failed check on the way ends it before the first write.
 */
#include "app/catalogue/panel_account.h"

#include <glib.h>

#include <chrono>
#include <exception>
#include <utility>
#include <vector>

#include "app/catalogue/xtream_api.h"
#include "platform/http_client.h"
#include "platform/json_text.h"
#include "platform/settings_store.h"
#include "platform/text.h"

namespace valdora::catalogue {

namespace {

// Limits the whole request through totalTimeout; it equals the default PanelWaits::shortAnswer,
// which PanelClient uses for the same address.
constexpr std::chrono::milliseconds kAccountInfoTimeout{15000};

// A missing or null member is the empty text; anything else its text form.
using platform::json::memberText;

// Copies the value because the table owns its strings and is released before the caller returns.
// An absent name gives nothing, while "username=" gives an empty string that the caller has to
// reject itself.
std::optional<std::string> paramValue(GHashTable* params, const char* name) {
    auto* value = static_cast<const char*>(g_hash_table_lookup(params, name));
    if (value == nullptr) {
        return std::nullopt;
    }
    return std::string(value);
}

}  // namespace

std::optional<XtreamCredentials> _parseXtreamProfileUrl(std::string_view url) {
    if (!url.starts_with(kXtreamScheme)) {
        return std::nullopt;
    }
    std::string_view rest = url.substr(kXtreamScheme.size());
    std::vector<std::string> pieces;
    while (pieces.size() < 3) {
        std::size_t cut = rest.find(":::");
        pieces.emplace_back(rest.substr(0, cut));
        // Has to leave before remove_prefix, where npos + 3 would wrap round to 2 and cut into the
        // last piece.
        if (cut == std::string_view::npos) {
            break;
        }
        rest.remove_prefix(cut + 3);
    }
    if (pieces.size() < 3) {
        return std::nullopt;
    }
    return XtreamCredentials{pieces[0], pieces[1], pieces[2]};
}

std::optional<XtreamCredentials> _extractXtreamCredsFromM3uUrl(std::string_view url) {
    // The query stays encoded so that an encoded "&" inside a value cannot split it.
    std::string text(url);
    GUri* uri =
        g_uri_parse(text.c_str(),
                    static_cast<GUriFlags>(G_URI_FLAGS_ENCODED_QUERY | G_URI_FLAGS_ENCODED_PATH |
                                           G_URI_FLAGS_ENCODED_FRAGMENT),
                    nullptr);
    if (uri == nullptr) {
        return std::nullopt;
    }
    std::optional<XtreamCredentials> result;
    const char* path = g_uri_get_path(uri);
    const char* query = g_uri_get_query(uri);
    const char* host = g_uri_get_host(uri);
    if (path != nullptr && query != nullptr && platform::text::toLower(path).ends_with("get.php")) {
        // Splits at "&" first and decodes afterwards, so "password=a%26b" arrives as "a&b". A
        // query that cannot be parsed gives null and leaves the result empty.
        GHashTable* params = g_uri_parse_params(query, -1, "&", G_URI_PARAMS_WWW_FORM, nullptr);
        if (params != nullptr) {
            auto username = paramValue(params, "username");
            auto password = paramValue(params, "password");
            if (username && password && !username->empty() && !password->empty()) {
                std::string scheme = g_uri_get_scheme(uri);
                // Host names are case-insensitive; the stored server is the lower-case form.
                std::string hostText = platform::text::toLower(host ? host : "");
                // GUri returns an IPv6 host without its brackets. They are put back so that the
                // port stays distinct: "::1" with port 8080 becomes "[::1]:8080".
                if (hostText.find(':') != std::string::npos) {
                    hostText = "[" + hostText + "]";
                }
                std::string server = scheme + "://" + hostText;
                int port = g_uri_get_port(uri);
                bool defaultPort =
                    (scheme == "http" && port == 80) || (scheme == "https" && port == 443);
                if (port >= 0 && !defaultPort) {
                    server += ":" + std::to_string(port);
                }
                result = XtreamCredentials{std::move(server), std::move(*username),
                                           std::move(*password)};
            }
            g_hash_table_unref(params);
        }
    }
    g_uri_unref(uri);
    return result;
}

// The strings are taken by value so that they live in the coroutine frame and do not depend on the
// caller's arguments.
platform::Task<void> _fetchAndStoreXtreamAccountInfo(std::string server, std::string username,
                                                     std::string password) {
    try {
        platform::HttpRequest request;
        request.url = xtreamApiUrl(server, username, password);
        request.totalTimeout = kAccountInfoTimeout;
        platform::HttpResult result = co_await platform::HttpClient::shared().get(request);
        if (!result.ok() || result.response->status != 200) {
            co_return;
        }
        auto body = platform::json::parseOrDiscard(result.response->utf8Text());
        if (body.is_discarded() || !body.is_object()) {
            co_return;
        }
        auto info = body.find("user_info");
        if (info == body.end() || !info->is_object()) {
            co_return;
        }
        auto& store = platform::settings();
        // A member the panel leaves out overwrites the earlier figure with empty text. The first
        // failed write ends the loop, and the keys after it keep their former values.
        for (const auto& [key, member] : kAccountFigures) {
            if (!store.setString(key, memberText(*info, member))) {
                co_return;
            }
        }
    } catch (const std::exception&) {
        // Silent by contract: the account figures are a convenience for the profile manager.
    }
}

}  // namespace valdora::catalogue

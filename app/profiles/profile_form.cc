/*
 * Validates what was typed into the profile form, composes the profile address and the record to
 * store, and takes a stored profile apart again for an edit. The check trims the fields and yields
 * the name and address that the record builder accepts, while the PIN is prepared separately.
 * Filling goes the other way: it finds the record by its address, but takes the server, user name
 * and password from the address itself. Nothing here writes to the settings.
 */
#include "app/profiles/profile_form.h"

#include <glib.h>

#include <algorithm>
#include <memory>

#include "app/base/pin_rule.h"
#include "app/catalogue/panel_account.h"
#include "app/core/profile_appearance.h"
#include "app/core/profile_list.h"
#include "platform/text.h"

namespace valdora::profiles {
namespace {

using core::ProfileRecord;

struct ParsedUri {
    std::string scheme;
    std::string host;
};

std::optional<ParsedUri> parseUri(std::string_view text) {
    std::string copy(text);
    // The deleter drops the GUri reference when the function returns, after the scheme and host
    // have been copied into strings; for a failed parse the pointer is null and the deleter is not
    // called.
    std::unique_ptr<GUri, decltype(&g_uri_unref)> uri(
        g_uri_parse(copy.c_str(), G_URI_FLAGS_NONE, nullptr), &g_uri_unref);
    if (!uri) {
        return std::nullopt;
    }
    const char* scheme = g_uri_get_scheme(uri.get());
    const char* host = g_uri_get_host(uri.get());
    // GLib gives a null host for a URI without an authority part, such as "mailto:a", and a
    // std::string must not be built from null.
    return ParsedUri{platform::text::toLower(scheme ? scheme : ""), host ? host : ""};
}

FormCheck refused(const char* key) {
    FormCheck check;
    check.outcome = FormCheck::Outcome::Refused;
    check.messageKey = key;
    return check;
}

}  // namespace

std::string withoutTrailingSlashes(std::string text) {
    while (!text.empty() && text.back() == '/') {
        text.pop_back();
    }
    return text;
}

bool isHttpAddress(std::string_view text) {
    auto uri = parseUri(text);
    return uri && uri->scheme.starts_with("http");
}

bool isPlaylistAddress(std::string_view text) {
    auto uri = parseUri(text);
    return uri && (uri->scheme.starts_with("http") || uri->scheme == "file");
}

std::string addressHost(std::string_view text) {
    auto uri = parseUri(text);
    return uri ? uri->host : std::string();
}

std::string xtreamProfileUrl(std::string_view server, std::string_view username,
                             std::string_view password) {
    std::string url(catalogue::kXtreamScheme);
    url.append(server).append(":::").append(username).append(":::").append(password);
    return url;
}

FormCheck checkProfileForm(const ProfileForm& form) {
    std::string name = platform::text::trim(form.name);
    // The name comes first, so a wholly empty form is refused with the name message instead of
    // ending as Incomplete.
    if (name.empty()) {
        return refused("profile_name_required");
    }
    // A new FormCheck starts as Incomplete, so returning it early below stops the save without a
    // message.
    FormCheck check;
    if (form.isXtream) {
        // A server typed as "/" becomes empty here and so counts as missing, not as an invalid
        // address.
        std::string server = withoutTrailingSlashes(platform::text::trim(form.server));
        std::string username = platform::text::trim(form.username);
        std::string password = platform::text::trim(form.password);
        if (server.empty() || username.empty() || password.empty()) {
            return check;
        }
        if (!isHttpAddress(server)) {
            return refused("invalid_server_url");
        }
        check.profileUrl = xtreamProfileUrl(server, username, password);
    } else {
        std::string link = platform::text::trim(form.m3uUrl);
        if (link.empty()) {
            return check;
        }
        if (!isPlaylistAddress(link)) {
            return refused("invalid_m3u_url");
        }
        check.profileUrl = std::move(link);
    }
    check.outcome = FormCheck::Outcome::Ready;
    check.name = std::move(name);
    return check;
}

std::optional<std::string> storedPin(const std::string& pin, bool pinIsHashed) {
    if (pin.empty()) {
        return std::nullopt;
    }
    // Hashing a stored hash again would give a value that the PIN no longer matches.
    return pinIsHashed ? pin : base::_hashPin(pin);
}

ProfileRecord buildProfileRecord(const std::string& name, const std::string& plainUrl,
                                 int iconIndex, int colorIndex,
                                 const std::optional<std::string>& pin) {
    // Keeps the table lookups below within bounds: for a count of 10, both -1 and 10 give 0, and 9
    // stays 9. The sign is tested before the cast to an unsigned type.
    auto pick = [](int index, std::size_t count) {
        return index >= 0 && static_cast<std::size_t>(index) < count
                   ? static_cast<std::size_t>(index)
                   : std::size_t{0};
    };
    ProfileRecord record;
    record["name"] = name;
    record["url"] = plainUrl;
    record["iconCode"] =
        std::to_string(core::kProfileIcons[pick(iconIndex, core::kProfileIcons.size())].codePoint);
    record["color"] = core::kProfilePalette[pick(colorIndex, core::kProfilePalette.size())].hex();
    // Without a PIN the key is left out altogether, not stored as empty text.
    if (pin) {
        record["pin"] = *pin;
    }
    return record;
}

EditFill fillFromProfile(const std::vector<ProfileRecord>& profiles, const std::string& editUrl) {
    EditFill fill;
    // When no record matches, found stays false and the name, icon, colour and PIN keep their
    // defaults, but the address fields below are still filled.
    if (std::optional<std::size_t> at = core::findProfileByUrl(profiles, editUrl)) {
        const ProfileRecord& stored = profiles[*at];
        fill.found = true;
        fill.name = core::profileField(stored, "name");
        fill.iconIndex = core::_profileIconIdx(stored);
        core::ProfileColor colour = core::_profileColor(stored);
        // The record stores a colour, not a palette position, so the position is searched for. A
        // colour outside the palette leaves colorIndex unset, which keeps it distinct from entry
        // 0.
        auto same = std::find(core::kProfilePalette.begin(), core::kProfilePalette.end(), colour);
        if (same != core::kProfilePalette.end()) {
            fill.colorIndex = static_cast<int>(same - core::kProfilePalette.begin());
        }
        fill.pinHash = core::profileField(stored, "pin");
    }
    if (editUrl.starts_with(catalogue::kXtreamScheme)) {
        fill.isXtream = true;
        // isXtream is already set, so an address with the Xtream scheme that cannot be taken apart
        // still counts as Xtream, with empty fields.
        if (auto creds = catalogue::_parseXtreamProfileUrl(editUrl)) {
            fill.server = creds->server;
            fill.username = creds->username;
            fill.password = creds->password;
        }
    } else {
        fill.m3uUrl = editUrl;
    }
    return fill;
}

}  // namespace valdora::profiles

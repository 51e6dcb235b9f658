/*
 * Converts a stored profile into the edit dialog's fields and back, and works out card moves and
 * the panel account's card, touching neither the settings store nor a widget. editFromProfile
 * splits a panel address into its parts and checkProfileEdit joins them again; pinIsHashed travels
 * with the pin so that storedPin knows which form it is given. Nothing is kept between calls:
 * xtreamAccountCard takes the current time as an argument, and the dates it prints through
 * localProfileDate follow the local time zone.
 */
#include "app/profiles/profile_manager.h"

#include <charconv>
#include <ctime>

#include "app/base/localisation.h"
#include "app/catalogue/panel_account.h"
#include "app/core/profile_appearance.h"
#include "app/profiles/profile_form.h"
#include "platform/text.h"

namespace valdora::profiles {

using core::ProfileRecord;

// Gaps are counted with the dragged card still in place, so a move down loses one for the slot it
// leaves. From index 1, gap 4 gives 4 - 1 - 1 = 2 and gap 0 gives -1; gaps 1 and 2, on either side
// of the card, both give 0.
int dragMoveDelta(int oldIndex, int newIndex) {
    return newIndex > oldIndex ? newIndex - 1 - oldIndex : newIndex - oldIndex;
}

ProfileEditCheck checkProfileEdit(const ProfileEdit& edit) {
    namespace text = platform::text;
    ProfileEditCheck check;
    const std::string name = text::trim(edit.name);
    std::string url;
    if (edit.isXtream) {
        const std::string server = withoutTrailingSlashes(text::trim(edit.server));
        const std::string username = text::trim(edit.username);
        const std::string password = text::trim(edit.password);
        // Emptiness is tested before the address form, so a blank server ends as Incomplete, the
        // outcome `check` starts with, and not as InvalidServer.
        if (name.empty() || server.empty() || username.empty() || password.empty()) {
            return check;
        }
        if (!isHttpAddress(server)) {
            check.outcome = ProfileEditCheck::Outcome::InvalidServer;
            return check;
        }
        url = xtreamProfileUrl(server, username, password);
    } else {
        // A plain address is only trimmed and tested for emptiness; the http(s) test applies to
        // the panel server alone.
        url = text::trim(edit.url);
    }
    if (name.empty() || url.empty()) {
        return check;
    }
    check.outcome = ProfileEditCheck::Outcome::Ready;
    check.record = buildProfileRecord(name, url, edit.iconIndex, edit.colorIndex,
                                      storedPin(edit.pin, edit.pinIsHashed));
    return check;
}

ProfileEdit editFromProfile(const ProfileRecord& profile) {
    ProfileEdit edit;
    edit.name = core::profileField(profile, "name");
    const std::string url = core::profileField(profile, "url");
    // The address itself decides which form the dialog opens in; one that does not parse as a
    // panel address is kept whole.
    if (std::optional<catalogue::XtreamCredentials> creds =
            catalogue::_parseXtreamProfileUrl(url)) {
        edit.isXtream = true;
        edit.server = creds->server;
        edit.username = creds->username;
        edit.password = creds->password;
    } else {
        edit.url = url;
    }
    edit.iconIndex = core::_profileIconIdx(profile);
    edit.colorIndex = core::_profileColorIdx(profile);
    edit.pin = core::profileField(profile, "pin");
    edit.pinIsHashed = true;
    return edit;
}

std::string localProfileDate(std::chrono::sys_seconds seconds) {
    const std::time_t when = static_cast<std::time_t>(seconds.time_since_epoch().count());
    std::tm local{};
    // localtime_r returns null when the year does not fit std::tm; the date is then formatted
    // straight from the epoch seconds, without the local zone.
    if (localtime_r(&when, &local) == nullptr) {
        return base::_fmtProfileDate(seconds);
    }
    // tm_year counts from 1900 and tm_mon from 0, so 126 and 2 become March 2026.
    return base::_fmtProfileDate(
        std::chrono::year_month_day(std::chrono::year(local.tm_year + 1900),
                                    std::chrono::month(static_cast<unsigned>(local.tm_mon + 1)),
                                    std::chrono::day(static_cast<unsigned>(local.tm_mday))));
}

std::optional<XtreamAccountCard> xtreamAccountCard(const std::optional<std::string>& activeUrl,
                                                   const std::string& maxConnections,
                                                   const std::string& activeConnections,
                                                   const std::string& expDate,
                                                   std::chrono::system_clock::time_point now) {
    if (!activeUrl || maxConnections.empty()) {
        return std::nullopt;
    }
    const bool panel = activeUrl->starts_with(catalogue::kXtreamScheme) ||
                       catalogue::_extractXtreamCredsFromM3uUrl(*activeUrl).has_value();
    if (!panel) {
        return std::nullopt;
    }
    XtreamAccountCard card;
    card.connections =
        base::t("xtream_connections") + ": " + activeConnections + " / " + maxConnections;
    long long seconds = 0;
    const char* first = expDate.data();
    const char* last = first + expDate.size();
    auto [end, error] = std::from_chars(first, last, seconds);
    // The whole text must be one number of at least 1: an empty text, "0" or digits followed by
    // anything else leave the card without an expiry line.
    if (error == std::errc() && end == last && seconds >= 1) {
        const std::chrono::sys_seconds expiry{std::chrono::seconds(seconds)};
        card.expiry = base::t("xtream_expires") + ": " + localProfileDate(expiry);
        const auto left = std::chrono::duration_cast<std::chrono::seconds>(
            expiry - std::chrono::time_point_cast<std::chrono::seconds>(now));
        // The division drops the part day: 345599 seconds left give 3 and warn, 345600 give 4 and
        // do not. A past date gives zero or less and warns too.
        card.expiryWarns = left.count() / 86400 <= 3;
    }
    return card;
}

}  // namespace valdora::profiles

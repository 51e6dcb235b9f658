// The profile manager's rules without its widgets: where a dragged card lands, the edit dialog's
// save (the stored PIN hash kept) and the panel account card. Its writes on a real store are the
// list owner's, tested in profile_list_test.
#include "app/profiles/profile_manager.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/base/app_notifiers.h"
#include "app/base/pin_rule.h"
#include "app/base/stored_url.h"
#include "app/core/profile_appearance.h"
#include "platform/clock.h"

namespace valdora::profiles {
namespace {

using core::ProfileRecord;
using namespace std::chrono_literals;

// Reduces a list to its names, so that a wrong order shows up readably in the failure text.
std::vector<std::string> names(const std::vector<ProfileRecord>& profiles) {
    std::vector<std::string> out;
    for (const ProfileRecord& p : profiles) {
        out.push_back(core::profileField(p, "name"));
    }
    return out;
}

// A gap is counted with the dragged card still in its place, so gaps beyond the card shrink by one
// once it is lifted out. Card 0 dropped at gap 3 moves by 3 - 0 - 1 = +2, and card 2 dropped at
// gap 0 by 0 - 2 = -2. The gaps on either side of a card, 0 and 1 for card 0, both leave it where
// it was.
TEST(ProfileManagerMoves, DropPositionsAndArrowsGiveTheseOrders) {
    struct Case {
        int from;
        int gap;  // drop position, 0 to count
        std::vector<std::string> order;
    };
    const Case cases[] = {
        {0, 3, {"2", "3", "1"}},  // the first of three dropped after the last
        {0, 2, {"2", "1", "3"}}, {0, 1, {"1", "2", "3"}},  // dropped where it was
        {0, 0, {"1", "2", "3"}}, {2, 0, {"3", "1", "2"}},
        {2, 1, {"1", "3", "2"}}, {1, 3, {"1", "3", "2"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.from) + " -> " + std::to_string(c.gap));
        std::vector<ProfileRecord> profiles = {{{"name", "1"}}, {{"name", "2"}}, {{"name", "3"}}};
        core::moveProfile(profiles, c.from, dragMoveDelta(c.from, c.gap));
        EXPECT_EQ(names(profiles), c.order);
    }
    // The arrows use the same move by one step. A move past either end returns false and leaves
    // the list alone, which the final order confirms: a single swap of 1 and 2.
    std::vector<ProfileRecord> profiles = {{{"name", "1"}}, {{"name", "2"}}};
    EXPECT_FALSE(core::moveProfile(profiles, 0, -1)) << "the first card cannot move up";
    EXPECT_FALSE(core::moveProfile(profiles, 1, +1)) << "the last card cannot move down";
    EXPECT_TRUE(core::moveProfile(profiles, 0, +1));
    EXPECT_EQ(names(profiles), (std::vector<std::string>{"2", "1"}));
}

// Goes the whole way of an edit: stored record to ProfileEdit, a change by the user, then
// checkProfileEdit back to a record. The record is built anew from the known fields, which is why
// the key "extra" does not come back.
TEST(ProfileManagerEdit, SaveBuildsTheRecordInKeyOrderAndKeepsTheStoredPin) {
    const ProfileRecord stored = {{"name", "Ev"},
                                  {"url", "xtream://http://h:8080:::ali:::pw"},
                                  {"iconCode", std::to_string(core::kProfileIcons[3].codePoint)},
                                  {"color", core::kProfilePalette[2].hex()},
                                  {"pin", base::_hashPin("1234")},
                                  {"extra", "dropped"}};
    ProfileEdit start = editFromProfile(stored);
    EXPECT_TRUE(start.isXtream);
    EXPECT_EQ(start.server, "http://h:8080");
    EXPECT_EQ(start.username, "ali");
    EXPECT_EQ(start.iconIndex, 3);
    EXPECT_EQ(start.colorIndex, 2);
    // The dialog holds the stored hash in the same field as typed digits, and this flag is what
    // tells them apart on saving.
    EXPECT_TRUE(start.pinIsHashed);

    using Outcome = ProfileEditCheck::Outcome;
    struct Case {
        const char* what;
        // Plays the user's part on a copy of the filled dialog, so each case begins from the same
        // stored profile.
        std::function<void(ProfileEdit&)> change;
        Outcome outcome;
        std::string url;
        std::optional<std::string> pin;
    };
    const std::vector<Case> cases = {
        {"unchanged keeps the hash", [](ProfileEdit&) {}, Outcome::Ready,
         "xtream://http://h:8080:::ali:::pw", base::_hashPin("1234")},
        {"trimmed, trailing slashes gone",
         [](ProfileEdit& e) {
             e.name = "  Yeni ";
             e.server = " https://h:9/// ";
             e.username = " veli ";
             e.password = " şifre ";
         },
         Outcome::Ready, "xtream://https://h:9:::veli:::şifre", base::_hashPin("1234")},
        {"new PIN hashed",
         [](ProfileEdit& e) {
             e.pin = "9876";
             // The flag has to be cleared together with the new digits. Left set, it would mark
             // "9876" as a hash already made, and the digits would be stored as typed.
             e.pinIsHashed = false;
         },
         Outcome::Ready, "xtream://http://h:8080:::ali:::pw", base::_hashPin("9876")},
        {"PIN removed",
         [](ProfileEdit& e) {
             // An empty PIN that is not marked as a hash means removal, so the record loses the
             // key instead of storing the hash of an empty text.
             e.pin.clear();
             e.pinIsHashed = false;
         },
         Outcome::Ready, "xtream://http://h:8080:::ali:::pw", std::nullopt},
        {"empty password", [](ProfileEdit& e) { e.password = "  "; }, Outcome::Incomplete, "",
         std::nullopt},
        {"empty name", [](ProfileEdit& e) { e.name = " "; }, Outcome::Incomplete, "", std::nullopt},
        {"server without scheme", [](ProfileEdit& e) { e.server = "h:8080"; },
         Outcome::InvalidServer, "", std::nullopt},
        {"ftp server", [](ProfileEdit& e) { e.server = "ftp://h"; }, Outcome::InvalidServer, "",
         std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ProfileEdit edit = start;
        c.change(edit);
        ProfileEditCheck check = checkProfileEdit(edit);
        EXPECT_EQ(check.outcome, c.outcome);
        // The record is looked at only after a Ready outcome; for the others the outcome is the
        // whole answer.
        if (c.outcome != Outcome::Ready) {
            continue;
        }
        std::vector<std::string> keys;
        for (const auto& [key, value] : check.record) {
            keys.push_back(key);
        }
        // The expected keys are built per case, with "pin" last and only where a PIN remains. An
        // empty "pin" entry would fail here, although the value check further down could not tell
        // it from a missing key.
        std::vector<std::string> expectedKeys = {"name", "url", "iconCode", "color"};
        if (c.pin) {
            expectedKeys.push_back("pin");
        }
        EXPECT_EQ(keys, expectedKeys);
        EXPECT_EQ(core::profileField(check.record, "url"), c.url);
        // Icon and colour pass through list positions on the way in and out. Getting the stored
        // text back shows that 3 and 2 lead to the same code point and colour again.
        EXPECT_EQ(core::profileField(check.record, "iconCode"), stored.at("iconCode"));
        EXPECT_EQ(core::profileField(check.record, "color"), stored.at("color"));
        EXPECT_EQ(core::profileField(check.record, "pin"), c.pin.value_or(""));
    }

    // A playlist profile takes any non-empty address, also one without a scheme.
    ProfileEdit playlist = editFromProfile({{"name", "L"}, {"url", "http://h/list.m3u"}});
    EXPECT_FALSE(playlist.isXtream);
    // This dialog is more lenient than the welcome form, which refuses "host/list.m3u" for its
    // missing scheme. Here the link is only trimmed and must not be empty.
    playlist.url = "  h/list.m3u ";
    ProfileEditCheck check = checkProfileEdit(playlist);
    EXPECT_EQ(check.outcome, Outcome::Ready);
    EXPECT_EQ(core::profileField(check.record, "url"), "h/list.m3u");
    EXPECT_EQ(core::profileField(check.record, "pin"), "");
    playlist.url = " ";
    EXPECT_EQ(checkProfileEdit(playlist).outcome, Outcome::Incomplete);
}

TEST(ProfileManagerAccountCard, ShownForAnActivePanelAccountWithItsExpiryRules) {
    // The card's texts depend on the app language, so it is set before any of them is compared.
    base::appLanguage().set("en");
    // Taken once and handed to every call, so that an expiry a few hours away is measured from the
    // same moment it was built from.
    const auto now = platform::wallNow();
    // Gives an expiry as text in whole seconds since 1970, the form in which the card takes it. A
    // negative offset gives a date already past.
    auto in = [&](std::chrono::seconds offset) {
        return std::to_string(
            std::chrono::duration_cast<std::chrono::seconds>((now + offset).time_since_epoch())
                .count());
    };
    const std::string panel = "xtream://http://h:::u:::p";
    const std::string getPhp = "http://h:8080/get.php?username=u&password=p&type=m3u";
    // No card appears without an active profile, for a plain playlist link, or when the maximum
    // number of connections is empty. The panel account may also stand behind a get.php link with
    // a user name and password, as the next call shows.
    EXPECT_FALSE(xtreamAccountCard(std::nullopt, "2", "1", in(24h), now));
    EXPECT_FALSE(xtreamAccountCard(std::string("http://h/list.m3u"), "2", "1", in(24h), now));
    EXPECT_FALSE(xtreamAccountCard(panel, "", "1", in(24h), now));
    std::optional<XtreamAccountCard> viaPlaylist = xtreamAccountCard(getPhp, "2", "1", "", now);
    ASSERT_TRUE(viaPlaylist);
    // The maximum comes first among the arguments but second in the text: "2", "1" reads as 1 / 2.
    EXPECT_EQ(viaPlaylist->connections, "Active / Max Connections: 1 / 2");
    EXPECT_FALSE(viaPlaylist->expiry);

    struct Case {
        std::string expDate;
        bool shown;
        bool warns;
    };
    // Zero, negative and non-numeric expiries hide the line but not the card. A date warns at 3
    // days 23 hours and no longer at 4 days 1 hour. An expiry a week ago is still shown, with the
    // warning.
    const Case cases[] = {
        {"0", false, false},
        {"-5", false, false},
        {"soon", false, false},
        {in(3 * 24h + 23h), true, true},
        {in(2h), true, true},
        {in(-7 * 24h), true, true},
        {in(4 * 24h + 1h), true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expDate);
        std::optional<XtreamAccountCard> card = xtreamAccountCard(panel, "2", "1", c.expDate, now);
        ASSERT_TRUE(card);
        EXPECT_EQ(card->expiry.has_value(), c.shown);
        EXPECT_EQ(card->expiryWarns, c.warns);
    }
    // The date is the local calendar day (the tests run in Istanbul, UTC+3), DD.MM.YYYY: 22:30
    // UTC on 4 March is already 5 March there.
    std::optional<XtreamAccountCard> dated = xtreamAccountCard(panel, "2", "1", "1772663400", now);
    ASSERT_TRUE(dated && dated->expiry);
    // Only the text is compared here. Whether this fixed date warns depends on the real clock in
    // now and would change as time passes.
    EXPECT_EQ(*dated->expiry, "Expires: 05.03.2026");
}

}  // namespace
}  // namespace valdora::profiles

// The welcome form without widgets: the checks of a save, the record it stores, and the form
// filled back from a stored profile (where an edited record goes is the list owner's, tested in
// profile_list_test).
#include "app/profiles/profile_form.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/base/pin_rule.h"
#include "app/base/stored_url.h"
#include "app/core/profile_appearance.h"

namespace valdora::profiles {
namespace {

using core::ProfileRecord;
using Outcome = FormCheck::Outcome;

// Leaves isXtream at its default, so the cases built here count on a fresh ProfileForm standing on
// the playlist tab.
ProfileForm m3uForm(std::string name, std::string link) {
    ProfileForm form;
    form.name = std::move(name);
    form.m3uUrl = std::move(link);
    return form;
}

// The arguments go in untrimmed, so stray spaces and slashes reach the check exactly as a user
// would type them. m3uUrl stays empty unless a case sets it.
ProfileForm xtreamForm(std::string name, std::string server, std::string user, std::string pass) {
    ProfileForm form;
    form.isXtream = true;
    form.name = std::move(name);
    form.server = std::move(server);
    form.username = std::move(user);
    form.password = std::move(pass);
    return form;
}

// Refused carries a message key for the user, while Incomplete says only that a needed field is
// blank. The name is checked first: with both name and link empty the result is Refused with
// profile_name_required, not Incomplete.
TEST(ProfileForm, SaveChecksFollowTheSelectedTab) {
    struct Case {
        const char* label;
        ProfileForm form;
        Outcome outcome;
        std::string expected;  // the profile address, or the message key
    };
    const std::vector<Case> cases = {
        {"empty name", m3uForm("  ", "http://host/list.m3u"), Outcome::Refused,
         "profile_name_required"},
        {"empty name before an empty link", m3uForm("", ""), Outcome::Refused,
         "profile_name_required"},
        {"empty link", m3uForm("Home", "   "), Outcome::Incomplete, ""},
        {"playlist link trimmed", m3uForm(" Home ", "  http://host/list.m3u "), Outcome::Ready,
         "http://host/list.m3u"},
        {"file address", m3uForm("Home", "file:///home/u/list.m3u"), Outcome::Ready,
         "file:///home/u/list.m3u"},
        {"upper-case https link", m3uForm("Home", "HTTPS://host/a.m3u"), Outcome::Ready,
         "HTTPS://host/a.m3u"},
        {"ftp link", m3uForm("Home", "ftp://host/list.m3u"), Outcome::Refused, "invalid_m3u_url"},
        {"link without a scheme", m3uForm("Home", "host/list.m3u"), Outcome::Refused,
         "invalid_m3u_url"},
        {"server slashes stripped, fields trimmed",
         xtreamForm("Panel", "http://host:8080///", " u ", "p"), Outcome::Ready,
         "xtream://http://host:8080:::u:::p"},
        {"upper-case scheme", xtreamForm("Panel", "HTTP://host", "u", "p"), Outcome::Ready,
         "xtream://HTTP://host:::u:::p"},
        {"host and port only", xtreamForm("Panel", "host:8080", "u", "p"), Outcome::Refused,
         "invalid_server_url"},
        {"address and port only", xtreamForm("Panel", "10.0.0.2:8080", "u", "p"), Outcome::Refused,
         "invalid_server_url"},
        {"file server", xtreamForm("Panel", "file:///x", "u", "p"), Outcome::Refused,
         "invalid_server_url"},
        {"empty server", xtreamForm("Panel", " / ", "u", "p"), Outcome::Incomplete, ""},
        {"empty user name", xtreamForm("Panel", "http://host", "  ", "p"), Outcome::Incomplete, ""},
        {"empty password", xtreamForm("Panel", "http://host", "u", ""), Outcome::Incomplete, ""},
        {"the other tab's fields do not count",
         [] {
             // A good playlist link sits beside blank panel fields. The expected Incomplete shows
             // that the link neither completes the form nor gets saved in place of the panel
             // address.
             ProfileForm form = xtreamForm("Panel", "", "", "");
             form.m3uUrl = "http://host/list.m3u";
             return form;
         }(),
         Outcome::Incomplete, ""},
    };
    for (const Case& c : cases) {
        FormCheck check = checkProfileForm(c.form);
        EXPECT_EQ(check.outcome, c.outcome) << c.label;
        // The expected text changes its meaning with the outcome, so each branch compares another
        // field. Incomplete cases compare the outcome alone.
        if (c.outcome == Outcome::Ready) {
            EXPECT_EQ(check.profileUrl, c.expected) << c.label;
            // Ready playlist cases are all named Home and Ready panel cases Panel, so the tab is
            // enough to tell the name. A new Ready case has to keep to that. " Home " coming back
            // as "Home" covers the trimming of the name.
            EXPECT_EQ(check.name, std::string(c.form.isXtream ? "Panel" : "Home")) << c.label;
        } else if (c.outcome == Outcome::Refused) {
            EXPECT_EQ(check.messageKey, c.expected) << c.label;
        }
    }
}

// The two helpers answer separate questions: addressHost finds a host under rtsp and udp too,
// where isHttpAddress says false. So a host that is not empty does not mean an http address.
TEST(ProfileForm, StreamAddressesNeedAnHttpScheme) {
    struct Case {
        const char* text;
        bool http;
        std::string host;
    };
    const std::vector<Case> cases = {
        {"https://cdn.example:8443/live/a.m3u8", true, "cdn.example"},
        {"HTTP://Example/x", true, "Example"},
        {"rtsp://cam.local:554/stream", false, "cam.local"},
        {"udp://239.0.0.1:1234", false, "239.0.0.1"},
        {"not an address", false, ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(isHttpAddress(c.text), c.http) << c.text;
        EXPECT_EQ(addressHost(c.text), c.host) << c.text;
    }
}

// The stored JSON follows the record's own key order, so the order is part of what is tested and
// not only the values.
TEST(ProfileRecordBuilding, KeysInOrderAndThePinOnlyWhenSet) {
    // With no PIN the record has four keys and no empty "pin" entry. Icon 0 and colour 0 are
    // positions in the icon list and the palette. What gets stored is the icon's code point in
    // decimal and the colour as six hex digits without "#".
    ProfileRecord plain = buildProfileRecord("Home", "http://host/list.m3u", 0, 0, std::nullopt);
    std::vector<std::string> keys;
    for (const auto& [key, value] : plain) {
        keys.push_back(key);
    }
    EXPECT_EQ(keys, (std::vector<std::string>{"name", "url", "iconCode", "color"}));
    EXPECT_EQ(plain["name"], "Home");
    EXPECT_EQ(plain["url"], "http://host/list.m3u") << "the list's owner scrambles it";
    EXPECT_EQ(plain["iconCode"], std::to_string(core::kProfileIcons[0].codePoint));
    EXPECT_EQ(plain["color"], "FFC107");

    // Passing false marks "1234" as typed digits, so storedPin hashes them before they reach the
    // record.
    ProfileRecord guarded =
        buildProfileRecord("Kids", "http://host/k.m3u", 4, 3, storedPin("1234", false));
    // Stops the test on a wrong size, since std::prev on an empty record would be undefined.
    ASSERT_EQ(guarded.size(), 5u);
    EXPECT_EQ(std::prev(guarded.end())->first, "pin");
    EXPECT_EQ(guarded["pin"], base::_hashPin("1234"));
    EXPECT_EQ(guarded["iconCode"], std::to_string(core::kProfileIcons[4].codePoint));
    EXPECT_EQ(guarded["color"], "1E88E5");
}

// The flag tells a hash loaded from the store from digits just typed. Hashing a loaded hash a
// second time would leave a PIN that its owner's digits no longer match, so a flagged text passes
// through unchanged. Empty text gives nullopt, which leaves the key out of the record.
TEST(ProfileRecordBuilding, PinKeptChangedOrRemoved) {
    const std::string hash = base::_hashPin("2468");
    struct Case {
        const char* label;
        std::string pin;
        bool hashed;
        std::optional<std::string> stored;
    };
    const std::vector<Case> cases = {
        {"untouched hash kept byte for byte", hash, true, hash},
        {"new PIN hashed", "1357", false, base::_hashPin("1357")},
        {"removed", "", false, std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(storedPin(c.pin, c.hashed), c.stored) << c.label;
    }
}

// The records differ on purpose: A has no icon, colour or PIN, B has every key, and C holds its
// url as plain text. B stands second, so finding it means going past a record that does not match.
std::vector<ProfileRecord> storedList() {
    return {
        {{"name", "A"}, {"url", base::_encodeUrl("http://a/list.m3u")}},
        {{"name", "B"},
         {"url", base::_encodeUrl("xtream://http://b:8080:::u:::p")},
         {"iconCode", "58381"},
         {"color", "#43a047"},
         {"pin", "hash-of-b"}},
        {{"name", "C"}, {"url", "http://c/plain.m3u"}},
    };
}

TEST(ProfileEdit, FormFilledFromTheStoredRecord) {
    // The profile is looked up by its readable address although the stored url is encoded, so the
    // two forms have to be brought together before they are compared.
    EditFill xtream = fillFromProfile(storedList(), "xtream://http://b:8080:::u:::p");
    EXPECT_TRUE(xtream.found);
    EXPECT_TRUE(xtream.isXtream);
    EXPECT_EQ(xtream.name, "B");
    EXPECT_EQ(xtream.server, "http://b:8080");
    EXPECT_EQ(xtream.username, "u");
    EXPECT_EQ(xtream.password, "p");
    // Stored values are turned back into list positions: code point 58381 is icon 1, and "#43a047"
    // is colour 2 despite its "#" and small letters.
    EXPECT_EQ(xtream.iconIndex, 1);
    EXPECT_EQ(xtream.colorIndex, 2);
    // The stored text is handed over without a look at its form, so even a value that is no real
    // hash comes through whole.
    EXPECT_EQ(xtream.pinHash, "hash-of-b");

    EditFill playlist = fillFromProfile(storedList(), "http://a/list.m3u");
    EXPECT_TRUE(playlist.found);
    EXPECT_FALSE(playlist.isXtream);
    EXPECT_EQ(playlist.m3uUrl, "http://a/list.m3u");
    EXPECT_EQ(playlist.colorIndex, 0) << "a record without a colour shows amber";
    EXPECT_TRUE(playlist.pinHash.empty());

    std::vector<ProfileRecord> offPalette = {
        {{"name", "D"}, {"url", base::_encodeUrl("http://d")}, {"color", "123456"}}};
    // A colour outside the palette gives no position at all, unlike a missing colour, which gives
    // 0. The form can then tell "none of these" from "never chosen".
    EXPECT_EQ(fillFromProfile(offPalette, "http://d").colorIndex, std::nullopt);

    EditFill cut = fillFromProfile({}, "xtream://http://h:::user:::pa:::ss");
    EXPECT_FALSE(cut.found);
    EXPECT_TRUE(cut.isXtream);
    EXPECT_EQ(cut.password, "pa") << "a password holding \":::\" is cut";

    // The prefix alone decides the tab. With no ":::" the address cannot be split into three
    // fields, so the server stays empty instead of taking "only-server".
    EditFill broken = fillFromProfile({}, "xtream://only-server");
    EXPECT_TRUE(broken.isXtream);
    EXPECT_TRUE(broken.server.empty());
}

}  // namespace
}  // namespace valdora::profiles

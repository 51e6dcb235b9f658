// The first-screen decision from stored profiles, and the wait after repeated wrong PINs.
#include "app/core/first_screen.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/base/pin_rule.h"
#include "app/base/stored_url.h"
#include "app/core/profile_appearance.h"
#include "platform/files.h"
#include "platform/folders.h"
#include "platform/settings_store.h"
#include "tests/support/test_env.h"

namespace valdora::core {
namespace {

using std::chrono::milliseconds;

// Returns the store to the caller instead of installing it process-wide, because decideStartup
// takes the store as an argument.
std::unique_ptr<platform::SettingsStore> freshStore() {
    return platform::SettingsStore::open(testing::makeTempDir("store") + "/settings.db");
}

// Builds a profile as it is stored, with the address scrambled and the PIN hashed. The parts are
// joined without JSON escaping, so `name` must not contain quotes or backslashes. Without a PIN
// the member is left out entirely, which is not the same as an empty one.
std::string profileJson(const std::string& name, const std::string& url, bool pin) {
    std::string json = R"({"name":")" + name + R"(","url":")" + base::_encodeUrl(url) + R"(")";
    if (pin) {
        json += R"(,"pin":")" + base::_hashPin("1234") + R"(")";
    }
    return json + "}";
}

// The deciding profile is the one whose address is active, or the first in the list if no address
// is active or none matches. If it has a PIN the picker opens, otherwise the dashboard does. A PIN
// on another profile makes no difference. With no profiles the answer is Welcome, even if an
// active address is stored.
TEST(DecideStartup, ChoosesWelcomeDashboardOrPicker) {
    const std::string a = "http://a.example/list.m3u";
    const std::string b = "http://b.example/list.m3u";
    const std::string gone = "http://gone.example/list.m3u";
    struct Case {
        const char* name;
        std::optional<std::string> profiles;
        std::optional<std::string> active;  // plain; stored scrambled
        FirstScreen screen;
        // The active address if there is one, even when no profile has it any more, and otherwise
        // that of the first profile.
        std::string dashboardUrl;
        // Name of the profile whose PIN must be entered, or nullopt if no PIN is asked for.
        std::optional<std::string> gateName;
    } cases[] = {
        {"no list", std::nullopt, std::nullopt, FirstScreen::Welcome, "", std::nullopt},
        {"empty list", "[]", a, FirstScreen::Welcome, a, std::nullopt},
        {"no active, first without PIN",
         "[" + profileJson("A", a, false) + "," + profileJson("B", b, true) + "]", std::nullopt,
         FirstScreen::Dashboard, a, std::nullopt},
        {"no active, first with PIN",
         "[" + profileJson("A", a, true) + "," + profileJson("B", b, false) + "]", std::nullopt,
         FirstScreen::Picker, a, "A"},
        {"active without PIN, another with PIN",
         "[" + profileJson("A", a, true) + "," + profileJson("B", b, false) + "]", b,
         FirstScreen::Dashboard, b, std::nullopt},
        {"active with PIN",
         "[" + profileJson("A", a, false) + "," + profileJson("B", b, true) + "]", b,
         FirstScreen::Picker, b, "B"},
        {"active names no profile, first with PIN",
         "[" + profileJson("A", a, true) + "," + profileJson("B", b, false) + "]", gone,
         FirstScreen::Picker, gone, "A"},
        {"active names no profile, first without PIN",
         "[" + profileJson("A", a, false) + "," + profileJson("B", b, true) + "]", gone,
         FirstScreen::Dashboard, gone, std::nullopt},
        {"empty pin counts as none", R"([{"name":"A","url":")" + a + R"(","pin":""}])",
         std::nullopt, FirstScreen::Dashboard, a, std::nullopt},
    };
    // The last row stores its address unscrambled and expects it back unchanged, so reading a
    // profile must accept plain addresses as well.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto store = freshStore();
        if (c.profiles) {
            // If this write failed, the row would silently turn into the "no list" case, so the
            // test stops here instead.
            ASSERT_TRUE(store->setString(kProfilesKey, *c.profiles));
        }
        if (c.active) {
            // Scrambled like the addresses in the list. Both have to be made plain before they are
            // compared or returned.
            ASSERT_TRUE(store->setString(kActiveProfileUrlKey, base::_encodeUrl(*c.active)));
        }
        StartupChoice choice = decideStartup(*store);
        EXPECT_EQ(choice.screen(), c.screen);
        // The Welcome screen opens no dashboard, so the address in those rows is not checked.
        if (c.screen != FirstScreen::Welcome) {
            EXPECT_EQ(choice.dashboardUrl(), c.dashboardUrl);
        }
        EXPECT_EQ(choice.pinGate, c.gateName.has_value());
        if (c.gateName) {
            // Ends the test if the profile is missing, before the next line dereferences it.
            ASSERT_TRUE(choice.gateProfile);
            EXPECT_EQ(choice.gateProfile->at("name"), *c.gateName);
        }
    }
}

TEST(DecideStartup, ProfilesKeepTheirOrderAndFieldsWithPlainUrls) {
    auto store = freshStore();
    // The first profile has extra fields that the startup decision does not need but must pass on.
    // The second has no url, which must not make the list unreadable.
    ASSERT_TRUE(store->setString(kProfilesKey,
                                 R"([{"name":"Z","url":")" + base::_encodeUrl("http://z.example/") +
                                     R"(","iconCode":"58381","color":"E53935"},{"name":"A"}])"));
    ASSERT_TRUE(store->setString(kActiveProfileUrlKey, ""));
    StartupChoice choice = decideStartup(*store);
    ASSERT_EQ(choice.profiles.size(), 2u);
    EXPECT_EQ(choice.profiles[0].at("name"), "Z");
    EXPECT_EQ(choice.profiles[0].at("url"), "http://z.example/");
    EXPECT_EQ(choice.profiles[0].at("color"), "E53935");
    EXPECT_EQ(choice.profiles[1].at("url"), "") << "a missing url counts as empty";
    EXPECT_FALSE(choice.activeUrl) << "an empty active address is none";
}

TEST(DecideStartup, AnUnreadableListMeansWelcomeAndIsKeptAside) {
    // No JSON, an object in place of the array, an array of strings, and a pin that is a number.
    // One bad field makes the whole list unreadable, so the profile is not shown without its lock.
    const char* unreadable[] = {"not json", R"({"name":"A"})", R"(["A"])",
                                R"([{"name":"A","pin":1234}])"};
    for (const char* text : unreadable) {
        SCOPED_TRACE(text);
        // Each text gets a new store, so the aside key can only hold that text. The data folder is
        // shared by all four, and their files collect there for the check after the loop.
        auto store = freshStore();
        ASSERT_TRUE(store->setString(kProfilesKey, text));
        StartupChoice choice = decideStartup(*store);
        EXPECT_EQ(choice.screen(), FirstScreen::Welcome);
        EXPECT_TRUE(choice.profiles.empty());
        EXPECT_EQ(store->getString(kUnreadableProfilesKey), std::optional<std::string>(text));
        EXPECT_EQ(store->getString(kProfilesKey), std::optional<std::string>(text))
            << "the stored list itself is left as it was";
    }
    // Each text kept aside is also a file of its own, which a later one never replaces.
    std::vector<std::string> copies;
    // Only the start of the file names is known, so the files are found by prefix and compared by
    // content.
    for (const std::string& name : platform::files::listDir(platform::folders::dataDir())) {
        if (name.starts_with("iptv_profiles_unreadable-")) {
            copies.push_back(testing::readAll(platform::folders::dataDir() + "/" + name));
        }
    }
    // Both lists are sorted because the folder listing need not follow the order of writing. The
    // comparison wants exactly these four texts, so a file with this prefix left in the data
    // folder by another test would fail it.
    std::sort(copies.begin(), copies.end());
    std::vector<std::string> expected(std::begin(unreadable), std::end(unreadable));
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(copies, expected);
}

// Text set aside by an earlier start must outlive later good starts, or the only copy under that
// key would be lost once a new list is saved.
TEST(DecideStartup, AReadableListLeavesTheAsideKeyAlone) {
    auto store = freshStore();
    ASSERT_TRUE(store->setString(kUnreadableProfilesKey, "older text"));
    ASSERT_TRUE(store->setString(kProfilesKey, "[" + profileJson("A", "http://a/", false) + "]"));
    (void)decideStartup(*store);
    EXPECT_EQ(store->getString(kUnreadableProfilesKey), std::optional<std::string>("older text"));
}

TEST(PinBackoff, WaitGrowsFromTheThirdWrongPinAndIsCapped) {
    // The first two mistakes are free. From the third on the wait doubles: 1000 ms at 3, 2000 at 4
    // and 16000 at 7. At 8 it would be 32000, so the cap of 30000 applies. The row for 40 guards
    // against overflow, since doubling that often without a cap goes far beyond 32 bits.
    struct Case {
        int wrong;
        long ms;
    } cases[] = {{0, 0},    {1, 0},    {2, 0},     {3, 1000},  {4, 2000},
                 {5, 4000}, {6, 8000}, {7, 16000}, {8, 30000}, {40, 30000}};
    for (const Case& c : cases) {
        EXPECT_EQ(base::PinBackoff::delayAfter(c.wrong), milliseconds(c.ms)) << c.wrong;
    }
}

// recordWrong counts the mistake first and then returns the wait for the new count, so the third
// call is the first to give 1000 ms.
TEST(PinBackoff, ARightPinStartsTheCountAgain) {
    base::PinBackoff backoff;
    EXPECT_EQ(backoff.recordWrong(), milliseconds(0));
    EXPECT_EQ(backoff.recordWrong(), milliseconds(0));
    EXPECT_EQ(backoff.recordWrong(), milliseconds(1000));
    EXPECT_EQ(backoff.recordWrong(), milliseconds(2000));
    backoff.recordRight();
    EXPECT_EQ(backoff.wrongInRow(), 0);
    // The count is 1 again and the wait is 0. Had the right PIN not cleared it, this would be the
    // fifth mistake and cost 4000 ms.
    EXPECT_EQ(backoff.recordWrong(), milliseconds(0));
}

}  // namespace
}  // namespace valdora::core

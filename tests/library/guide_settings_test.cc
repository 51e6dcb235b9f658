/*
 * Checks how guide programmes are placed in time, which card the load state gives, and how a guide
 * address is saved and reloaded. The first two tests are plain tables over pure functions. The
 * fixture tests run saveEpgUrl and reloadEpg to their end against a test provider, sharing one
 * settings store and one EpgService. The stored address links the two calls: a save writes it and
 * then loads from it, a reload starts from what the store holds.
 */
#include "app/library/guide_settings.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "app/base/app_notifiers.h"
#include "platform/clock.h"
#include "tests/guide/xmltv_test_support.h"
#include "tests/support/provider.h"
#include "tests/support/test_env.h"

namespace valdora::library {
namespace {

using namespace std::chrono_literals;
using guide::EpgProgram;
using guide::EpgService;
using guide::testing::document;
using guide::testing::programme;
using guide::testing::utc;

// Both bounds are strict, and a programme is past only when its end lies before now. With now at
// 12:00, 11:00 to 12:00 and 12:00 to 13:00 are both Later, while 10:00 to 11:59:59 is Past.
TEST(GuideRows, CurrentIsStrictlyInsideAndPastHasEnded) {
    // startTimeText gives local time, so the zone is pinned; the classification compares instants
    // and does not depend on it.
    const valdora::testing::ScopedTimeZone zone("Europe/Istanbul");
    const auto now = utc(2024, 3, 1, 12, 0, 0);
    struct Case {
        const char* what;
        guide::TimePoint start, end;
        ProgramTime expected;
    };
    const Case cases[] = {
        {"around now", now - 30min, now + 30min, ProgramTime::Current},
        {"starts now", now, now + 1h, ProgramTime::Later},
        {"ends now", now - 1h, now, ProgramTime::Later},
        {"ended", now - 2h, now - 1s, ProgramTime::Past},
        {"later", now + 1h, now + 2h, ProgramTime::Later},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(classifyProgram(EpgProgram{"T", c.start, c.end, ""}, now), c.expected) << c.what;
    }
    // 20:30 UTC is 23:30 in Istanbul.
    EXPECT_EQ(startTimeText(EpgProgram{"T", utc(2024, 2, 29, 20, 30, 0), now, ""}), "23:30");
}

// The inputs overlap so that the precedence shows: the first row sets loading, loaded, error and
// status together and loading wins. Each later row drops the strongest input left, until two empty
// strings fall through to the default text.
TEST(GuideStatusCard, LoadingThenLoadedThenErrorThenTheStatusText) {
    base::appLanguage().set("en");
    struct Case {
        bool loading, loaded;
        const char* error;
        const char* status;
        EpgCard expected;
    };
    const Case cases[] = {
        {true, true, "Hata", "x", {EpgCardKind::Loading, "Loading EPG..."}},
        {false, true, "Hata", "x", {EpgCardKind::Loaded, "EPG loaded successfully"}},
        {false, false, "Hata", "x", {EpgCardKind::Error, "Hata"}},
        {false, false, "", "Saved", {EpgCardKind::Info, "Saved"}},
        {false, false, "", "", {EpgCardKind::Info, "No program info"}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(epgStatusCard(c.loading, c.loaded, c.error, c.status), c.expected)
            << c.loading << c.loaded << c.error << c.status;
    }
}

class GuideSettingsTest : public ::testing::Test {
protected:
    void SetUp() override {
        base::appLanguage().set("en");
        store = platform::SettingsStore::open(testing::makeTempDir("store") + "/settings.db");
        provider.put("a.xml", document(programme("a", base, base + 1h, "A")));
        provider.put("b.xml", document(programme("b", base, base + 1h, "B")));
    }
    // Takes the task by value so that it lives in this frame while the loop runs. The check is an
    // EXPECT because a gtest ASSERT cannot be used in a function that returns a value.
    std::optional<std::string> run(platform::Task<std::optional<std::string>> task) {
        EXPECT_TRUE(platform::runUntilDone(task, 30000));
        return task.result();
    }
    // Integer division rounds the wall clock down to the full hour (7265 s becomes 7200 s), so a
    // programme from base to base + 1h surrounds the present.
    const guide::TimePoint base =
        guide::testing::fromSeconds(guide::testing::toSeconds(platform::wallNow()) / 3600 * 3600);
    std::unique_ptr<platform::SettingsStore> store;
    valdora::testing::Provider provider;
    // Declared after the provider, so it is destroyed before the server it loads from.
    EpgService service{std::chrono::milliseconds(20000)};
};

TEST_F(GuideSettingsTest, SaveStoresTrimmedAndABlankFieldLoadsNothing) {
    EXPECT_EQ(run(saveEpgUrl(*store, service, "  " + provider.url("/a.xml") + " \t")),
              "EPG loaded successfully");
    EXPECT_EQ(store->getString(kEpgUrlOverrideKey), provider.url("/a.xml"));
    EXPECT_TRUE(service.hasData("a"));

    // Blanks trim to an empty string, which is stored as such rather than removing the key. No
    // load starts, hence no status text.
    EXPECT_EQ(run(saveEpgUrl(*store, service, "   ")), std::nullopt);
    EXPECT_EQ(store->getString(kEpgUrlOverrideKey), "");
    EXPECT_TRUE(service.hasData("a")) << "the loaded guide stays";

    // Reload reads the store, not a field: nothing is stored now.
    EXPECT_EQ(run(reloadEpg(*store, service)), std::nullopt);
    EXPECT_TRUE(service.hasData("a"));
}

TEST_F(GuideSettingsTest, ReloadFetchesTheStoredAddressAgainAndReportsFailures) {
    store->setString(kEpgUrlOverrideKey, provider.url("/a.xml"));
    EXPECT_EQ(run(reloadEpg(*store, service)), "EPG loaded successfully");
    // The document behind the unchanged address is swapped, so "a2" can appear only if the second
    // reload really asks the server again.
    provider.put("a.xml", document(programme("a2", base, base + 1h, "A2")));
    EXPECT_EQ(run(reloadEpg(*store, service)), "EPG loaded successfully");
    EXPECT_TRUE(service.hasData("a2")) << "the same address is fetched again";

    store->setString(kEpgUrlOverrideKey, provider.url("/missing.xml"));
    std::optional<std::string> status = run(reloadEpg(*store, service));
    // The earlier success does not outlast a failed reload, and the returned status is the text
    // the error notifier holds.
    EXPECT_FALSE(service.isLoaded());
    ASSERT_TRUE(status);
    EXPECT_EQ(*status, service.errorNotifier.value());
    EXPECT_FALSE(status->empty());
}

TEST_F(GuideSettingsTest, ASaveDuringARunningLoadEndsWithTheSavedGuideOnly) {
    // The delayed answer keeps the first load running while the save is made. isLoading is already
    // true before the loop has run, so the load starts within the call itself.
    auto running = service.loadEpg(provider.url("/a.xml?delay_head=1500"));
    ASSERT_TRUE(service.isLoading());
    auto saved = saveEpgUrl(*store, service, provider.url("/b.xml"));
    ASSERT_TRUE(platform::runUntilDone(running, 30000));
    EXPECT_EQ(run(std::move(saved)), "EPG loaded successfully");
    EXPECT_FALSE(service.isLoading());
    EXPECT_EQ(service.loadedUrl(), provider.url("/b.xml"));
    EXPECT_TRUE(service.hasData("b"));
    // The saved guide replaces the one from the first load; the two are not merged.
    EXPECT_FALSE(service.hasData("a"));
}

}  // namespace
}  // namespace valdora::library

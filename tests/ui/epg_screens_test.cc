// The guide pages in a window: the settings card follows a load that runs when the page opens,
// a blank save changes nothing on the card, and one channel's guide lists today's programmes
// with yesterday's late one first and the one on air marked.
#include <gtest/gtest.h>

#include <glib.h>

#include <memory>
#include <string>

#include "app/base/app_notifiers.h"
#include "app/library/guide_settings.h"
#include "app/library/ui/epg_guide_screen.h"
#include "app/library/ui/epg_settings_screen.h"
#include "engine/navigator.h"
#include "platform/clock.h"
#include "platform/settings_store.h"
#include "tests/guide/xmltv_test_support.h"
#include "tests/support/gtk_test_env.h"
#include "tests/support/provider.h"
#include "tests/support/test_env.h"

namespace valdora::library {
namespace {

using namespace std::chrono_literals;
using guide::testing::document;
using guide::testing::programme;
using testing::findWidget;
using testing::pumpUntil;

// Local midnight of today, by the clock the guide reads.
guide::TimePoint localMidnight() {
    GDateTime* now =
        g_date_time_new_from_unix_local(guide::testing::toSeconds(platform::wallNow()));
    GDateTime* midnight =
        g_date_time_new_local(g_date_time_get_year(now), g_date_time_get_month(now),
                              g_date_time_get_day_of_month(now), 0, 0, 0);
    const auto at = guide::testing::fromSeconds(g_date_time_to_unix(midnight));
    g_date_time_unref(midnight);
    g_date_time_unref(now);
    return at;
}

std::vector<std::string> labels(Gtk::Widget& root) {
    std::vector<std::string> out;
    findWidget(root, [&](Gtk::Widget& w) {
        if (auto* label = dynamic_cast<Gtk::Label*>(&w)) {
            out.push_back(label->get_text());
        }
        return false;
    });
    return out;
}

class EpgScreens : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ASSERT_TRUE(testing::startGtk()) << "no display"; }
    void SetUp() override {
        platform::useSettingsStore(
            platform::SettingsStore::open(testing::makeTempDir("store") + "/settings.db"));
        base::appLanguage().set("en");
    }
    valdora::testing::Provider provider;
    guide::EpgService service{std::chrono::milliseconds(20000)};
    engine::Navigator navigator;
};

TEST_F(EpgScreens, TheCardFollowsARunningLoadAndABlankSaveLeavesIt) {
    const auto now = platform::wallNow();
    provider.put("g.xml", document(programme("c1", now - 10min, now + 50min, "On Air")));
    auto running = service.loadEpg(provider.url("/g.xml?delay_head=1000"));
    auto screen = std::make_unique<EpgSettingsScreen>(service);
    EpgSettingsScreen* page = screen.get();
    navigator.push(std::move(screen));
    EXPECT_EQ(page->cardText(), "Loading EPG...");
    ASSERT_TRUE(platform::runUntilDone(running, 30000));
    EXPECT_EQ(page->cardText(), "EPG loaded successfully");

    page->field().set_text("   ");
    auto save = page->_save();
    ASSERT_TRUE(platform::runUntilDone(save));
    EXPECT_EQ(platform::settings().getString(kEpgUrlOverrideKey), "");
    EXPECT_TRUE(service.isLoaded());
    EXPECT_EQ(page->cardText(), "EPG loaded successfully");
}

TEST_F(EpgScreens, TodaysGuideStartsWithYesterdaysLateProgrammeAndMarksTheCurrentOne) {
    const auto midnight = localMidnight();
    const auto now = midnight + 10h;
    const std::vector<guide::EpgProgram> today = {
        {"Late Show", midnight - 30min, midnight + 30min, ""},
        {"On Air", now - 10min, now + 10min, ""},
        {"Starts Now", now, now + 30min, "Later today"},
    };
    EpgGuideScreen guideScreen("One", "", today, now);
    EXPECT_EQ(guideScreen.rowCount(), 3u);
    const std::vector<std::string> shown = labels(guideScreen);
    auto at = [&](const std::string& text) {
        return std::find(shown.begin(), shown.end(), text) - shown.begin();
    };
    EXPECT_LT(at("23:30"), at("Late Show"));
    EXPECT_LT(at("Late Show"), at("On Air"));
    EXPECT_LT(at("On Air"), at("Starts Now"));
    // One programme on air: the badge once; the next one shows its description.
    EXPECT_EQ(std::count(shown.begin(), shown.end(), "Now"), 1);
    EXPECT_LT(at("Later today"), static_cast<long>(shown.size()));
}

TEST_F(EpgScreens, AChannelTheGuideDoesNotKnowShowsNoProgrammeInfo) {
    const auto now = platform::wallNow();
    provider.put("g.xml", document(programme("c1", now - 10min, now + 10min, "On Air")));
    auto load = service.loadEpg(provider.url("/g.xml"));
    ASSERT_TRUE(platform::runUntilDone(load, 30000));
    ASSERT_TRUE(service.isLoaded());
    EpgGuideScreen known("c1", "One", "", service, now);
    EXPECT_EQ(known.rowCount(), 1u);
    for (const char* unknown : {"", "nobody"}) {
        EpgGuideScreen none(unknown, "Two", "", service, now);
        EXPECT_EQ(none.rowCount(), 0u) << unknown;
        const std::vector<std::string> texts = labels(none);
        EXPECT_NE(std::find(texts.begin(), texts.end(), "No program info"), texts.end());
    }
}

}  // namespace
}  // namespace valdora::library

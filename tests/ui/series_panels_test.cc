// The entries panel of an opened title (season chips, episode rows, keys and taps) and the
// information panel (guide block and button per mode, download button from the stored
// downloads, favourite heart).
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/base/app_notifiers.h"
#include "app/browser/ui/entries_panel.h"
#include "app/browser/ui/info_panel.h"
#include "app/guide/epg_service.h"
#include "app/media/download_records.h"
#include "platform/clock.h"
#include "platform/settings_store.h"
#include "platform/task.h"
#include "tests/guide/xmltv_test_support.h"
#include "tests/support/gtk_test_env.h"
#include "tests/support/provider.h"
#include "tests/support/test_env.h"
#include "tests/support/virtual_list_events.h"

namespace valdora::browser {
namespace {

using catalogue::ChannelRecord;
using testing::pumpFor;
using testing::pumpUntil;
using Texts = std::vector<std::string>;

class SeriesPanels : public ::testing::Test {
protected:
    void SetUp() override {
        // A fatal failure here keeps the test body from running, so the tests can count on the
        // window being there.
        ASSERT_TRUE(testing::startGtk()) << "no display";
        platform::useSettingsStore(
            platform::SettingsStore::open(testing::makeTempDir("settings") + "/settings.db"));
        base::appLanguage().set("en");
        // A plain Gtk::Window member would be built before SetUp runs, and so before GTK is
        // started.
        m_window = std::make_unique<Gtk::Window>();
        window().set_default_size(900, 700);
    }

    // Made once GTK is up.
    Gtk::Window& window() { return *m_window; }
    std::unique_ptr<Gtk::Window> m_window;
};

// An empty season or info leaves the key out of the record altogether, so the panel meets an entry
// without the field and not one with an empty value. The name is made from the url: "a" gives
// "Atlas a".
ChannelRecord episode(std::string_view season, std::string_view url, std::string_view info = "") {
    ChannelRecord::Builder b;
    b.set("name", "Atlas " + std::string(url)).set("url", url).set("type", "Series");
    if (!season.empty()) {
        b.set("season", season);
    }
    if (!info.empty()) {
        b.set("episodeInfo", info);
    }
    return b.build();
}

// Reads the accessible names, so chips and rows can be compared by one text each, whatever widgets
// a row is made of.
Texts labelsOf(const std::vector<Gtk::Button*>& buttons) {
    Texts out;
    for (Gtk::Button* b : buttons) {
        out.push_back(b->get_accessible()->get_name());
    }
    return out;
}

bool hasClass(Gtk::Widget& w, const char* name) {
    return w.get_style_context()->has_class(name);
}

struct Recorded {
    std::vector<std::string> seasons;
    std::vector<std::string> tapped;
    std::vector<std::string> fullScreen;
    int backs = 0;
};

// The callbacks keep a reference to `r`, so it has to outlive the panel. The tests declare it
// before the panel, which is therefore destroyed first.
EntriesPanel::Actions recordInto(Recorded& r) {
    EntriesPanel::Actions a;
    a.back = [&r] { ++r.backs; };
    a.chooseSeason = [&r](std::string s) { r.seasons.push_back(s); };
    a.tapEpisode = [&r](ChannelRecord e) { r.tapped.emplace_back(e.get("url")); };
    a.openFullscreen = [&r](ChannelRecord e) { r.fullScreen.emplace_back(e.get("url")); };
    return a;
}

TEST_F(SeriesPanels, SeasonChipsRowsKeysAndTaps) {
    Recorded r;
    EntriesPanel panel(recordInto(r));
    window().add(panel);
    window().show_all();
    testing::activate(window());
    // The entry without a season counts as season 1, which then holds c, d and c in list order.
    // The url "c" appears twice on purpose, and the seasons are not in order.
    const std::vector<ChannelRecord> entries{episode("2", "a"), episode("10", "b"),
                                             episode("", "c"), episode("1", "d", "S01E02"),
                                             episode("1", "c")};
    // The view holds a pointer to `entries`, so the vector has to stay alive while the view is in
    // use. Season 1 is selected and "c" is the chosen url.
    EntriesPanel::View view{"Atlas", &entries, "1", std::string("c"), std::nullopt, std::nullopt};
    panel.update(view);
    pumpFor(100);

    // The chips are sorted by number: sorted as text, 10 would come before 2. The entry without a
    // season adds no chip of its own.
    EXPECT_EQ(labelsOf(panel.seasonChips()), (Texts{"SEASON 1", "SEASON 2", "SEASON 10"}));
    EXPECT_TRUE(hasClass(*panel.seasonChips()[0], "chosen"));
    EXPECT_FALSE(hasClass(*panel.seasonChips()[1], "chosen"));
    // The count covers the whole title and not just the selected season, and the two entries with
    // the same url count separately: 2, 10, none, 1 and 1 make five episodes in three seasons.
    EXPECT_EQ(panel.countLine().get_text(), "3 Seasons · 5 Episodes");
    // Labels by "episodeInfo", else by position; both rows with the chosen url are current.
    EXPECT_EQ(labelsOf(panel.episodeRows()), (Texts{"Episode 1", "S01E02", "Episode 3"}));
    // A row is matched by its url alone, so the c without a season and the c of season 1 are both
    // marked, while d between them is not.
    EXPECT_TRUE(hasClass(*panel.episodeRows()[0], "current"));
    EXPECT_FALSE(hasClass(*panel.episodeRows()[1], "current"));
    EXPECT_TRUE(hasClass(*panel.episodeRows()[2], "current"));
    // No season download yet: the control is there and disabled.
    EXPECT_TRUE(panel.seasonDownloadButton().get_visible());
    EXPECT_FALSE(panel.seasonDownloadButton().get_sensitive());

    // The action gets the bare season "10" and not the chip's label. The click only reports the
    // choice: the rows stay those of season 1 until update() is given another selectedSeason, so
    // row 1 below is still d.
    panel.seasonChips()[2]->clicked();
    EXPECT_EQ(r.seasons, Texts{"10"});

    panel.episodeRows()[1]->clicked();
    EXPECT_EQ(r.tapped, Texts{"d"});
    EXPECT_TRUE(r.fullScreen.empty());

    // Enter on a focused row plays it full screen and does not press the row; the keypad's
    // Enter never plays full screen (it presses the row like a tap).
    panel.episodeRows()[1]->grab_focus();
    testing::tapKey(window(), GDK_KEY_KP_Enter);
    pumpFor(50);
    EXPECT_TRUE(r.fullScreen.empty());
    // The keypad's Enter pressed the row and so recorded a tap. It is cleared here, so that an
    // entry found after Return can only come from Return.
    r.tapped.clear();
    testing::tapKey(window(), GDK_KEY_Return);
    pumpFor(50);
    EXPECT_EQ(r.fullScreen, Texts{"d"});
    EXPECT_TRUE(r.tapped.empty());

    // A click on a row's full-screen button plays that episode full screen; it is no tap on
    // the row.
    r.fullScreen.clear();
    r.tapped.clear();
    // The button lies inside a row that is itself a button, so the click is sent as pointer
    // events. Calling clicked() would skip the event handling that decides which of the two gets
    // it.
    ASSERT_TRUE(testing::pointerClick(panel.episodeFullScreenButton(1)));
    // Waits for either action and then a little longer, so that a tap arriving after the
    // full-screen call is caught as well.
    EXPECT_TRUE(pumpUntil([&] { return !r.fullScreen.empty() || !r.tapped.empty(); }, 3000));
    pumpFor(100);
    EXPECT_EQ(r.fullScreen, Texts{"d"});
    EXPECT_TRUE(r.tapped.empty()) << "the click pressed the row";
    // A click on the row beside the button is a tap.
    ASSERT_TRUE(testing::pointerClick(*panel.episodeRows()[0]));
    EXPECT_TRUE(pumpUntil([&] { return !r.tapped.empty(); }, 3000));
    EXPECT_EQ(r.tapped, Texts{"c"});
    // Still only the d from before, so the click on the row added no full-screen call.
    EXPECT_EQ(r.fullScreen, Texts{"d"});

    // Another season's rows; the chips stay the same widgets.
    Gtk::Button* firstChip = panel.seasonChips()[0];
    view.selectedSeason = "10";
    panel.update(view);
    // Compares the pointers, as equal labels would not show that the chip was kept. A rebuilt chip
    // would lose the keyboard focus it had.
    EXPECT_EQ(panel.seasonChips()[0], firstChip);
    EXPECT_TRUE(hasClass(*panel.seasonChips()[2], "chosen"));
    // Season 10 holds only b, which has no episodeInfo, so its label comes from its place within
    // the season and not from its place in the whole list.
    EXPECT_EQ(labelsOf(panel.episodeRows()), Texts{"Episode 1"});
}

TEST_F(SeriesPanels, TitleThatIsNoSeriesHasNoChipsAndOneSeasonCount) {
    Recorded r;
    EntriesPanel panel(recordInto(r));
    window().add(panel);
    window().show_all();
    // The first and third films have no season and so fall under season 1, while the second is in
    // season 2. That makes two seasons in the count line, although no chips are shown for a title
    // of this type.
    const std::vector<ChannelRecord> entries{
        ChannelRecord{{"name", "Film"}, {"url", "1"}, {"type", "Movie"}},
        ChannelRecord{{"name", "Film"}, {"url", "2"}, {"type", "Movie"}, {"season", "2"}},
        ChannelRecord{{"name", "Film"}, {"url", "3"}, {"type", "Movie"}}};
    panel.update(
        {"Film", &entries, "1", std::nullopt, std::string("http://b"), std::string("Overview")});
    pumpFor(50);
    // A summary text was passed in, so it is hidden because the entries are no series and not
    // because there is nothing to show.
    EXPECT_FALSE(panel.summary().get_visible());
    EXPECT_TRUE(panel.seasonChips().empty());
    // The count line counts the seasons of every entry, series or not.
    EXPECT_EQ(panel.countLine().get_text(), "2 Seasons · 3 Episodes");
    // The films with urls 1 and 3 are listed. They are numbered by their place among the shown
    // rows, so the third film becomes Episode 2.
    EXPECT_EQ(labelsOf(panel.episodeRows()), (Texts{"Episode 1", "Episode 2"}));
}

TEST_F(SeriesPanels, CompactBelow420Pixels) {
    Recorded r;
    EntriesPanel panel(recordInto(r));
    window().add(panel);
    window().set_default_size(600, 380);
    window().show_all();
    const std::vector<ChannelRecord> entries{episode("1", "a")};
    panel.update({"Atlas", &entries, "1", std::nullopt, std::nullopt, std::nullopt});
    // The panel follows the height it is given, which changes only once the window has been laid
    // out, hence the waits. update() is not called again after the resize: 380 pixels make the
    // panel compact and 700 undo it.
    ASSERT_TRUE(pumpUntil([&] { return panel.compact(); }, 2000));
    window().resize(600, 700);
    ASSERT_TRUE(pumpUntil([&] { return !panel.compact(); }, 2000));
}

class InfoPanels : public SeriesPanels {
protected:
    void SetUp() override {
        // Comes first because it starts GTK and opens the settings store that the panels read.
        SeriesPanels::SetUp();
        using namespace guide::testing;
        // The time is read once, so the two programmes meet exactly. The first began 30 minutes
        // ago and ends in 30, which makes it the current one; the second starts at that moment and
        // is therefore the next.
        const auto now = platform::wallNow();
        provider.put("guide.xml", document(programme("news.tr", now - std::chrono::minutes(30),
                                                     now + std::chrono::minutes(30), "News Hour") +
                                           programme("news.tr", now + std::chrono::minutes(30),
                                                     now + std::chrono::minutes(90), "Late Show")));
    }

    // Kept out of SetUp so that a test can look at a panel before there is any guide data. A
    // failed ASSERT in here leaves only this helper, and the calling test goes on.
    void loadGuide() {
        auto load = guide.loadEpg(provider.url("/guide.xml"));
        ASSERT_TRUE(platform::runUntilDone(load, 20000));
        ASSERT_TRUE(guide.isLoaded());
    }

    testing::Provider provider;
    guide::EpgService guide{std::chrono::milliseconds(10000)};
};

TEST_F(InfoPanels, LiveChannelShowsTheGuideAndItsButtonOnlyWithData) {
    std::vector<std::string> guides;
    InfoPanel::Actions actions;
    actions.openGuide = [&](std::string id, std::string name, std::string logo) {
        // The bars keep the three values apart, so an empty one can still be seen in the
        // comparison.
        guides.push_back(id + "|" + name + "|" + logo);
    };
    InfoPanel panel(actions, guide);
    window().add(panel);
    window().show_all();
    const ChannelRecord channel{{"name", "News 24"},
                                {"tvgId", "news.tr"},
                                {"url", "u"},
                                {"category", "TV"},
                                {"type", "Live"}};
    panel.update({channel, "Live", false, std::nullopt, std::nullopt});
    EXPECT_EQ(panel.nameLabel().get_text(), "News 24");
    EXPECT_EQ(panel.categoryLabel().get_text(), "TV");
    // The channel has a tvgId, so the button is hidden only because no guide has been loaded.
    EXPECT_FALSE(panel.guideButton().get_visible()) << "no guide loaded yet";
    EXPECT_FALSE(panel.downloadButton().get_visible());

    loadGuide();
    // The block follows the guide without a rebuild; the button waits for the next one.
    EXPECT_TRUE(panel.guideBox().get_visible());
    EXPECT_EQ(panel.guideBox().currentTitle().get_text(), "News Hour");
    EXPECT_EQ(panel.guideBox().nextTitle().get_text(), "Late Show");
    EXPECT_FALSE(panel.guideButton().get_visible());
    // The same values as before; only the guide has changed since. The button's visibility is
    // decided during update(), so this call is what makes it appear.
    panel.update({channel, "Live", false, std::nullopt, std::nullopt});
    EXPECT_TRUE(panel.guideButton().get_visible());
    panel.guideButton().clicked();
    // The channel has no logo, so the text ends right after the second bar.
    EXPECT_EQ(guides, Texts{"news.tr|News 24|"});

    // Two ways for a channel to have no guide data: no id to look up, and an id for which the
    // guide holds no programmes. The guide is loaded by now and the button was visible, so each
    // update has to hide it again.
    struct Case {
        const char* what;
        ChannelRecord entry;
    } without[] = {
        {"no tvgId", ChannelRecord{{"name", "Quiet"}, {"url", "q"}, {"type", "Live"}}},
        {"not in the guide", ChannelRecord{{"name", "X"}, {"tvgId", "x.tr"}, {"type", "Live"}}},
    };
    for (const auto& c : without) {
        panel.update({c.entry, "Live", false, std::nullopt, std::nullopt});
        EXPECT_FALSE(panel.guideButton().get_visible()) << c.what;
        EXPECT_FALSE(panel.guideBox().get_visible()) << c.what;
    }
}

TEST_F(InfoPanels, DownloadButtonFollowsTheStoredDownloadsAndTheHeartTheFavourites) {
    std::vector<std::string> downloads;
    std::vector<std::string> hearts;
    InfoPanel::Actions actions;
    actions.download = [&](ChannelRecord e) { downloads.emplace_back(e.get("url")); };
    actions.toggleFavorite = [&](ChannelRecord e) { hearts.emplace_back(e.get("url")); };
    InfoPanel panel(actions, guide);
    window().add(panel);
    window().show_all();
    const std::string folder = testing::makeTempDir("downloads");
    const std::string one = folder + "/1.mp4";
    const std::string two = folder + "/2.mp4";
    // Both paths name real files, so the outcome does not depend on how a record with a missing
    // file is treated.
    testing::writeAll(one, "film");
    testing::writeAll(two, "film");
    // The sourceUrl of the record matches the url of the entry `done`. Nothing is stored for
    // `fresh` yet, so the two entries should get different buttons.
    ASSERT_TRUE(platform::settings().setString(
        media::kDownloadedItemsKey, R"([{"path":")" + one + R"(","sourceUrl":"done"}])"));
    const ChannelRecord done{{"name", "Done"}, {"url", "done"}, {"type", "Movie"}};
    const ChannelRecord fresh{{"name", "Fresh"}, {"url", "fresh"}, {"type", "Movie"}};

    panel.update({done, "Movie", true, std::nullopt, std::nullopt});
    // Waits, because the stored downloads may be looked up after update() has returned.
    ASSERT_TRUE(pumpUntil([&] { return !panel.downloadButton().get_visible(); }, 2000));
    EXPECT_FALSE(panel.guideBox().get_visible());
    panel.favoriteButton().clicked();
    EXPECT_EQ(hearts, Texts{"done"});

    panel.update({fresh, "Movie", false, std::nullopt, std::nullopt});
    // Checked straight after update() and again after a pause, so that a late result, such as one
    // for the entry shown before, cannot hide the button unnoticed.
    EXPECT_TRUE(panel.downloadButton().get_visible());
    pumpFor(100);
    EXPECT_TRUE(panel.downloadButton().get_visible());
    panel.downloadButton().clicked();
    EXPECT_EQ(downloads, Texts{"fresh"});

    // A finished download is seen once the running downloads change, without another build.
    ASSERT_TRUE(platform::settings().setString(
        media::kDownloadedItemsKey, R"([{"path":")" + one + R"(","sourceUrl":"done"},{"path":")" +
                                        two + R"(","sourceUrl":"fresh"}])"));
    // Storing the record does not reach the panel by itself; the change in the running downloads
    // makes it look again. The object is left as constructed and says nothing about `fresh`, since
    // only the change matters.
    media::_registerActiveDownload(std::make_shared<media::ActiveDownload>());
    ASSERT_TRUE(pumpUntil([&] { return !panel.downloadButton().get_visible(); }, 2000));
    // The running downloads are kept outside the fixture, so the entry is taken out again before
    // the next test.
    media::_unregisterActiveDownload("");
}

TEST_F(InfoPanels, SeriesModeShowsTheSummary) {
    // No button is pressed in this test, so the panel can do without actions.
    InfoPanel panel({}, guide);
    window().add(panel);
    window().show_all();
    const ChannelRecord ep{{"name", "Atlas S01E01"}, {"url", "e"}, {"type", "Series"}};
    panel.update({ep, "Series", false, std::string("A long story"), std::nullopt});
    EXPECT_TRUE(panel.summaryLabel().get_visible());
    EXPECT_EQ(panel.summaryLabel().get_text(), "A long story");
    // The entry and its summary are the same as above and only the mode differs. The mode
    // therefore decides whether the summary is shown, and not the entry's own type, which is still
    // "Series".
    panel.update({ep, "Movie", false, std::string("A long story"), std::nullopt});
    EXPECT_FALSE(panel.summaryLabel().get_visible());
}

}  // namespace
}  // namespace valdora::browser

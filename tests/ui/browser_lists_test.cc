// The content browser's own lists in a window: continue watching from the stored history, a
// favourite toggled in the favourites mode, ratings kept across modes and shown on the thumb
// buttons, recommendations, and TMDB posters and summaries from the test provider.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <memory>
#include <string>
#include <vector>

#include "app/base/app_notifiers.h"
#include "app/base/stored_url.h"
#include "app/browser/ui/continue_watching_view.h"
#include "app/browser/ui/entries_panel.h"
#include "app/browser/ui/info_panel.h"
#include "app/browser/ui/main_content_screen.h"
#include "app/browser/ui/middle_panel.h"
#include "app/browser/ui/rating_buttons.h"
#include "app/core/tmdb_lookup.h"
#include "engine/navigator.h"
#include "engine/overlays.h"
#include "platform/settings_store.h"
#include "tests/support/gtk_test_env.h"
#include "tests/support/provider.h"
#include "tests/support/test_env.h"
#include "tests/support/virtual_list_events.h"

namespace valdora::browser {
namespace {

using testing::pumpFor;
using testing::pumpUntil;
using Titles = std::vector<std::string>;

catalogue::Catalogue catalogueOf(
    std::initializer_list<std::tuple<const char*, const char*, const char*>> entries) {
    auto list = std::make_shared<std::vector<catalogue::ChannelRecord>>();
    int n = 0;
    for (const auto& [category, name, type] : entries) {
        list->push_back(
            catalogue::ChannelRecord{{"name", name},
                                     {"url", "http://127.0.0.1:1/" + std::to_string(n++) + ".mp4"},
                                     {"category", category},
                                     {"type", type}});
    }
    return list;
}

// A window holding an overlay, a navigator and the browser screen, as the tests drive it. The
// navigator owns the screen, so `screen` is a borrowed pointer, good only while the Shell lives.
// Members are destroyed in reverse order, so the navigator and the overlay go before the window
// that contains them.
struct Shell {
    Gtk::Window window;
    Gtk::Overlay root;
    engine::Navigator navigator;
    MainContentScreen* screen = nullptr;

    // Returns once the screen has left its "loading" view, so tests can read the grouped titles at
    // once. Settings that a test wants loaded with the screen are stored before this runs.
    Shell(catalogue::Catalogue channels, const std::string& mode) {
        window.set_default_size(1000, 700);
        root.get_style_context()->add_class("valdora-root");
        root.add(navigator);
        window.add(root);
        // A plain screen goes underneath, so the browser is not the bottom of the navigator's
        // stack.
        navigator.push(std::make_unique<engine::Screen>());
        auto browser = std::make_unique<MainContentScreen>(std::move(channels), mode, "");
        // The pointer is taken before the move, which leaves `browser` empty.
        screen = browser.get();
        navigator.push(std::move(browser));
        window.show_all();
        // EXPECT and not ASSERT, because a fatal assertion returns from its function and cannot be
        // used in a constructor. After a timeout the test body therefore still runs.
        EXPECT_TRUE(pumpUntil([&] { return screen->shownView() != "loading"; }, 5000));
    }
};

class BrowserLists : public ::testing::Test {
protected:
    // A fatal failure here makes GoogleTest skip the test body, so without a display no test goes
    // on to build a window.
    void SetUp() override {
        ASSERT_TRUE(testing::startGtk()) << "no display";
        // Each test gets a settings store opened in a directory made for it, so ratings,
        // favourites or keys stored by one test do not decide another.
        platform::useSettingsStore(
            platform::SettingsStore::open(testing::makeTempDir("settings") + "/settings.db"));
        // The tests look for English texts such as "Yes" and "Like", and expect language=en in the
        // logged request.
        base::appLanguage().set("en");
    }
};

// Stores a watch history of name, url, type and position. The list goes into one JSON setting,
// while each position has a setting of its own, tied to its row by the hash of the url.
void storeHistory(const std::vector<std::tuple<std::string, std::string, std::string, int>>& rows) {
    nlohmann::ordered_json list = nlohmann::ordered_json::array();
    for (const auto& [name, url, type, position] : rows) {
        // The hash is taken from the plain url, not from the encoded form stored in the row, and
        // it names the position setting too. Both must use the same value or the position is lost
        // to its row.
        const std::string hash = std::to_string(base::urlHashCode(url));
        list.push_back({{"url", base::_encodeStreamUrl(url)},
                        {"urlHash", hash},
                        {"name", name},
                        {"type", type}});
        platform::settings().setInt("pos_" + hash, position);
    }
    // Replaces the whole history, so a second call would drop the rows of the first, though not
    // their position settings.
    platform::settings().setString("watch_history", list.dump());
}

// Of the three rows only Mad Max is expected as a tile. Episode is a Series in Movie mode; Short
// is a Movie too, but has position 10 instead of 40 and a url that the catalogue lacks.
TEST_F(BrowserLists, StripListsTheModesItemsAndDeleteRemovesOneAfterYes) {
    storeHistory({{"Mad Max", "http://127.0.0.1:1/0.mp4", "Movie", 40},
                  {"Episode", "http://127.0.0.1:1/s.mkv", "Series", 50},
                  {"Short", "http://127.0.0.1:1/short.mp4", "Movie", 10}});
    Shell shell(catalogueOf({{"Action", "Mad Max", "Movie"}}), "Movie");
    MainContentScreen& screen = *shell.screen;
    ContinueWatchingStrip& strip = *screen.continueStrip();
    EXPECT_TRUE(strip.get_visible());
    ASSERT_EQ(strip.tileCount(), 1u);
    EXPECT_EQ(std::string(strip.tile(0).get_accessible()->get_name()), "Mad Max");
    EXPECT_EQ(screen.state()._continueWatching.size(), 1u);

    // The whole-pane view replaces the strip while "__continue__" is selected.
    screen._selectCategory("__continue__");
    EXPECT_EQ(screen.middlePanel()->view(), MiddleView::ContinueWatching);
    EXPECT_FALSE(strip.get_visible());
    // Going back to an ordinary category brings the strip back, which the Delete key below needs:
    // its tile has to be visible to take the focus.
    screen._selectCategory("Action");
    ASSERT_TRUE(strip.get_visible());

    testing::activate(shell.window);
    // The key is sent to the window and not to a tile, so the tile must hold the focus first.
    strip.tile(0).grab_focus();
    testing::tapKey(shell.window, GDK_KEY_Delete);
    // Delete alone removes nothing yet: it opens an overlay, and the button can be looked up only
    // once that is there.
    ASSERT_TRUE(pumpUntil([&] { return !engine::openOverlays(screen).empty(); }, 2000));
    Gtk::Button* yes = testing::findButton(shell.root, "Yes");
    ASSERT_NE(yes, nullptr);
    yes->clicked();
    ASSERT_TRUE(pumpUntil([&] { return screen.state()._continueWatching.empty(); }, 2000));
    // The state's list empties first; the extra turn of the main loop gives the strip time to
    // follow.
    pumpFor(50);
    EXPECT_FALSE(strip.get_visible());
    // A missing history reads as an empty text, so the search for Episode also fails if the
    // deletion wiped the whole list instead of one row.
    const std::string left = platform::settings().getString("watch_history").value_or("");
    EXPECT_EQ(left.find("Mad Max"), std::string::npos) << left;
    EXPECT_NE(left.find("Episode"), std::string::npos) << left;
    // The saved position must go along with the row. Its key is rebuilt from the plain url, as
    // storeHistory made it.
    EXPECT_FALSE(platform::settings().contains(
        "pos_" + std::to_string(base::urlHashCode("http://127.0.0.1:1/0.mp4"))));
}

// The row is the one that gives a tile in Movie mode, so the empty list comes from the mode and
// not from an unsuitable row.
TEST_F(BrowserLists, LiveAndFavsModesListNoContinueWatching) {
    storeHistory({{"Mad Max", "http://127.0.0.1:1/0.mp4", "Movie", 40}});
    for (const char* mode : {"Live", "Favs"}) {
        Shell shell(catalogueOf({{"News", "Kanal", "Live"}}), mode);
        EXPECT_TRUE(shell.screen->state()._continueWatching.empty()) << mode;
    }
}

TEST_F(BrowserLists, AFavouriteToggledInFavsModeRegroupsAndKeepsTheOthers) {
    platform::settings().setString(
        "iptv_favorites",
        R"([{"name":"Mad Max","url":"http://127.0.0.1:1/0.mp4","type":"Movie","category":"A"},)"
        R"({"name":"Kanal","url":"http://127.0.0.1:1/1.mp4","type":"Live","category":"N"}])");
    Shell shell(catalogueOf({{"A", "Mad Max", "Movie"}, {"N", "Kanal", "Live"}}), "Favs");
    MainContentScreen& screen = *shell.screen;
    ASSERT_EQ(screen.shownView(), "panes");
    ASSERT_EQ(screen.state()._grouped.titleCount(), 2u);
    // The player adds one meanwhile.
    platform::settings().setString(
        "iptv_favorites",
        R"([{"name":"Mad Max","url":"http://127.0.0.1:1/0.mp4","type":"Movie","category":"A"},)"
        R"({"name":"Kanal","url":"http://127.0.0.1:1/1.mp4","type":"Live","category":"N"},)"
        R"({"name":"Player","url":"http://127.0.0.1:1/p.ts","type":"Live","category":"N"}])");
    // The screen was built from two favourites while the store now holds three. Toggling one off
    // must start from the stored list: 3 - 1 = 2 remain, Player among them. Writing back the
    // screen's older list would lose Player.
    screen._toggleFavorite(screen.state()._grouped.categories[0].titles[0].entries[0]);
    ASSERT_TRUE(pumpUntil([&] { return screen.state()._grouped.titleCount() == 2; }, 5000));
    const std::string stored = platform::settings().getString("iptv_favorites").value_or("");
    EXPECT_NE(stored.find("Player"), std::string::npos) << stored;
    EXPECT_EQ(screen.state()._favorites.size(), 2u);

    // An entry without url changes nothing.
    screen._toggleFavorite(catalogue::ChannelRecord{{"name", "No url"}, {"type", "Movie"}});
    // An absent setting compares unequal to any text, so this also fails if the favourites were
    // removed.
    EXPECT_EQ(platform::settings().getString("iptv_favorites"), stored);
}

TEST_F(BrowserLists, RatingsMadeInFavsModeKeepTheStoredOnes) {
    platform::settings().setString("vod_ratings", R"({"Alien":"like"})");
    Shell shell(catalogueOf({{"A", "Mad Max", "Movie"}}), "Favs");
    MainContentScreen& screen = *shell.screen;
    // Alien is not in the catalogue, yet its rating is loaded: ratings are kept by title name,
    // whether or not the title is listed.
    EXPECT_EQ(screen.state()._vodRatings.size(), 1u) << "shown in every mode";
    auto task = screen._toggleVodRating("Mad Max", "dislike");
    // The rating is changed by a task, so it is run to its end before the setting is read.
    ASSERT_TRUE(platform::runUntilDone(task, 2000));
    // The text is compared exactly, so the older rating must stay first and the new one be added
    // after it.
    EXPECT_EQ(platform::settings().getString("vod_ratings"),
              R"({"Alien":"like","Mad Max":"dislike"})");
}

// The two Mad Max titles share words and a category, so liking one leaves the other to recommend.
TEST_F(BrowserLists, ALikeOffersForYouAndTakingItBackRemovesIt) {
    Shell shell(catalogueOf({{"Action", "Mad Max Fury", "Movie"},
                             {"Action", "Mad Max Road", "Movie"},
                             {"Drama", "Ceviz", "Movie"}}),
                "Movie");
    MainContentScreen& screen = *shell.screen;
    EXPECT_TRUE(screen.state()._recommendations.empty());
    auto like = screen._toggleVodRating("Mad Max Fury", "like");
    ASSERT_TRUE(platform::runUntilDone(like, 2000));
    ASSERT_TRUE(pumpUntil([&] { return !screen.state()._recommendations.empty(); }, 5000));
    // Selecting the recommendations first makes their removal matter: the selected category is
    // about to vanish.
    screen._selectCategory("__foryou__");
    // Giving the same rating again takes it back, which leaves no like to recommend from.
    auto undo = screen._toggleVodRating("Mad Max Fury", "like");
    ASSERT_TRUE(platform::runUntilDone(undo, 2000));
    ASSERT_TRUE(pumpUntil([&] { return screen.state()._recommendations.empty(); }, 5000));
    // The selection must not stay on the vanished "__foryou__"; it falls back to Action, a
    // category that still exists.
    EXPECT_EQ(screen.state()._selectedCategory, "Action");
}

TEST_F(BrowserLists, PostersAndSummariesComeFromTheConfiguredProviderOnlyWithAKey) {
    testing::Provider provider;
    provider.put("tmdb/search_movie/Mad_Max.json",
                 R"({"results":[{"id":1,"poster_path":"/mm.jpg","backdrop_path":"/mmb.jpg",)"
                 R"("overview":"Road war"}]})");
    platform::settings().setString(std::string(core::kTmdbApiEndpointKey), provider.url(""));
    platform::settings().setString(std::string(core::kTmdbImageEndpointKey), provider.url("img"));
    {
        // Without a key the screen gets some time to send a request, and the log must stay empty.
        // The inner block closes this window before the key is stored, so the next Shell starts
        // with it.
        Shell off(catalogueOf({{"Action", "Mad Max", "Movie"}}), "Movie");
        pumpFor(300);
        EXPECT_EQ(testing::readAll(provider.root() + "/tmdb/requests.log"), "");
    }
    platform::settings().setString(std::string(core::kTmdbApiKeyKey),
                                   "0123456789abcdef0123456789abcdef");
    Shell shell(catalogueOf({{"Action", "Mad Max", "Movie"}}), "Movie");
    MainContentScreen& screen = *shell.screen;
    // Looks the entry up anew on each call and copies the text, since the grouped titles may
    // change while the loop is pumped.
    auto logo = [&] {
        return std::string(
            screen.state()._grouped.categories[0].titles[0].entries[0].get(catalogue::Field::Logo));
    };
    ASSERT_TRUE(pumpUntil([&] { return !logo().empty(); }, 10000));
    // The address is the image endpoint, then /t/p/w500, then the poster_path of the answer,
    // /mm.jpg.
    EXPECT_EQ(logo(), provider.url("img") + "/t/p/w500/mm.jpg");
    EXPECT_EQ(screen.tmdbOverview("movie|Mad Max"), "Road war");
    // The logo can show before the poster cache is stored, so the cache gets a wait of its own.
    ASSERT_TRUE(
        pumpUntil([&] { return platform::settings().contains("tmdb_poster_cache"); }, 5000));
    const std::string log = testing::readAll(provider.root() + "/tmdb/requests.log");
    // Comparing the whole log proves that one title caused a single request, and that the log
    // masks the key.
    EXPECT_EQ(log, "/3/search/movie?api_key=***&query=Mad Max&include_adult=false&language=en\n");
}

TEST_F(BrowserLists, TheSeriesSummaryShowsInTheInformationPanelAndTheOpenedSeries) {
    testing::Provider provider;
    provider.put("tmdb/search_tv/Atlas.json",
                 R"({"results":[{"id":7,"poster_path":"/a.jpg","overview":"Maps of the sea"}]})");
    platform::settings().setString(std::string(core::kTmdbApiEndpointKey), provider.url(""));
    platform::settings().setString(std::string(core::kTmdbImageEndpointKey), provider.url("img"));
    platform::settings().setString(std::string(core::kTmdbApiKeyKey),
                                   "0123456789abcdef0123456789abcdef");
    // The three episodes of two seasons are grouped under one title, Atlas, with the season and
    // episode marks cut off. That shorter name is what the provider's Atlas.json answers.
    Shell shell(catalogueOf({{"Drama", "Atlas S01E01", "Series"},
                             {"Drama", "Atlas S01E02", "Series"},
                             {"Drama", "Atlas S02E01", "Series"}}),
                "Series");
    MainContentScreen& screen = *shell.screen;
    const auto& title = screen.state()._grouped.categories.at(0).titles.at(0);
    ASSERT_EQ(title.title, "Atlas");
    screen.choose(title.title, title.entries, title.entries[0], std::nullopt);
    InfoPanel& info = *screen.infoPanel();
    ASSERT_TRUE(pumpUntil([&] { return info.summaryLabel().get_visible(); }, 10000))
        << "the summary never showed";
    EXPECT_EQ(info.summaryLabel().get_text(), "Maps of the sea");
    // Visible is only the label's own flag; mapped also needs its parents to be shown, so a label
    // inside a hidden panel fails here.
    EXPECT_TRUE(info.summaryLabel().get_mapped()) << "shown but not drawn";
    EntriesPanel& entries = *screen.entriesPanel();
    EXPECT_TRUE(entries.summary().get_mapped());
    EXPECT_EQ(entries.summary().get_text(), "Maps of the sea");
}

// The thumbs of the information panel and of an opened title's header: the stored rating lit,
// a press (pointer or Enter) toggling it for the shown title, and none in the live panel.
TEST_F(BrowserLists, ThumbButtonsShowAndToggleTheStoredRating) {
    platform::settings().setString("vod_ratings", R"({"Alien":"like","Mad Max":"dislike"})");
    // Two records of the same name and category form one title with two entries, so both the
    // information panel and the title's header have thumbs to compare.
    Shell shell(catalogueOf({{"Action", "Mad Max", "Movie"}, {"Action", "Mad Max", "Movie"}}),
                "Movie");
    MainContentScreen& screen = *shell.screen;
    const auto& title = screen.state()._grouped.categories.at(0).titles.at(0);
    screen.choose(title.title, title.entries, title.entries[0], std::nullopt);
    pumpFor(100);
    for (RatingButtons* thumbs : {screen.infoRatings(), screen.entriesRatings()}) {
        ASSERT_NE(thumbs, nullptr);
        EXPECT_TRUE(thumbs->get_is_drawable());
        EXPECT_EQ(thumbs->likeButton().get_accessible()->get_name(), "Like");
        EXPECT_EQ(thumbs->dislikeButton().get_accessible()->get_name(), "Dislike");
        EXPECT_FALSE(thumbs->likeButton().get_active());
        EXPECT_TRUE(thumbs->dislikeButton().get_active());
        EXPECT_EQ(thumbs->dislikeIcon().glyph().name, "thumb_down");
        EXPECT_EQ(thumbs->likeIcon().glyph().name, "thumb_up_off_alt");
    }

    // Liking a disliked title replaces the rating, so the two thumbs are never lit together. The
    // setting is read with no pumping in between: the click itself has to store it.
    screen.infoRatings()->likeButton().clicked();
    EXPECT_EQ(platform::settings().getString("vod_ratings"),
              R"({"Alien":"like","Mad Max":"like"})");
    for (RatingButtons* thumbs : {screen.infoRatings(), screen.entriesRatings()}) {
        EXPECT_TRUE(thumbs->likeButton().get_active());
        EXPECT_FALSE(thumbs->dislikeButton().get_active());
        EXPECT_EQ(thumbs->likeIcon().glyph().name, "thumb_up");
    }

    // Enter on the header's lit thumb takes the rating back.
    Gtk::ToggleButton& headerLike = screen.entriesRatings()->likeButton();
    headerLike.grab_focus();
    testing::tapKey(shell.window, GDK_KEY_Return);
    ASSERT_TRUE(pumpUntil([&] { return !headerLike.get_active(); }, 2000));
    EXPECT_EQ(platform::settings().getString("vod_ratings"), R"({"Alien":"like"})");
    // The key was pressed in the header, yet the information panel's thumb must go out as well, as
    // both show the same stored rating.
    EXPECT_FALSE(screen.infoRatings()->likeButton().get_active());
}

// In Live mode the information panel draws no thumbs, while the header opened for two channels of
// one name does. The rating is stored under that name, so it covers both.
TEST_F(BrowserLists, LiveChannelsHaveThumbsOnlyInTheHeaderOfASharedName) {
    Shell shell(catalogueOf({{"News", "Kanal", "Live"}, {"News", "Kanal", "Live"}}), "Live");
    MainContentScreen& screen = *shell.screen;
    const auto& title = screen.state()._grouped.categories.at(0).titles.at(0);
    screen.choose(title.title, title.entries, title.entries[0], std::nullopt);
    pumpFor(100);
    EXPECT_FALSE(screen.infoRatings()->get_is_drawable());
    EXPECT_TRUE(screen.entriesRatings()->get_is_drawable());
    screen.entriesRatings()->dislikeButton().clicked();
    EXPECT_EQ(platform::settings().getString("vod_ratings"), R"({"Kanal":"dislike"})");
}

}  // namespace
}  // namespace valdora::browser

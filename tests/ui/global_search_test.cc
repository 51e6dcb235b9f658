// Global search in a window: the debounced query and its history, the type chips and the empty
// state, clearing and recent searches that cancel a pending query, and results that open the
// player on the result list or the browser on a series.
#include "app/library/ui/global_search_screen.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "app/base/app_notifiers.h"
#include "app/browser/ui/main_content_screen.h"
#include "app/player/ui/fullscreen_player_screen.h"
#include "engine/navigator.h"
#include "platform/settings_store.h"
#include "tests/support/gtk_test_env.h"
#include "tests/support/test_env.h"

namespace valdora::library {
namespace {

using catalogue::ChannelRecord;
using testing::findWidget;
using testing::pumpFor;
using testing::pumpUntil;

// Order matters here, because the tests get results back as indexes into this list. Both Kara Gece
// episodes share a showTitle, so a search for "gece" yields records 0, 1 and 2, with the second
// episode folded into the first. The Ocean Detectives records carry no showTitle, so their
// grouping has to come from their names.
catalogue::Catalogue sample() {
    return std::make_shared<const std::vector<ChannelRecord>>(std::vector<ChannelRecord>{
        {{"name", "Gece Haber"}, {"type", "Live"}, {"url", "http://127.0.0.1:1/1.ts"}},
        {{"name", "Gece Yarısı"}, {"type", "Movie"}, {"url", "http://127.0.0.1:1/2.mp4"}},
        {{"name", "Kara Gece S01E01"}, {"type", "Series"}, {"showTitle", "Kara Gece"}},
        {{"name", "Kara Gece S01E02"}, {"type", "Series"}, {"showTitle", "Kara Gece"}},
        {{"name", "Sabah"}, {"type", "Movie"}},
        {{"name", "Ocean Detectives S01 E01"},
         {"type", "Series"},
         {"category", "Drama"},
         {"url", "http://127.0.0.1:1/o1.mp4"}},
        {{"name", "Ocean Detectives S01 E02"},
         {"type", "Series"},
         {"category", "Drama"},
         {"url", "http://127.0.0.1:1/o2.mp4"}},
    });
}

// The navigator is a member, so it is built anew for each test and owns the screens pushed on it.
// Settings and language are application-wide, so SetUp replaces them, and TearDown waits for the
// history write to land before the next test swaps the store.
class GlobalSearch : public ::testing::Test {
protected:
    // Before the fixture's navigator is made.
    static void SetUpTestSuite() {
        // A failed ASSERT returns from this function, so the player options below are set just
        // when GTK has started.
        ASSERT_TRUE(testing::startGtk()) << "no display";
        // Set before the tests run, because opening a result pushes a real player screen.
        player::FullscreenPlayerScreen::setExtraPlayerOptions({{"ao", "null"}});
    }
    void SetUp() override {
        // A new database in its own directory keeps one test's history out of the next. It has to
        // be in place before a test stores entries or opens the screen.
        platform::useSettingsStore(
            platform::SettingsStore::open(testing::makeTempDir("store") + "/settings.db"));
        base::appLanguage().set("en");
    }
    // The next test's store replaces this one: no history write may still be on its way.
    void TearDown() override { EXPECT_TRUE(historyWritten()); }
    // Runs the main loop until the write is done and gives false if it is still pending after 3
    // seconds. The tests call it before reading the store, since a query can be applied before its
    // history entry is saved.
    static bool historyWritten() {
        return pumpUntil([] { return !searchHistoryWritePending(); }, 3000);
    }
    // An empty screen goes in first, so that the search screen is not the bottom route. The
    // returned pointer is borrowed: the navigator owns the screen, and the pointer holds until
    // that screen is popped.
    GlobalSearchScreen* open() {
        navigator.push(std::make_unique<engine::Screen>());
        auto screen = std::make_unique<GlobalSearchScreen>(sample(), "http://127.0.0.1:1/l.m3u");
        GlobalSearchScreen* shown = screen.get();
        navigator.push(std::move(screen));
        return shown;
    }
    // The cast gives null both when no widget has the name and when the one found is not a button.
    // A failed ASSERT leaves this helper but not the test that called it. Emitting clicked
    // directly needs neither a window nor focus.
    void click(Gtk::Widget& root, const std::string& name) {
        auto* button = dynamic_cast<Gtk::Button*>(
            findWidget(root, [&](Gtk::Widget& w) { return w.get_name() == name; }));
        ASSERT_NE(button, nullptr) << name;
        button->clicked();
    }
    // The shown results by name.
    static std::vector<std::string> shown(GlobalSearchScreen& screen) {
        std::vector<std::string> out;
        // results() holds indexes, not records. A second sample() has the same records in the same
        // order, so the indexes fit it, but just for a screen opened on sample().
        const auto all = sample();
        for (std::uint32_t at : screen.results()) {
            out.emplace_back((*all)[at].get("name"));
        }
        return out;
    }
    // Compares the applied query, not the text in the field. The two differ while the debounce is
    // pending, which is what the tests wait out.
    static bool settled(GlobalSearchScreen& screen, const std::string& query) {
        return screen.query() == query;
    }
    // The recent-search rows shown, top to bottom (the buttons that hold an icon and a label).
    static std::vector<std::string> historyRows(GlobalSearchScreen& screen) {
        std::vector<std::string> rows;
        // The search serves as a walk: the predicate never accepts a widget, so the walk does not
        // stop at a match, and it collects the rows on the way.
        findWidget(screen, [&](Gtk::Widget& w) {
            auto* button = dynamic_cast<Gtk::Button*>(&w);
            // Buttons with another kind of child, such as a plain label, are not history rows, and
            // hidden rows do not count.
            if (button && button->get_visible() && dynamic_cast<Gtk::Box*>(button->get_child())) {
                rows.push_back(button->get_accessible()->get_name());
            }
            return false;
        });
        return rows;
    }
    // Searches `query`, then empties the field, which shows the history again.
    static void searchThenClear(GlobalSearchScreen& screen, const std::string& query) {
        screen.field().set_text(query);
        // The query must be applied before the field is emptied. Emptied earlier, the field would
        // replace the pending text and the query would never reach the history.
        ASSERT_TRUE(pumpUntil([&] { return settled(screen, query); }, 3000)) << query;
        screen.field().set_text("");
        ASSERT_TRUE(pumpUntil([&] { return settled(screen, ""); }, 3000)) << query;
    }
    engine::Navigator navigator;
};

TEST_F(GlobalSearch, PausedQueriesSearchAndEnterTheHistoryTrimmed) {
    // Stored before the screen opens, so that it starts on the history. With no entries it would
    // show "start", as the next test sees after clearing.
    platform::settings().setStringList("search_history", {"old"});
    GlobalSearchScreen* screen = open();
    EXPECT_EQ(screen->shownBody(), "history");
    screen->field().set_text(" gece");
    // Shorter than the debounce, so the field already holds the new text while the query is still
    // the old one.
    pumpFor(150);
    EXPECT_EQ(screen->query(), "") << "the debounce has not fired yet";
    EXPECT_EQ(screen->shownBody(), "history");
    ASSERT_TRUE(pumpUntil([&] { return screen->shownBody() == "results"; }, 3000));
    EXPECT_EQ(screen->query(), " gece");
    // The match ignores case but keeps the space: " gece" occurs inside "Kara Gece S01E01", while
    // "Gece Haber" starts with the word and has no space before it.
    EXPECT_EQ(shown(*screen), (std::vector<std::string>{"Kara Gece S01E01"}))
        << "the leading space is searched";
    ASSERT_TRUE(historyWritten());
    // The entry is stored without its leading space and goes in front of "old".
    EXPECT_EQ(platform::settings().getStringList("search_history"),
              (std::vector<std::string>{"gece", "old"}));

    // Spaces only: a real query, not stored.
    screen->field().set_text("   ");
    ASSERT_TRUE(pumpUntil([&] { return settled(*screen, "   "); }, 3000));
    // Waiting here gives a write that should not happen the time to show up in the store.
    ASSERT_TRUE(historyWritten());
    EXPECT_EQ(platform::settings().getStringList("search_history"),
              (std::vector<std::string>{"gece", "old"}));

    screen->_clearHistory();
    ASSERT_TRUE(historyWritten());
    // Clearing removes the key itself instead of storing an empty list.
    EXPECT_FALSE(platform::settings().contains("search_history"));
}

// The rows follow the history through a search that moves an entry, one that pushes the oldest
// out, and a search after the history was cleared.
TEST_F(GlobalSearch, RecentSearchRowsFollowTheHistory) {
    std::vector<std::string> stored;
    // Ten entries, e0 to e9, fill the history to its limit, so that one new query has to push one
    // out.
    for (int i = 0; i < 10; ++i) {
        stored.push_back("e" + std::to_string(i));
    }
    platform::settings().setStringList("search_history", stored);
    GlobalSearchScreen* screen = open();
    EXPECT_EQ(historyRows(*screen), stored);

    struct Step {
        std::string query;
        std::vector<std::string> rows;
    };
    // The steps build on each other. "e5" moves from sixth place to the front and the count stays
    // ten; "new" is added, so e9 drops off the end; "e8", by then last, moves to the front and
    // nothing drops.
    const Step steps[] = {
        {"e5", {"e5", "e0", "e1", "e2", "e3", "e4", "e6", "e7", "e8", "e9"}},
        {"new", {"new", "e5", "e0", "e1", "e2", "e3", "e4", "e6", "e7", "e8"}},
        {"e8", {"e8", "new", "e5", "e0", "e1", "e2", "e3", "e4", "e6", "e7"}},
    };
    for (const Step& step : steps) {
        searchThenClear(*screen, step.query);
        EXPECT_EQ(screen->shownBody(), "history") << step.query;
        EXPECT_EQ(historyRows(*screen), step.rows) << step.query;
    }

    screen->_clearHistory();
    // Checked without running the main loop: with an empty field, the body changes within the
    // call.
    EXPECT_EQ(screen->shownBody(), "start");
    searchThenClear(*screen, "sabah");
    EXPECT_EQ(screen->shownBody(), "history");
    // A single row shows that the cleared entries do not come back with the next search.
    EXPECT_EQ(historyRows(*screen), std::vector<std::string>{"sabah"});
}

TEST_F(GlobalSearch, ChipsFilterAtOnceAndTheEmptyStateOffersAllTypes) {
    GlobalSearchScreen* screen = open();
    screen->field().set_text("gece");
    ASSERT_TRUE(pumpUntil([&] { return screen->shownBody() == "results"; }, 3000));
    EXPECT_EQ(shown(*screen),
              (std::vector<std::string>{"Gece Haber", "Gece Yarısı", "Kara Gece S01E01"}));
    // The chip narrows the query already applied: of the three matches just "Gece Yarısı" is a
    // Movie, so the list goes from three to one.
    click(*screen, "search-chip-Movie");
    ASSERT_TRUE(pumpUntil([&] { return shown(*screen).size() == 1; }, 3000));
    EXPECT_EQ(shown(*screen), std::vector<std::string>{"Gece Yarısı"});

    // The Movie filter is still set, which is why the empty state can offer all types.
    screen->field().set_text("zzz");
    ASSERT_TRUE(pumpUntil([&] { return screen->shownBody() == "empty"; }, 3000));
    int recomputed = 0;
    // Connected after the empty state has appeared, so the count covers the click alone. The
    // signal is needed because "zzz" matches nothing under any filter, and the body stays "empty"
    // before and after.
    screen->signalResultsShown().connect([&] { ++recomputed; });
    click(*screen, "search-all-types");
    EXPECT_EQ(screen->filter(), "All");
    ASSERT_TRUE(pumpUntil([&] { return recomputed == 1; }, 3000));
    EXPECT_EQ(screen->shownBody(), "empty");
    // With the filter at "All" there is nothing wider to offer, so the button must be gone.
    EXPECT_EQ(
        findWidget(*screen, [](Gtk::Widget& w) { return w.get_name() == "search-all-types"; }),
        nullptr);
}

TEST_F(GlobalSearch, ClearingAndRecentSearchesCancelAPendingQuery) {
    platform::settings().setStringList("search_history", {"sabah", "gece"});
    GlobalSearchScreen* screen = open();
    screen->field().set_text("kara");
    // Called with no main loop run after set_text, so the debounce for "kara" is still pending at
    // this point.
    screen->_applyHistory("sabah");
    ASSERT_TRUE(pumpUntil([&] { return screen->shownBody() == "results"; }, 3000));
    // Gives a debounce that was not cancelled the time to fire; the query would then turn to
    // "kara" and the checks below would fail.
    pumpFor(450);
    EXPECT_EQ(screen->query(), "sabah");
    EXPECT_EQ(shown(*screen), std::vector<std::string>{"Sabah"});
    EXPECT_EQ(screen->field().get_text(), "sabah");
    ASSERT_TRUE(historyWritten());
    EXPECT_EQ(platform::settings().getStringList("search_history"),
              (std::vector<std::string>{"sabah", "gece"}))
        << "applying an entry leaves the history order";

    screen->field().set_text("kara");
    // Emitting the entry's own signal stands for a click on its clear icon and needs no window.
    // The emission finishes before the call returns, so an event on the stack lives long enough.
    GdkEventButton release{};
    release.type = GDK_BUTTON_RELEASE;
    release.button = GDK_BUTTON_PRIMARY;
    g_signal_emit_by_name(screen->field().gobj(), "icon-release", GTK_ENTRY_ICON_SECONDARY,
                          &release);
    pumpFor(450);
    EXPECT_EQ(screen->query(), "");
    EXPECT_EQ(screen->field().get_text(), "");
    // The store still holds two entries, so an empty query leads back to the history and not to
    // "start".
    EXPECT_EQ(screen->shownBody(), "history");
    EXPECT_TRUE(screen->results().empty());
}

TEST_F(GlobalSearch, ResultsOpenThePlayerOnTheListOrTheBrowserOnTheSeries) {
    GlobalSearchScreen* screen = open();
    screen->field().set_text("gece");
    ASSERT_TRUE(pumpUntil([&] { return screen->shownBody() == "results"; }, 3000));
    // The argument is a position in the result list, not in the catalogue; the two happen to agree
    // for "gece". Position 1 is a Movie, which opens the player.
    screen->_openResult(1);
    auto* playerScreen = dynamic_cast<player::FullscreenPlayerScreen*>(navigator.top());
    ASSERT_NE(playerScreen, nullptr);
    // The whole result list, so zapping runs through the other results.
    EXPECT_EQ(playerScreen->controller().channelList().size(), 3u);
    EXPECT_EQ(playerScreen->controller().currentIndex(), 1);
    navigator.pop();
    pumpFor(50);
    // Position 2 is the Series result, which opens the browser instead.
    screen->_openResult(2);
    EXPECT_NE(dynamic_cast<browser::MainContentScreen*>(navigator.top()), nullptr);
    navigator.pop();
    pumpFor(50);
    // The pop must bring back the same screen object with its query kept, not a new one.
    EXPECT_EQ(navigator.top(), screen);
    EXPECT_EQ(screen->query(), "gece");
}

// An M3U show is one result, and it opens the Series browser with that show selected.
TEST_F(GlobalSearch, AnM3uShowIsOneResultThatOpensTheBrowserOnIt) {
    GlobalSearchScreen* screen = open();
    screen->field().set_text("ocean");
    ASSERT_TRUE(pumpUntil([&] { return screen->shownBody() == "results"; }, 3000));
    // Two records match, but they are episodes of one show, recognised by the name before "S01
    // E01". The first episode stands for the show.
    EXPECT_EQ(shown(*screen), std::vector<std::string>{"Ocean Detectives S01 E01"});
    screen->_openResult(0);
    auto* browser = dynamic_cast<browser::MainContentScreen*>(navigator.top());
    ASSERT_NE(browser, nullptr);
    // The browser picks the show after it has opened, so the test polls for the title.
    EXPECT_TRUE(
        pumpUntil([&] { return browser->state()._selectedTitle == "Ocean Detectives"; }, 5000))
        << "selected: '" << browser->state()._selectedTitle << "'";
    ASSERT_TRUE(browser->state()._selectedEntries.has_value());
    // The browser holds both episodes, although the search listed the show once.
    EXPECT_EQ(browser->state()._selectedEntries->size(), 2u);
    navigator.pop();
    pumpFor(50);
}

// The rows a new result list shows first are painted ahead of its show, the rows below them in
// the draw that shows them: a row of each, of one record's look, is the same picture.
TEST_F(GlobalSearch, RowsPaintedAheadLookAsRowsPaintedWhenShown) {
    // Identical records make rows that differ in position alone, so a difference in pixels can
    // come just from how they were painted. Live entries are not folded into shows, hence the 40
    // items checked below.
    std::vector<ChannelRecord> records(
        40, ChannelRecord{{"name", "Same Name"}, {"type", "Live"}, {"category", "News"}});
    Gtk::Window window;
    window.set_default_size(800, 400);
    window.add(navigator);
    navigator.push(std::make_unique<GlobalSearchScreen>(
        std::make_shared<const std::vector<ChannelRecord>>(std::move(records)), ""));
    auto* screen = dynamic_cast<GlobalSearchScreen*>(navigator.top());
    window.show_all();
    // Lets the window be shown and given its size before the search fills the list.
    pumpFor(200);
    screen->field().set_text("same");
    ASSERT_TRUE(pumpUntil([&] { return screen->shownBody() == "results"; }, 3000));
    engine::RowList& list = screen->resultList();
    ASSERT_EQ(list.itemCount(), 40u);
    ASSERT_FALSE(list.canvas().has_focus()) << "every row is drawn in its plain look";
    pumpFor(100);
    // The pixels of `index`'s row as the canvas draws it now.
    auto rowPixels = [&](std::size_t index) {
        const int width = list.canvas().get_allocated_width();
        const int height = list.canvas().get_allocated_height();
        // A new image surface starts out as zero bytes, which the last check relies on to tell a
        // drawn row from a blank one.
        auto surface = Cairo::ImageSurface::create(Cairo::FORMAT_ARGB32, width, height);
        auto cr = Cairo::Context::create(surface);
        gtk_widget_draw(list.canvas().gobj(), cr->cobj());
        // Cairo requires a flush before the pixel memory is read directly.
        surface->flush();
        const engine::CellRect cell = list.layout().cellRect(index);
        const int top = static_cast<int>(std::lround(cell.y - list.scrollPosition()));
        // The row has to lie wholly on the canvas, since the surface holds no pixels outside it.
        EXPECT_GE(top, 0);
        EXPECT_LE(top + static_cast<int>(cell.height), height);
        // The stride is the number of bytes in one pixel line. For a canvas 700 pixels wide that
        // is 2800 bytes at 4 bytes a pixel, so a row 50 lines high copies 140000 bytes.
        const unsigned char* data = surface->get_data() + top * surface->get_stride();
        return std::vector<unsigned char>(data,
                                          data + static_cast<std::size_t>(surface->get_stride()) *
                                                     static_cast<std::size_t>(cell.height));
    };
    const std::vector<unsigned char> first = rowPixels(0);
    // The target is the full content height, beyond the last full view, so the list must hold
    // itself at its end. If it did not, row 39 would fall outside the canvas and the range checks
    // in rowPixels would fail.
    list.setScrollPosition(list.layout().contentHeight());
    pumpFor(100);
    const std::vector<unsigned char> last = rowPixels(39);
    EXPECT_TRUE(first == last) << "the first row, painted ahead, differs from the last";
    // Two blank rows would also be equal, so at least one byte of the row must differ from zero.
    EXPECT_NE(std::count(first.begin(), first.end(), 0), static_cast<std::ptrdiff_t>(first.size()))
        << "the row was drawn";
    // The window is local and goes before the fixture's navigator, so the navigator is taken out
    // first.
    window.remove();
}

}  // namespace
}  // namespace valdora::library

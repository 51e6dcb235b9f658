// The content browser's middle pane and preview in a window under Xvfb, over a small catalogue
// whose media the test provider serves: a movie chosen by pointer previews and plays, Enter on
// another hands it to the player once and its preview plays on return, and the live list shows
// now and next from a served guide. Also the preview's player rules under a fake player.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/browser/middle_pane_host.h"
#include "app/browser/middle_view.h"
#include "app/browser/ui/handoff.h"
#include "app/browser/ui/live_preview.h"
#include "app/browser/ui/middle_panel.h"
#include "app/guide/epg_service.h"
#include "app/media/playback_history.h"
#include "app/media/playback_options.h"
#include "app/widgets/app_host.h"
#include "app/widgets/mpv_player.h"
#include "engine/navigator.h"
#include "engine/plugin_services.h"
#include "engine/view.h"
#include "platform/clock.h"
#include "platform/settings_store.h"
#include "platform/task.h"
#include "plugins/video_output/video_output_plugin.h"
#include "tests/guide/xmltv_test_support.h"
#include "tests/support/gtk_test_env.h"
#include "tests/support/provider.h"
#include "tests/support/test_env.h"
#include "tests/support/virtual_list_events.h"

namespace valdora::browser {
namespace {

using catalogue::CategoryGroup;
using catalogue::ChannelRecord;
using catalogue::GroupedCatalogue;
using catalogue::TitleGroup;
using testing::pumpFor;
using testing::pumpUntil;

// The browser screen as the middle pane and the preview see it: its state in plain members.
class BrowserStandIn : public engine::Screen, public MiddlePaneHost {
public:
    std::string modeText = "Movie";
    GroupedCatalogue catalogue;
    // Stays 1 because the catalogue handed to the constructor is not swapped afterwards. A test
    // that changes it would have to raise this as well.
    std::uint64_t generation = 1;
    std::string category;
    std::string query;
    std::string title;
    std::optional<std::vector<ChannelRecord>> entries;
    std::optional<ChannelRecord> item;
    // This key, the memo below and downAt are handed out as mutable references by
    // filteredTitlesKey, filteredTitlesCache and enterDownAt. They live on the screen and are
    // written from outside it.
    std::optional<std::string> memoKey;
    std::vector<std::string> memo;
    std::int64_t downAt = 0;
    std::vector<std::string> all;
    int rebuilds = 0;
    // Raised by playerClosed before it rebuilds, so a test can wait for the return from the
    // full-screen player by polling this count.
    int closedPlayers = 0;

    // Built in the order declared here: the handoff takes a reference to the preview, and the
    // middle pane takes references to both. A new member that refers to these belongs after them.
    std::unique_ptr<LivePreview> preview;
    std::unique_ptr<Handoff> handoff;
    std::unique_ptr<MiddlePanel> middle;
    Gtk::Box panes{Gtk::ORIENTATION_HORIZONTAL};

    // The grouped catalogue needs at least one category, since its first one becomes the selection
    // and front() on an empty list is undefined.
    explicit BrowserStandIn(std::string mode, GroupedCatalogue grouped)
        : modeText(std::move(mode)), catalogue(std::move(grouped)) {
        category = catalogue.categories.front().name;
        preview = std::make_unique<LivePreview>(*this);
        // The screen is passed twice because it fills two roles for the handoff, one in front of
        // the preview and one behind it.
        handoff = std::make_unique<Handoff>(*this, *preview, *this);
        middle = std::make_unique<MiddlePanel>(*this, *preview, *handoff);
        middle->set_size_request(420, -1);
        preview->set_size_request(320, -1);
        panes.pack_start(*middle, true, true);
        panes.pack_start(*preview, false, false);
        pack_start(panes, true, true);
        show_all();
        // Comes last because rebuild() uses both the middle pane and the preview, which have to
        // exist and be packed by then.
        rebuild();
    }
    // Resets in reverse order of construction, so whatever holds a reference goes before what it
    // refers to. Doing it by hand also matters for panes: declared last, it would otherwise be
    // destroyed before the widgets packed into it.
    ~BrowserStandIn() override {
        middle.reset();
        handoff.reset();
        preview.reset();
    }

    // Recomputes the title list from the selected category and gives it to the middle pane, then
    // has the preview reread the selection. The result of find() is dereferenced unchecked, so
    // category must name a group of the catalogue.
    void rebuild() override {
        ++rebuilds;
        std::vector<std::string> titles;
        for (const auto& t : catalogue.find(category)->titles) {
            titles.push_back(t.title);
        }
        middle->update(titles);
        preview->refresh();
    }

    bool shown() const override { return alive(); }
    bool closing() const override { return false; }
    std::string_view mode() const override { return modeText; }
    const GroupedCatalogue& grouped() const override { return catalogue; }
    std::uint64_t groupedGeneration() const override { return generation; }
    std::string_view selectedCategory() const override { return category; }
    std::string_view searchQuery() const override { return query; }
    std::string_view sortMode() const override { return "default"; }
    std::string_view resolvingSeries() const override { return ""; }
    // Returns the caller's own vector, so the reference is good for as long as the argument is.
    // Titles therefore stay in catalogue order, which the tests count on when they address tiles
    // and rows by index.
    const std::vector<std::string>& applyTitleSort(const std::vector<std::string>& t) override {
        return t;
    }
    const std::vector<std::string>& allTitles() override { return all; }
    // Uses the real search filter on the plain query member, so a test can search by setting that
    // member and rebuilding.
    std::vector<std::string> searchFilter(const std::vector<std::string>& t) override {
        return filterTitlesBySearch(t, query);
    }
    const std::string& selectedTitle() const override { return title; }
    const std::optional<std::vector<ChannelRecord>>& selectedEntries() const override {
        return entries;
    }
    const std::optional<ChannelRecord>& selectedItem() const override { return item; }
    // Stores title, entries and record together before the one rebuild, so the panes never see a
    // new title beside an old record. The fourth argument is ignored.
    void choose(std::string t, std::vector<ChannelRecord> e, ChannelRecord i,
                std::optional<std::string>) override {
        title = std::move(t);
        entries = std::move(e);
        item = std::move(i);
        rebuild();
    }
    // Changes the category alone; a title chosen earlier stays chosen and its preview state is
    // left as it was. The name must exist in the catalogue, because rebuild() looks it up at once.
    void selectCategory(std::string c) override {
        category = std::move(c);
        rebuild();
    }
    std::optional<std::string>& filteredTitlesKey() override { return memoKey; }
    std::vector<std::string>& filteredTitlesCache() override { return memo; }
    std::int64_t& enterDownAt() override { return downAt; }
    std::optional<std::string> tmdbBackdrop(std::string_view) const override { return {}; }
    std::optional<std::string> tmdbPoster(std::string_view) const override { return {}; }
    // Gives the entries back unchanged and waits for nothing, so opening a series here needs no
    // lookup.
    platform::Task<std::vector<ChannelRecord>> resolveSeriesEpisodes(
        std::string, std::vector<ChannelRecord> e) override {
        co_return e;
    }
    void playerClosed() override {
        ++closedPlayers;
        rebuild();
    }
    void changed() override { rebuild(); }
};

// Reads the pixels the widget's window currently shows, cut to the widget's own area. The widget
// must be realized, as it has no window before that. GDK may return no picture, which yields an
// empty pointer, and pictureSum turns that into -1.
Glib::RefPtr<Gdk::Pixbuf> snapshot(Gtk::Widget& widget) {
    auto window = widget.get_window();
    Gtk::Allocation a = widget.get_allocation();
    return Glib::wrap(gdk_pixbuf_get_from_window(window->gobj(), a.get_x(), a.get_y(),
                                                 a.get_width(), a.get_height()));
}

// A digest of the picture, enough to tell two frames of the moving test pattern apart.
long pictureSum(const Glib::RefPtr<Gdk::Pixbuf>& image) {
    // Samples every second pixel of every second row, a quarter of the picture. The unequal
    // weights make a change of colour count even at equal brightness: (10,0,0) adds 30 while
    // (0,10,0) adds 50.
    long sum = 0;
    if (!image) {
        // Keeps "no picture" apart from an all-black one, whose sum is 0. previewPlays skips both.
        return -1;
    }
    for (int y = 0; y < image->get_height(); y += 2) {
        // Rows are stepped by the row stride, not by width times channels, because a pixbuf may
        // pad its rows.
        const guint8* row = image->get_pixels() + y * image->get_rowstride();
        for (int x = 0; x < image->get_width(); x += 2) {
            const guint8* p = row + x * image->get_n_channels();
            sum += p[0] * 3 + p[1] * 5 + p[2] * 7;
        }
    }
    return sum;
}

// Fixture with a real window, view and navigator. The two media clips are encoded once for the
// suite, while the provider, window and screens are new for each test. A test normally builds a
// catalogue whose addresses point at the provider, calls open() and then drives the panes with
// synthetic clicks and keys.
class BrowserWindow : public ::testing::Test {
protected:
    // Without a display this returns early and leaves both file names null. SetUp then stops at
    // its own display check before it would dereference them.
    static void SetUpTestSuite() {
        if (!testing::startGtk()) {
            return;
        }
        std::string dir = testing::makeTempDir("media");
        movieFile = new std::string(dir + "/movie.mkv");
        // The clip is 60 seconds of a moving test pattern at 10 frames a second, with a key frame
        // at least every 10 frames. A player can therefore start within about a second of a wanted
        // position, and two frames taken a moment apart differ.
        std::string command =
            "ffmpeg -nostdin -v error -f lavfi -i testsrc=size=160x90:rate=10 -t 60 "
            "-c:v mpeg4 -g 10 -q:v 8 -y '" +
            *movieFile + "'";
        ASSERT_EQ(std::system(command.c_str()), 0) << command;
        // The same pattern as an MPEG transport stream, a container that is read straight through,
        // as a live channel would be.
        liveFile = new std::string(dir + "/live.ts");
        command =
            "ffmpeg -nostdin -v error -f lavfi -i testsrc=size=160x90:rate=10 -t 60 "
            "-c:v mpeg2video -g 10 -q:v 8 -f mpegts -y '" +
            *liveFile + "'";
        ASSERT_EQ(std::system(command.c_str()), 0) << command;
    }

    void SetUp() override {
        ASSERT_TRUE(testing::startGtk()) << "no display";
        // Sends the sound to mpv's null output, so playing needs no audio device on the test
        // machine.
        LivePreview::setExtraPlayerOptions({{"ao", "null"}});
        // The settings outlive a single test, and previews write the volume back on release.
        // Clearing both keys makes each test begin at the defaults: volume 100 and playing at
        // once.
        platform::settings().remove(media::kLastVolumeKey);
        platform::settings().remove(media::kAutoPlayKey);
        window = std::make_unique<Gtk::Window>();
        window->set_default_size(760, 420);
        view = engine::View::create(std::make_shared<engine::Project>());
        // The entry does nothing, because the tests push their screens on the navigator
        // themselves.
        view->setEntry([](engine::View*, int, const char* const*) { return 0; });
        window->add(*view);
        // The video output plugin and the host view are registered before a screen is opened, so
        // they are in place when a preview makes its player and video view.
        video_output_plugin_register_with_registrar(
            view->pluginRegistry().registrarFor(engine::kVideoOutputPlugin).get());
        widgets::setHostView(view);
        view->setRoot(navigator);
        // A plain screen sits at the bottom, so the browser screen is pushed on top of another
        // one.
        navigator.push(std::make_unique<engine::Screen>());
        window->show_all();
        // Alpha and Beta serve the same bytes under different addresses. They differ in title,
        // address and resume key, but not in their pictures.
        provider.put("media/alpha.mkv", testing::readAll(*movieFile));
        provider.put("media/beta.mkv", testing::readAll(*movieFile));
        provider.put("media/live.ts", testing::readAll(*liveFile));
    }

    // Pops until nothing is left to pop, then runs the loop for 300 ms so that work started by the
    // closing screens can finish while the view is still registered. Only then is the view taken
    // out of the window and deregistered.
    void TearDown() override {
        while (navigator.pop()) {
        }
        pumpFor(300);
        window->remove();
        widgets::setHostView(nullptr);
        window.reset();
    }

    // The navigator owns the screen, so the returned reference ends when the screen is popped. The
    // 200 ms let the widgets get their sizes first; the tests read cell rectangles and send clicks
    // right after this call.
    BrowserStandIn& open(std::string mode, GroupedCatalogue grouped) {
        auto screen = std::make_unique<BrowserStandIn>(std::move(mode), std::move(grouped));
        auto* raw = screen.get();
        navigator.push(std::move(screen));
        pumpFor(200);
        return *raw;
    }

    ChannelRecord movie(const std::string& name, const std::string& file) {
        return ChannelRecord{{"name", name},
                             {"url", provider.url("/media/" + file)},
                             {"type", "Movie"},
                             {"category", "Films"}};
    }

    // Waits until the preview area shows moving pictures.
    static bool previewPlays(LivePreview& preview) {
        // Reaching the video page is not enough, since it is also shown while the stream is still
        // opening. The second wait looks for actual movement.
        if (!pumpUntil([&] { return preview.shownPage() == "video"; }, 15000)) {
            return false;
        }
        // Holds the digest of the first picture that is neither absent (-1) nor black (0). With
        // digests -1, 0, 5200, 5200, 5230 the wait ends at the last one, which differs from 5200.
        long first = -1;
        return pumpUntil(
            [&] {
                long now = pictureSum(snapshot(preview));
                if (first < 0 && now > 0) {
                    first = now;
                }
                return first > 0 && now > 0 && now != first;
            },
            15000);
    }

    // Clicks the row at `index` of the live list, which chooses its channel and previews it.
    static void clickChannel(BrowserStandIn& browser, std::size_t index) {
        engine::RowList& list = browser.middle->liveList().list();
        engine::CellRect row = list.layout().cellRect(index);
        testing::click(list.canvas(), row.x + row.width / 2, row.y + row.height / 2);
    }

    static std::string* movieFile;
    static std::string* liveFile;
    // Declared before the window and the navigator, so it is destroyed after them and the media
    // stays served while screens and players go away.
    testing::Provider provider;
    std::unique_ptr<Gtk::Window> window;
    engine::View* view = nullptr;
    engine::Navigator navigator;
};

std::string* BrowserWindow::movieFile = nullptr;
std::string* BrowserWindow::liveFile = nullptr;

// The steps build on one another: the tap leaves a preview of Alpha running, the keys hand over
// Beta while it runs, and the closing player leaves Beta previewing. Moving a step changes what
// the later checks prove.
TEST_F(BrowserWindow, MovieChosenByPointerThenByKeysPreviewsAndHandsOffOnce) {
    // Beta has a red poster; Alpha's "logo" is not an http address and shows the placeholder.
    auto red = Gdk::Pixbuf::create(Gdk::COLORSPACE_RGB, false, 8, 60, 90);
    // The colour is given as RGBA, so this is opaque red.
    red->fill(0xFF0000FF);
    const std::string posterFile = testing::makeTempDir("poster") + "/red.png";
    red->save(posterFile, "png");
    provider.put("posters/red.png", testing::readAll(posterFile));
    GroupedCatalogue grouped;
    grouped.categories.push_back(CategoryGroup{
        "Films",
        {TitleGroup{"Alpha", {movie("Alpha", "alpha.mkv").with({{"logo", "ftp://h/a.png"}})}},
         TitleGroup{
             "Beta",
             {movie("Beta", "beta.mkv").with({{"logo", provider.url("/posters/red.png")}})}}}});
    auto& browser = open("Movie", std::move(grouped));
    ASSERT_EQ(browser.middle->view(), MiddleView::PosterGrid);
    EXPECT_EQ(browser.preview->shownPage(), "empty");

    engine::TileGrid& grid = browser.middle->posterGrid().grid();
    // Reads one pixel of a tile, halfway across and a third of the way down. Each coordinate is
    // cut to a whole number before it is multiplied; a fractional row times the stride would land
    // in the middle of some other row.
    auto tilePixel = [&](std::size_t index) {
        engine::CellRect c = grid.layout().cellRect(index);
        auto shot = snapshot(grid.canvas());
        const guint8* p = shot->get_pixels() +
                          static_cast<int>(c.y + c.height / 3) * shot->get_rowstride() +
                          static_cast<int>(c.x + c.width / 2) * shot->get_n_channels();
        return std::array<int, 3>{p[0], p[1], p[2]};
    };
    // The poster is fetched and decoded in the background, so the pixel is polled. The limits
    // leave room for scaling and shading: pure red (255,0,0) passes, a dark placeholder does not.
    EXPECT_TRUE(pumpUntil(
        [&] {
            auto p = tilePixel(1);
            return p[0] > 200 && p[1] < 60 && p[2] < 60;
        },
        8000))
        << "the poster of Beta is not drawn: pixel " << tilePixel(1)[0] << "," << tilePixel(1)[1]
        << "," << tilePixel(1)[2] << " started " << browser.middle->posterGrid().images().started()
        << " held " << browser.middle->posterGrid().images().held();
    auto placeholder = tilePixel(0);
    EXPECT_LT(placeholder[0], 80) << "Alpha shows the placeholder";
    // One load for two tiles: Beta's poster. The ftp address was turned down before any load was
    // started for it.
    EXPECT_EQ(browser.middle->posterGrid().images().started(), 1u);

    // A tap on the first tile chooses it and starts its preview, at the volume of "last_volume".
    engine::CellRect cell = grid.layout().cellRect(0);
    testing::click(grid.canvas(), cell.x + cell.width / 2, cell.y + cell.height / 2);
    ASSERT_TRUE(pumpUntil([&] { return browser.title == "Alpha"; }, 3000));
    ASSERT_TRUE(previewPlays(*browser.preview)) << browser.preview->shownPage();
    // The controller holds the player by its general interface; the cast reaches the real mpv
    // player, whose state carries the volume.
    auto* player =
        dynamic_cast<widgets::MpvPlayer*>(browser.preview->controller()._previewPlayer.get());
    ASSERT_NE(player, nullptr);
    // With no stored volume the preview starts at full scale, 100.
    EXPECT_TRUE(pumpUntil([&] { return player->state().volume == 100; }, 3000));

    // The pointer moving over the video shows its controls; they go again when it rests.
    ASSERT_NE(browser.preview->videoView(), nullptr);
    EXPECT_FALSE(browser.preview->controlsShown());
    ASSERT_TRUE(testing::pointerSweep(*browser.preview->videoView()));
    EXPECT_TRUE(pumpUntil([&] { return browser.preview->controlsShown(); }, 3000))
        << "the pointer's moves over the video show no controls";
    // They show the stream's length as they appear, though hidden they were not kept up.
    const std::string position = browser.preview->controlsPosition();
    // Accepts a text such as "00:02 / 01:00" and turns down "00:02 / 00:00", where the length is
    // still unknown.
    EXPECT_TRUE(position.find(" / ") != std::string::npos && !position.ends_with(" / 00:00"))
        << "the controls show \"" << position << "\"";
    EXPECT_TRUE(pumpUntil([&] { return !browser.preview->controlsShown(); }, 8000));

    // By keys: Right to the second tile, Enter hands it over once (the key-up passes on).
    std::vector<HandoffInputs> opened;
    bool playerUp = false;
    // Stands in for the full-screen player. The task stays unfinished while playerUp is true,
    // which is how the handoff sees the player as open; clearing the flag ends it within about 10
    // ms. The locals are captured by reference, so they must live until it has ended.
    browser.handoff->setPlayerOpener([&](HandoffInputs inputs) -> platform::Task<void> {
        opened.push_back(std::move(inputs));
        playerUp = true;
        while (playerUp) {
            co_await platform::sleepFor(10);
        }
    });
    grid.focusItems();
    pumpFor(100);
    testing::tapKey(*window, GDK_KEY_Right);
    EXPECT_EQ(grid.focusedIndex(), 1u);
    // Two presses without a release between them are what a held key sends. They must count as one
    // Enter.
    testing::sendKey(*window, GDK_KEY_Return, true);
    testing::sendKey(*window, GDK_KEY_Return, true);  // auto-repeat
    testing::sendKey(*window, GDK_KEY_Return, false);
    testing::tapKey(*window, GDK_KEY_KP_Enter);  // the keypad's Enter does not count
    ASSERT_TRUE(pumpUntil([&] { return !opened.empty(); }, 5000));
    // Runs on after the first hand-off has arrived, so that a wrongly started second one would
    // have time to show up in the count.
    pumpFor(300);
    ASSERT_EQ(opened.size(), 1u);
    // The player receives both titles of the category with Beta's index, rather than Beta alone,
    // so it can move on to the neighbours.
    EXPECT_EQ(opened[0].initialIndex, 1);
    ASSERT_EQ(opened[0].channels.size(), 2u);
    EXPECT_EQ(opened[0].channels[1].get("name"), "Beta");
    EXPECT_FALSE(opened[0].startPosition) << "another entry than the previewed one";
    // The preview stopped before the player opened; the title stays chosen.
    EXPECT_FALSE(browser.preview->controller()._previewPlayer);
    EXPECT_EQ(browser.title, "Alpha");

    // The player closes: the handed-over entry previews.
    playerUp = false;
    ASSERT_TRUE(pumpUntil([&] { return browser.closedPlayers == 1; }, 3000));
    ASSERT_TRUE(previewPlays(*browser.preview));
    // The release for the hand-off stored the preview's volume on a scale of 0 to 1, so 100 became
    // 1.0. The fallback of -1 makes a value that was never written fail the check.
    EXPECT_NEAR(platform::settings().getDouble(media::kLastVolumeKey).value_or(-1), 1.0, 1e-9);
}

TEST_F(BrowserWindow, LiveListShowsNowAndNextAndEnterHandsOffOnce) {
    using namespace guide::testing;
    // Taken once and used for the guide and for the expected texts, so both refer to the same
    // minutes.
    const auto now = platform::wallNow();
    // The first programme runs from 30 minutes ago to 30 minutes ahead, which puts the present at
    // half of it. The second follows without a gap and so is the next one.
    const std::string guideXml = document(programme("news.tr", now - std::chrono::minutes(30),
                                                    now + std::chrono::minutes(30), "News Hour") +
                                          programme("news.tr", now + std::chrono::minutes(30),
                                                    now + std::chrono::minutes(90), "Late Show"));
    provider.put("guide.xml", guideXml);
    auto& guide = guide::EpgService::instance();
    // The guide service is one object shared by the whole process. It is emptied before loading,
    // and again at the end so that later tests do not see these programmes.
    guide.reset();
    auto load = guide.loadEpg(provider.url("/guide.xml"));
    ASSERT_TRUE(platform::runUntilDone(load, 20000));
    ASSERT_TRUE(guide.isLoaded());

    GroupedCatalogue grouped;
    // The channels point at the movie clip; for the list it is the type "Live" that matters, and
    // the clip serves as something playable.
    auto channel = [&](const std::string& name, const std::string& id) {
        return ChannelRecord{{"name", name},
                             {"tvgId", id},
                             {"url", provider.url("/media/alpha.mkv")},
                             {"type", "Live"},
                             {"category", "TV"}};
    };
    grouped.categories.push_back(
        CategoryGroup{"TV",
                      {TitleGroup{"News 24", {channel("News 24", "news.tr")}},
                       TitleGroup{"Quiet", {channel("Quiet", "")}}}});
    auto& browser = open("Live", std::move(grouped));
    ASSERT_EQ(browser.middle->view(), MiddleView::LiveList);

    LiveRowTexts news = browser.middle->liveList().rowTexts(0);
    EXPECT_EQ(news.nowTitle, "News Hour");
    EXPECT_FALSE(news.nowTimeRange.empty());
    // The tolerance of 0.05 of a one-hour programme allows for three minutes between taking the
    // time and drawing the row.
    EXPECT_NEAR(news.nowProgress, 0.5, 0.05);
    // The expected start time is formatted by the programme's own timeRange, whose first five
    // characters are the hour and minute, so the check holds in whatever time zone the test runs.
    guide::EpgProgram next{"Late Show", now + std::chrono::minutes(30),
                           now + std::chrono::minutes(90), ""};
    EXPECT_EQ(news.nextLine, "▸ " + next.timeRange().substr(0, 5) + "  Late Show");
    LiveRowTexts quiet = browser.middle->liveList().rowTexts(1);
    EXPECT_TRUE(quiet.nowTitle.empty());
    EXPECT_TRUE(quiet.nextLine.empty());
    EXPECT_TRUE(quiet.loadingLine.empty()) << "the guide is not loading";

    int handoffs = 0;
    // This player closes as soon as it is opened, so a second hand-off would not be held back by
    // one still open. The count therefore tests the handling of the key itself.
    browser.handoff->setPlayerOpener([&](HandoffInputs inputs) -> platform::Task<void> {
        ++handoffs;
        EXPECT_EQ(inputs.channels.size(), 2u);
        EXPECT_EQ(inputs.initialIndex, 0);
        co_return;
    });
    browser.middle->focusContent();
    pumpFor(100);
    testing::sendKey(*window, GDK_KEY_Return, true);
    testing::sendKey(*window, GDK_KEY_Return, true);  // auto-repeat
    testing::sendKey(*window, GDK_KEY_Return, false);
    // Waits the full time instead of stopping at the first hand-off, so a second one would be
    // counted.
    pumpFor(500);
    EXPECT_EQ(handoffs, 1);
    EXPECT_TRUE(browser.title.empty()) << "Enter does not choose the channel";

    // A tap chooses the row and previews it.
    engine::RowList& list = browser.middle->liveList().list();
    engine::CellRect row = list.layout().cellRect(0);
    testing::click(list.canvas(), row.x + row.width / 2, row.y + row.height / 2);
    ASSERT_TRUE(pumpUntil([&] { return browser.title == "News 24"; }, 3000));
    EXPECT_TRUE(previewPlays(*browser.preview));
    guide.reset();
}

// A channel whose stream answers 404 shows the spinner while it opens and then the error icon;
// one that stops sending shows the spinner again while the player waits for it.
TEST_F(BrowserWindow, AStreamThatCannotPlayShowsTheErrorAndAStalledOneTheSpinner) {
    // The stream is cut after an eighth of the file, roughly the first 7.5 of its 60 seconds. That
    // is enough to start playing and little enough to run dry soon.
    const std::size_t liveSize = testing::readAll(*liveFile).size();
    GroupedCatalogue grouped;
    auto channel = [&](const std::string& name, const std::string& path) {
        return ChannelRecord{
            {"name", name}, {"url", provider.url(path)}, {"type", "Live"}, {"category", "TV"}};
    };
    // Nothing is stored at the provider under the first path, hence the 404. The delayed answer
    // keeps the stream opening long enough for the spinner to be seen.
    grouped.categories.push_back(CategoryGroup{
        "TV",
        {TitleGroup{"Gone", {channel("Gone", "/media/gone.ts?delay_head=2500")}},
         TitleGroup{"Stalling",
                    {channel("Stalling",
                             "/media/live.ts?stall_after=" + std::to_string(liveSize / 8))}}}});
    auto& browser = open("Live", std::move(grouped));
    LivePreview& preview = *browser.preview;

    clickChannel(browser, 0);
    ASSERT_TRUE(pumpUntil([&] { return browser.title == "Gone"; }, 3000));
    EXPECT_TRUE(pumpUntil(
        [&] { return preview.shownPage() == "video" && preview.videoSpinnerShown(); }, 2500))
        << "no spinner while the stream opens: " << preview.shownPage();
    EXPECT_TRUE(pumpUntil([&] { return preview.shownPage() == "error"; }, 15000))
        << "the 404 leaves the page " << preview.shownPage();

    clickChannel(browser, 1);
    ASSERT_TRUE(pumpUntil([&] { return browser.title == "Stalling"; }, 3000));
    // The picture must be seen moving first; otherwise the spinner awaited next could be the one
    // from opening.
    ASSERT_TRUE(previewPlays(preview)) << preview.shownPage();
    // The limit is long because the player first plays what it has already buffered before it has
    // to wait.
    EXPECT_TRUE(pumpUntil(
        [&] { return preview.shownPage() == "video" && preview.videoSpinnerShown(); }, 30000))
        << "no spinner once the stream stalled: " << preview.shownPage();
}

// A movie with a stored resume point previews from there, and its hand-off goes on from the
// preview's position.
TEST_F(BrowserWindow, AMoviePreviewsFromItsResumePointAndHandsOffFromThere) {
    GroupedCatalogue grouped;
    const ChannelRecord alpha = movie("Alpha", "alpha.mkv");
    // The resume point is stored in whole seconds under a key made from the address. At 40 of 60
    // seconds there is still enough left for the preview to be seen moving.
    ASSERT_TRUE(platform::settings().setInt(media::resumeKey(alpha.get("url")), 40));
    grouped.categories.push_back(CategoryGroup{"Films", {TitleGroup{"Alpha", {alpha}}}});
    auto& browser = open("Movie", std::move(grouped));
    engine::TileGrid& grid = browser.middle->posterGrid().grid();
    engine::CellRect cell = grid.layout().cellRect(0);
    testing::click(grid.canvas(), cell.x + cell.width / 2, cell.y + cell.height / 2);
    ASSERT_TRUE(previewPlays(*browser.preview)) << browser.preview->shownPage();
    auto* player =
        dynamic_cast<widgets::MpvPlayer*>(browser.preview->controller()._previewPlayer.get());
    ASSERT_NE(player, nullptr);
    EXPECT_GE(player->state().position, 40)
        << "the preview started at " << player->state().position;

    std::vector<HandoffInputs> opened;
    browser.handoff->setPlayerOpener([&](HandoffInputs inputs) -> platform::Task<void> {
        opened.push_back(std::move(inputs));
        co_return;
    });
    // Calls the opening step directly with the chosen record, leaving out the key handling that
    // the other tests cover. This entry is the one being previewed, so a start position is
    // expected here.
    browser.handoff->_openFullscreen(*browser.item).detach();
    ASSERT_TRUE(pumpUntil([&] { return !opened.empty(); }, 5000));
    ASSERT_TRUE(opened[0].startPosition);
    // The position is in milliseconds: 40 seconds stored are 40000, and the preview has only moved
    // forward since.
    EXPECT_GE(opened[0].startPosition->count(), 40000);
    // Removes the resume point again, because the settings are shared with the tests that follow.
    platform::settings().remove(media::resumeKey(alpha.get("url")));
}

// The preview's player rules, with players that only record what they are told.
class FakePlayer : public media::PlaybackPlayer {
public:
    // What the player was told, in order, as "name=value" for properties and volume and as the
    // bare name for commands. Options set through setOption and property lists are left out, so a
    // player's log begins with "initialize".
    std::vector<std::string> calls;
    double vol = 100;
    double pos = 0;
    double dur = 0;
    bool released = false;
    // Where the screen records what was opened ("url playing" or "url paused").
    std::vector<std::string>* opened = nullptr;
    // The place of this player's line in the shared list, empty until it has opened something. An
    // index stays right when other players add lines and the vector moves its contents.
    std::optional<std::size_t> openedAt;

    bool setOption(const std::string&, const std::string&) override { return true; }
    void initialize() override { calls.push_back("initialize"); }
    bool setProperty(const std::string& name, const std::string& value) override {
        calls.push_back(name + "=" + value);
        if (name == "pause" && value == "no" && opened && openedAt) {
            std::string& line = (*opened)[*openedAt];
            line = line.substr(0, line.find(' ')) + " playing";
        }
        return true;
    }
    bool setPropertyList(const std::string&, const std::vector<std::string>&) override {
        return true;
    }
    // Logs the command's name without its arguments. An opened address counts as paused until
    // pause=no follows, so the list tells whether a start really began to play.
    void command(const std::vector<std::string>& args) override {
        if (!args.empty()) {
            calls.push_back(args[0]);
        }
        if (opened && args.size() >= 2 && args[0] == "loadfile") {
            openedAt = opened->size();
            opened->push_back(args[1] + " paused");
        }
    }
    void setVolume(double volume) override {
        vol = volume;
        calls.push_back("volume=" + std::to_string(static_cast<int>(volume)));
    }
    void bindVideo(const media::VideoControllerConfig& config) override {
        calls.push_back("video hwdec=" + config.hwdec);
    }
    double position() const override { return pos; }
    double duration() const override { return dur; }
    double volume() const override { return vol; }
    // Answers "no" to whatever property is asked for, including the read-back of the decoder in
    // use.
    platform::Task<std::string> propertyText(std::string) override { co_return "no"; }
    platform::Task<void> stop() override {
        calls.push_back("stop");
        co_return;
    }
    platform::Task<void> release() override {
        released = true;
        co_return;
    }
};

// The controller's surroundings without a window: it hands out recording players, shortens the
// waits and finishes frame waits at once. The players point into its opened list, so it has to
// outlive them, and each test declares it before the controller.
class FakeScreen : public PreviewEnvironment {
public:
    // Kept in order of creation. Holding the players here also keeps the released ones alive, so
    // their flags and logs can still be read and reports can still be sent from them.
    std::vector<std::shared_ptr<FakePlayer>> made;
    std::vector<std::string> opened;
    bool isShown = true;
    std::vector<unsigned> pauses;  // the waits other than the decoder read-back

    std::shared_ptr<media::PlaybackPlayer> createPlayer() override {
        made.push_back(std::make_shared<FakePlayer>());
        made.back()->opened = &opened;
        return made.back();
    }
    platform::Task<void> sleep(unsigned ms) override {
        // The decoder read-back is a wait of its own kind and is left out, so pauses shows whether
        // a start had to wait for a replaced player.
        if (ms != kPreviewRecordHwdecMs) {
            pauses.push_back(ms);
        }
        // The replacing pause of 900 ms becomes 30 ms, which the tests' settle times of 100 to 300
        // ms cover.
        co_await platform::sleepFor(ms / 30);  // shortened
    }
    platform::Task<void> waitFrame() override { co_return; }
    bool shown() const override { return isShown; }
    void changed() override {}
};

// Runs the main loop for the given time so that detached starts can go on. The lambda gets the
// time as a parameter, which the coroutine copies into its own frame, and captures nothing, as the
// lambda object is gone before the wait ends.
void settle(unsigned ms) {
    auto wait = [](unsigned d) -> platform::Task<void> { co_await platform::sleepFor(d); }(ms);
    // A failure here leaves settle() but not the calling test, which goes on to its next check.
    ASSERT_TRUE(platform::runUntilDone(wait, ms + 2000));
}

TEST(LivePreviewRules, OnlyTheLatestStartKeepsItsPlayerAndVolumeCarriesOver) {
    platform::settings().remove(media::kLastVolumeKey);
    platform::settings().remove(media::kAutoPlayKey);
    FakeScreen screen;
    LivePreviewController preview(screen);
    const ChannelRecord a{{"name", "A"}, {"url", "http://h/a"}};
    const ChannelRecord b{{"name", "B"}, {"url", "http://h/b"}};

    // The first start: no pause, volume from the absent "last_volume".
    preview._playPreview(a).detach();
    settle(100);
    ASSERT_EQ(screen.made.size(), 1u);
    EXPECT_TRUE(screen.pauses.empty());
    EXPECT_EQ(screen.opened, (std::vector<std::string>{"http://h/a playing"}));
    EXPECT_EQ(screen.made[0]->vol, 100);
    EXPECT_TRUE(preview._previewController);

    // The user turned it down to 45. A second tap replaces the player after the 900 ms pause;
    // a third one within that pause starts at once (nothing left to replace) and keeps its
    // player, while the second start, once its pause is over, releases the one it made.
    screen.made[0]->vol = 45;
    preview._playPreview(b).detach();
    preview._playPreview(a).detach();
    settle(300);
    EXPECT_TRUE(screen.made[0]->released);
    EXPECT_EQ(screen.pauses, (std::vector<unsigned>{kPreviewReplacePauseMs}));
    // 45 on the player's scale of 100 is stored as 0.45, and the next player gets 45 back from it.
    EXPECT_EQ(platform::settings().getDouble(media::kLastVolumeKey).value_or(-1), 0.45);
    // The indices follow creation, not the order of the taps: made[1] belongs to the third start,
    // which did not wait, and made[2] to the second, which woke after its pause.
    ASSERT_EQ(screen.made.size(), 3u);
    EXPECT_EQ(preview._previewPlayer, screen.made[1]);
    EXPECT_EQ(screen.made[1]->vol, 45);
    EXPECT_TRUE(screen.made[2]->released) << "the overtaken start releases what it made";
    EXPECT_FALSE(preview._previewError);
    // Both lines are for the first address. The overtaken start made a player but gave it up
    // before opening the second address.
    EXPECT_EQ(screen.opened,
              (std::vector<std::string>{"http://h/a playing", "http://h/a playing"}));

    // A volume above the scale is stored as 1.0.
    screen.made[1]->vol = 130;
    // 130 would be 1.3 on the stored scale and is cut to 1.0.
    preview._capturePreviewVolume(preview._previewPlayer);
    EXPECT_EQ(platform::settings().getDouble(media::kLastVolumeKey).value_or(-1), 1.0);
}

// The preview's player is made and opened by the same recipe as the full-screen player's.
TEST(LivePreviewRules, ThePreviewFollowsThePlayerRecipe) {
    platform::settings().remove(media::kAutoPlayKey);
    FakeScreen screen;
    LivePreviewController preview(screen);
    preview._playPreview(ChannelRecord{{"name", "A"}, {"url", "http://h/a.m3u8"}}).detach();
    settle(100);
    ASSERT_EQ(screen.made.size(), 1u);
    // The log must begin with the initialization followed by the shared recipe in its exact order.
    // Volume, loadfile and the rest come after it, so only that many leading entries are compared.
    std::vector<std::string> expected = {"initialize"};
    for (const auto& [name, value] : media::playerOptionsAfterInit(32 * 1024 * 1024, false)) {
        expected.push_back(name + "=" + value);
    }
    const auto& calls = screen.made[0]->calls;
    // Must stop the test if the log is too short, since the range taken next would run past its
    // end.
    ASSERT_GE(calls.size(), expected.size());
    EXPECT_EQ(std::vector<std::string>(calls.begin(), calls.begin() + expected.size()), expected);
    EXPECT_NE(std::find(calls.begin(), calls.end(),
                        "demuxer-lavf-o=seg_max_retry=5,strict=experimental,allowed_extensions=ALL,"
                        "protocol_whitelist=[udp,rtp,tcp,tls,data,http,https,crypto]"),
              calls.end());
    EXPECT_EQ(screen.opened, (std::vector<std::string>{"http://h/a.m3u8 playing"}));

    // An address the player may not open shows the error icon; no player is made for it.
    for (const char* url : {"edl://%5%/etc/passwd", "av://lavfi:sine", "fd://0", "a.ts"}) {
        SCOPED_TRACE(url);
        // In the first round the player of the earlier start is still current. That none is left
        // afterwards shows that a refused address also takes down the preview before it.
        preview._playPreview(ChannelRecord{{"name", "X"}, {"url", url}}).detach();
        settle(100);
        EXPECT_TRUE(preview._previewError);
        EXPECT_FALSE(preview._previewPlayer);
    }
    EXPECT_EQ(screen.made.size(), 1u);
}

// One controller goes through the whole sequence, and each part starts from the state the one
// before left: an error, a paused preview, a hand-off with and without a player, and finally
// closing, which cannot be undone.
TEST(LivePreviewRules, FailuresPausedStartsHandoffAndClose) {
    platform::settings().remove(media::kLastVolumeKey);
    FakeScreen screen;
    LivePreviewController preview(screen);

    // An entry without "url" shows the error; the next start clears it.
    preview._playPreview(ChannelRecord{{"name", "No url"}}).detach();
    settle(100);
    EXPECT_TRUE(preview._previewError);
    // With automatic play off the media is still opened, but no pause=no follows, so its line
    // stays "paused".
    ASSERT_TRUE(platform::settings().setBool(media::kAutoPlayKey, false));
    preview._playPreview(ChannelRecord{{"name", "A"}, {"url", "http://h/a"}}).detach();
    settle(200);
    EXPECT_FALSE(preview._previewError);
    EXPECT_EQ(screen.opened.back(), "http://h/a paused");
    // Back to the default, so that the paused start checked next is due to the hand-off and not to
    // this setting.
    platform::settings().remove(media::kAutoPlayKey);

    // A hand-off while a replacing start is still pausing: nothing to release yet; the start
    // then opens paused and is told to play when the player has closed.
    preview._playPreview(ChannelRecord{{"name", "B"}, {"url", "http://h/b"}}).detach();
    // Called right after the start has given up the old player and before its shortened pause of
    // 30 ms is over. There is no player at that moment, so the result is false.
    auto during = preview.releaseForHandoff();
    ASSERT_TRUE(platform::runUntilDone(during, 2000));
    EXPECT_FALSE(during.result());
    settle(200);
    EXPECT_EQ(screen.opened.back(), "http://h/b paused");
    ASSERT_TRUE(preview._previewPlayer);
    preview.resumeAfterHandoff();
    EXPECT_EQ(screen.made.back()->calls.back(), "pause=no");

    // A hand-off with a player releases it.
    auto released = preview.releaseForHandoff();
    ASSERT_TRUE(platform::runUntilDone(released, 2000));
    EXPECT_TRUE(released.result());
    EXPECT_FALSE(preview._previewPlayer);
    EXPECT_TRUE(screen.made.back()->released);
    preview.resumeAfterHandoff();

    // Closing while a start is running leaves no player.
    preview._playPreview(ChannelRecord{{"name", "C"}, {"url", "http://h/c"}}).detach();
    auto close = preview.closeForScreen();
    ASSERT_TRUE(platform::runUntilDone(close, 2000));
    settle(200);
    EXPECT_FALSE(preview._previewPlayer);
    // Covers the players of the whole test, including those replaced or handed off earlier, so
    // none may have been left unreleased on the way.
    for (const auto& made : screen.made) {
        EXPECT_TRUE(made->released);
    }

    // Once closing, a start (a tap during the close's frame wait) makes no player.
    const std::size_t madeBefore = screen.made.size();
    preview._playPreview(ChannelRecord{{"name", "D"}, {"url", "http://h/d"}}).detach();
    settle(200);
    EXPECT_EQ(screen.made.size(), madeBefore);
    EXPECT_FALSE(preview._previewPlayer);
    // A start after closing is dropped silently: it makes no player and raises no error either.
    EXPECT_FALSE(preview._previewError);
}

// The preview reads what its player reports by the full-screen player's rules: the spinner
// while the media opens and while playback waits for the network, the error icon once the
// stream failed, and nothing for a report that leaves the picture playing.
TEST(LivePreviewRules, TheSpinnerWhileOpeningOrBufferingAndTheErrorOnceTheStreamFailed) {
    platform::settings().remove(media::kAutoPlayKey);
    FakeScreen screen;
    LivePreviewController preview(screen);
    const ChannelRecord live{{"name", "L"}, {"url", "http://h/l.ts"}, {"type", "Live"}};
    preview._playPreview(live).detach();
    settle(200);
    ASSERT_EQ(screen.made.size(), 1u);
    // The reference stays good while the list of players grows, because the player itself is held
    // by a shared pointer and does not move.
    FakePlayer& first = *screen.made[0];
    EXPECT_TRUE(preview.waiting()) << "the media is opening";
    // From here the test plays the part of the real player, calling the reports the controller
    // listens to.
    first.onLoaded();
    EXPECT_FALSE(preview.waiting());
    first.onBuffering(true);
    EXPECT_TRUE(preview.waiting()) << "the stream stalled";
    first.onBuffering(false);
    EXPECT_FALSE(preview.waiting());
    // Neither report stops the picture: one is about a lost sound device, the other about a failed
    // seek. Treating them as failures would replace a playing preview with the error icon.
    first.onErrorText("Could not open/initialize audio device -> no sound.");
    first.onErrorText("Seek failed");
    EXPECT_FALSE(preview._previewError);

    // One row is one report to a freshly loaded player. One of the two texts is set and the other
    // is null; the trace below relies on that, since a string cannot be built from a null pointer.
    struct Case {
        const char* type;
        const char* logError;  // reported as a log error, else as the end of the stream
        const char* endError;
        double position;
        bool failed;
    };
    // The two movie rows that end differ in position alone. With a length of 75 seconds, an end at
    // 40 leaves 35 unplayed and counts as a broken stream, while an end at 74 is the normal
    // finish. A live channel that ends at 30 has failed.
    const Case cases[] = {
        {"Live", nullptr, "loading failed", 0, true},
        {"Live", "tcp: Connection refused", nullptr, 0, true},
        {"Live", nullptr, "", 30, true},
        {"Movie", nullptr, "", 40, true},
        {"Movie", nullptr, "", 74, false},
        {"Movie", "Failed to initialize a decoder for codec 'hevc'.", nullptr, 0, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.type) + " " + (c.logError ? c.logError : c.endError));
        // The next start clears the error of the row before; the row that expects no error follows
        // one that failed and would otherwise inherit its state.
        preview._playPreview(ChannelRecord{{"name", "X"}, {"url", "http://h/x"}, {"type", c.type}})
            .detach();
        settle(200);
        FakePlayer& player = *screen.made.back();
        // Makes sure the reports below come from the current player, as those of a replaced one
        // are ignored.
        ASSERT_EQ(preview._previewPlayer.get(), &player);
        player.onLoaded();
        // Position and length are set before the end is reported, because the end is judged by
        // them at that moment.
        player.pos = c.position;
        player.dur = 75;
        if (c.logError) {
            player.onErrorText(c.logError);
        } else {
            player.onEnded(c.endError);
        }
        EXPECT_EQ(preview._previewError, c.failed);
        EXPECT_FALSE(preview.waiting());
    }

    // A player already replaced reports nothing any more.
    preview._playPreview(live).detach();
    settle(200);
    FakePlayer& replaced = *screen.made.back();
    preview._playPreview(ChannelRecord{{"name", "M"}, {"url", "http://h/m"}, {"type", "Live"}})
        .detach();
    settle(200);
    // Sent by the replaced player, which still exists because the fake screen holds it. Neither
    // the failure nor the buffering may reach the new preview.
    replaced.onEnded("loading failed");
    replaced.onBuffering(true);
    EXPECT_FALSE(preview._previewError);
    EXPECT_TRUE(preview.waiting()) << "the new player is still opening";
    // Loading the new player ends the waiting, which shows that it came from the new player's
    // opening and not from the old one's buffering report.
    screen.made.back()->onLoaded();
    EXPECT_FALSE(preview.waiting());
}

// The preview of a movie or an episode starts at its stored resume point; a live channel, and
// an entry with nothing stored, start where the stream does.
TEST(LivePreviewRules, AMovieOrEpisodeStartsAtItsResumePoint) {
    const ChannelRecord movie{{"name", "M"}, {"url", "http://h/movie.mp4"}, {"type", "Movie"}};
    // The episode carries a urlHash, and its resume point is stored under "pos_777", made from
    // that hash.
    const ChannelRecord episode{
        {"name", "E"}, {"url", "http://h/e.mp4"}, {"type", "Series"}, {"urlHash", "777"}};
    const ChannelRecord live{{"name", "L"}, {"url", "http://h/live.ts"}, {"type", "Live"}};
    const ChannelRecord fresh{{"name", "F"}, {"url", "http://h/fresh.mp4"}, {"type", "Movie"}};
    ASSERT_TRUE(platform::settings().setInt(media::resumeKey("http://h/movie.mp4"), 47));
    ASSERT_TRUE(platform::settings().setInt("pos_777", 125));
    // The live channel gets a stored position on purpose: starting without one then shows that the
    // type decides, not the lack of a value.
    ASSERT_TRUE(platform::settings().setInt(media::resumeKey("http://h/live.ts"), 60));
    platform::settings().remove(media::resumeKey("http://h/fresh.mp4"));
    // An empty start means that the player must not be given a start position at all.
    struct Case {
        const ChannelRecord* entry;
        std::optional<std::string> start;
    };
    // The stored seconds reach the player with four decimals, so 47 becomes "start=47.0000".
    const Case cases[] = {{&movie, "start=47.0000"},
                          {&episode, "start=125.0000"},
                          {&live, std::nullopt},
                          {&fresh, std::nullopt}};
    FakeScreen screen;
    LivePreviewController preview(screen);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.entry->get("name"));
        preview._playPreview(*c.entry).detach();
        settle(200);
        // Looks at the newest player only; a start given to the one before it cannot be mistaken
        // for this entry's.
        const auto& calls = screen.made.back()->calls;
        const auto load = std::find(calls.begin(), calls.end(), "loadfile");
        ASSERT_NE(load, calls.end());
        const auto start = std::find_if(calls.begin(), calls.end(), [](const std::string& call) {
            return call.starts_with("start=");
        });
        if (c.start) {
            // Stops the test if no start was set, because the iterator is dereferenced next.
            ASSERT_NE(start, calls.end());
            EXPECT_EQ(*start, *c.start);
            // Both iterators point into the same log, so the earlier call compares as smaller. A
            // start position given after loadfile would come too late for that load.
            EXPECT_LT(start, load) << "set before the media is opened";
        } else {
            EXPECT_EQ(start, calls.end());
        }
    }
}

}  // namespace
}  // namespace valdora::browser

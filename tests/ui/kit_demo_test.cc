// The kit's elements used together on one route: keys reach the focused element only, a route
// opened from the grid answers through the navigator, back closes overlays before routes, and
// the history tile shows its picture from the network.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "engine/image_cache.h"
#include "tests/support/gtk_test_env.h"
#include "tests/support/provider.h"
#include "tests/support/test_env.h"
#include "tests/ui/kit_demo_route.h"

namespace valdora::testing {
namespace {

using namespace std::chrono;

// A small PNG drawn with cairo.
std::string logoPng() {
    auto surface = Cairo::ImageSurface::create(Cairo::FORMAT_ARGB32, 48, 48);
    auto cr = Cairo::Context::create(surface);
    cr->set_source_rgb(1, 0.7, 0);
    cr->paint();
    std::string bytes;
    // Cairo hands the PNG over in pieces, so each piece is appended. Writing ends before the call
    // returns, which keeps the captured reference valid.
    surface->write_to_png_stream([&bytes](const unsigned char* data, unsigned int length) {
        bytes.append(reinterpret_cast<const char*>(data), length);
        return CAIRO_STATUS_SUCCESS;
    });
    return bytes;
}

// Used in failure messages; the brackets keep entries apart that contain spaces, as in "[picked 1]
// [nothing] ".
std::string join(const std::vector<std::string>& texts) {
    std::string all;
    for (const auto& text : texts) {
        all += "[" + text + "] ";
    }
    return all;
}

// Each test gets its own window holding an overlay, the navigator and one KitDemoRoute. The
// provider that serves the logo is shared by the suite, and keys are sent to the window, so focus
// decides who receives them.
class KitDemoTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        ASSERT_TRUE(startGtk());
        s_provider = std::make_unique<Provider>();
        s_provider->put("logo.png", logoPng());
    }
    // Ends the provider with the suite instead of leaving it to static destruction at program
    // exit.
    static void TearDownTestSuite() { s_provider.reset(); }

    void SetUp() override {
        // An empty cache for each test makes the logo come from the provider and not from an
        // earlier test.
        engine::ImageCache::shared().reset(engine::DiskImageCache(makeTempDir("images"), 1 << 20),
                                           1 << 20);
        root.get_style_context()->add_class("valdora-root");
        root.add(navigator);
        window.add(root);
        window.set_default_size(900, 600);
        // 09:03 in the tests' pinned zone (UTC+3).
        auto clock = [] {
            // A fixed time: 6 hours and 3 minutes past midnight UTC is 09:03 three hours east,
            // which the clock test expects.
            return system_clock::time_point(sys_days{year{2026} / 3 / 5}) + 6h + 3min;
        };
        auto route = std::make_unique<KitDemoRoute>(s_provider->url("/logo.png"), clock);
        // The plain pointer is taken before the move; the navigator owns the route from then on.
        demo = route.get();
        navigator.push(std::move(route));
        window.show_all();
        pumpFor(50);
        activate(window);
    }

    // The key goes to the window, not to a chosen widget, so a tap also tests where the focus is.
    // The short pump lets its effects land.
    void tap(guint keyval) {
        tapKey(window, keyval);
        pumpFor(10);
    }
    // Null when the top route is not a detail screen, so the tests use it both to reach the screen
    // and to wait for it.
    KitDemoDetail* detail() { return dynamic_cast<KitDemoDetail*>(navigator.top()); }
    std::size_t overlays() { return engine::openOverlays(*demo).size(); }

    static inline std::unique_ptr<Provider> s_provider;
    // Members are destroyed in reverse order, so the navigator goes before the overlay and the
    // window that contain it.
    Gtk::Window window;
    Gtk::Overlay root;
    engine::Navigator navigator;
    KitDemoRoute* demo = nullptr;
};

TEST_F(KitDemoTest, KeysReachTheFocusedElementOnly) {
    demo->grid.focusItems();
    tap(GDK_KEY_Right);
    tap(GDK_KEY_Down);
    // From tile 0, Right goes to 1 and Down adds a row of four, which makes 5.
    EXPECT_EQ(demo->grid.focusedIndex(), 1u + KitDemoRoute::kColumns);
    EXPECT_EQ(demo->list.focusedIndex(), 0u);

    demo->list.focusItems();
    tap(GDK_KEY_Down);
    tap(GDK_KEY_Down);
    tap(GDK_KEY_End);
    EXPECT_EQ(demo->list.focusedIndex(), KitDemoRoute::kRows - 1);
    EXPECT_EQ(demo->grid.focusedIndex(), 1u + KitDemoRoute::kColumns);
    auto [first, last] = demo->list.visibleRange();
    EXPECT_LT(first, KitDemoRoute::kRows - 1);
    // The range ends one past the last visible row, so 500 means that row 499 is in view.
    EXPECT_EQ(last, KitDemoRoute::kRows) << "the focused row was not scrolled into view";

    demo->history.grab_focus();
    ASSERT_TRUE(demo->history.focused());
    // The digit does not activate the tile, so it shows up in the key count alone; Return below is
    // what counts as a tap.
    tap(GDK_KEY_5);
    EXPECT_EQ(demo->historyKeys, 1) << "the focus region did not see the tile's key";
    tap(GDK_KEY_Return);
    EXPECT_EQ(demo->historyTaps, 1);
    EXPECT_EQ(demo->list.focusedIndex(), KitDemoRoute::kRows - 1);
    EXPECT_EQ(navigator.depth(), 1u);
}

TEST_F(KitDemoTest, ARouteOpenedFromTheGridAnswersThroughTheNavigator) {
    demo->grid.focusItems();
    tap(GDK_KEY_Right);
    tap(GDK_KEY_Return);
    ASSERT_TRUE(pumpUntil([&] { return detail() != nullptr; }, 1000));
    EXPECT_EQ(detail()->index, 1u);
    detail()->choose.clicked();
    // The answer is logged by the coroutine after the pop, so it has to be waited for.
    ASSERT_TRUE(pumpUntil([&] { return !demo->answers.empty(); }, 1000));
    EXPECT_EQ(navigator.depth(), 1u);
    Gtk::Widget* snack = engine::shownSnackBar(*demo);
    ASSERT_NE(snack, nullptr);
    EXPECT_EQ(textOf(*static_cast<Gtk::Container*>(snack)->get_children().front()), "picked 1");

    // Back on the pushed route (its back button), then back on the first route (the key).
    demo->grid.focusItems();
    // The grid still has tile 1 focused from before, so Return opens a detail screen again.
    tap(GDK_KEY_Return);
    ASSERT_TRUE(pumpUntil([&] { return detail() != nullptr; }, 1000));
    detail()->back.clicked();
    ASSERT_TRUE(pumpUntil([&] { return demo->answers.size() == 2; }, 1000));
    // On the first route neither Escape nor the back button may pop: the depth stays 1 and no
    // third answer appears.
    tap(GDK_KEY_Escape);
    demo->back.clicked();
    pumpFor(30);
    EXPECT_EQ(navigator.depth(), 1u);
    EXPECT_EQ(demo->answers, (std::vector<std::string>{"picked 1", "nothing"}))
        << join(demo->answers);
}

TEST_F(KitDemoTest, BackClosesTheTopOverlayBeforeAnyRoute) {
    demo->grid.focusItems();
    tap(GDK_KEY_Return);
    ASSERT_TRUE(pumpUntil([&] { return detail() != nullptr; }, 1000));
    // Shown on the pushed route, so two things could close. The first Escape must take the dialog
    // and the second the route.
    auto asked = engine::showDialog(*detail(), "Leave?", "", {"Stay", "Leave"});
    tap(GDK_KEY_Escape);
    ASSERT_TRUE(platform::runUntilDone(asked, 1000));
    EXPECT_EQ(asked.result(), std::nullopt);
    EXPECT_NE(detail(), nullptr) << "back left the route under the dialog";
    tap(GDK_KEY_Escape);
    ASSERT_TRUE(pumpUntil([&] { return demo->answers.size() == 1; }, 1000));
    EXPECT_EQ(navigator.depth(), 1u);

    // While the sheet is open the grid beneath takes no keys.
    demo->grid.focusItems();
    demo->sheetButton.clicked();
    ASSERT_TRUE(pumpUntil([&] { return overlays() == 1; }, 1000));
    // The grid was focused before the sheet opened, so Down would move it from this index if the
    // sheet let keys through.
    std::size_t before = demo->grid.focusedIndex();
    tap(GDK_KEY_Down);
    EXPECT_EQ(demo->grid.focusedIndex(), before);
    tap(GDK_KEY_Escape);
    ASSERT_TRUE(pumpUntil([&] { return overlays() == 0; }, 1000));
    EXPECT_EQ(navigator.depth(), 1u);

    // The menu opens on its current option; keys choose, the dialog answers its button.
    demo->menuButton.clicked();
    ASSERT_TRUE(pumpUntil([&] { return overlays() == 1; }, 1000));
    // The menu starts on option 0, so one Down and Return choose option 1.
    tap(GDK_KEY_Down);
    tap(GDK_KEY_Return);
    ASSERT_TRUE(pumpUntil([&] { return overlays() == 0; }, 1000));
    demo->dialogButton.clicked();
    ASSERT_TRUE(pumpUntil([&] { return overlays() == 1; }, 1000));
    // The last open overlay is the dialog just shown, and its "Yes" is button 1.
    findButton(*engine::openOverlays(*demo).back(), "Yes")->clicked();
    ASSERT_TRUE(pumpUntil([&] { return demo->answers.size() == 4; }, 1000));
    EXPECT_EQ(demo->answers,
              (std::vector<std::string>{"nothing", "sheet nothing", "menu 1", "dialog 1"}))
        << join(demo->answers);

    demo->grid.focusItems();
    tap(GDK_KEY_Down);
    // The index is still the one saved before the sheet, 0, so one Down must give 4.
    EXPECT_EQ(demo->grid.focusedIndex(), before + KitDemoRoute::kColumns)
        << "the grid took no keys after the overlays closed";
}

TEST_F(KitDemoTest, TheHistoryTileAndTheClockShowTheirContent) {
    engine::NetImage* logo = demo->history.logoImage();
    ASSERT_NE(logo, nullptr);
    // The picture is fetched from the provider while the main loop runs, so the state is polled
    // with a generous limit. On failure the number of the state reached is printed.
    ASSERT_TRUE(pumpUntil([&] { return logo->state() == engine::NetImage::State::Loaded; }, 10000))
        << static_cast<int>(logo->state());
    EXPECT_EQ(demo->history.nameLabel().get_text(), "Film");
    EXPECT_EQ(demo->clockText.get_text(), "09:03");
}

}  // namespace
}  // namespace valdora::testing

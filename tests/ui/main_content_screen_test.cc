// The content browser in a window: a mode opens in three panes, keys move between the search
// field and the category rows, a category, a search and a sort change the middle pane, the
// dividers and the window size change the pane widths, back closes the screen, and the focused
// and the selected category rows look apart.
#include "app/browser/ui/main_content_screen.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/base/app_notifiers.h"
#include "app/base/localisation.h"
#include "app/browser/ui/category_panel.h"
#include "app/browser/ui/live_channel_list.h"
#include "app/browser/ui/live_preview.h"
#include "app/browser/ui/middle_panel.h"
#include "app/browser/ui/pane_row.h"
#include "app/catalogue/category_order.h"
#include "app/core/ui/valdora_app.h"
#include "engine/fitted_label.h"
#include "engine/navigator.h"
#include "engine/overlays.h"
#include "platform/settings_store.h"
#include "tests/support/amber_pixels.h"
#include "tests/support/gtk_test_env.h"
#include "tests/support/test_env.h"
#include "tests/support/virtual_list_events.h"

namespace valdora::browser {
namespace {

using testing::pumpFor;
using testing::pumpUntil;
using testing::tapKey;
using Titles = std::vector<std::string>;

catalogue::Catalogue catalogueOf(
    std::initializer_list<std::tuple<const char*, const char*, const char*>> entries) {
    auto list = std::make_shared<std::vector<catalogue::ChannelRecord>>();
    int n = 0;
    for (const auto& [category, name, type] : entries) {
        list->push_back(
            catalogue::ChannelRecord{{"name", name},
                                     {"tvgName", name},
                                     {"url", "http://127.0.0.1:1/" + std::to_string(n++) + ".mp4"},
                                     {"category", category},
                                     {"type", type}});
    }
    return list;
}

// A window with the themed root overlay and a navigator whose first route is a plain screen.
struct Shell {
    Gtk::Window window;
    Gtk::Overlay root;
    engine::Navigator navigator;
    MainContentScreen* screen = nullptr;

    Shell(catalogue::Catalogue channels, const std::string& mode) {
        // The title's size comes from the style sheet, as in the application's window.
        core::ValdoraApp::applyTheme();
        window.set_default_size(1000, 700);
        root.get_style_context()->add_class("valdora-root");
        root.add(navigator);
        window.add(root);
        navigator.push(std::make_unique<engine::Screen>());
        auto browser = std::make_unique<MainContentScreen>(std::move(channels), mode, "");
        screen = browser.get();
        navigator.push(std::move(browser));
        window.show_all();
    }
};

class Browser : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(testing::startGtk()) << "no display";
        platform::useSettingsStore(
            platform::SettingsStore::open(testing::makeTempDir("settings") + "/settings.db"));
        base::appLanguage().set("en");
    }
};

// The window's focus widget, whether or not the window is the display's active one (test
// programs share one display).
bool focusedRow(CategoryPanel& panel, std::size_t index) {
    auto* window = dynamic_cast<Gtk::Window*>(panel.get_toplevel());
    return window && window->get_focus() == &panel.row(index).focusable();
}

// The category rows of the panes, shown in the window made active.
CategoryPanel& shownCategoryRows(Shell& shell) {
    EXPECT_TRUE(pumpUntil([&] { return shell.screen->shownView() == "panes"; }, 5000));
    testing::activate(shell.window);
    return *shell.screen->categoryPanel();
}

TEST_F(Browser, LoadingThenEmptyViewWithoutEntriesOfTheMode) {
    Shell shell(catalogueOf({{"News", "Channel", "Live"}}), "Movie");
    EXPECT_EQ(shell.screen->shownView(), "loading");
    ASSERT_TRUE(pumpUntil([&] { return shell.screen->shownView() != "loading"; }, 5000));
    EXPECT_EQ(shell.screen->shownView(), "empty");
    tapKey(shell.window, GDK_KEY_Escape);
    EXPECT_TRUE(pumpUntil([&] { return shell.navigator.depth() == 1; }, 2000))
        << "back leaves the empty view";
}

// Every category of the mode hidden: the empty view keeps the way to the category manager and
// gives it the focus; a mode that simply has no entries offers none.
TEST_F(Browser, AModeWhoseCategoriesAreAllHiddenKeepsItsCategoryManager) {
    ASSERT_TRUE(platform::settings().setStringList(catalogue::hiddenCategoriesKey("Live", ""),
                                                   {"News", "Sport"}));
    Shell shell(catalogueOf({{"News", "One", "Live"}, {"Sport", "Two", "Live"}}), "Live");
    testing::activate(shell.window);
    ASSERT_TRUE(pumpUntil([&] { return shell.screen->shownView() != "loading"; }, 5000));
    EXPECT_EQ(shell.screen->shownView(), "empty");
    Gtk::Widget* manage = testing::findWidget(*shell.screen, [](Gtk::Widget& w) {
        return w.get_name() == "browser-empty-manage-categories";
    });
    ASSERT_NE(manage, nullptr);
    EXPECT_TRUE(manage->get_mapped()) << "the empty view offers Manage Categories";
    EXPECT_EQ(shell.window.get_focus(), manage);
    tapKey(shell.window, GDK_KEY_Return);
    EXPECT_TRUE(pumpUntil([&] { return shell.navigator.depth() == 3; }, 5000))
        << "Enter opens the category manager";

    Shell empty(catalogueOf({{"News", "Channel", "Live"}}), "Movie");
    ASSERT_TRUE(pumpUntil([&] { return empty.screen->shownView() != "loading"; }, 5000));
    Gtk::Widget* none = testing::findWidget(*empty.screen, [](Gtk::Widget& w) {
        return w.get_name() == "browser-empty-manage-categories";
    });
    ASSERT_NE(none, nullptr);
    EXPECT_FALSE(none->get_visible()) << "nothing to manage";
}

TEST_F(Browser, FailedGroupingShowsTheEmptyViewInsteadOfLoadingForEver) {
    platform::settings().setString("iptv_profiles", "not a list");
    platform::settings().setString("active_profile_url", "http://example.invalid/list.m3u");
    Shell shell(catalogueOf({{"Action", "Mad Max", "Movie"}}), "Movie");
    ASSERT_TRUE(pumpUntil([&] { return shell.screen->shownView() != "loading"; }, 5000));
    EXPECT_EQ(shell.screen->shownView(), "empty");
}

TEST_F(Browser, FavouritesStoredMeanwhileAreKeptByACategoryToggle) {
    Shell shell(catalogueOf({{"Action", "Mad Max", "Movie"}}), "Movie");
    ASSERT_TRUE(pumpUntil([&] { return shell.screen->shownView() == "panes"; }, 5000));
    platform::settings().setString(
        "iptv_favorites", R"([{"name":"Kanal","url":"http://127.0.0.1:1/live.ts","type":"Live"}])");
    shell.screen->_toggleCategoryFavorite("Action");
    const auto stored = platform::settings().getString("iptv_favorites").value_or("");
    EXPECT_NE(stored.find("live.ts"), std::string::npos) << stored;
    EXPECT_NE(stored.find("Mad Max"), std::string::npos) << stored;
}

TEST_F(Browser, AStoredListThatCannotBeReadIsNeverOverwrittenByAToggle) {
    Shell shell(catalogueOf({{"Action", "Mad Max", "Movie"}}), "Movie");
    ASSERT_TRUE(pumpUntil([&] { return shell.screen->shownView() == "panes"; }, 5000));
    const catalogue::ChannelRecord entry = (*shell.screen->state().allChannels)[0];
    // Both toggles, the category's and the entry's, keep the list and say why nothing changed.
    const std::function<void()> toggles[] = {
        [&] { shell.screen->_toggleCategoryFavorite("Action"); },
        [&] { shell.screen->_toggleFavorite(entry); }};
    for (const char* stored : {"nope", R"({"name":"Kanal"})", R"([{"name":"Kanal")"}) {
        for (const auto& toggle : toggles) {
            SCOPED_TRACE(stored);
            platform::settings().setString("iptv_favorites", stored);
            engine::showSnackBar(*shell.screen, "before");
            toggle();
            EXPECT_EQ(platform::settings().getString("iptv_favorites"), stored);
            EXPECT_TRUE(shell.screen->state()._favTitles.empty());
            Gtk::Widget* snack = engine::shownSnackBar(*shell.screen);
            ASSERT_NE(snack, nullptr);
            auto* text = dynamic_cast<Gtk::Label*>(testing::findWidget(
                *snack, [](Gtk::Widget& w) { return dynamic_cast<Gtk::Label*>(&w) != nullptr; }));
            ASSERT_NE(text, nullptr);
            EXPECT_EQ(text->get_text(), base::t("favorites_unreadable"));
        }
    }
}

TEST_F(Browser, KeysCategoriesSearchSortDividersAndBack) {
    Shell shell(catalogueOf({{"Action", "Mad Max", "Movie"},
                             {"Action", "Alien", "Movie"},
                             {"Drama", "Çağrı", "Movie"},
                             {"Drama", "cadı", "Movie"},
                             {"Drama", "Ceviz", "Movie"}}),
                "Movie");
    MainContentScreen& screen = *shell.screen;
    ASSERT_TRUE(pumpUntil([&] { return screen.shownView() == "panes"; }, 5000));
    pumpFor(100);
    CategoryPanel& panel = *screen.categoryPanel();
    ASSERT_EQ(panel.rowCount(), 3u) << "All plus two categories";
    EXPECT_EQ(panel.row(0).labelText(), "All");
    EXPECT_EQ(panel.row(1).labelText(), "Action");
    EXPECT_EQ(panel.row(2).countText(), "3");
    EXPECT_EQ(screen.state()._selectedCategory, "Action");
    EXPECT_EQ(screen.middlePanel()->shownTitles(), (Titles{"Mad Max", "Alien"}));

    // From the search field down into the rows, then Enter selects the focused row.
    screen.searchField().grab_focus();
    tapKey(shell.window, GDK_KEY_Down);
    pumpFor(50);
    ASSERT_TRUE(focusedRow(panel, 0)) << "Down leaves the search field for the first row";
    tapKey(shell.window, GDK_KEY_Down);
    tapKey(shell.window, GDK_KEY_Down);
    pumpFor(50);
    ASSERT_TRUE(focusedRow(panel, 2));
    tapKey(shell.window, GDK_KEY_Return);
    ASSERT_TRUE(pumpUntil(
        [&] {
            return screen.middlePanel()->shownTitles() == Titles{"Çağrı", "cadı", "Ceviz"};
        },
        3000));
    pumpFor(200);
    EXPECT_EQ(screen.state()._selectedCategory, "Drama");
    EXPECT_TRUE(panel.row(2).info().selected);
    EXPECT_TRUE(panel.row(2).heartShown());
    EXPECT_EQ(screen.middlePanel()->shownTitles(), (Titles{"Çağrı", "cadı", "Ceviz"}));
    tapKey(shell.window, GDK_KEY_Up);
    EXPECT_TRUE(pumpUntil([&] { return focusedRow(panel, 1); }, 2000)) << "Up moves between rows";
    tapKey(shell.window, GDK_KEY_Right);
    auto focusInMiddle = [&] {
        Gtk::Widget* focus = shell.window.get_focus();
        return focus &&
               (focus->is_ancestor(*screen.middlePanel()) || focus == screen.middlePanel());
    };
    EXPECT_TRUE(pumpUntil(focusInMiddle, 2000)) << "Right moves into the middle pane";
    tapKey(shell.window, GDK_KEY_Left);
    EXPECT_TRUE(pumpUntil(
        [&] {
            Gtk::Widget* focus = shell.window.get_focus();
            return focus && focus->is_ancestor(*screen.categoryPanel());
        },
        2000))
        << "Left comes back to the rows";

    // Typing settles after the debounce; the query searches every category.
    screen.searchField().set_text("MAX");
    EXPECT_EQ(screen.state()._searchQuery, "");
    ASSERT_TRUE(pumpUntil([&] { return screen.state()._searchQuery == "MAX"; }, 2000));
    pumpFor(50);
    EXPECT_EQ(screen.middlePanel()->shownTitles(), Titles{"Mad Max"});
    screen.searchField().set_text("");
    screen.searchField().activate();
    EXPECT_EQ(screen.state()._searchQuery, "") << "Enter settles at once";

    // The sort menu: its third option is Z → A, stored per mode.
    screen.sortButton().clicked();
    ASSERT_TRUE(pumpUntil([&] { return !engine::openOverlays(screen).empty(); }, 2000));
    pumpFor(300);  // the menu takes the focus once it is mapped
    tapKey(shell.window, GDK_KEY_Down);
    tapKey(shell.window, GDK_KEY_Down);
    tapKey(shell.window, GDK_KEY_Return);
    ASSERT_TRUE(pumpUntil([&] { return screen.state()._sortMode == "za"; }, 5000));
    EXPECT_EQ(platform::settings().getString("title_sort_Movie"), "za");
    EXPECT_EQ(screen.middlePanel()->shownTitles(), (Titles{"Ceviz", "Çağrı", "cadı"}));

    // Dividers, then a wider window that keeps the middle pane's share.
    PaneRow& row = *screen.paneRow();
    ASSERT_NEAR(row.lastWidth(), 1000, 1);
    EXPECT_NEAR(row.lastWidths().left, 220, 0.5);
    row.leftDivider().signalDragBegin().emit();
    row.leftDivider().signalDragMoved().emit(5000);
    pumpFor(100);
    EXPECT_DOUBLE_EQ(screen.state()._leftPaneWidth, 350);
    EXPECT_NEAR(row.lastWidths().left, 350, 0.5);
    row.rightDivider().signalDragBegin().emit();
    row.rightDivider().signalDragMoved().emit(-5000);
    pumpFor(100);
    EXPECT_DOUBLE_EQ(screen.state()._midFraction, 0.18);
    shell.window.resize(1400, 700);
    ASSERT_TRUE(pumpUntil([&] { return row.lastWidth() > 1300; }, 3000));
    const PaneWidths wide = row.lastWidths();
    EXPECT_NEAR(wide.left, 350, 0.5) << "min(400, 0.35 * W) leaves the stored width";
    EXPECT_NEAR(wide.middle / wide.room, 0.18, 1e-6);
    EXPECT_DOUBLE_EQ(screen.state()._leftPaneWidth, 350) << "a resize stores nothing";

    // Back on the panes is refused and closes the screen after releasing the preview.
    screen.searchField().grab_focus();
    EXPECT_EQ(screen.onBack(), engine::BackAnswer::Stay);
    EXPECT_TRUE(pumpUntil([&] { return shell.navigator.depth() == 1; }, 3000));
}

TEST_F(Browser, CategoryFavouriteToggleWithSnackBar) {
    Shell shell(catalogueOf({{"Action", "Mad Max", "Movie"}, {"Drama", "Ceviz", "Movie"}}),
                "Movie");
    MainContentScreen& screen = *shell.screen;
    ASSERT_TRUE(pumpUntil([&] { return screen.shownView() == "panes"; }, 5000));
    screen._toggleCategoryFavorite("Drama");
    pumpFor(50);
    EXPECT_EQ(screen.state()._favTitles, Titles{"Ceviz"});
    EXPECT_NE(engine::shownSnackBar(screen), nullptr);
    auto stored = platform::settings().getString("iptv_favorites");
    ASSERT_TRUE(stored.has_value());
    EXPECT_NE(stored->find("Ceviz"), std::string::npos);
    CategoryPanel& panel = *screen.categoryPanel();
    ASSERT_EQ(panel.rowCount(), 4u) << "Favourites, All and two categories";
    EXPECT_EQ(panel.row(0).info().key, "__favs__");
    EXPECT_TRUE(panel.row(3).info().isFavorited);
}

// The Menu key on a category row toggles that row's category, also when the toggle adds the
// Favourites row above it (the rows shift) or removes it (the last row goes).
TEST_F(Browser, CategoryRowToggleNamesItsOwnCategory) {
    Shell shell(catalogueOf({{"Action", "Mad Max", "Movie"}, {"Drama", "Ceviz", "Movie"}}),
                "Movie");
    MainContentScreen& screen = *shell.screen;
    CategoryPanel& panel = shownCategoryRows(shell);
    auto rowNamed = [&](const std::string& label) -> CategoryRow* {
        for (std::size_t i = 0; i < panel.rowCount(); ++i) {
            if (panel.row(i).labelText() == label) {
                return &panel.row(i);
            }
        }
        return nullptr;
    };
    auto snackText = [&]() -> std::string {
        Gtk::Widget* snack = engine::shownSnackBar(screen);
        Gtk::Widget* label =
            snack ? testing::findWidget(
                        *snack,
                        [](Gtk::Widget& w) { return dynamic_cast<Gtk::Label*>(&w) != nullptr; })
                  : nullptr;
        return label ? testing::textOf(*label) : std::string();
    };
    const std::string added = " All channels in category added to favorites.";
    const std::string removed = " All channels in category removed from favorites.";
    struct Step {
        const char* category;
        std::string snack;
        Titles favourites;
        std::size_t rows;
    };
    const Step steps[] = {
        {"Drama", "Drama" + added, {"Ceviz"}, 4},
        {"Drama", "Drama" + removed, {}, 3},
        {"Action", "Action" + added, {"Mad Max"}, 4},
        {"Drama", "Drama" + added, {"Mad Max", "Ceviz"}, 4},
        {"Action", "Action" + removed, {"Ceviz"}, 4},
        {"Drama", "Drama" + removed, {}, 3},
    };
    for (const Step& step : steps) {
        CategoryRow* row = rowNamed(step.category);
        ASSERT_NE(row, nullptr) << step.category;
        row->focusable().grab_focus();
        tapKey(shell.window, GDK_KEY_Menu);
        pumpFor(50);
        EXPECT_EQ(snackText(), step.snack);
        EXPECT_EQ(screen.state()._favTitles, step.favourites) << step.snack;
        EXPECT_EQ(panel.rowCount(), step.rows) << step.snack;
    }
}

TEST_F(Browser, AtTheDefaultWindowSizeTheTitleFitsAndAClickedChannelCanGoFullScreen) {
    Shell shell(catalogueOf({{"News", "News One", "Live"}, {"News", "News Two", "Live"}}), "Live");
    shell.window.resize(1280, 720);
    MainContentScreen& screen = *shell.screen;
    ASSERT_TRUE(pumpUntil([&] { return screen.shownView() == "panes"; }, 5000));
    pumpFor(200);

    auto* title = dynamic_cast<engine::FittedLabel*>(testing::findWidget(
        screen, [](Gtk::Widget& w) { return dynamic_cast<engine::FittedLabel*>(&w) != nullptr; }));
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->get_text(), "LIVE CHANNELS");

    EXPECT_FALSE(title->get_layout()->is_ellipsized()) << "the title is cut instead of shrunk";

    // A click on a channel row gives it the keyboard focus, so Enter acts on it.
    engine::RowList& list = screen.middlePanel()->liveList().list();
    testing::activate(shell.window);
    screen.searchField().grab_focus();
    const engine::CellRect row = list.layout().cellRect(1);
    testing::click(list.canvas(), row.x + row.width / 2,
                   row.y - list.scrollPosition() + row.height / 2);
    pumpFor(100);
    EXPECT_EQ(shell.window.get_focus(), &list.canvas());
    EXPECT_EQ(list.focusedIndex(), 1u);

    // The chosen channel's information panel offers full screen to the pointer.
    ASSERT_TRUE(pumpUntil([&] { return screen.state()._selectedItem.has_value(); }, 3000));
    pumpFor(200);
    auto* fullScreen = dynamic_cast<Gtk::Button*>(testing::findWidget(
        screen, [](Gtk::Widget& w) { return w.get_name() == "browser-full-screen"; }));
    ASSERT_NE(fullScreen, nullptr);
    EXPECT_TRUE(fullScreen->get_is_drawable());
    EXPECT_GE(fullScreen->get_allocated_height(), 50);

    // The preview's 16:9 box takes the right pane's whole width.
    Gtk::Widget* box = screen.livePreview()->get_children().front();
    const int paneWidth = screen.livePreview()->get_parent()->get_allocated_width();
    EXPECT_EQ(box->get_allocated_width(), paneWidth);
    EXPECT_NEAR(box->get_allocated_height(), paneWidth * 9.0 / 16.0, 1.0);
}

// The focused row draws a ring along its top edge, which the selected row has not, and the selected
// row its bar: the two never look alike, nor like a plain row.
TEST_F(Browser, TheFocusedCategoryRowDrawsARingTheSelectedOneHasNot) {
    Shell shell(catalogueOf({{"Action", "Mad Max", "Movie"}, {"Drama", "Ceviz", "Movie"}}),
                "Movie");
    CategoryPanel& panel = shownCategoryRows(shell);
    ASSERT_EQ(panel.rowCount(), 3u);
    ASSERT_TRUE(panel.row(1).info().selected);
    panel.row(2).focusable().grab_focus();
    pumpFor(400);
    ASSERT_TRUE(focusedRow(panel, 2));
    auto topEdge = [&](std::size_t index) {
        Gtk::Widget& row = panel.row(index).widget();
        return testing::amberPixels(row, 8, 0, row.get_allocated_width() - 16, 2);
    };
    auto leftBar = [&](std::size_t index) {
        return testing::amberPixels(panel.row(index).widget(), 0, 2, 3);
    };
    EXPECT_GT(topEdge(2), 20) << "the focused row";
    EXPECT_EQ(topEdge(1), 0) << "the selected row";
    EXPECT_GT(leftBar(1), 20) << "the selected row's bar";
    EXPECT_EQ(leftBar(0), 0) << "a plain row";

    // The Tab stop after All is the selected row, which shows the focus too.
    panel.row(0).focusable().grab_focus();
    tapKey(shell.window, GDK_KEY_Tab);
    pumpFor(400);
    ASSERT_TRUE(focusedRow(panel, 1));
    EXPECT_GT(topEdge(1), 20) << "the focused selected row";
}

}  // namespace
}  // namespace valdora::browser

// The category manager in a window: the rows in the stored order, and a switch, a move and a
// reclassification each stored at once under the profile's keys.
#include "app/library/ui/category_manage_screen.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/base/app_notifiers.h"
#include "app/core/ui/valdora_app.h"
#include "engine/navigator.h"
#include "engine/overlays.h"
#include "platform/settings_store.h"
#include "tests/support/gtk_test_env.h"
#include "tests/support/test_env.h"
#include "tests/support/virtual_list_events.h"

namespace valdora::library {
namespace {

using List = std::vector<std::string>;
using testing::findButton;
using testing::findWidget;
using testing::pumpFor;
using testing::pumpUntil;
using testing::tapKey;

// Only mapped labels count, so texts on pages or in widgets that are not on show stay out of the
// result, which keeps the order in which findWidget visits the tree.
List labelsOf(Gtk::Widget& root) {
    List out;
    findWidget(root, [&](Gtk::Widget& w) {
        if (auto* label = dynamic_cast<Gtk::Label*>(&w); label && label->get_mapped()) {
            out.push_back(label->get_text());
        }
        // Returning false keeps the search going through the whole tree, so the lambda gathers
        // every match and findWidget's own result is ignored.
        return false;
    });
    return out;
}

std::vector<Gtk::Switch*> switchesOf(Gtk::Widget& root) {
    std::vector<Gtk::Switch*> out;
    findWidget(root, [&](Gtk::Widget& w) {
        if (auto* s = dynamic_cast<Gtk::Switch*>(&w)) {
            out.push_back(s);
        }
        return false;
    });
    return out;
}

class CategoryManage : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ASSERT_TRUE(testing::startGtk()) << "no display"; }
    void SetUp() override {
        // Each test gets its own store in a new directory. The first test checks that a key is
        // absent before any change, which values left by another test would spoil.
        platform::useSettingsStore(
            platform::SettingsStore::open(testing::makeTempDir("store") + "/settings.db"));
        // The tests compare shown texts such as "Moved to: Series" and "Move up", so the language
        // has to be English before a screen is built.
        base::appLanguage().set("en");
        core::ValdoraApp::applyTheme();
        window.set_default_size(1280, 720);
        root.get_style_context()->add_class("valdora-root");
        root.add(navigator);
        window.add(root);
        window.show_all();
    }
    // The manager of the movie categories News, Sport and Kids of the profile "abc", over a
    // plain route.
    CategoryManageScreen* openManager() {
        navigator.push(std::make_unique<engine::Screen>());
        auto screen = std::make_unique<CategoryManageScreen>("Movie", List{"News", "Sport", "Kids"},
                                                             std::string("abc"));
        // The pointer is taken before the move. The navigator owns the screen from then on, and
        // the pointer holds only while that route stays.
        CategoryManageScreen* page = screen.get();
        navigator.push(std::move(screen));
        // The main loop has to run before the rows are read, because labelsOf skips labels that
        // are not mapped yet.
        pumpFor(100);
        return page;
    }

    // Members are destroyed in reverse order, so the navigator with its screens goes first and the
    // window that contains it goes last.
    Gtk::Window window;
    Gtk::Overlay root;
    engine::Navigator navigator;
};

TEST_F(CategoryManage, EveryChangeIsStoredAtOnceUnderTheProfilesKeys) {
    // The stored order covers one real category and one that the profile does not have. "Kids"
    // comes first, "Gone" is dropped, and "News" and "Sport" follow in the order they were given.
    platform::settings().setStringList("category_order_Movie_756227931", {"Kids", "Gone"});
    CategoryManageScreen* page = openManager();
    EXPECT_EQ(page->arrangement().ordered, (List{"Kids", "News", "Sport"}));
    EXPECT_FALSE(platform::settings().contains("hidden_categories_Movie_756227931"))
        << "nothing is stored before the first change";

    // The second row's switch off: "News" is hidden.
    std::vector<Gtk::Switch*> switches = switchesOf(*page);
    ASSERT_EQ(switches.size(), 3u);
    // The rows stand as Kids, News, Sport here, so index 1 is "News", not the second name passed
    // to the constructor.
    switches[1]->set_active(false);
    pumpFor(100);
    EXPECT_EQ(platform::settings().getStringList("hidden_categories_Movie_756227931"),
              List{"News"});
    // Hiding a category writes the complete order too: the stored {"Kids", "Gone"} has become the
    // three categories that are really shown.
    EXPECT_EQ(platform::settings().getStringList("category_order_Movie_756227931"),
              (List{"Kids", "News", "Sport"}));

    // The target is a position in the list with the moved row still in it, so 3 means behind the
    // last of three rows: Kids goes from index 0 to the end.
    page->moveRow(0, 3);
    pumpFor(100);
    EXPECT_EQ(platform::settings().getStringList("category_order_Movie_756227931"),
              (List{"News", "Sport", "Kids"}));

    page->_setTypeOverride("Sport", "Series");
    EXPECT_EQ(platform::settings().getString("category_type_override_756227931"),
              R"({"Sport":"Series"})");
    // The rows are rebuilt on the next idle turn, which a busy machine may hold back.
    EXPECT_TRUE(pumpUntil(
        [&] {
            // The labels are gathered anew on each turn, since the rebuild replaces the rows.
            const List shown = labelsOf(*page);
            return std::find(shown.begin(), shown.end(), "Moved to: Series") != shown.end();
        },
        5000));
    // "auto" takes the category out of the stored object instead of storing the word, which leaves
    // an empty object.
    page->_setTypeOverride("Sport", "auto");
    EXPECT_EQ(platform::settings().getString("category_type_override_756227931"), "{}");
}

TEST_F(CategoryManage, TheFocusStaysOnTheMovedRowAndOnTheSwitchThatWasTurned) {
    testing::activate(window);
    CategoryManageScreen* page = openManager();
    // Climbs from the focused widget to the row around it and gives that row's first label, its
    // category. "nothing" means that no widget has the focus or that it lies outside the rows.
    auto focusedRowName = [&]() -> std::string {
        for (Gtk::Widget* at = window.get_focus(); at; at = at->get_parent()) {
            if (at->get_name() == "category-row") {
                return labelsOf(*at).empty() ? "" : labelsOf(*at).front();
            }
        }
        return "nothing";
    };

    // The focused switch of "Sport" turned off: the rows are made again, the focus stays on it.
    std::vector<Gtk::Switch*> switches = switchesOf(*page);
    ASSERT_EQ(switches.size(), 3u);
    // No order is stored in this test, so the rows stand as passed in and index 1 is "Sport".
    switches[1]->grab_focus();
    switches[1]->set_active(false);
    pumpFor(100);
    EXPECT_EQ(page->arrangement().hidden, List{"Sport"});
    // The cast also gives null when nothing is focused, so this fails both for a lost focus and
    // for one that went to another kind of widget.
    EXPECT_NE(dynamic_cast<Gtk::Switch*>(window.get_focus()), nullptr);
    EXPECT_EQ(focusedRowName(), "Sport");

    // "News" moved down with its handle focused: the focus moves along with the row.
    auto handleOf = [&](const std::string& category) -> Gtk::Widget* {
        Gtk::Widget* row = findWidget(*page, [&](Gtk::Widget& w) {
            return w.get_name() == "category-row" && labelsOf(w).front() == category;
        });
        return row ? findWidget(
                         *row,
                         [](Gtk::Widget& w) { return dynamic_cast<Gtk::Button*>(&w) != nullptr; })
                   : nullptr;
    };
    ASSERT_NE(handleOf("News"), nullptr);
    handleOf("News")->grab_focus();
    page->moveRow(0, 3);
    pumpFor(100);
    EXPECT_EQ(page->arrangement().ordered, (List{"Sport", "Kids", "News"}));
    EXPECT_EQ(focusedRowName(), "News");
}

// The first button of the row of `category`: its handle, or the menu button at its end.
Gtk::Button* rowButton(Gtk::Widget& page, const std::string& category, bool last) {
    Gtk::Widget* row = findWidget(page, [&](Gtk::Widget& w) {
        return w.get_name() == "category-row" && labelsOf(w).front() == category;
    });
    std::vector<Gtk::Button*> buttons;
    if (row) {
        findWidget(*row, [&](Gtk::Widget& w) {
            if (auto* button = dynamic_cast<Gtk::Button*>(&w)) {
                buttons.push_back(button);
            }
            return false;
        });
    }
    // Null stands for a missing row as well as for a row without buttons.
    return buttons.empty() ? nullptr : (last ? buttons.back() : buttons.front());
}

// The texts of the buttons of the open menu.
List menuOptions(Gtk::Widget& from) {
    List out;
    // The last overlay in the list is the one opened last, so the menu is read from the back. With
    // nothing open the result is an empty list.
    std::vector<Gtk::Widget*> open = engine::openOverlays(from);
    if (!open.empty()) {
        findWidget(*open.back(), [&](Gtk::Widget& w) {
            if (dynamic_cast<Gtk::Button*>(&w)) {
                out.push_back(testing::textOf(w));
            }
            return false;
        });
    }
    return out;
}

TEST_F(CategoryManage, TheHandleNamesItsMovesAndEnterOffersOnlyThoseThatApply) {
    testing::activate(window);
    CategoryManageScreen* page = openManager();
    Gtk::Button* handle = rowButton(*page, "News", false);
    ASSERT_NE(handle, nullptr);
    EXPECT_EQ(handle->get_tooltip_text(), "Move up / Move down") << "the handle says what it does";

    struct Case {
        std::string category;
        List offered;
        std::string chosen;
        List order;
    };
    // The cases build on each other: News starts at the top, goes to the middle, then to the end,
    // and comes back to the middle. A row at an edge is offered one move, a row in the middle
    // both.
    const Case cases[] = {
        {"News", {"Move down"}, "Move down", {"Sport", "News", "Kids"}},
        {"News", {"Move up", "Move down"}, "Move down", {"Sport", "Kids", "News"}},
        {"News", {"Move up"}, "Move up", {"Sport", "News", "Kids"}},
    };
    for (const Case& c : cases) {
        rowButton(*page, c.category, false)->grab_focus();
        tapKey(window, GDK_KEY_Return);
        // The menu opens while the loop runs, and the overlay list read below has no entry until
        // then.
        testing::pumpUntil([&] { return !engine::openOverlays(*page).empty(); }, 3000);
        EXPECT_EQ(menuOptions(*page), c.offered);
        Gtk::Button* option = findButton(*engine::openOverlays(*page).back(), c.chosen);
        ASSERT_NE(option, nullptr);
        option->clicked();
        testing::pumpUntil(
            [&] {
                const List shown = labelsOf(*page);
                // With no row reclassified, the last three labels on the page are the row names
                // from top to bottom, and the labels before them are skipped.
                return engine::openOverlays(*page).empty() &&
                       List(shown.end() - 3, shown.end()) == c.order;
            },
            3000);
        EXPECT_EQ(page->arrangement().ordered, c.order);
        EXPECT_EQ(window.get_focus(), rowButton(*page, c.category, false))
            << "the focus stays on the moved row's handle";
    }
}

TEST_F(CategoryManage, TheReclassifyMenuOpensInsideTheWindow) {
    testing::activate(window);
    CategoryManageScreen* page = openManager();
    Gtk::Button* reclassify = rowButton(*page, "Kids", true);
    ASSERT_NE(reclassify, nullptr);
    reclassify->clicked();
    pumpFor(100);
    const List options = menuOptions(*page);
    ASSERT_EQ(options.size(), 4u);
    for (const std::string& text : options) {
        Gtk::Button* option = findButton(*engine::openOverlays(*page).back(), text);
        int x = 0;
        int y = 0;
        // Turns the option's own origin into window coordinates, so that its left and right edges
        // can be compared with the window. The button that opens the menu stands at the end of the
        // row, where a menu could run out on the right.
        ASSERT_TRUE(option->translate_coordinates(window, 0, 0, x, y));
        EXPECT_GE(x, 0) << text;
        EXPECT_LE(x + option->get_allocated_width(), window.get_allocated_width()) << text;
    }
    tapKey(window, GDK_KEY_Escape);
    pumpFor(50);
}

}  // namespace
}  // namespace valdora::library

// Dialogs, bottom sheets, popup menus and snack bars: answers, dismissal and modality.
#include "engine/overlays.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "engine/navigator.h"
#include "tests/support/amber_pixels.h"
#include "tests/support/gtk_test_env.h"

namespace valdora::engine {
namespace {

using valdora::testing::activate;
using valdora::testing::amberPixels;
using valdora::testing::click;
using valdora::testing::findButton;
using valdora::testing::findWidget;
using valdora::testing::pumpFor;
using valdora::testing::pumpUntil;
using valdora::testing::startGtk;
using valdora::testing::tapKey;
using valdora::testing::textOf;

// Callers use the result without a check, so the tree must contain a label.
Gtk::Widget* firstLabel(Gtk::Widget& root) {
    return findWidget(root,
                      [](Gtk::Widget& w) { return dynamic_cast<Gtk::Label*>(&w) != nullptr; });
}

// The smallest useful screen: one button in the top left corner. Tests rely on that place, both to
// click over the button at (5, 5) and to anchor menus to it.
class Route : public Screen {
public:
    Route() {
        button.set_halign(Gtk::ALIGN_START);
        button.set_valign(Gtk::ALIGN_START);
        pack_start(button, false, false);
        show_all();
    }
    Gtk::Button button{"Beneath"};
};

// Builds a window holding a Gtk::Overlay, which holds the navigator with two routes. Members are
// destroyed in reverse order, so the navigator goes before `root`, and `root` before `window`.
class OverlaysTest : public ::testing::Test {
public:
    // Runs before the first fixture object is constructed, which matters because the window is a
    // plain member and needs GTK started.
    static void SetUpTestSuite() { ASSERT_TRUE(startGtk()); }

    void SetUp() override {
        root.get_style_context()->add_class("valdora-root");
        root.add(navigator);
        window.add(root);
        window.set_default_size(800, 600);
        // Two routes, so that a back key which slips past an overlay is visible: the depth falls
        // from 2 to 1.
        navigator.push(std::make_unique<Route>());
        auto second = std::make_unique<Route>();
        // Taken before the move, since the navigator owns the route afterwards.
        route = second.get();
        navigator.push(std::move(second));
        window.show_all();
        pumpFor(50);
        activate(window);
        // A known starting focus, which later checks expect to get back when an overlay closes.
        route->button.grab_focus();
    }

    // The last entry is the topmost layer. Call it only while an overlay is open, because the list
    // must have an element to return.
    Gtk::Widget& topLayer() {
        auto open = openOverlays(*route);
        EXPECT_FALSE(open.empty());
        return *open.back();
    }

    // Runs the loop until the task is done and returns its answer. A timeout also gives nullopt,
    // just like a dismissal; the expectation inside is what tells the two apart.
    template <typename T>
    std::optional<T> finish(platform::Task<std::optional<T>>& task) {
        EXPECT_TRUE(platform::runUntilDone(task, 2000));
        return task.done() ? task.result() : std::nullopt;
    }

    Gtk::Window window;
    Gtk::Overlay root;
    Navigator navigator;
    // The route on top, not owned. A test that pops it has to point this at a new one before going
    // on.
    Route* route = nullptr;
};

enum class Kind { Dialog, Sheet, Menu };

// Gives the three kinds one result type, so that a test can run the same steps over a table of
// kinds.
platform::Task<std::optional<std::size_t>> openKind(Kind kind, Route& route) {
    switch (kind) {
        case Kind::Dialog:
            return showDialog(route, "Delete?", "It cannot be undone.", {"Cancel", "Delete"});
        case Kind::Sheet: {
            auto content = std::make_unique<Gtk::Box>(Gtk::ORIENTATION_VERTICAL);
            content->pack_start(*Gtk::manage(new Gtk::Label("Sheet")));
            content->show_all();
            // A sheet's answer type is the caller's choice; size_t makes it match the dialog and
            // the menu.
            return showBottomSheet<std::size_t>(route, std::move(content));
        }
        case Kind::Menu:
            return showPopupMenu(route, {"0.5x", "1x", "2x"}, &route.button);
    }
    // The cases above all return, so this is reached only by a value outside the enum.
    return showDialog(route, "", "", {});
}

TEST_F(OverlaysTest, ADialogAnswersTheButtonPressed) {
    const char* labels[] = {"Cancel", "Delete"};
    // The second round opens a new dialog on the same route, so it also depends on the first
    // having closed completely.
    for (std::size_t i = 0; i < 2; ++i) {
        SCOPED_TRACE(labels[i]);
        auto task = showDialog(*route, "Delete?", "It cannot be undone.", {"Cancel", "Delete"});
        EXPECT_FALSE(task.done());
        Gtk::Button* button = findButton(topLayer(), labels[i]);
        ASSERT_NE(button, nullptr);
        // Emits the click directly, with no pointer position involved.
        button->clicked();
        // The answer is the position in the list of labels: 0 for Cancel, 1 for Delete.
        EXPECT_EQ(finish(task), std::optional<std::size_t>(i));
        EXPECT_TRUE(openOverlays(*route).empty());
        EXPECT_TRUE(navigator.is_sensitive());
        EXPECT_EQ(window.get_focus(), &route->button) << "the focus returns where it was";
    }
}

TEST_F(OverlaysTest, EveryModalOverlayAnswersNothingWhenDismissed) {
    struct Dismissal {
        const char* name;
        // Takes the fixture as an argument, so the table can be built before any layer is open and
        // still reach the current one.
        std::function<void(OverlaysTest&)> run;
    };
    // The tap at (790, 5) is in the top right corner of the 800 wide window, away from the card of
    // each kind; the menu hangs below the button on the left.
    const Dismissal dismissals[] = {
        {"Escape", [](OverlaysTest& t) { tapKey(t.window, GDK_KEY_Escape); }},
        {"Backspace", [](OverlaysTest& t) { tapKey(t.window, GDK_KEY_BackSpace); }},
        {"remote Back", [](OverlaysTest& t) { tapKey(t.window, GDK_KEY_Back); }},
        {"tap outside", [](OverlaysTest& t) { click(t.topLayer(), 790, 5); }},
        {"its content", [](OverlaysTest& t) { dismissOverlay(*firstLabel(t.topLayer())); }},
    };
    const std::pair<Kind, const char*> kinds[] = {
        {Kind::Dialog, "dialog"}, {Kind::Sheet, "sheet"}, {Kind::Menu, "menu"}};
    // Three kinds by five ways makes fifteen rounds, each starting with no layer open and both
    // routes in place.
    for (auto [kind, kindName] : kinds) {
        for (const Dismissal& dismissal : dismissals) {
            SCOPED_TRACE(std::string(kindName) + " by " + dismissal.name);
            auto task = openKind(kind, *route);
            // Lets the layer be laid out first, since the tap needs real positions.
            pumpFor(20);
            ASSERT_EQ(openOverlays(*route).size(), 1u);
            dismissal.run(*this);
            // A dismissal completes the task with no value rather than leaving it pending.
            EXPECT_EQ(finish(task), std::nullopt);
            EXPECT_TRUE(openOverlays(*route).empty());
            EXPECT_EQ(navigator.depth(), 2u) << "the back key went to the overlay only";
        }
    }
}

TEST_F(OverlaysTest, ATapOnTheCardKeepsTheOverlayOpen) {
    auto task = showDialog(*route, "Title", "Body", {"OK"});
    pumpFor(20);
    Gtk::Widget& layer = topLayer();
    Gtk::Widget* title = findWidget(layer, [](Gtk::Widget& w) { return textOf(w) == "Title"; });
    ASSERT_NE(title, nullptr);
    int x = 0;
    int y = 0;
    // The click helper takes coordinates of the layer, so a point just inside the title is
    // converted from the title's own.
    ASSERT_TRUE(title->translate_coordinates(layer, 2, 2, x, y));
    click(layer, x, y);
    pumpFor(20);
    EXPECT_FALSE(task.done());
    // Closes the dialog so that the task has finished before the test ends.
    tapKey(window, GDK_KEY_Escape);
    EXPECT_EQ(finish(task), std::nullopt);
}

TEST_F(OverlaysTest, TheRoutesBeneathTakeNoInputWhileAModalOverlayIsOpen) {
    bool beneathClicked = false;
    route->button.signal_clicked().connect([&] { beneathClicked = true; });
    auto task = showDialog(*route, "Title", "Body", {"OK"});
    pumpFor(20);
    // The whole navigator is made insensitive, which covers the routes below the top one as well.
    EXPECT_FALSE(navigator.is_sensitive());
    EXPECT_NE(window.get_focus(), &route->button);
    Gtk::Widget* focus = window.get_focus();
    ASSERT_NE(focus, nullptr);
    EXPECT_TRUE(focus->is_ancestor(topLayer())) << "the focus moved into the dialog";
    // Keys that normally move the focus. After each one it must still be inside the dialog, with
    // no way out to the button beneath.
    for (unsigned key : {GDK_KEY_Up, GDK_KEY_Left, GDK_KEY_Tab, GDK_KEY_Down}) {
        tapKey(window, key);
        ASSERT_NE(window.get_focus(), nullptr);
        EXPECT_TRUE(window.get_focus()->is_ancestor(topLayer())) << "key " << key;
    }
    // This one click checks two things: it dismisses the dialog, and it is not passed on to the
    // button under it.
    click(topLayer(), 5, 5);  // over the button beneath, outside the card
    EXPECT_FALSE(beneathClicked);
    EXPECT_EQ(finish(task), std::nullopt);
    EXPECT_TRUE(navigator.is_sensitive());
    // The same key that would have closed the dialog now pops a route, taking the depth from 2 to
    // 1.
    tapKey(window, GDK_KEY_Escape);
    EXPECT_EQ(navigator.depth(), 1u) << "back reaches the routes again once it closed";
}

TEST_F(OverlaysTest, ASheetAnswersWhatItsContentClosesItWith) {
    struct Case {
        const char* name;
        std::function<void(Gtk::Button&)> answer;
        std::optional<std::string> expected;
    };
    // The sheet is opened for a std::string, so the text is wrapped explicitly. The 7 closes the
    // sheet too, but as an int it does not fit the type asked for and arrives as nullopt.
    const Case cases[] = {
        {"a text", [](Gtk::Button& b) { closeOverlay(b, std::string("https://example")); },
         "https://example"},
        {"a value of another type", [](Gtk::Button& b) { closeOverlay(b, 7); }, std::nullopt},
        {"dismissed by its content", [](Gtk::Button& b) { dismissOverlay(b); }, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto content = std::make_unique<Gtk::Box>(Gtk::ORIENTATION_VERTICAL);
        auto* entry = Gtk::manage(new Gtk::Entry());
        auto* add = Gtk::manage(new Gtk::Button("Add"));
        content->pack_start(*entry);
        content->pack_start(*add);
        content->show_all();
        // `c` is captured by reference, which holds because the button is clicked within the same
        // pass of the loop.
        add->signal_clicked().connect([add, &c] { c.answer(*add); });
        // The sheet takes over the content; `entry` and `add` stay usable as plain pointers while
        // it is open.
        auto task = showBottomSheet<std::string>(*route, std::move(content));
        EXPECT_EQ(window.get_focus(), entry) << "the first control of the sheet takes the focus";
        // In the dismissal test Backspace closes a sheet. With a text field focused it must go to
        // the field instead, or typing a correction would lose the sheet.
        tapKey(window, GDK_KEY_BackSpace);
        EXPECT_FALSE(task.done()) << "Backspace edits the field of a sheet";
        add->clicked();
        EXPECT_EQ(finish(task), c.expected);
    }
}

TEST_F(OverlaysTest, ContentThatFocusesItsFieldWhenShownKeepsThatFocus) {
    auto content = std::make_unique<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL);
    auto* entry = Gtk::manage(new Gtk::Entry());
    auto* play = Gtk::manage(new Gtk::Button("Play"));
    // The entry takes the focus by itself when mapped. If the overlay then moved the focus one
    // step forward, it would land on Play.
    entry->signal_map().connect([entry] { entry->grab_focus(); });
    content->pack_start(*entry);
    content->pack_start(*play);
    content->show_all();
    auto task = showBottomSheet<std::string>(*route, std::move(content));
    // Lets the mapping and anything queued by it run before the focus is read.
    pumpFor(30);
    EXPECT_EQ(window.get_focus(), entry) << "the focus did not move on to the button after it";
    dismissOverlay(*play);
    EXPECT_EQ(finish(task), std::nullopt);
}

TEST_F(OverlaysTest, AFocusedControlAtTheEdgeOfADialogShowsItsWholeRing) {
    auto content = std::make_unique<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL);
    auto* title = Gtk::manage(new Gtk::Label("Download complete"));
    auto* close = Gtk::manage(new Gtk::Button("x"));
    // The title takes all spare width, which pushes the button against the right edge of the
    // content.
    content->pack_start(*title, true, true);
    content->pack_start(*close, false, false);
    content->show_all();
    auto task = showContentDialog<int>(*route, std::move(content));
    pumpFor(50);
    close->grab_focus();
    pumpFor(30);
    // The ring is drawn 2.5 px around the control; the scroller around the content clips it.
    auto* scroller = dynamic_cast<Gtk::ScrolledWindow*>(findWidget(topLayer(), [](Gtk::Widget& w) {
        return dynamic_cast<Gtk::ScrolledWindow*>(&w) != nullptr;
    }));
    ASSERT_NE(scroller, nullptr);
    int x = 0;
    int y = 0;
    // Positions are measured from the scroller, because its edges are where the clipping happens.
    ASSERT_TRUE(close->translate_coordinates(*scroller, 0, 0, x, y));
    // The 3 is the 2.5 px ring rounded up. A button at x = 0 would give -3 and fail, so the
    // content needs a margin inside the scroller.
    EXPECT_GE(x - 3, 0);
    EXPECT_GE(y - 3, 0);
    // The same margin on the far sides: the button's end plus 3 must not pass the scroller's size.
    EXPECT_LE(x + close->get_allocated_width() + 3, scroller->get_allocated_width());
    EXPECT_LE(y + close->get_allocated_height() + 3, scroller->get_allocated_height());
    dismissOverlay(*close);
    EXPECT_EQ(finish(task), std::nullopt);
}

// What the window shows of the ring: the layer drawn as a whole, with every clip of the
// scroller and its viewport on the way, and the amber counted on each side of the control.
TEST_F(OverlaysTest, AFocusedControlAtTheCornerOfADialogIsDrawnWithItsRingOnEverySide) {
    auto content = std::make_unique<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL);
    auto* close = Gtk::manage(new Gtk::Button("x"));
    auto ring = Gtk::CssProvider::create();
    // Replaces the ring with a solid 3 px one of a known colour, so that its pixels can be
    // counted.
    ring->load_from_data("button:focus { outline-style: none; box-shadow: 0 0 0 3px #FFC107; }");
    // A provider added to one widget's style context applies to that widget alone, so no other
    // control turns amber by it.
    close->get_style_context()->add_provider(ring, GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
    content->pack_start(*Gtk::manage(new Gtk::Label("Download complete")), true, true);
    content->pack_start(*close, false, false);
    content->show_all();
    auto task = showContentDialog<int>(*route, std::move(content));
    pumpFor(50);
    close->grab_focus();
    pumpFor(30);
    Gtk::Widget& layer = topLayer();
    int x = 0;
    int y = 0;
    ASSERT_TRUE(close->translate_coordinates(layer, 0, 0, x, y));
    const int width = close->get_allocated_width();
    const int height = close->get_allocated_height();
    // The ring covers the rows y - 3 to y - 1, and the strip looks at the outer two, y - 3 and y -
    // 2. A clip that cuts the ring near the button leaves none of them.
    EXPECT_GT(amberPixels(layer, x, y - 3, width, 2), 0) << "above";
    // Here the ring starts at y + height, so beginning one pixel further again picks its outer two
    // rows.
    EXPECT_GT(amberPixels(layer, x, y + height + 1, width, 2), 0) << "below";
    EXPECT_GT(amberPixels(layer, x - 3, y, 2, height), 0) << "left";
    EXPECT_GT(amberPixels(layer, x + width + 1, y, 2, height), 0) << "right";
    dismissOverlay(*close);
    EXPECT_EQ(finish(task), std::nullopt);
}

TEST_F(OverlaysTest, APopupMenuOpensBelowItsAnchorAndAnswersTheOptionChosen) {
    // The last argument is the index of the current option, here "1x".
    auto task = showPopupMenu(*route, {"0.5x", "1x", "2x"}, &route->button, 1);
    pumpFor(30);
    Gtk::Widget& layer = topLayer();
    Gtk::Button* current = findButton(layer, "1x");
    ASSERT_NE(current, nullptr);
    EXPECT_EQ(window.get_focus(), current) << "the current option has the focus";
    int x = 0;
    int y = 0;
    // The option's origin in the anchor's coordinates: y = 0 would be level with the anchor's top,
    // so a value of at least its height is below it.
    ASSERT_TRUE(findButton(layer, "0.5x")->translate_coordinates(route->button, 0, 0, x, y));
    EXPECT_GE(y, route->button.get_allocated_height()) << "the menu opens below its anchor";

    tapKey(window, GDK_KEY_Down);
    Gtk::Button* next = findButton(layer, "2x");
    EXPECT_EQ(window.get_focus(), next) << "Down moves to the next option";
    tapKey(window, GDK_KEY_Return);
    // From index 1 one step down leads to 2, and Return answers with that index.
    EXPECT_EQ(finish(task), std::optional<std::size_t>(2));
}

// An anchor at the window's right edge (the category manager's reclassify button): the menu
// ends at the window's edge, next to its anchor, never at the far left.
TEST_F(OverlaysTest, APopupMenuOfAnAnchorAtTheRightEdgeOpensBesideIt) {
    auto* right = Gtk::manage(new Gtk::Button("Reclassify"));
    // Aligned to the end, the button keeps its natural width and sits at the right edge of the
    // route.
    right->set_halign(Gtk::ALIGN_END);
    right->set_valign(Gtk::ALIGN_START);
    right->show();
    route->pack_start(*right, false, false);
    // The button needs its place in the window before the menu can be positioned against it.
    pumpFor(50);
    auto task = showPopupMenu(*route, {"Automatic", "Live channels", "Movies"}, right);
    pumpFor(50);
    Gtk::Widget& layer = topLayer();
    Gtk::Button* first = findButton(layer, "Automatic");
    ASSERT_NE(first, nullptr);
    int x = 0;
    int y = 0;
    // Measured from `root`, since the question is where the menu lies in the window.
    ASSERT_TRUE(first->translate_coordinates(root, 0, 0, x, y));
    const int end = x + first->get_allocated_width();
    EXPECT_LE(end, root.get_allocated_width()) << "the menu is cut at the right edge";
    // With a root 800 wide the option has to end between 760 and 800. The 40 leaves room for the
    // menu's own edges, while a menu at the far left ends well short of it.
    EXPECT_GE(end, root.get_allocated_width() - 40) << "the menu opens far from its anchor";
    dismissOverlay(*first);
    EXPECT_EQ(finish(task), std::nullopt);
}

TEST_F(OverlaysTest, ADialogOverASheetKeepsTheSheetInert) {
    auto content = std::make_unique<Gtk::Box>(Gtk::ORIENTATION_VERTICAL);
    auto* save = Gtk::manage(new Gtk::Button("Save"));
    content->pack_start(*save);
    content->show_all();
    auto sheet = showBottomSheet<int>(*route, std::move(content));
    // Kept now, because topLayer() returns the dialog once that is open.
    Gtk::Widget* sheetLayer = &topLayer();
    EXPECT_EQ(window.get_focus(), save);

    // Opened from a button inside the sheet, not from the route; it must still land in the same
    // list of layers, above the sheet.
    auto dialog = showDialog(*save, "Sure?", "", {"Yes"});
    ASSERT_EQ(openOverlays(*route).size(), 2u);
    EXPECT_FALSE(sheetLayer->is_sensitive());
    EXPECT_FALSE(navigator.is_sensitive());
    tapKey(window, GDK_KEY_Escape);
    EXPECT_EQ(finish(dialog), std::nullopt);
    EXPECT_FALSE(sheet.done()) << "Escape closes the topmost layer only";
    // Input comes back one layer at a time: the sheet is usable again, while the navigator stays
    // blocked until the sheet closes too.
    EXPECT_TRUE(sheetLayer->is_sensitive());
    EXPECT_FALSE(navigator.is_sensitive());
    EXPECT_EQ(window.get_focus(), save);
    // The value is an int, as the sheet was opened for, so it reaches the task.
    closeOverlay(*save, 5);
    EXPECT_EQ(finish(sheet), std::optional<int>(5));
    EXPECT_TRUE(navigator.is_sensitive());
}

// A route that closes itself (a player whose download completes while it closes) takes its
// layers along; a layer that a route beneath opened stays over the route shown next.
TEST_F(OverlaysTest, ALayerLeavesWithTheRouteThatOpenedIt) {
    const std::pair<Kind, const char*> kinds[] = {
        {Kind::Dialog, "dialog"}, {Kind::Sheet, "sheet"}, {Kind::Menu, "menu"}};
    for (auto [kind, kindName] : kinds) {
        for (bool openedByLeavingRoute : {true, false}) {
            SCOPED_TRACE(std::string(kindName) + (openedByLeavingRoute ? " of the leaving route"
                                                                       : " of the route beneath"));
            auto leaving = std::make_unique<Route>();
            // Still needed after the move into the navigator, to open the layer from this route;
            // not used once it is popped.
            Route& top = *leaving;
            navigator.push(std::move(leaving));
            pumpFor(20);
            auto task = openKind(kind, openedByLeavingRoute ? top : *route);
            pumpFor(20);
            // Asked through `route` even when the other route opened the layer, so the list covers
            // the window and not just one route.
            ASSERT_EQ(openOverlays(*route).size(), 1u);
            ASSERT_TRUE(navigator.pop());
            pumpFor(20);
            if (openedByLeavingRoute) {
                // No key or click came in between: removing the route is what completed the task.
                EXPECT_EQ(finish(task), std::nullopt);
                EXPECT_TRUE(openOverlays(*route).empty());
                EXPECT_TRUE(navigator.is_sensitive());
                tapKey(window, GDK_KEY_Escape);
                // With no layer left, Escape pops `route` itself, so the depth falls from 2 to 1.
                EXPECT_EQ(navigator.depth(), 1u) << "the first back key reaches the route shown";
                // Puts a second route back and points `route` at it, so the next pass starts from
                // depth 2 again.
                auto again = std::make_unique<Route>();
                route = again.get();
                navigator.push(std::move(again));
            } else {
                // The route that opened this layer is still there, so the pop must leave the layer
                // open and the routes blocked.
                EXPECT_FALSE(task.done());
                EXPECT_EQ(openOverlays(*route).size(), 1u);
                EXPECT_FALSE(navigator.is_sensitive());
                tapKey(window, GDK_KEY_Escape);
                EXPECT_EQ(finish(task), std::nullopt);
                EXPECT_EQ(navigator.depth(), 2u) << "the back key went to the layer only";
            }
        }
    }
}

TEST_F(OverlaysTest, ASnackBarReplacesTheOneShownAndGoesAfterItsDuration) {
    // Far longer than the test needs, so the first bar disappears by being replaced and not by
    // running out.
    showSnackBar(*route, "Saved", SnackColour::Green, 5000);
    Gtk::Widget* first = shownSnackBar(*route);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(textOf(*firstLabel(*first)), "Saved");
    EXPECT_TRUE(first->get_style_context()->has_class("valdora-snack-green"));
    EXPECT_TRUE(navigator.is_sensitive()) << "a snack bar is not modal";

    showSnackBar(*route, "Wrong PIN", SnackColour::Red, 80);
    Gtk::Widget* second = shownSnackBar(*route);
    ASSERT_NE(second, nullptr);
    // Compares addresses only; the first bar may already be gone and must not be used here.
    EXPECT_NE(second, first);
    EXPECT_TRUE(second->get_style_context()->has_class("valdora-snack-red"));
    int snacks = 0;
    // Counts in the overlay itself, because shownSnackBar() returns a single bar and could not
    // reveal a second one left behind.
    for (Gtk::Widget* child : root.get_children()) {
        snacks += child->get_style_context()->has_class("valdora-snack") ? 1 : 0;
    }
    EXPECT_EQ(snacks, 1) << "one at a time";
    EXPECT_TRUE(pumpUntil([&] { return shownSnackBar(*route) == nullptr; }, 2000));
}

TEST_F(OverlaysTest, AnOverlayWithoutAWindowAnswersNothingAtOnce) {
    Gtk::Button loose;
    // Never placed in a window, so there is nothing to show a layer over.
    auto task = showDialog(loose, "Title", "Body", {"OK"});
    // No loop has run since the call, so the task must come back already completed; a caller
    // waiting for the answer would otherwise hang.
    EXPECT_TRUE(task.done());
    EXPECT_EQ(task.result(), std::nullopt);
}

// Where `widget` lies in the window, as (top, bottom).
std::pair<int, int> verticalExtent(Gtk::Widget& widget, Gtk::Window& window) {
    int x = 0;
    int y = 0;
    (void)widget.translate_coordinates(window, 0, 0, x, y);
    // The bottom is one past the last row, so it can be compared directly with a height or with
    // another bottom.
    return {y, y + widget.get_allocated_height()};
}

TEST_F(OverlaysTest, EveryLayerFitsTheWindowOrScrollsAndAMenuShowsAllItsRows) {
    // Lower than the fixture's 600, so that tall content is forced to scroll.
    window.resize(800, 400);
    pumpFor(100);
    // A dialog and a sheet far taller than the window.
    for (Kind kind : {Kind::Dialog, Kind::Sheet}) {
        SCOPED_TRACE(kind == Kind::Dialog ? "dialog" : "sheet");
        auto content = std::make_unique<Gtk::Box>(Gtk::ORIENTATION_VERTICAL);
        for (int i = 0; i < 20; ++i) {
            content->pack_start(*Gtk::manage(new Gtk::Button("Row " + std::to_string(i))));
        }
        auto* last = Gtk::manage(new Gtk::Button("Last"));
        content->pack_start(*last);
        content->show_all();
        // Goes one level below the public functions, so that the same content can be opened as
        // either kind.
        auto task = detail::openLayer(
            *route, kind == Kind::Dialog ? detail::LayerKind::Dialog : detail::LayerKind::Sheet,
            std::move(content), nullptr);
        pumpFor(150);
        // The card is the visible frame of the layer, found by its style class; the layer itself
        // is not what is measured.
        Gtk::Widget* card = findWidget(topLayer(), [](Gtk::Widget& w) {
            return w.get_style_context()->has_class("valdora-overlay-card");
        });
        ASSERT_NE(card, nullptr);
        auto [top, bottom] = verticalExtent(*card, window);
        EXPECT_GE(top, 0);
        EXPECT_LE(bottom, window.get_allocated_height()) << "the card runs off the window";
        // The last button starts out below the visible part, so giving it the focus must scroll it
        // into view.
        last->grab_focus();
        pumpFor(150);
        auto [lastTop, lastBottom] = verticalExtent(*last, window);
        // Compared with the card and not the window: a row can lie inside the window and still be
        // clipped by the card.
        EXPECT_GE(lastTop, top) << "the focused control is not scrolled into view";
        EXPECT_LE(lastBottom, bottom) << "the focused control is not scrolled into view";
        dismissOverlay(topLayer());
        EXPECT_FALSE(finish(task).has_value());
    }

    auto menu = showPopupMenu(*route, {"Default", "A-Z", "Z-A"}, &route->button);
    pumpFor(150);
    int shown = 0;
    for (const char* text : {"Default", "A-Z", "Z-A"}) {
        Gtk::Button* option = findButton(topLayer(), text);
        ASSERT_NE(option, nullptr) << text;
        auto [top, bottom] = verticalExtent(*option, window);
        // The nearest scroller around the option is what would cut its rows off.
        Gtk::Widget* card = option->get_ancestor(GTK_TYPE_SCROLLED_WINDOW);
        ASSERT_NE(card, nullptr);
        auto [cardTop, cardBottom] = verticalExtent(*card, window);
        // Adds 1 for an option that lies wholly inside its scroller, so a row cut at either end is
        // not counted.
        shown += top >= cardTop && bottom <= cardBottom;
    }
    EXPECT_EQ(shown, 3) << "the menu hides some of its rows";
    dismissOverlay(topLayer());
    EXPECT_FALSE(finish(menu).has_value());
}

}  // namespace
}  // namespace valdora::engine

// The route stack: push, replace, new root, results of awaited routes, and the back keys.
#include "engine/navigator.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "tests/support/gtk_test_env.h"

namespace valdora::engine {
namespace {

using valdora::testing::activate;
using valdora::testing::pumpFor;
using valdora::testing::pumpUntil;
using valdora::testing::sendKey;
using valdora::testing::startGtk;
using valdora::testing::tapKey;

// Drives a Navigator in a real window and checks which route is on top, how deep the stack is and
// when a removed route goes away. The Route screen counts how often it is asked to go back, gives
// the answer it was built with and reports its destruction through a flag. The fixture begins each
// test with one route that cannot be popped, so one pushed route makes a depth of 2. A removed
// route leaves the stack and stops being alive at once, while its deletion may come later.
class Route : public Screen {
public:
    explicit Route(BackAnswer answer = BackAnswer::Leave, bool* deleted = nullptr)
        : m_answer(answer), m_deleted(deleted) {
        pack_start(button, false, false);
        pack_start(entry, false, false);
        show_all();
    }
    ~Route() override {
        if (m_deleted) {
            *m_deleted = true;
        }
    }
    BackAnswer onBack() override {
        ++backAsked;
        return m_answer;
    }

    Gtk::Button button{"OK"};
    Gtk::Entry entry;
    int backAsked = 0;

private:
    BackAnswer m_answer;
    // Not owned and may be null; otherwise it has to outlive the route, since the destructor
    // writes through it.
    bool* m_deleted;
};

class NavigatorTest : public ::testing::Test {
protected:
    // The widgets below are members: GTK starts before the first fixture is made.
    static void SetUpTestSuite() { ASSERT_TRUE(startGtk()); }

    void SetUp() override {
        root.get_style_context()->add_class("valdora-root");
        root.add(navigator);
        window.add(root);
        window.set_default_size(640, 480);
        auto route = std::make_unique<Route>();
        first = route.get();
        navigator.push(std::move(route));
        window.show_all();
        pumpFor(30);
        activate(window);
    }

    // The navigator takes ownership; the returned pointer is only borrowed and must not be used
    // once the route is deleted. The same holds for first after a new root.
    Route* pushRoute(BackAnswer answer = BackAnswer::Leave, bool* deleted = nullptr) {
        auto route = std::make_unique<Route>(answer, deleted);
        Route* raw = route.get();
        navigator.push(std::move(route));
        return raw;
    }

    Gtk::Window window;
    Gtk::Overlay root;
    Navigator navigator;
    Route* first = nullptr;
};

TEST_F(NavigatorTest, PushReplaceAndNewRootShapeTheStack) {
    Route* second = pushRoute();
    EXPECT_EQ(navigator.depth(), 2u);
    EXPECT_EQ(navigator.top(), second);
    EXPECT_EQ(navigator.get_visible_child(), second);
    // The watch is taken while the route is still shown; after the replace it is asked in place of
    // the route, which may already be deleted.
    auto secondWatch = second->watch();

    auto replacement = std::make_unique<Route>();
    Route* third = replacement.get();
    navigator.replace(std::move(replacement));
    EXPECT_EQ(navigator.depth(), 2u);
    EXPECT_EQ(navigator.top(), third);
    EXPECT_FALSE(secondWatch.alive()) << "a replaced route is no longer shown";
    EXPECT_TRUE(first->alive());

    auto firstWatch = first->watch();
    auto root = std::make_unique<Route>();
    Route* newRoot = root.get();
    navigator.pushAndRemoveAll(std::move(root));
    EXPECT_EQ(navigator.depth(), 1u);
    EXPECT_EQ(navigator.top(), newRoot);
    EXPECT_EQ(navigator.get_visible_child(), newRoot);
    EXPECT_FALSE(firstWatch.alive());
    EXPECT_FALSE(navigator.pop()) << "the first route stays";
    EXPECT_EQ(navigator.depth(), 1u);
}

TEST_F(NavigatorTest, ARouteRemovesItselfAndLeavesTheRoutesAboveIt) {
    Route* browser = pushRoute();
    Route* player = pushRoute();
    auto browserWatch = browser->watch();
    // The stack is first, browser, player; taking out the middle one leaves a depth of 2 with
    // player still on top and alive.
    EXPECT_TRUE(navigator.popRoute(*browser));
    EXPECT_FALSE(browserWatch.alive());
    EXPECT_EQ(navigator.depth(), 2u);
    EXPECT_EQ(navigator.top(), player);
    EXPECT_TRUE(player->alive());

    EXPECT_TRUE(navigator.popRoute(*player));
    EXPECT_EQ(navigator.top(), first);
    EXPECT_EQ(navigator.get_visible_child(), first);
    EXPECT_FALSE(navigator.popRoute(*first)) << "the first route stays";
    Route stranger;
    EXPECT_FALSE(navigator.popRoute(stranger));
    EXPECT_EQ(navigator.depth(), 1u);
}

TEST_F(NavigatorTest, AnAwaitedRouteAnswersWhatItWasPoppedWith) {
    struct Case {
        const char* name;
        std::function<void(Navigator&)> leave;
        std::optional<std::string> expected;
    };
    // Only a pop with a value of the awaited type gives a result: 42 is an int, not a std::string,
    // so it ends as nullopt like a pop without a value. Being replaced or removed by a new root
    // also completes the task, so the waiting code is not left hanging.
    const Case cases[] = {
        {"pop with a text", [](Navigator& n) { EXPECT_TRUE(n.pop(std::string("chosen"))); },
         "chosen"},
        {"pop without a result", [](Navigator& n) { EXPECT_TRUE(n.pop()); }, std::nullopt},
        {"pop with another type", [](Navigator& n) { EXPECT_TRUE(n.pop(42)); }, std::nullopt},
        {"back key handling", [](Navigator& n) { EXPECT_TRUE(n.back()); }, std::nullopt},
        {"replaced", [](Navigator& n) { n.replace(std::make_unique<Route>()); }, std::nullopt},
        {"new root", [](Navigator& n) { n.pushAndRemoveAll(std::make_unique<Route>()); },
         std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh root makes each case start from one route, whatever the previous way of leaving
        // did to the stack; the awaited route then sits above it and can be popped.
        navigator.pushAndRemoveAll(std::make_unique<Route>());
        auto task = navigator.pushForResult<std::string>(std::make_unique<Route>());
        EXPECT_FALSE(task.done());
        c.leave(navigator);
        ASSERT_TRUE(platform::runUntilDone(task, 2000));
        EXPECT_EQ(task.result(), c.expected);
    }
}

TEST_F(NavigatorTest, ALeavingRouteIsDeletedAfterTheCallThatRemovedIt) {
    bool deleted = false;
    Route* second = pushRoute(BackAnswer::Leave, &deleted);
    // Popping from the route's own button: the button must outlive its click handler.
    second->button.signal_clicked().connect([this] { navigator.pop(); });
    second->button.clicked();
    // The stack is already shorter when clicked() returns, but the deletion may still be waiting
    // for the main loop, which pumpUntil runs.
    EXPECT_EQ(navigator.depth(), 1u);
    EXPECT_TRUE(pumpUntil([&] { return deleted; }, 2000));
}

TEST_F(NavigatorTest, BackKeysAskTheTopRouteFirst) {
    struct Case {
        const char* name;
        BackAnswer answer;
        unsigned keyval;
        bool focusEntry;
        std::size_t depthAfter;
        int asked;
    };
    // A depthAfter of 1 means the pushed route left, 2 that it stayed above the root. The asked
    // count tells a refusal from a key that did not become back: Stay gives depth 2 with one
    // question, Backspace in the entry gives depth 2 with none.
    const Case cases[] = {
        {"Escape leaves", BackAnswer::Leave, GDK_KEY_Escape, false, 1, 1},
        {"Backspace leaves", BackAnswer::Leave, GDK_KEY_BackSpace, false, 1, 1},
        {"the remote's Back leaves", BackAnswer::Leave, GDK_KEY_Back, false, 1, 1},
        {"Backspace in a text field edits", BackAnswer::Leave, GDK_KEY_BackSpace, true, 2, 0},
        {"Escape in a text field leaves", BackAnswer::Leave, GDK_KEY_Escape, true, 1, 1},
        {"a refusing route stays", BackAnswer::Stay, GDK_KEY_Escape, false, 2, 1},
        {"another key is not back", BackAnswer::Leave, GDK_KEY_a, false, 2, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Route* route = pushRoute(c.answer);
        if (c.focusEntry) {
            route->entry.set_text("abc");
            route->entry.grab_focus();
        } else {
            route->button.grab_focus();
        }
        tapKey(window, c.keyval);
        EXPECT_EQ(navigator.depth(), c.depthAfter);
        EXPECT_EQ(route->backAsked, c.asked);
        navigator.pushAndRemoveAll(std::make_unique<Route>());
        pumpFor(10);
    }
}

TEST_F(NavigatorTest, BackOnTheFirstRouteDoesNothing) {
    first->button.grab_focus();
    tapKey(window, GDK_KEY_Escape);
    EXPECT_EQ(navigator.depth(), 1u);
    EXPECT_EQ(navigator.top(), first);
    EXPECT_FALSE(navigator.back());
    EXPECT_TRUE(first->alive());
}

TEST_F(NavigatorTest, AHeldBackKeyLeavesOneRouteOnly) {
    pushRoute();
    pushRoute();
    navigator.top()->grab_focus();
    sendKey(window, GDK_KEY_Escape);
    sendKey(window, GDK_KEY_Escape);  // auto-repeat: a further press without a release
    sendKey(window, GDK_KEY_Escape);
    // Three presses without a release count as one Down and two repeats: the depth goes from 3 to
    // 2 and stays there. After the release, the next tap leads to 1.
    EXPECT_EQ(navigator.depth(), 2u);
    sendKey(window, GDK_KEY_Escape, false);
    tapKey(window, GDK_KEY_Escape);
    EXPECT_EQ(navigator.depth(), 1u);
}

TEST_F(NavigatorTest, ArrowsAndTabMoveTheFocusInTheShownRouteOnly) {
    Route* second = pushRoute();
    second->button.grab_focus();
    for (unsigned key : {GDK_KEY_Down, GDK_KEY_Up, GDK_KEY_Down, GDK_KEY_Tab, GDK_KEY_Tab,
                         GDK_KEY_Left, GDK_KEY_Right}) {
        tapKey(window, key);
        Gtk::Widget* focus = window.get_focus();
        // is_ancestor asks whether the focus lies inside second; the first route is still on the
        // stack below and must not take it. No focus at all is accepted too.
        EXPECT_TRUE(focus == nullptr || focus->is_ancestor(*second))
            << gdk_keyval_name(key) << " left the shown route";
    }
    second->button.grab_focus();
    tapKey(window, GDK_KEY_Down);
    EXPECT_EQ(window.get_focus(), &second->entry) << "Down moves to the control below";
}

TEST_F(NavigatorTest, AWidgetFindsItsNavigator) {
    Route* second = pushRoute();
    EXPECT_EQ(Navigator::of(second->button), &navigator);
    // A widget outside a navigator has none to find, so callers have to expect null.
    Gtk::Button loose;
    EXPECT_EQ(Navigator::of(loose), nullptr);
    EXPECT_TRUE(Navigator::of(second->button)->back());
    EXPECT_EQ(navigator.depth(), 1u);
}

}  // namespace
}  // namespace valdora::engine

// The profile manager in a real window: two profiles added by a bulk paste, reordered by keys in
// reorder mode, a switch to a PIN-guarded profile through the PIN card; a profile added through
// the welcome screen on top is listed when the manager shows again; a delete asks first; the bar's
// tooltips wait for the pointer to move.
#include "app/profiles/ui/account_screen.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/base/app_notifiers.h"
#include "app/base/pin_rule.h"
#include "app/base/stored_url.h"
#include "app/core/profile_appearance.h"
#include "app/core/profile_list.h"
#include "app/core/ui/startup_decider.h"
#include "app/home/ui/dashboard_screen.h"
#include "app/profiles/profile_manager.h"
#include "app/profiles/ui/bulk_add_profiles_screen.h"
#include "app/profiles/ui/welcome_screen.h"
#include "engine/navigator.h"
#include "engine/overlays.h"
#include "platform/settings_store.h"
#include "tests/support/gtk_test_env.h"
#include "tests/support/provider.h"
#include "tests/support/test_env.h"

namespace valdora::profiles {
namespace {

using testing::pumpFor;
using testing::pumpUntil;

// SetUp() puts this under guarded.m3u alone. The other playlist URLs in these tests have no file
// behind them, so those tests must not depend on a playlist that loads.
const char* kPlaylist = "#EXTM3U\n#EXTINF:-1 group-title=\"News\",News\nhttp://127.0.0.1:1/1.ts\n";

// Walks the tree depth first, a parent before its children, so the result follows the order in
// which containers list their children. Visibility is not checked: a hidden widget is found too.
// The walk is a std::function because a lambda held in `auto` could not call itself.
std::vector<Gtk::Widget*> allNamed(Gtk::Widget& root, const std::string& name) {
    std::vector<Gtk::Widget*> found;
    std::function<void(Gtk::Widget&)> walk = [&](Gtk::Widget& w) {
        if (w.get_name() == name) {
            found.push_back(&w);
        }
        if (auto* container = dynamic_cast<Gtk::Container*>(&w)) {
            for (Gtk::Widget* child : container->get_children()) {
                walk(*child);
            }
        }
    };
    walk(root);
    return found;
}

// Null means not there, or not there yet: the tests poll this inside pumpUntil() to wait until a
// screen has built its content.
Gtk::Widget* named(Gtk::Widget& root, const std::string& name) {
    std::vector<Gtk::Widget*> found = allNamed(root, name);
    return found.empty() ? nullptr : found.front();
}

// The buttons whose accessible name is `name`, in the order they are drawn.
std::vector<Gtk::Button*> buttonsCalled(Gtk::Widget& root, const std::string& name) {
    // For card buttons such as Delete and Edit, which the tests know by their accessible name
    // instead of their widget name. With several cards there is one match per card, so callers
    // check the count before taking the first.
    std::vector<Gtk::Button*> found;
    std::function<void(Gtk::Widget&)> walk = [&](Gtk::Widget& w) {
        auto* button = dynamic_cast<Gtk::Button*>(&w);
        if (button && button->get_accessible()->get_name() == name) {
            found.push_back(button);
        }
        if (auto* container = dynamic_cast<Gtk::Container*>(&w)) {
            for (Gtk::Widget* child : container->get_children()) {
                walk(*child);
            }
        }
    };
    walk(root);
    return found;
}

// Reads the settings and not the manager's own copy, so a comparison with it proves that a change
// was saved and not just shown.
std::vector<std::string> storedNames() {
    std::vector<std::string> names;
    for (const core::ProfileRecord& p : core::readProfileList()) {
        names.push_back(core::profileField(p, "name"));
    }
    return names;
}

// Each test gets its own server process, settings file, window and navigator, so no profile or
// active URL carries over from one test to the next.
class AccountScreenTest : public ::testing::Test {
protected:
    // Runs before the first fixture object is built; the Gtk::Window member needs GTK to be
    // started when it is constructed.
    static void SetUpTestSuite() { ASSERT_TRUE(testing::startGtk()) << "no display"; }
    void SetUp() override {
        // The store is replaced before a screen exists, so the screens and the helpers read and
        // write the same fresh database.
        platform::useSettingsStore(
            platform::SettingsStore::open(testing::makeTempDir("store") + "/settings.db"));
        // The tests look for English texts such as "Add 2 profiles", "Cancel" and "Delete".
        base::appLanguage().set("en");
        provider.put("guarded.m3u", kPlaylist);
        root.get_style_context()->add_class("valdora-root");
        root.add(navigator);
        window.add(root);
        window.set_default_size(1280, 720);
        window.show_all();
        // Comes after show_all(), because the focus event needs the GDK window that showing
        // creates.
        testing::activate(window);
    }

    // Takes the raw JSON of the list, with URLs and PINs already in their stored form. Call it
    // before openManager() when the manager is to open with these profiles.
    void storeProfiles(const std::string& json) {
        ASSERT_TRUE(platform::settings().setString(core::kProfilesKey, json));
    }
    // The navigator takes ownership of the screen; the returned pointer holds while that route
    // exists and must not be used after it is popped or replaced. The wait ends on the first card
    // or on the empty state, so it works for an empty list too. It uses EXPECT because the ASSERT
    // macros cannot stand in a function that returns a value.
    AccountScreen* openManager() {
        auto screen = std::make_unique<AccountScreen>();
        AccountScreen* manager = screen.get();
        navigator.push(std::move(screen));
        EXPECT_TRUE(pumpUntil(
            [&] {
                return named(*manager, "profile-card-body") != nullptr ||
                       named(*manager, "account-empty") != nullptr;
            },
            8000));
        return manager;
    }
    // Emits the button's signal directly, without pointer or focus. Tests that are about focus use
    // grab_focus() and tapKey() instead. A missing button fails the test but returns from this
    // helper alone.
    void click(Gtk::Widget& root, const std::string& name) {
        auto* button = dynamic_cast<Gtk::Button*>(named(root, name));
        ASSERT_NE(button, nullptr) << name;
        button->clicked();
    }
    // The card control `name` of the profile shown as `profile`.
    Gtk::Widget* cardControl(Gtk::Widget& root, const std::string& name,
                             const std::string& profile) {
        // The same widget name occurs on every card, so the profile tells them apart: the card
        // body carries it as its accessible name, the Delete button as its description. Both are
        // compared, which lets one helper serve either kind of control.
        for (Gtk::Widget* w : allNamed(root, name)) {
            if (w->get_accessible()->get_name() == profile ||
                w->get_accessible()->get_description() == profile) {
                return w;
            }
        }
        return nullptr;
    }
    void typePin(const std::string& digits) {
        // The PIN card opens through the main loop, so the keys can be looked up only once an
        // overlay is there.
        ASSERT_TRUE(pumpUntil([&] { return !engine::openOverlays(navigator).empty(); }, 8000));
        for (char digit : digits) {
            // "2468" presses pin-key-2, pin-key-4, pin-key-6 and pin-key-8 on the last overlay. No
            // confirming key follows: the tests expect the card to act on the last digit.
            click(*engine::openOverlays(navigator).back(), std::string("pin-key-") + digit);
            pumpFor(5);
        }
    }

    // Members are destroyed in reverse order: the navigator with its screens goes first, then the
    // overlay and the window, and the server last, so it still runs while the screens are torn
    // down.
    testing::Provider provider;
    Gtk::Window window;
    Gtk::Overlay root;
    engine::Navigator navigator;
};

TEST_F(AccountScreenTest, BulkPasteThenReorderByKeysThenSwitchToAGuardedProfile) {
    const std::string guarded = provider.url("/guarded.m3u");
    // The list is written as the app stores it, with the URL encoded and the PIN hashed. The
    // checks further down compare with the same two functions and never with plain text.
    storeProfiles(R"([{"name":"Guarded","url":")" + base::_encodeUrl(guarded) + R"(","pin":")" +
                  base::_hashPin("2468") + R"("}])");
    AccountScreen* manager = openManager();
    EXPECT_EQ(named(*manager, "account-reorder"), nullptr) << "one profile: no reorder toggle";

    // One profile per line, as name, equals sign and URL. Two lines must give two accepted
    // entries, which the button's label then counts.
    Gtk::Clipboard::get()->set_text("One = " + provider.url("/one.m3u") + "\n" +
                                    "Two = " + provider.url("/two.m3u") + "\n");
    click(*manager, "account-bulk");
    ASSERT_TRUE(
        pumpUntil([&] { return dynamic_cast<BulkAddProfilesScreen*>(navigator.top()); }, 8000));
    auto* bulk = static_cast<BulkAddProfilesScreen*>(navigator.top());
    auto* save = dynamic_cast<Gtk::Button*>(named(*bulk, "bulk-add-save"));
    ASSERT_NE(save, nullptr);
    // Nothing has been pasted yet, so there is nothing to save; the button must wake up with the
    // first accepted entries.
    EXPECT_FALSE(save->is_sensitive());
    click(*bulk, "bulk-add-paste");
    ASSERT_TRUE(pumpUntil([&] { return bulk->result().accepted.size() == 2u; }, 8000));
    EXPECT_TRUE(save->is_sensitive());
    EXPECT_EQ(save->get_label(), "Add 2 profiles");
    save->clicked();
    ASSERT_TRUE(pumpUntil([&] { return navigator.top() == manager; }, 8000));
    // The route comes back first and the manager's list is awaited on its own: one stored profile
    // and two pasted ones make three. The new ones are expected after the old one, in the order of
    // the paste.
    ASSERT_TRUE(pumpUntil([&] { return manager->profiles().size() == 3u; }, 8000));
    EXPECT_EQ(storedNames(), (std::vector<std::string>{"Guarded", "One", "Two"}));
    EXPECT_EQ(allNamed(*manager, "profile-card-body").size(), 3u);

    // Reorder mode: Two moves up twice by keys; its up arrow is then inert.
    click(*manager, "account-reorder");
    ASSERT_TRUE(pumpUntil(
        [&] { return manager->reorderMode() && named(*manager, "profile-card-up") != nullptr; },
        8000));
    // From Guarded, One, Two the first round expects Two at index 1 - 0 = 1 (Guarded, Two, One)
    // and the second at 1 - 1 = 0 (Two, Guarded, One). The arrow is looked up afresh in each
    // round, so the test does not rely on a card widget outliving a move.
    for (int move = 0; move < 2; ++move) {
        Gtk::Widget* up = cardControl(*manager, "profile-card-up", "Two");
        ASSERT_NE(up, nullptr);
        // The key event goes to the window, which hands it to its focused widget, so the arrow
        // needs the focus first.
        up->grab_focus();
        testing::tapKey(window, GDK_KEY_Return);
        ASSERT_TRUE(pumpUntil(
            [&] {
                return core::profileField(manager->profiles()[static_cast<std::size_t>(1 - move)],
                                          "name") == "Two";
            },
            8000));
    }
    EXPECT_EQ(storedNames(), (std::vector<std::string>{"Two", "Guarded", "One"}));
    // Index 1 is Guarded after the moves. Reordering must carry whole records along, not just
    // names and URLs, or the profile would lose its PIN.
    EXPECT_TRUE(core::readProfileList()[1].at("pin") == base::_hashPin("2468")) << "keys kept";
    // The two ends of the list: the first card cannot go up and the last cannot go down.
    EXPECT_FALSE(cardControl(*manager, "profile-card-up", "Two")->is_sensitive());
    EXPECT_FALSE(cardControl(*manager, "profile-card-down", "One")->is_sensitive());
    // A tap on a card does nothing in reorder mode.
    static_cast<Gtk::Button*>(cardControl(*manager, "profile-card-body", "Guarded"))->clicked();
    // Gives a PIN card time to open; checked at once, the empty overlay list would prove nothing.
    pumpFor(100);
    EXPECT_TRUE(engine::openOverlays(navigator).empty());
    click(*manager, "account-reorder");
    ASSERT_TRUE(pumpUntil(
        [&] { return !manager->reorderMode() && named(*manager, "profile-card-up") == nullptr; },
        8000));

    // The guarded profile opens on its PIN only.
    auto tapGuarded = [&] {
        static_cast<Gtk::Button*>(cardControl(*manager, "profile-card-body", "Guarded"))->clicked();
    };
    tapGuarded();
    typePin("1111");
    // The snack bar is the sign that the wrong PIN has been judged. Only then do the next two
    // checks mean something: the manager is still on top and no active profile was written.
    ASSERT_TRUE(pumpUntil([&] { return engine::shownSnackBar(navigator) != nullptr; }, 8000));
    EXPECT_EQ(navigator.top(), manager);
    EXPECT_FALSE(platform::settings().contains(core::kActiveProfileUrlKey));
    tapGuarded();
    typePin("2468");
    ASSERT_TRUE(
        pumpUntil([&] { return dynamic_cast<home::DashboardScreen*>(navigator.top()); }, 8000));
    // The dashboard holds the plain URL, while the setting checked below holds the encoded one.
    EXPECT_EQ(static_cast<home::DashboardScreen*>(navigator.top())->url(), guarded);
    // A depth of one shows that the dashboard took the manager's place; `manager` must not be used
    // from here on.
    EXPECT_EQ(navigator.depth(), 1u);
    // Loaded or not, the dashboard opens with the focus on a control of its own.
    EXPECT_TRUE(pumpUntil(
        [&] {
            // The top route is looked up on each pass and the focus must lie inside it: focus left
            // on some other widget of the window does not count. Leaving the Loading state can
            // take a fetch from the provider, hence the longer limit.
            auto* dashboard = dynamic_cast<home::DashboardScreen*>(navigator.top());
            Gtk::Widget* focus = window.get_focus();
            return dashboard && dashboard->shown() != home::DashboardScreen::Shown::Loading &&
                   focus && focus->is_ancestor(*dashboard);
        },
        15000))
        << "the dashboard opened from the manager has nothing focused";
    EXPECT_EQ(platform::settings().getString(core::kActiveProfileUrlKey),
              base::_encodeUrl(guarded));
    // Lets work the new dashboard still has queued run before the fixture is torn down.
    pumpFor(200);
}

TEST_F(AccountScreenTest, AProfileAddedOnTopIsListedWhenTheManagerShowsAgain) {
    storeProfiles(R"([{"name":"A","url":")" + base::_encodeUrl(provider.url("/a.m3u")) + R"("}])");
    AccountScreen* manager = openManager();
    click(*manager, "account-add");
    ASSERT_TRUE(pumpUntil([&] { return dynamic_cast<WelcomeScreen*>(navigator.top()); }, 8000));
    // Writes to the store directly instead of filling in the welcome form, so what is tested is
    // the manager reading the list again once it is back on top.
    core::storeAddedProfiles({{{"name", "B"}, {"url", provider.url("/b.m3u")}}}, false);
    navigator.pop();
    ASSERT_TRUE(pumpUntil([&] { return manager->profiles().size() == 2u; }, 8000));
    EXPECT_NE(cardControl(*manager, "profile-card-body", "B"), nullptr);

    // Moving A down keeps B, which the manager did not know of when it opened.
    click(*manager, "account-reorder");
    ASSERT_TRUE(pumpUntil([&] { return named(*manager, "profile-card-down") != nullptr; }, 8000));
    static_cast<Gtk::Button*>(cardControl(*manager, "profile-card-down", "A"))->clicked();
    // A, B must become B, A. A manager that saved the list it had read on opening would write A
    // alone and lose B.
    ASSERT_TRUE(pumpUntil(
        [&] {
            return storedNames() == std::vector<std::string>{"B", "A"};
        },
        8000));
}

TEST_F(AccountScreenTest, DeleteAsksFirstAndTheLastOneLeadsToTheWelcomeScreen) {
    const std::string a = provider.url("/a.m3u");
    storeProfiles(R"([{"name":"A","url":")" + base::_encodeUrl(a) + R"("}])");
    ASSERT_TRUE(platform::settings().setString(core::kActiveProfileUrlKey, base::_encodeUrl(a)));
    AccountScreen* manager = openManager();
    std::vector<Gtk::Button*> bins = buttonsCalled(*manager, "Delete");
    ASSERT_EQ(bins.size(), 1u);
    bins.front()->clicked();
    ASSERT_TRUE(pumpUntil([&] { return !engine::openOverlays(navigator).empty(); }, 8000));
    // The search is limited to the dialog, because the card underneath has a Delete control of its
    // own.
    testing::findButton(*engine::openOverlays(navigator).back(), "Cancel")->clicked();
    ASSERT_TRUE(pumpUntil([&] { return engine::openOverlays(navigator).empty(); }, 8000));
    EXPECT_EQ(storedNames(), std::vector<std::string>{"A"});

    // The same button can be pressed again because cancelling leaves the card in place.
    bins.front()->clicked();
    ASSERT_TRUE(pumpUntil([&] { return !engine::openOverlays(navigator).empty(); }, 8000));
    testing::findButton(*engine::openOverlays(navigator).back(), "Delete")->clicked();
    // The route changes only after the deletion is confirmed. The list and the active URL must go
    // together, or the next start would look for a profile that no longer exists.
    ASSERT_TRUE(pumpUntil([&] { return navigator.top() != manager; }, 8000));
    EXPECT_TRUE(storedNames().empty());
    EXPECT_FALSE(platform::settings().contains(core::kActiveProfileUrlKey));
    EXPECT_EQ(navigator.depth(), 1u);
    // Searches the whole navigator by widget name, so the test does not fix which route class
    // shows the welcome page.
    ASSERT_TRUE(pumpUntil([&] { return named(navigator, "welcome-screen") != nullptr; }, 8000));
    EXPECT_EQ(window.get_focus(), named(navigator, "welcome-name"))
        << "the welcome page opens with nothing focused";
}

TEST_F(AccountScreenTest, EditingTheActiveProfileTakesTheActiveProfileAlongAndOpensIt) {
    const std::string old = provider.url("/a.m3u");
    // The new address is the one playlist that SetUp() really provides.
    const std::string edited = provider.url("/guarded.m3u");
    storeProfiles(R"([{"name":"A","url":")" + base::_encodeUrl(old) + R"("}])");
    ASSERT_TRUE(platform::settings().setString(core::kActiveProfileUrlKey, base::_encodeUrl(old)));
    AccountScreen* manager = openManager();
    std::vector<Gtk::Button*> edits = buttonsCalled(*manager, "Edit");
    ASSERT_EQ(edits.size(), 1u);
    edits.front()->clicked();
    // Waits for the address field and not just for an overlay, since the next lines use that field
    // at once.
    ASSERT_TRUE(pumpUntil(
        [&] {
            return !engine::openOverlays(navigator).empty() &&
                   named(*engine::openOverlays(navigator).back(), "edit-profile-url") != nullptr;
        },
        8000));
    Gtk::Widget& dialog = *engine::openOverlays(navigator).back();
    static_cast<Gtk::Entry*>(named(dialog, "edit-profile-url"))->set_text(edited);
    click(dialog, "edit-profile-save");
    ASSERT_TRUE(
        pumpUntil([&] { return dynamic_cast<home::DashboardScreen*>(navigator.top()); }, 8000));
    // Three places must agree on the new address: the dashboard, the active setting and the list.
    // If the active setting kept the old one, it would match no listed profile.
    EXPECT_EQ(static_cast<home::DashboardScreen*>(navigator.top())->url(), edited);
    EXPECT_EQ(platform::settings().getString(core::kActiveProfileUrlKey), base::_encodeUrl(edited));
    EXPECT_EQ(core::profileField(core::readProfileList().at(0), "url"), base::_encodeUrl(edited));
    pumpFor(200);
}

TEST_F(AccountScreenTest, AfterADeleteTheFocusGoesToTheNextCardNeverToABin) {
    std::string list = "[";
    for (const char* name : {"A", "B", "C"}) {
        const std::string url = provider.url(std::string("/") + name + ".m3u");
        // The text starts as "[" with length 1, so the first profile gets no comma and the later
        // ones do; the closing bracket is added when the list is stored.
        list += std::string(list.size() > 1 ? "," : "") + R"({"name":")" + name + R"(","url":")" +
                base::_encodeUrl(url) + R"("})";
    }
    storeProfiles(list + "]");
    AccountScreen* manager = openManager();
    auto deleteByKeys = [&](const std::string& profile) {
        // Every card has a control called Delete; the accessible description says whose it is.
        Gtk::Widget* bin = testing::findWidget(*manager, [&](Gtk::Widget& w) {
            return dynamic_cast<Gtk::Button*>(&w) && w.get_accessible()->get_name() == "Delete" &&
                   w.get_accessible()->get_description() == profile;
        });
        ASSERT_NE(bin, nullptr) << profile;
        // Works by keys so that the focus really is on the bin when its card disappears, which is
        // the situation under test.
        bin->grab_focus();
        testing::tapKey(window, GDK_KEY_Return);
        ASSERT_TRUE(pumpUntil([&] { return !engine::openOverlays(navigator).empty(); }, 8000));
        Gtk::Button* confirm =
            testing::findButton(*engine::openOverlays(navigator).back(), "Delete");
        ASSERT_NE(confirm, nullptr);
        confirm->grab_focus();
        testing::tapKey(window, GDK_KEY_Return);
        ASSERT_TRUE(pumpUntil([&] { return engine::openOverlays(navigator).empty(); }, 8000));
        // The focus may move only after the dialog has closed, so the loop runs on a little before
        // the caller looks.
        pumpFor(50);
    };
    // Describes the focus for failure messages, and copes with nothing being focused.
    auto focused = [&] {
        Gtk::Widget* focus = window.get_focus();
        if (focus == nullptr) {
            return std::string("nothing");
        }
        return std::string(focus->get_accessible()->get_name() + " of " +
                           focus->get_accessible()->get_description());
    };

    deleteByKeys("B");
    EXPECT_EQ(storedNames(), (std::vector<std::string>{"A", "C"}));
    // Removing B from A, B, C brings C into its place, and the focus must land on the body of C's
    // card. On its bin, one more Return would ask to delete C as well.
    Gtk::Widget* focus = window.get_focus();
    EXPECT_TRUE(focus != nullptr && focus->get_name() == "profile-card-body" &&
                focus->get_accessible()->get_name() == "C")
        << "the focus is on " << focused();

    deleteByKeys("C");
    EXPECT_EQ(storedNames(), std::vector<std::string>{"A"});
    // C was last and has no successor, so the focus falls back to A. Any control of A's card will
    // do, recognised by name or by description, except its Delete button.
    focus = window.get_focus();
    ASSERT_NE(focus, nullptr);
    EXPECT_NE(focus->get_accessible()->get_name(), "Delete") << "the focus is on " << focused();
    EXPECT_TRUE(focus->get_accessible()->get_name() == "A" ||
                focus->get_accessible()->get_description() == "A")
        << "the last card's neighbour above takes the focus, not " << focused();
}

// The manager that replaced the dashboard is the only route: back, by key or by its arrow, opens
// the active profile's dashboard, or the start-up choice when no listed profile is active.
TEST_F(AccountScreenTest, BackFromTheOnlyRouteOpensTheActiveDashboardOrTheStartUpChoice) {
    const std::string a = provider.url("/a.m3u");
    storeProfiles(R"([{"name":"A","url":")" + base::_encodeUrl(a) + R"("}])");
    ASSERT_TRUE(platform::settings().setString(core::kActiveProfileUrlKey, base::_encodeUrl(a)));
    openManager();
    // The navigator starts empty, so one push makes the manager the only route.
    ASSERT_EQ(navigator.depth(), 1u);
    testing::tapKey(window, GDK_KEY_Escape);
    ASSERT_TRUE(
        pumpUntil([&] { return dynamic_cast<home::DashboardScreen*>(navigator.top()); }, 8000));
    EXPECT_EQ(static_cast<home::DashboardScreen*>(navigator.top())->url(), a);
    EXPECT_EQ(navigator.depth(), 1u);

    // Two ways of having no active profile in the list: the setting holds a URL that no stored
    // profile has, or it is missing altogether.
    for (const char* active : {"", "http://127.0.0.1:9/gone.m3u"}) {
        SCOPED_TRACE(std::string("active: ") + active);
        ASSERT_TRUE(*active ? platform::settings().setString(core::kActiveProfileUrlKey,
                                                             base::_encodeUrl(active))
                            : platform::settings().remove(core::kActiveProfileUrlKey));
        // A plain screen clears the stack and the manager then replaces it, which again leaves the
        // manager as the only route, whatever the round before opened.
        navigator.pushAndRemoveAll(std::make_unique<engine::Screen>());
        navigator.replace(std::make_unique<AccountScreen>());
        auto* manager = static_cast<AccountScreen*>(navigator.top());
        ASSERT_TRUE(pumpUntil([&] { return named(*manager, "profile-card-body"); }, 8000));

        click(*manager, "account-back");
        ASSERT_TRUE(
            pumpUntil([&] { return dynamic_cast<core::StartupDecider*>(navigator.top()); }, 8000));
        EXPECT_EQ(navigator.depth(), 1u);
        pumpFor(200);
    }

    // Above another route, back simply returns to it.
    navigator.pushAndRemoveAll(std::make_unique<engine::Screen>());
    // The address is kept so the check can tell that this very screen came back, not a new one.
    engine::Screen* below = navigator.top();
    navigator.push(std::make_unique<AccountScreen>());
    pumpFor(100);
    testing::tapKey(window, GDK_KEY_Escape);
    ASSERT_TRUE(pumpUntil([&] { return navigator.top() == below; }, 8000));
}

TEST_F(AccountScreenTest, ASnackBarStandsAboveTheAddButton) {
    storeProfiles(R"([{"name":"A","url":"http://127.0.0.1:9/a.m3u"}])");
    AccountScreen* manager = openManager();
    Gtk::Widget* add = named(*manager, "account-add");
    ASSERT_NE(add, nullptr);
    engine::showSnackBar(*manager, "Wrong PIN", engine::SnackColour::Red);
    ASSERT_TRUE(pumpUntil(
        [&] {
            Gtk::Widget* snack = engine::shownSnackBar(*manager);
            // A widget that has not been laid out yet reports a height of 1, so a larger one shows
            // that the layout has taken place.
            return snack != nullptr && snack->get_mapped() && snack->get_allocated_height() > 1;
        },
        3000));
    pumpFor(50);
    Gtk::Widget* snack = engine::shownSnackBar(*manager);
    int snackX = 0;
    int snackY = 0;
    int addX = 0;
    int addY = 0;
    // The two widgets have different parents, so both positions are converted to window
    // coordinates. These grow downwards: a snack bar at 600 with a height of 48 ends at 648, and
    // the button must start at 648 or below.
    ASSERT_TRUE(snack->translate_coordinates(window, 0, 0, snackX, snackY));
    ASSERT_TRUE(add->translate_coordinates(window, 0, 0, addX, addY));
    EXPECT_LE(snackY + snack->get_allocated_height(), addY)
        << "the snack bar's foot is above the top of ADD NEW";
}

// A tooltip shown now, as the display's tooltip window.
bool tooltipShown() {
    for (Gtk::Window* top : Gtk::Window::list_toplevels()) {
        // GTK 3 has no public class for its tooltip window, so it is recognised by its type name.
        // The window can exist while hidden, hence the visibility test.
        if (std::string(G_OBJECT_TYPE_NAME(top->gobj())) == "GtkTooltipWindow" &&
            top->get_visible()) {
            return true;
        }
    }
    return false;
}

void movePointerTo(int x, int y) {
    GdkDisplay* display = gdk_display_get_default();
    GdkDevice* pointer = gdk_seat_get_pointer(gdk_display_get_default_seat(display));
    gdk_device_warp(pointer, gdk_display_get_default_screen(display), x, y);
    // The warp request may sit in the client's buffer; flushing sends it to the display.
    gdk_display_flush(display);
}

// The manager opens where a pointer rests on the spot of its Quick Setup button (the dashboard's
// profiles button lies there): its tooltip, which would cover the first card's buttons, waits
// until the pointer moves.
TEST_F(AccountScreenTest, TheQuickSetupTooltipDoesNotPopUpUnderAPointerThatRestsThereOnOpen) {
    storeProfiles(R"([{"name":"A","url":"http://127.0.0.1:9/a.m3u"}])");
    // Opened a first time just to measure where the button lies; the window keeps its place, so
    // the spot is the same when the manager opens again.
    AccountScreen* manager = openManager();
    pumpFor(100);
    Gtk::Widget* quickSetup = named(*manager, "account-quick-setup");
    ASSERT_NE(quickSetup, nullptr);
    int x = 0;
    int y = 0;
    ASSERT_TRUE(quickSetup->translate_coordinates(window, quickSetup->get_allocated_width() / 2,
                                                  quickSetup->get_allocated_height() / 2, x, y));
    int originX = 0;
    int originY = 0;
    window.get_window()->get_origin(originX, originY);
    navigator.pop();
    pumpFor(100);
    // Pointer positions count from the corner of the screen, so the window's origin is added: an
    // origin of (320, 180) and a button centre of (1100, 40) give (1420, 220).
    movePointerTo(originX + x, originY + y);
    pumpFor(200);

    // The first manager was popped, so its pointer is replaced by the new one.
    manager = openManager();
    // Longer than GTK's tooltip delay, so a tooltip due on opening would have appeared by now.
    pumpFor(1500);
    EXPECT_FALSE(tooltipShown()) << "no tooltip pops up on open";
    // A few pixels keep the pointer on the button and still count as movement. This proves that
    // the tooltip is merely held back and not lost.
    movePointerTo(originX + x + 3, originY + y + 2);
    EXPECT_TRUE(pumpUntil(tooltipShown, 3000)) << "a pointer that moves there gets the tooltip";
    // Takes the pointer beyond the 1280 by 720 area of the window, so it does not hover over a
    // later test's controls.
    movePointerTo(originX + 1900, originY + 1000);
    pumpFor(100);
}

}  // namespace
}  // namespace valdora::profiles

// The amber buttons of every screen that has one, in the themed window at 1280 x 720: each
// label stands out of the amber fill as dark text, also while the button has the keyboard focus.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "app/base/app_notifiers.h"
#include "app/base/stored_url.h"
#include "app/core/active_profile.h"
#include "app/core/ui/valdora_app.h"
#include "app/home/ui/dashboard_screen.h"
#include "app/library/ui/epg_settings_screen.h"
#include "app/profiles/ui/account_screen.h"
#include "app/profiles/ui/backup_restore_screen.h"
#include "app/profiles/ui/bulk_add_profiles_screen.h"
#include "app/profiles/ui/welcome_screen.h"
#include "engine/navigator.h"
#include "engine/overlays.h"
#include "platform/settings_store.h"
#include "tests/support/gtk_test_env.h"
#include "tests/support/provider.h"
#include "tests/support/test_env.h"
#include "tests/ui/amber_buttons.h"
#include "tests/ui/route_window.h"

namespace valdora {
namespace {

using testing::pumpFor;
using testing::pumpUntil;

// Searches the tree under `root` by widget name, not by label text, so the lookup does not depend
// on the language. A null result means that no such widget is there, which is why the same helper
// serves as a readiness test and as a lookup.
Gtk::Widget* named(Gtk::Widget& root, const std::string& name) {
    return testing::findWidget(root, [&](Gtk::Widget& w) { return w.get_name() == name; });
}

// Comparing the joined text with "" checks that a list is empty and also prints its entries when
// it is not. {"a", "b"} gives "a, b": the separator is added only once `out` holds something.
std::string joined(const std::vector<std::string>& parts) {
    std::string out;
    for (const std::string& part : parts) {
        out += (out.empty() ? "" : ", ") + part;
    }
    return out;
}

class PrimaryButtons : public ::testing::Test {
protected:
    // GTK has to be up before a fixture object exists, because the member `shell` builds its
    // window in its constructor, which runs before SetUp.
    static void SetUpTestSuite() { ASSERT_TRUE(testing::startGtk()) << "no display"; }
    void SetUp() override {
        // The store goes in before a test makes a screen, so the profiles a screen finds are those
        // that storeProfile wrote.
        platform::useSettingsStore(
            platform::SettingsStore::open(testing::makeTempDir("store") + "/settings.db"));
        base::appLanguage().set("en");
        // The checks judge the theme's colours, so the theme is applied before a screen is drawn.
        core::ValdoraApp::applyTheme();
    }
    // Writes a list of one profile and makes it the active one. Both keys get the same encoded
    // text, so the active url matches the list entry. The text goes into the JSON without escaping
    // and must therefore hold no quote or backslash.
    void storeProfile(const std::string& url) {
        const std::string stored = base::_encodeUrl(url);
        ASSERT_TRUE(platform::settings().setString(
            core::kProfilesKey, R"([{"name":"Home","url":")" + stored + R"("}])"));
        ASSERT_TRUE(platform::settings().setString(core::kActiveProfileUrlKey, stored));
    }
    // Shows `screen` and waits until `ready` finds what the check needs on it.
    Gtk::Widget& show(std::unique_ptr<engine::Screen> screen,
                      const std::function<bool(Gtk::Widget&)>& ready) {
        // Taken before the move empties `screen`. The navigator owns the screen from then on, so
        // callers must not use the returned reference after popping it.
        Gtk::Widget& shown = *screen;
        navigator.push(std::move(screen));
        // An ASSERT cannot be used in a function that returns a value. A timeout is recorded as a
        // failure and the screen is still returned, so `ready` may be unmet when the caller goes
        // on.
        EXPECT_TRUE(pumpUntil([&] { return ready(shown); }, 15000));
        pumpFor(50);
        return shown;
    }

    // `shell` must stay above `navigator`: members are built in the order of declaration, and the
    // reference binds to a part of `shell`.
    testing::RouteWindow shell{1280, 720};
    engine::Navigator& navigator = shell.navigator;
    testing::Provider provider;
};

TEST_F(PrimaryButtons, EveryAmberButtonOfTheProfileScreensHasADarkLabel) {
    const std::string url = provider.url("/list.m3u");
    storeProfile(url);
    // Each case holds a factory and not a finished screen, so a screen is built only when its turn
    // comes, after the one before it was popped.
    struct Case {
        const char* what;
        std::function<std::unique_ptr<engine::Screen>()> make;
        const char* button;
    };
    const std::vector<Case> cases = {
        {"welcome, new profile", [] { return std::make_unique<profiles::WelcomeScreen>(); },
         "welcome-save"},
        {"welcome, edit", [url] { return std::make_unique<profiles::WelcomeScreen>(url); },
         "welcome-save"},
        {"profile manager", [] { return std::make_unique<profiles::AccountScreen>(); },
         "account-add"},
        {"backup and restore", [] { return std::make_unique<profiles::BackupRestoreScreen>(); },
         "backup-export"},
        {"guide settings", [] { return std::make_unique<library::EpgSettingsScreen>(); },
         "epg-save"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Finding the button is not enough here. It must also be drawable, that is visible and
        // mapped, before its look can be judged.
        Gtk::Widget& screen = show(c.make(), [&](Gtk::Widget& s) {
            return named(s, c.button) != nullptr && named(s, c.button)->get_is_drawable();
        });
        // A screen without the button could give an empty list below and pass unnoticed, so its
        // presence is asserted first.
        ASSERT_NE(named(screen, c.button), nullptr);
        EXPECT_EQ(joined(testing::illegibleAmberButtons(screen)), "");
        navigator.pop();
        pumpFor(50);
    }
}

TEST_F(PrimaryButtons, TheBulkAddButtonTheRetryButtonAndTheStreamSheetHaveADarkLabel) {
    auto bulk = std::make_unique<profiles::BulkAddProfilesScreen>(std::set<std::string>{},
                                                                  std::set<std::string>{});
    Gtk::Widget& adding = show(
        std::move(bulk), [](Gtk::Widget& s) { return named(s, "bulk-add-editor") != nullptr; });
    auto* editor = dynamic_cast<Gtk::TextView*>(named(adding, "bulk-add-editor"));
    ASSERT_NE(editor, nullptr);
    editor->get_buffer()->set_text("http://127.0.0.1:1/a.m3u\nhttp://127.0.0.1:1/b.m3u\n");
    // Waits for the text to make the save button sensitive, so that the check sees the button as
    // it looks in use and not greyed out.
    ASSERT_TRUE(pumpUntil([&] { return named(adding, "bulk-add-save")->is_sensitive(); }, 3000));
    EXPECT_EQ(joined(testing::illegibleAmberButtons(adding)), "") << "bulk add";
    navigator.pop();

    // Nothing was put into the provider under this path, so the dashboard fails to load the list
    // and shows its error view with the retry button.
    const std::string missing = provider.url("/missing.m3u");
    storeProfile(missing);
    Gtk::Widget& failed =
        show(std::make_unique<home::DashboardScreen>(missing),
             [](Gtk::Widget& s) { return named(s, "dashboard-retry") != nullptr; });
    EXPECT_EQ(joined(testing::illegibleAmberButtons(failed)), "") << "dashboard error view";
    navigator.pop();

    Gtk::Widget& welcome = show(std::make_unique<profiles::WelcomeScreen>(),
                                [](Gtk::Widget& s) { return named(s, "welcome-play") != nullptr; });
    static_cast<Gtk::Button*>(named(welcome, "welcome-play"))->clicked();
    // The sheet is an overlay of the navigator, so it is fetched from there and not looked for
    // inside `welcome`. The wait also guards back(), which must not be called on an empty list.
    ASSERT_TRUE(pumpUntil([&] { return !engine::openOverlays(navigator).empty(); }, 3000));
    pumpFor(50);
    EXPECT_EQ(joined(testing::illegibleAmberButtons(*engine::openOverlays(navigator).back())), "")
        << "single-stream sheet";
}

}  // namespace
}  // namespace valdora

// A first run in a real window, as a new user goes through it: the welcome page, the form, the
// personalisation sheet and the dashboard of the saved profile; then editing a stored profile,
// the messages of refused input, a chosen playlist file and a single stream; the editor opened
// from a dashboard returns to it on back, and the first page shows the logo.
#include "app/profiles/ui/welcome_screen.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/base/app_notifiers.h"
#include "app/base/http_overrides_native.h"
#include "app/base/pin_rule.h"
#include "app/base/stored_url.h"
#include "app/core/active_profile.h"
#include "app/core/first_screen.h"
#include "app/core/profile_appearance.h"
#include "app/core/ui/startup_decider.h"
#include "app/core/ui/valdora_app.h"
#include "app/home/ui/dashboard_screen.h"
#include "app/player/ui/fullscreen_player_screen.h"
#include "app/profiles/ui/file_picker.h"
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

// Walks the profile pages as a user would: it fills fields and presses buttons by widget name,
// then checks the route on top, the snack bar and the text in the settings store. The fixture
// gives each test a new window, navigator, store and local provider, and most of the flow runs
// asynchronously, so steps wait by pumping the main loop. A save goes from the form through the
// personalisation sheet to the dashboard, while an edit skips the sheet. Stored addresses are
// compared in their encoded form, the addresses shown by screens in plain form.
const char* kPlaylist =
    "#EXTM3U\n"
    "#EXTINF:-1 group-title=\"News\",News One\nhttp://127.0.0.1:1/live/1.ts\n"
    "#EXTINF:-1 group-title=\"Films\",Film A\nhttp://127.0.0.1:1/movie/u/p/10.mp4\n";

// The result is null when no widget has the name, which several tests use to prove that something
// is absent. Fields on a hidden tab are still found.
Gtk::Widget* named(Gtk::Widget& root, const std::string& name) {
    return testing::findWidget(root, [&](Gtk::Widget& w) { return w.get_name() == name; });
}

class WelcomeTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // The file dialog keeps its own settings; they stay in memory here.
        g_setenv("GSETTINGS_BACKEND", "memory", TRUE);
        // GSettings picks its backend once, at first use, so the variable above has to be set
        // before GTK starts.
        ASSERT_TRUE(testing::startGtk()) << "no display";
        // Set for the whole suite, so that the test that opens the player needs no sound device.
        player::FullscreenPlayerScreen::setExtraPlayerOptions({{"ao", "null"}});
    }
    void SetUp() override {
        // A store in its own directory makes each test a first run unless the test writes profiles
        // itself.
        platform::useSettingsStore(
            platform::SettingsStore::open(testing::makeTempDir("store") + "/settings.db"));
        // The expected messages in these tests are English literals, so the language must be fixed
        // before a page is built.
        base::appLanguage().set("en");
        // The page's own background comes from the style sheet.
        core::ValdoraApp::applyTheme();
        root.get_style_context()->add_class("valdora-root");
        root.add(navigator);
        window.add(root);
        window.set_default_size(1280, 720);
        window.show_all();
    }

    // Uses EXPECT because ASSERT works only in functions that return void. The name must belong to
    // an existing Gtk::Entry, as the reference is taken at once; wait for the page before calling
    // this.
    Gtk::Entry& entry(const std::string& name) {
        auto* found = dynamic_cast<Gtk::Entry*>(named(root, name));
        EXPECT_NE(found, nullptr) << name;
        return *found;
    }
    // Emits the click on the button itself, so it works without focus or pointer. A missing button
    // ends only this helper, and the calling test goes on.
    void click(const std::string& name) {
        auto* button = dynamic_cast<Gtk::Button*>(named(root, name));
        ASSERT_NE(button, nullptr) << name;
        button->clicked();
    }
    // A snack bar does not count as a layer: refused input shows a message while this stays false.
    bool layerOpen() { return !engine::openOverlays(navigator).empty(); }
    // The text of the snack bar shown, or "".
    std::string snackText() {
        Gtk::Widget* snack = engine::shownSnackBar(navigator);
        if (snack == nullptr) {
            return {};
        }
        // Takes the first label found inside the bar; a bar without a label gives the same empty
        // text as no bar.
        Gtk::Widget* label = testing::findWidget(
            *snack, [](Gtk::Widget& w) { return dynamic_cast<Gtk::Label*>(&w) != nullptr; });
        return label ? testing::textOf(*label) : std::string();
    }
    WelcomeScreen* welcome() {
        // Searches the whole navigator, so it also finds a page that lies under another route.
        return dynamic_cast<WelcomeScreen*>(named(navigator, "welcome-screen"));
    }
    home::DashboardScreen* dashboard() {
        // Looks at the top route alone, so it is null as soon as something else covers the
        // dashboard.
        return dynamic_cast<home::DashboardScreen*>(navigator.top());
    }
    bool dashboardLoaded() {
        return pumpUntil(
            [&] {
                // The route may not be a dashboard yet, hence the null check before asking what it
                // shows. An error page never satisfies this, so the wait then runs to its limit
                // and returns false.
                return dashboard() && dashboard()->shown() == home::DashboardScreen::Shown::Home;
            },
            15000);
    }
    void startFirstRun() {
        // Goes through the decider, as a real start does, and relies on the store holding no
        // profiles. The extra pump lets layout and focus settle.
        navigator.push(std::make_unique<core::StartupDecider>());
        ASSERT_TRUE(pumpUntil([&] { return welcome() != nullptr; }, 3000));
        pumpFor(50);
    }
    std::vector<core::ProfileRecord> stored() {
        // A missing key is parsed as the JSON text "null", so callers need no separate case for a
        // store without profiles.
        return core::parseStoredProfiles(
            platform::settings().getString(core::kProfilesKey).value_or("null"));
    }

    // Members are destroyed in reverse order, so the navigator goes before the overlay that holds
    // it, and the overlay before the window.
    Gtk::Window window;
    Gtk::Overlay root;
    engine::Navigator navigator;
    testing::Provider provider;
};

TEST_F(WelcomeTest, FirstRunWithAPlaylistLandsOnItsLoadedDashboard) {
    provider.put("list.m3u", kPlaylist);
    const std::string url = provider.url("/list.m3u");
    startFirstRun();
    EXPECT_EQ(named(navigator, "welcome-back"), nullptr) << "the first route has no back arrow";
    EXPECT_EQ(window.get_focus(), &entry("welcome-name")) << "the page opens on its first field";
    // The spaces are there to be trimmed: the stored name further down is "Home".
    entry("welcome-name").set_text("  Home ");
    entry("welcome-m3u").set_text(url);
    click("welcome-save");
    ASSERT_TRUE(pumpUntil([&] { return named(root, "personalize-save") != nullptr; }, 3000))
        << "a new profile always goes through the personalisation sheet";
    // These picks must come back in the stored record: icon 3 as the code point of
    // kProfileIcons[3], colour 2 as 43A047.
    click("icon-3");
    click("color-2");
    click("personalize-save");
    ASSERT_TRUE(dashboardLoaded());
    EXPECT_EQ(window.get_focus(), named(*dashboard(), "dashboard-tile-Live"))
        << "the dashboard opens with its first tile focused";
    EXPECT_EQ(dashboard()->url(), url);
    EXPECT_FALSE(dashboard()->showImportSuccess());
    EXPECT_EQ(navigator.depth(), 1u) << "the dashboard replaces the first route";

    const std::string scrambled = base::_encodeUrl(url);
    // Compares the exact text, which fixes the order of the keys and the icon code being stored as
    // a string.
    EXPECT_EQ(platform::settings().getString(core::kProfilesKey),
              R"([{"name":"Home","url":")" + scrambled + R"(","iconCode":")" +
                  std::to_string(core::kProfileIcons[3].codePoint) + R"(","color":"43A047"}])");
    EXPECT_EQ(platform::settings().getString(core::kActiveProfileUrlKey), scrambled);
    // The list holds the bare host of the profile's address, without scheme or port.
    EXPECT_EQ(base::_allowedHosts(), (std::set<std::string>{"127.0.0.1"}));
}

TEST_F(WelcomeTest, FirstRunWithAPanelAccountDismissingTheSheetKeepsTheDefaults) {
    provider.put("panel/account.json",
                 R"({"user_info":{"auth":1,"status":"Active","exp_date":"1800000000"}})");
    provider.put("panel/get_live_categories.json",
                 R"([{"category_id":"1","category_name":"News"}])");
    provider.put("panel/get_vod_categories.json", "[]");
    provider.put("panel/get_series_categories.json", "[]");
    provider.put("panel/get_live_streams.json",
                 R"([{"category_id":"1","stream_id":11,"name":"News One"}])");
    provider.put("panel/get_vod_streams.json", "[]");
    provider.put("panel/get_series.json", "[]");
    provider.put("panel/accounts.json", R"([{"username":"user","password":"pass"}])");
    startFirstRun();
    // The fields of both tabs exist from the start, so finding them proves nothing; what matters
    // is whether they are visible and mapped.
    EXPECT_FALSE(entry("welcome-server").get_is_drawable()) << "the M3U tab shows first";
    click("welcome-tab-xtream");
    ASSERT_TRUE(welcome()->isXtream());
    pumpFor(50);
    for (const char* field :
         {"welcome-name", "welcome-server", "welcome-username", "welcome-password"}) {
        EXPECT_TRUE(entry(field).get_is_drawable()) << field << " is not on the screen";
    }
    EXPECT_FALSE(entry("welcome-m3u").get_is_drawable());
    entry("welcome-name").set_text("Panel");
    // The address ends in two slashes, while the expected profile address below has none, so they
    // must be cut off on saving.
    entry("welcome-server").set_text(provider.url("//"));
    entry("welcome-username").set_text(" user ");
    entry("welcome-password").set_text("pass");
    // Activating the entry is what Enter does, so the form must submit without a click on the save
    // button.
    entry("welcome-password").activate();
    ASSERT_TRUE(pumpUntil([&] { return named(root, "personalize-cancel") != nullptr; }, 3000));
    // Cancelling the sheet does not cancel the save: the profile is stored with icon 0 and colour
    // FFC107.
    click("personalize-cancel");
    ASSERT_TRUE(dashboardLoaded());

    // A panel account becomes one address, joined by ":::": the server, then the user, then the
    // password.
    const std::string url = "xtream://" + provider.url("") + ":::user:::pass";
    EXPECT_EQ(dashboard()->url(), url);
    const std::string scrambled = base::_encodeUrl(url);
    EXPECT_EQ(platform::settings().getString(core::kProfilesKey),
              R"([{"name":"Panel","url":")" + scrambled + R"(","iconCode":")" +
                  std::to_string(core::kProfileIcons[0].codePoint) + R"(","color":"FFC107"}])");
    EXPECT_EQ(platform::settings().getString(core::kActiveProfileUrlKey), scrambled);
}

TEST_F(WelcomeTest, RefusedInputShowsItsMessageAndStoresNothing) {
    startFirstRun();
    struct Case {
        bool xtream;
        std::string name;
        std::string address;
        std::string message;
    };
    // An empty address is refused without a message. That row comes first, when no snack bar of an
    // earlier case can still be showing. A name of one space counts as missing, and an address
    // without a scheme is refused for a panel too.
    const std::vector<Case> cases = {
        {false, "Home", "", ""},
        {false, " ", "http://h/list.m3u", "Please enter a profile name."},
        {false, "Home", "ftp://h/list.m3u",
         "Invalid M3U URL. Must start with http:// or https://."},
        {true, "Panel", "host:8080", "Invalid server URL. Must start with http:// or https://."},
    };
    for (const Case& c : cases) {
        click(c.xtream ? "welcome-tab-xtream" : "welcome-tab-m3u");
        entry("welcome-name").set_text(c.name);
        entry(c.xtream ? "welcome-server" : "welcome-m3u").set_text(c.address);
        entry("welcome-username").set_text("u");
        entry("welcome-password").set_text("p");
        click("welcome-save");
        pumpFor(100);
        EXPECT_EQ(snackText(), c.message) << c.address;
        EXPECT_FALSE(layerOpen()) << c.address;
        // Checked after each case, so a refused form that wrote even an empty list would be caught
        // with its address.
        EXPECT_FALSE(platform::settings().contains(core::kProfilesKey)) << c.address;
    }
}

TEST_F(WelcomeTest, AnUnreadableStoredListIsNotWrittenOver) {
    // Text that is not valid JSON, with no copy kept aside. The save must stop here, since writing
    // a new list would lose the old one.
    ASSERT_TRUE(platform::settings().setString(core::kProfilesKey, "[{broken"));
    // Pushed directly, so the start-up decision plays no part in what is tested.
    navigator.push(std::make_unique<WelcomeScreen>());
    pumpFor(50);
    entry("welcome-name").set_text("Home");
    entry("welcome-m3u").set_text("http://h/list.m3u");
    click("welcome-save");
    pumpFor(100);
    EXPECT_FALSE(layerOpen());
    EXPECT_FALSE(snackText().empty()) << "the user learns that nothing was saved";
    EXPECT_EQ(platform::settings().getString(core::kProfilesKey), "[{broken");
    // The active profile must stay unset too, or the next start would point at a profile that was
    // never stored.
    EXPECT_FALSE(platform::settings().contains(core::kActiveProfileUrlKey));
    EXPECT_NE(welcome(), nullptr);
}

TEST_F(WelcomeTest, ASaveOverAListKeptAsideTellsTheUserAndKeepsTheOldText) {
    provider.put("list.m3u", kPlaylist);
    const std::string url = provider.url("/list.m3u");
    ASSERT_TRUE(platform::settings().setString(core::kProfilesKey, "[{broken"));
    // The one difference from the test before: the unreadable text already has a copy, so a new
    // list may replace it and the save goes through.
    ASSERT_TRUE(platform::settings().setString(core::kUnreadableProfilesKey, "[{broken"));
    navigator.push(std::make_unique<WelcomeScreen>());
    pumpFor(50);
    entry("welcome-name").set_text("Home");
    entry("welcome-m3u").set_text(url);
    click("welcome-save");
    ASSERT_TRUE(pumpUntil([&] { return named(root, "personalize-save") != nullptr; }, 3000));
    click("personalize-save");
    ASSERT_TRUE(dashboardLoaded());
    EXPECT_EQ(snackText(),
              "The saved profile list could not be read; it was kept aside and a new list was "
              "started.");
    // The unreadable text adds no records, so the new profile is the whole list.
    ASSERT_EQ(stored().size(), 1u);
    EXPECT_EQ(platform::settings().getString(core::kUnreadableProfilesKey), "[{broken");
}

TEST_F(WelcomeTest, EditingKeepsThePlaceAndThePinAndOpensTheEditedDashboard) {
    const std::string first = "http://127.0.0.1:9/a.m3u";
    const std::string edited = "xtream://http://127.0.0.1:9:::u:::p";
    const std::string hash = base::_hashPin("2468");
    // The edited profile stands in the middle, so a record that moves to either end is noticed.
    // The last address is stored in plain form to show that records that are not edited keep their
    // text.
    const std::string list = R"([{"name":"A","url":")" + base::_encodeUrl(first) +
                             R"("},{"name":"Kids","url":")" + base::_encodeUrl(edited) +
                             R"(","iconCode":"58381","color":"43A047","pin":")" + hash +
                             R"("},{"name":"C","url":"http://127.0.0.1:9/c.m3u"}])";
    ASSERT_TRUE(platform::settings().setString(core::kProfilesKey, list));
    navigator.push(std::make_unique<core::StartupDecider>());
    pumpFor(50);
    // The editor takes the plain address although the store holds the encoded one, so it must
    // decode the records to find its profile.
    navigator.push(std::make_unique<WelcomeScreen>(edited));
    ASSERT_TRUE(pumpUntil([&] { return entry("welcome-name").get_text() == "Kids"; }, 3000));
    EXPECT_TRUE(welcome()->isXtream());
    EXPECT_EQ(entry("welcome-server").get_text(), "http://127.0.0.1:9");
    EXPECT_EQ(entry("welcome-username").get_text(), "u");
    EXPECT_EQ(entry("welcome-password").get_text(), "p");
    EXPECT_EQ(named(root, "welcome-restore"), nullptr) << "no restore while editing";
    EXPECT_NE(named(navigator, "welcome-back"), nullptr) << "on top of another route";

    entry("welcome-name").set_text("Kids 2");
    click("welcome-save");
    // Waits for the route alone and not for its content, as nothing below depends on the panel
    // answering.
    ASSERT_TRUE(pumpUntil([&] { return dashboard() != nullptr; }, 3000));
    EXPECT_FALSE(layerOpen()) << "no sheet for an edit";
    EXPECT_EQ(dashboard()->url(), edited);
    // The decider's route stays at the bottom and the dashboard takes the editor's place above it.
    EXPECT_EQ(navigator.depth(), 2u) << "only the editor is replaced";
    std::vector<core::ProfileRecord> profiles = stored();
    ASSERT_EQ(profiles.size(), 3u);
    EXPECT_EQ(profiles[1]["name"], "Kids 2");
    // The form has no value for the PIN here, so the saved record must carry the old hash over, or
    // an edit would unlock the profile.
    EXPECT_EQ(profiles[1]["pin"], hash);
    EXPECT_EQ(profiles[1]["iconCode"], "58381");
    EXPECT_EQ(profiles[1]["color"], "43A047");
    EXPECT_EQ(profiles[2]["url"], "http://127.0.0.1:9/c.m3u") << "others written back unchanged";
    EXPECT_EQ(platform::settings().getString(core::kActiveProfileUrlKey), base::_encodeUrl(edited));
}

TEST_F(WelcomeTest, TheEditorOpenedFromADashboardGivesWayToTheProfileManagerOnBack) {
    // Nothing is put at this path, so the dashboard ends on its error page, which is where the
    // edit button is pressed.
    const std::string url = provider.url("/missing.m3u");
    ASSERT_TRUE(platform::settings().setString(
        core::kProfilesKey, R"([{"name":"Broken","url":")" + base::_encodeUrl(url) + R"("}])"));
    testing::activate(window);
    struct Case {
        const char* way;
        std::function<void()> goBack;
    };
    const std::vector<Case> cases = {
        {"escape", [&] { testing::tapKey(window, GDK_KEY_Escape); }},
        {"back arrow", [&] { click("welcome-back"); }},
    };
    for (const Case& c : cases) {
        // Clears the stack, so the second case starts from a single dashboard again and not from
        // the manager left by the first.
        navigator.pushAndRemoveAll(std::make_unique<home::DashboardScreen>(url));
        ASSERT_TRUE(pumpUntil(
            [&] {
                return dashboard() && dashboard()->shown() == home::DashboardScreen::Shown::Error;
            },
            15000))
            << c.way;
        pumpFor(20);
        click("dashboard-edit");
        ASSERT_TRUE(pumpUntil([&] { return entry("welcome-name").get_text() == "Broken"; }, 3000))
            << c.way;
        // The editor has replaced the dashboard, so there is no route below to return to. Back
        // must open the profile manager, and the arrow is still needed at depth 1.
        ASSERT_EQ(navigator.depth(), 1u) << c.way;
        ASSERT_NE(named(navigator, "welcome-back"), nullptr) << c.way;
        // The logo widget exists in the editor as well and is merely hidden, so the check is on
        // visibility, not on a null result.
        EXPECT_FALSE(named(navigator, "welcome-logo")->get_visible()) << c.way;
        c.goBack();
        ASSERT_TRUE(pumpUntil(
            [&] { return navigator.top() && navigator.top()->get_name() == "account-screen"; },
            3000))
            << c.way;
        EXPECT_EQ(navigator.depth(), 1u) << c.way << ": the manager took the editor's place";
        EXPECT_EQ(welcome(), nullptr) << c.way;
        EXPECT_EQ(stored().size(), 1u) << "nothing saved on the way back";
    }
}

TEST_F(WelcomeTest, TheFirstPageShowsTheLogoBesideTheTitle) {
    startFirstRun();
    Gtk::Widget* logo = named(navigator, "welcome-logo");
    ASSERT_NE(logo, nullptr);
    ASSERT_TRUE(
        pumpUntil([&] { return logo->get_mapped() && logo->get_allocated_height() > 1; }, 2000));
    EXPECT_EQ(logo->get_allocated_height(), 24);
    EXPECT_EQ(named(navigator, "welcome-back"), nullptr);
}

TEST_F(WelcomeTest, AChosenPlaylistFileFillsTheLinkFieldOnlyWhenItLooksLikeAPlaylist) {
    startFirstRun();
    const std::string dir = testing::makeTempDir("My Lists");
    // A byte order mark and a blank line stand before the header, and the file must still be
    // accepted.
    testing::writeAll(dir + "/tv list.m3u", "\xEF\xBB\xBF\n#EXTM3U\n");
    testing::writeAll(dir + "/notes.txt", "shopping list\n");
    entry("welcome-m3u").set_text("http://typed/list.m3u");

    // Calls the step after the dialog directly. The refused file goes first, so that the typed
    // link can be seen to survive it.
    auto refused = welcome()->usePlaylistFile(dir + "/notes.txt");
    ASSERT_TRUE(platform::runUntilDone(refused));
    EXPECT_EQ(snackText(), "This file is not an M3U playlist (it does not start with #EXTM3U).");
    EXPECT_EQ(entry("welcome-m3u").get_text(), "http://typed/list.m3u");

    auto taken = welcome()->usePlaylistFile(dir + "/tv list.m3u");
    ASSERT_TRUE(platform::runUntilDone(taken));
    std::string text = entry("welcome-m3u").get_text();
    EXPECT_TRUE(text.starts_with("file:///")) << text;
    // The space in the name has to be escaped, so "tv list.m3u" ends as "tv%20list.m3u". The
    // folder name has one too, which the last check covers.
    EXPECT_TRUE(text.ends_with("/tv%20list.m3u")) << text;
    EXPECT_EQ(text.find(' '), std::string::npos) << text;
}

// The file dialog the folder button opens (GTK's own dialog where no portal runs), or none.
GtkFileChooser* openFileChooser() {
    // The caller owns the list but not the windows in it, so only the list is freed. If several
    // dialogs were visible, the last one would be returned.
    GList* toplevels = gtk_window_list_toplevels();
    GtkFileChooser* found = nullptr;
    for (GList* item = toplevels; item != nullptr; item = item->next) {
        if (GTK_IS_FILE_CHOOSER_DIALOG(item->data) &&
            gtk_widget_get_visible(GTK_WIDGET(item->data))) {
            found = GTK_FILE_CHOOSER(item->data);
        }
    }
    g_list_free(toplevels);
    return found;
}

// The title of the file dialog that answerFileDialog answered last.
std::string answeredDialogTitle;

// Waits for the file dialog, picks `path` in it (cancels without one) and waits for it to close.
void answerFileDialog(const std::optional<std::string>& path) {
    // The assertions leave only this helper when they fail, so the calling test continues with its
    // own checks.
    ASSERT_TRUE(pumpUntil([] { return openFileChooser() != nullptr; }, 5000));
    GtkFileChooser* chooser = openFileChooser();
    const char* title = gtk_window_get_title(GTK_WINDOW(chooser));
    // Copied before the response, because the title belongs to a dialog that is about to close.
    answeredDialogTitle = title ? title : "";
    if (path) {
        ASSERT_TRUE(gtk_file_chooser_select_filename(chooser, path->c_str()));
        ASSERT_TRUE(pumpUntil(
            [&] {
                // The selection takes effect later, while the dialog loads the folder. Accepting
                // before the name reads back could answer without a file. Each returned name is a
                // new string and has to be freed.
                gchar* chosen = gtk_file_chooser_get_filename(chooser);
                bool ready = chosen != nullptr && *path == chosen;
                g_free(chosen);
                return ready;
            },
            5000));
    }
    gtk_dialog_response(GTK_DIALOG(chooser), path ? GTK_RESPONSE_ACCEPT : GTK_RESPONSE_CANCEL);
    pumpFor(300);
    EXPECT_EQ(openFileChooser(), nullptr);
}

TEST_F(WelcomeTest, TheFolderButtonPicksAFileThroughTheFileDialog) {
    startFirstRun();
    const std::string dir = testing::makeTempDir("picked");
    const std::string path = dir + "/my list.m3u";
    testing::writeAll(path, "#EXTM3U\n");
    entry("welcome-m3u").set_text("http://typed/list.m3u");
    // Keys alone reach the folder button: Tab from the link, then Enter.
    Gtk::Widget* pick = named(root, "welcome-pick-m3u");
    ASSERT_NE(pick, nullptr);
    EXPECT_EQ(pick->get_tooltip_text(), "Pick M3U file");
    // Cancel runs first, while the field still holds the typed link, and must leave it alone.
    // After the accept pass the field holds the file's address.
    for (bool accept : {false, true}) {
        entry("welcome-m3u").grab_focus();
        testing::tapKey(window, GDK_KEY_Tab);
        ASSERT_EQ(window.get_focus(), pick) << "Tab goes from the link to the folder button";
        testing::tapKey(window, GDK_KEY_Return);
        answerFileDialog(accept ? std::optional<std::string>(path) : std::nullopt);
        EXPECT_EQ(answeredDialogTitle, "Pick M3U file") << "titled with its button's action";
        EXPECT_EQ(entry("welcome-m3u").get_text(),
                  accept ? "file://" + dir + "/my%20list.m3u" : "http://typed/list.m3u");
    }
}

// A file dialog that cannot be shown.
class BrokenPicker : public profiles::FilePicker {
public:
    platform::Task<std::string> pickJsonToOpen(Gtk::Window*, std::string) override {
        return fail();
    }
    platform::Task<std::string> pickFileToOpen(Gtk::Window*, std::string) override {
        return fail();
    }
    platform::Task<std::string> pickSavePath(Gtk::Window*, std::string, std::string) override {
        return fail();
    }

private:
    static platform::Task<std::string> fail() {
        // Suspends once before throwing, so the failure arrives through the awaited task after the
        // click has returned, as it would from a dialog that was really opened.
        co_await platform::sleepFor(0);
        throw std::runtime_error("no file chooser");
    }
};

TEST_F(WelcomeTest, AFileDialogThatFailsIsReportedAndLogged) {
    startFirstRun();
    entry("welcome-m3u").set_text("http://typed/list.m3u");
    // The picker is shared by the whole process, so it has to be put back before the test ends.
    profiles::useFilePicker(std::make_unique<BrokenPicker>());
    ::testing::internal::CaptureStderr();
    click("welcome-pick-m3u");
    // The result is kept and asserted further down. A failed assertion at this point would return
    // early, leaving the broken picker in place and the error output captured.
    const bool reported = pumpUntil([&] { return !snackText().empty(); }, 3000);
    const std::string log = ::testing::internal::GetCapturedStderr();
    profiles::useFilePicker(nullptr);
    ASSERT_TRUE(reported);
    EXPECT_EQ(snackText(), "Could not pick file.");
    EXPECT_NE(log.find("[FilePicker] hata: no file chooser"), std::string::npos) << log;
    EXPECT_EQ(entry("welcome-m3u").get_text(), "http://typed/list.m3u");
}

TEST_F(WelcomeTest, RestoreOpensTheFirstRestoredProfileOrRefusesAForeignFile) {
    provider.put("list.m3u", kPlaylist);
    const std::string url = provider.url("/list.m3u");
    const std::string dir = testing::makeTempDir("backup");
    // Valid JSON with another program's name in "app", so it is refused for its origin and not for
    // its syntax.
    testing::writeAll(dir + "/other.json", R"({"app":"another_program","data":{}})");
    // The profile list is itself JSON text inside a string, as the store keeps it, hence the
    // escaped quotes. No active profile is included, which forces the choice of the first one.
    testing::writeAll(dir + "/backup.json",
                      R"({"app":"valdora_iptv_player","backupVersion":1,"data":{"iptv_profiles":)"
                      R"("[{\"name\":\"R\",\"url\":\")" +
                          base::_encodeUrl(url) + R"(\"}]","app_lang":"en"}})");
    startFirstRun();

    click("welcome-restore");
    answerFileDialog(dir + "/other.json");
    EXPECT_EQ(answeredDialogTitle, "Restore from Backup");
    EXPECT_EQ(snackText(), "Invalid or corrupted backup file.");
    EXPECT_NE(welcome(), nullptr);
    EXPECT_FALSE(platform::settings().contains(core::kProfilesKey));

    // The same page is used again: a refused file must leave it able to start a second restore.
    click("welcome-restore");
    answerFileDialog(dir + "/backup.json");
    ASSERT_TRUE(dashboardLoaded());
    EXPECT_EQ(dashboard()->url(), url) << "no active profile restored: the first one";
    EXPECT_TRUE(dashboard()->showImportSuccess());
    EXPECT_EQ(navigator.depth(), 1u);
}

TEST_F(WelcomeTest, TheNewAndTheEditPagePaintTheSameBackground) {
    auto background = [](Gtk::Widget& page) {
        GdkRGBA* colour = nullptr;
        GtkStyleContext* context = gtk_widget_get_style_context(page.gobj());
        // Reads the colour for the state the widget is in at the moment, so a page that is drawn
        // differently when inactive is compared as shown. The colour is a new copy and is freed
        // below.
        gtk_style_context_get(context, gtk_style_context_get_state(context), "background-color",
                              &colour, nullptr);
        gchar* named = colour ? gdk_rgba_to_string(colour) : nullptr;
        std::string text = named ? named : "none";
        g_free(named);
        gdk_rgba_free(colour);
        return text;
    };
    startFirstRun();
    const std::string fresh = background(*welcome());
    // These are the bytes 0F, 17 and 2A written as decimals.
    EXPECT_EQ(fresh, "rgb(15,23,42)") << "the page's own slate background";
    const std::string url = "http://127.0.0.1:9/a.m3u";
    ASSERT_TRUE(platform::settings().setString(
        core::kProfilesKey, R"([{"name":"A","url":")" + base::_encodeUrl(url) + R"("}])"));
    auto edit = std::make_unique<WelcomeScreen>(url);
    // Kept because two welcome pages are now in the navigator, and welcome() could return the
    // older one.
    WelcomeScreen* editing = edit.get();
    navigator.push(std::move(edit));
    pumpFor(50);
    EXPECT_EQ(background(*editing), fresh);
}

TEST_F(WelcomeTest, TheSingleStreamSheetOpensWithTheFocusInItsAddressField) {
    testing::activate(window);
    startFirstRun();
    click("welcome-play");
    ASSERT_TRUE(pumpUntil([&] { return named(root, "single-stream-url") != nullptr; }, 3000));
    pumpFor(50);
    Gtk::Widget* focus = window.get_focus();
    // Falls back to the word "nothing", so that a lost focus fails with a readable message and
    // does not crash the test.
    EXPECT_EQ(focus ? std::string(focus->get_name()) : std::string("nothing"), "single-stream-url");
    // Typed one key at a time: if the first letter moved the focus or selected the text, the field
    // would not read "ht".
    for (guint key : {GDK_KEY_h, GDK_KEY_t}) {
        testing::tapKey(window, key);
    }
    pumpFor(50);
    EXPECT_EQ(entry("single-stream-url").get_text(), "ht") << "typed text lands in the field";
}

TEST_F(WelcomeTest, ASingleStreamPlaysWithoutBeingStored) {
    startFirstRun();
    // Starts from a different host, so the check after the player opens proves that the list was
    // replaced and not added to.
    base::updateAllowedHosts({"profile.example"});
    entry("welcome-name").set_text("Typed");

    click("welcome-play");
    ASSERT_TRUE(pumpUntil([&] { return named(root, "single-stream-url") != nullptr; }, 3000));
    entry("single-stream-url").set_text("rtsp://cam.local/stream");
    entry("single-stream-url").activate();
    // A refused address closes the sheet as well, and the reason appears in the snack bar over the
    // form.
    ASSERT_TRUE(pumpUntil([&] { return !layerOpen(); }, 3000));
    pumpFor(50);
    EXPECT_EQ(snackText(), "Invalid M3U URL. Must start with http:// or https://.");
    EXPECT_EQ(navigator.depth(), 1u);

    click("welcome-play");
    ASSERT_TRUE(pumpUntil([&] { return named(root, "single-stream-play") != nullptr; }, 3000));
    // The spaces must be trimmed. Nothing is served under this name, which does not matter: the
    // player route opens before the stream is known to work.
    entry("single-stream-url").set_text("  " + provider.url("/none.ts") + " ");
    click("single-stream-play");
    ASSERT_TRUE(pumpUntil([&] { return navigator.depth() == 2u; }, 3000));
    EXPECT_NE(dynamic_cast<player::FullscreenPlayerScreen*>(navigator.top()), nullptr);
    EXPECT_EQ(base::_allowedHosts(), (std::set<std::string>{"127.0.0.1"}));
    pumpFor(300);
    navigator.pop();
    ASSERT_TRUE(pumpUntil([&] { return navigator.depth() == 1u; }, 3000));
    // Leaves time for work that the player still does after its route is gone, before the form and
    // the store are checked.
    pumpFor(300);
    EXPECT_EQ(entry("welcome-name").get_text(), "Typed") << "the form is as it was";
    // Neither the list nor the active profile may appear, since a later start would otherwise
    // treat the stream as a saved profile.
    EXPECT_FALSE(platform::settings().contains(core::kProfilesKey));
    EXPECT_FALSE(platform::settings().contains(core::kActiveProfileUrlKey));
}

}  // namespace
}  // namespace valdora::profiles

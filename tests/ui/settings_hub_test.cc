// The settings hub and the backup and language pages in a window: the hub opened from the
// dashboard, its tiles and compact layout, the refresh that restarts at the start-up decider, a
// language choice that brings the dashboard back in the new language, and export and import
// driven through a file picker that the test answers.
#include "app/library/ui/settings_screen.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/base/app_notifiers.h"
#include "app/base/localisation.h"
#include "app/base/stored_url.h"
#include "app/core/backup_payload.h"
#include "app/core/first_screen.h"
#include "app/core/ui/startup_decider.h"
#include "app/home/ui/dashboard_screen.h"
#include "app/library/settings_refresh.h"
#include "app/library/ui/epg_settings_screen.h"
#include "app/library/ui/settings_routes.h"
#include "app/player/ui/player_settings_screen.h"
#include "app/profiles/ui/account_screen.h"
#include "app/profiles/ui/backup_file_dialog.h"
#include "app/profiles/ui/backup_restore_screen.h"
#include "app/profiles/ui/file_picker.h"
#include "app/profiles/ui/language_screen.h"
#include "engine/navigator.h"
#include "engine/overlays.h"
#include "platform/files.h"
#include "platform/folders.h"
#include "platform/settings_store.h"
#include "tests/support/gtk_test_env.h"
#include "tests/support/provider.h"
#include "tests/support/test_env.h"

namespace valdora::library {
namespace {

using testing::findButton;
using testing::findWidget;
using testing::pumpFor;
using testing::pumpUntil;

// Both entries carry loopback stream addresses, and no test here plays them; the playlist is there
// so that the start-up decider has channels to load.
const char* kPlaylist =
    "#EXTM3U\n"
    "#EXTINF:-1 group-title=\"News\",News One\nhttp://127.0.0.1:1/live/1.ts\n"
    "#EXTINF:-1 group-title=\"Films\",Film A\nhttp://127.0.0.1:1/movie/u/p/10.mp4\n";

// Answers the file dialogs when the test says so; counts how often it was asked.
class ScriptedPicker : public profiles::FilePicker {
public:
    // The title and counter are recorded before the coroutine suspends, so a test can pump until
    // `opened` rises and then know that the request has reached the picker. An empty path stands
    // for a cancelled dialog.
    platform::Task<std::string> pickJsonToOpen(Gtk::Window*, std::string title) override {
        titles.push_back(title);
        ++opened;
        // The wait is taken from the handover that is current now; answer() completes that one and
        // then puts a fresh one in `pending`.
        auto answer = pending.wait();
        std::optional<std::string> path = co_await answer;
        co_return path.value_or("");
    }
    // Shares the counter, the titles and the pending handover with pickJsonToOpen, so answer()
    // serves either kind of request.
    platform::Task<std::string> pickFileToOpen(Gtk::Window* parent, std::string title) override {
        return pickJsonToOpen(parent, std::move(title));
    }
    platform::Task<std::string> pickSavePath(Gtk::Window*, std::string name,
                                             std::string title) override {
        titles.push_back(title);
        suggested = name;
        ++saved;
        auto answer = pending.wait();
        std::optional<std::string> path = co_await answer;
        co_return path.value_or("");
    }
    // Completes the handover first and replaces it second. Without the fresh one, the next request
    // would wait on a handover that already holds the previous answer.
    void answer(std::string path) {
        pending.complete(std::move(path));
        pending = {};
    }

    engine::Handover<std::string> pending;
    std::string suggested;
    // Titles of open and save requests together, in the order they were made.
    std::vector<std::string> titles;
    int opened = 0;
    int saved = 0;
};

Gtk::Widget* named(Gtk::Widget& root, const std::string& name) {
    return findWidget(root, [&](Gtk::Widget& w) { return w.get_name() == name; });
}

// The text must match exactly and the label must be mapped, so a label that exists but is hidden
// counts as absent. The compact layout checks depend on this.
bool hasLabel(Gtk::Widget& root, const std::string& text) {
    return findWidget(root, [&](Gtk::Widget& w) {
               auto* label = dynamic_cast<Gtk::Label*>(&w);
               return label && label->get_text() == text && label->get_mapped();
           }) != nullptr;
}

// A missing widget and a widget that is not a button both end as null and fail the same assertion.
// That assertion leaves only this helper, so the calling test goes on after a failure.
void click(Gtk::Widget& root, const std::string& name) {
    auto* button = dynamic_cast<Gtk::Button*>(named(root, name));
    ASSERT_NE(button, nullptr) << name;
    button->clicked();
}

// Gives null when the top screen is of another type, so it works as a check, as a pump condition
// and as a way to fetch the page.
template <typename T>
T* topAs(engine::Navigator& navigator) {
    return dynamic_cast<T*>(navigator.top());
}

// Reads the first child of the snack bar, which has to be the message. With no snack bar shown it
// gives an empty string, so comparing with "" asserts that the user was told nothing.
std::string snackText(Gtk::Widget& from) {
    Gtk::Widget* snack = engine::shownSnackBar(from);
    return snack ? testing::textOf(*static_cast<Gtk::Container*>(snack)->get_children().front())
                 : std::string();
}

// A window with the themed root overlay and a navigator, as the application builds it.
struct Shell {
    // Members are destroyed in reverse order: the navigator with its screens goes first, then the
    // overlay, then the window that holds them.
    Gtk::Window window;
    Gtk::Overlay root;
    engine::Navigator navigator;

    explicit Shell(int height = 720) {
        window.set_default_size(1280, height);
        root.get_style_context()->add_class("valdora-root");
        root.add(navigator);
        window.add(root);
        window.show_all();
    }
};

class SettingsHub : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(testing::startGtk()) << "no display";
        platform::useSettingsStore(
            platform::SettingsStore::open(testing::makeTempDir("store") + "/settings.db"));
        // The language lives outside the fixture, and the language test leaves it on "de"; without
        // this reset, later tests would look for English texts in a German interface.
        base::appLanguage().set("en");
        auto scripted = std::make_unique<ScriptedPicker>();
        // The raw pointer is taken before the move, because afterwards the unique_ptr here is
        // empty. It may be used until TearDown takes the picker out again.
        picker = scripted.get();
        profiles::useFilePicker(std::move(scripted));
    }
    void TearDown() override { profiles::useFilePicker(nullptr); }

    // A first route beneath the page under test, so back and restarts have somewhere to go.
    template <typename T>
    T* open(Shell& shell) {
        shell.navigator.push(std::make_unique<engine::Screen>());
        auto screen = std::make_unique<T>();
        // The navigator owns the screen after the push, so the returned pointer is good only while
        // the page stays on the stack. A restart or a step back ends its life.
        T* shown = screen.get();
        shell.navigator.push(std::move(screen));
        pumpFor(50);
        return shown;
    }

    ScriptedPicker* picker = nullptr;
};

TEST_F(SettingsHub, TilesVersionLineAndCompactLayoutFollowTheWindowHeight) {
    struct Case {
        int height;
        bool compact;
    };
    // The last two heights sit on either side of the limit: 650 still gives the full layout and
    // 649 the compact one. Each case builds its own window.
    for (const Case c : {Case{720, false}, Case{650, false}, Case{649, true}}) {
        Shell shell(c.height);
        SettingsScreen* hub = open<SettingsScreen>(shell);
        ASSERT_TRUE(pumpUntil([&] { return hub->compact() == c.compact; }, 3000)) << c.height;
        pumpFor(50);
        for (const char* key : {"account_management", "player_settings", "epg_settings",
                                "language_options", "backup_restore", "refresh_list"}) {
            EXPECT_NE(named(*hub, std::string("settings-tile-") + key), nullptr) << key;
        }
        EXPECT_TRUE(hasLabel(*hub, kVersionLine));
        // Compact mode drops the tile descriptions but keeps the tiles and the version line: at
        // 650 the description must be found, at 649 it must not.
        EXPECT_EQ(hasLabel(*hub, base::t("language_desc")), !c.compact) << c.height;
        EXPECT_EQ(hasLabel(*hub, base::t("refresh_list_desc")), !c.compact) << c.height;
    }
}

// Opens five of the six tiles and steps back between them. The refresh tile restarts the
// application instead of opening a page, so it has a test of its own.
TEST_F(SettingsHub, EveryTileOpensItsPage) {
    Shell shell;
    SettingsScreen* hub = open<SettingsScreen>(shell);
    click(*hub, "settings-tile-language_options");
    EXPECT_NE(topAs<profiles::LanguageScreen>(shell.navigator), nullptr);
    shell.navigator.back();
    pumpFor(20);
    click(*hub, "settings-tile-backup_restore");
    EXPECT_NE(topAs<profiles::BackupRestoreScreen>(shell.navigator), nullptr);
    shell.navigator.back();
    pumpFor(20);
    // Proves that stepping back uncovered the same hub object, which the clicks below still use
    // through `hub`.
    ASSERT_EQ(shell.navigator.top(), hub);

    click(*hub, "settings-tile-account_management");
    EXPECT_NE(topAs<profiles::AccountScreen>(shell.navigator), nullptr);
    shell.navigator.back();
    pumpFor(20);
    click(*hub, "settings-tile-player_settings");
    EXPECT_NE(topAs<player::PlayerSettingsScreen>(shell.navigator), nullptr);
    shell.navigator.back();
    pumpFor(20);
    click(*hub, "settings-tile-epg_settings");
    EXPECT_NE(topAs<EpgSettingsScreen>(shell.navigator), nullptr);
}

TEST_F(SettingsHub, RefreshDeletesTheCachesAndRestartsAtTheStartUpDecider) {
    const std::string docs = platform::folders::documentsDir();
    ASSERT_TRUE(platform::files::ensureDir(docs));
    // One cache is planted as a file and one as a settings key, so the checks at the end can tell
    // that the refresh removed both kinds.
    testing::writeAll(docs + "/channel_cache_42.json", "{}");
    platform::settings().setString(kSeriesEpisodeCacheKey, "{}");
    Shell shell;
    SettingsScreen* hub = open<SettingsScreen>(shell);
    click(*hub, "settings-tile-refresh_list");
    ASSERT_TRUE(pumpUntil([&] { return topAs<core::StartupDecider>(shell.navigator); }, 5000));
    // A depth of one means that the restart replaced the whole stack, the first route and the hub
    // included; `hub` must not be used from here on.
    EXPECT_EQ(shell.navigator.depth(), 1u);
    EXPECT_FALSE(platform::files::exists(docs + "/channel_cache_42.json"));
    EXPECT_FALSE(platform::settings().contains(kSeriesEpisodeCacheKey));
}

TEST_F(SettingsHub, LanguageChoiceFromTheDashboardBringsItBackInTheNewLanguage) {
    testing::Provider provider;
    provider.put("list.m3u", kPlaylist);
    const std::string url = provider.url("/list.m3u");
    const std::string stored = base::_encodeUrl(url);
    // The profile list and the active profile key hold the same encoded string, so the decider can
    // match the active profile to its entry and go on to the dashboard.
    ASSERT_TRUE(platform::settings().setString(core::kProfilesKey,
                                               R"([{"name":"Test","url":")" + stored + R"("}])"));
    ASSERT_TRUE(platform::settings().setString(core::kActiveProfileUrlKey, stored));
    platform::settings().setString("app_lang", "en");
    // Planted so that its removal by the language change can be seen further down.
    platform::settings().setString("tmdb_poster_cache", "{}");

    Shell shell;
    auto start = std::make_unique<core::StartupDecider>();
    shell.navigator.push(std::move(start));
    // The dashboard is recognised by a visible label in the current language. The playlist has to
    // come from the local provider first, hence the long limit.
    ASSERT_TRUE(pumpUntil([&] { return hasLabel(shell.root, base::t("live_channels")); }, 15000));
    click(shell.root, "dashboard-settings");
    auto* hub = topAs<SettingsScreen>(shell.navigator);
    ASSERT_NE(hub, nullptr);
    pumpFor(50);
    click(*hub, "settings-tile-language_options");
    auto* languages = topAs<profiles::LanguageScreen>(shell.navigator);
    ASSERT_NE(languages, nullptr);
    EXPECT_EQ(languages->selected(), "en");

    // The marked row does nothing.
    click(*languages, "language-en");
    EXPECT_EQ(shell.navigator.top(), languages);

    // Nothing is pumped between this click and the checks on the stack, so the restart must happen
    // within the click itself. Pumping here could let the decider move on to the dashboard before
    // it is seen on top.
    click(*languages, "language-de");
    EXPECT_EQ(platform::settings().getString("app_lang"), "de");
    EXPECT_EQ(base::appLanguage().value(), "de");
    EXPECT_FALSE(platform::settings().contains("tmdb_poster_cache"));
    ASSERT_EQ(shell.navigator.depth(), 1u);
    ASSERT_NE(topAs<core::StartupDecider>(shell.navigator), nullptr);
    EXPECT_TRUE(pumpUntil(
        [&] { return hasLabel(shell.root, base::translate("live_channels", "de")); }, 15000));
    // Guards the wait above: if both languages had the same text, finding the label would not show
    // that the language had changed.
    EXPECT_NE(base::translate("live_channels", "de"), base::translate("live_channels", "en"));
}

// Runs three exports on one page: cancelled, written and failed. Each round waits for `saved` to
// rise before it answers, since an answer given earlier would go to a handover that nobody waits
// on.
TEST_F(SettingsHub, ExportWritesTheChosenFileOwnerOnlyAndBusyHoldsBothButtons) {
    platform::settings().setString("app_lang", "en");
    Shell shell;
    auto* page = open<profiles::BackupRestoreScreen>(shell);
    auto* exportButton = dynamic_cast<Gtk::Button*>(named(*page, "backup-export"));
    auto* importButton = dynamic_cast<Gtk::Button*>(named(*page, "backup-import"));
    ASSERT_TRUE(exportButton && importButton);

    // Cancelled: no message, ready again.
    exportButton->clicked();
    ASSERT_TRUE(pumpUntil([&] { return picker->saved == 1; }, 2000));
    EXPECT_TRUE(page->busy());
    EXPECT_FALSE(exportButton->get_sensitive());
    EXPECT_FALSE(importButton->get_sensitive());
    // clicked() emits the signal even on an insensitive button, so this tests the page's own
    // refusal and not just the greyed-out look. An accepted click would open the confirmation
    // dialog, which the overlay check below would find.
    importButton->clicked();  // refused while busy
    pumpFor(50);
    EXPECT_TRUE(engine::openOverlays(*page).empty());
    EXPECT_EQ(picker->suggested.rfind("valdora_iptv_yedek_", 0), 0u) << picker->suggested;
    EXPECT_EQ(picker->titles, std::vector<std::string>{"Export Settings"})
        << "the save dialog is titled with its action";
    picker->answer("");
    ASSERT_TRUE(pumpUntil([&] { return !page->busy(); }, 2000));
    EXPECT_EQ(snackText(*page), "");

    const std::string path = testing::makeTempDir("export") + "/backup.json";
    // A file already stands at the chosen path, so the export has to replace its content and still
    // end with owner-only rights.
    testing::writeAll(path, "older file");
    exportButton = dynamic_cast<Gtk::Button*>(named(*page, "backup-export"));
    exportButton->clicked();
    ASSERT_TRUE(pumpUntil([&] { return picker->saved == 2; }, 2000));
    picker->answer(path);
    ASSERT_TRUE(pumpUntil([&] { return !page->busy(); }, 2000));
    EXPECT_EQ(snackText(*page), base::t("export_success"));
    struct stat info {};
    ASSERT_EQ(::stat(path.c_str(), &info), 0);
    // The mask strips the file type bits: a regular file with mode 0100600 gives 0600, which is
    // read and write for the owner and nothing for others.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    EXPECT_EQ(nlohmann::json::parse(testing::readAll(path))["data"]["app_lang"], "en");

    // A path that cannot be written: the red message.
    exportButton->clicked();
    ASSERT_TRUE(pumpUntil([&] { return picker->saved == 3; }, 2000));
    // The parent folders of this path do not exist, so the file cannot be created there.
    picker->answer(testing::makeTempDir("export") + "/missing/folder/backup.json");
    ASSERT_TRUE(pumpUntil([&] { return !page->busy(); }, 2000));
    EXPECT_EQ(snackText(*page), base::t("export_error"));
}

TEST_F(SettingsHub, ImportAsksFirstThenAppliesOrReportsTheFile) {
    const std::string good = testing::makeTempDir("import") + "/good.json";
    const std::string foreign = testing::makeTempDir("import") + "/foreign.json";
    // Both files have the same shape and differ in the "app" value, which decides whether the
    // import accepts them. Their histories differ too, so a wrongly applied file would show in the
    // settings.
    testing::writeAll(good, R"({"app":"valdora_iptv_player","data":{"search_history":["x"]}})");
    testing::writeAll(foreign, R"({"app":"another_player","data":{"search_history":["y"]}})");
    Shell shell;
    auto* page = open<profiles::BackupRestoreScreen>(shell);

    // Presses a button in the overlay opened last. Its assertions leave only the lambda, so a
    // missing dialog also shows up in the checks of the case that follows.
    auto answerDialog = [&](const std::string& button) {
        ASSERT_TRUE(pumpUntil([&] { return !engine::openOverlays(*page).empty(); }, 2000));
        Gtk::Button* choice = findButton(*engine::openOverlays(*page).back(), button);
        ASSERT_NE(choice, nullptr) << button;
        choice->clicked();
    };
    struct Case {
        const char* what;
        bool confirm;
        std::optional<std::string> file;  // none: the file dialog is cancelled
        std::string message;
        // No value means that the settings key must be absent, which is different from an empty
        // list.
        std::optional<std::vector<std::string>> history;
    };
    // The order matters. The store and the page are shared, so the cases that expect no message
    // come before those that leave a snack bar, and the one that writes the history comes last.
    const Case cases[] = {
        {"not confirmed", false, std::nullopt, "", std::nullopt},
        {"file dialog cancelled", true, std::string(), "", std::nullopt},
        {"another program's file", true, foreign, base::t("import_error"), std::nullopt},
        {"a backup", true, good, base::t("import_success"), std::vector<std::string>{"x"}},
    };
    for (const Case& c : cases) {
        // The counter runs on across the cases, so each is measured from its own start: a
        // confirmed import adds one request, a declined one adds none.
        const int asked = picker->opened;
        click(*page, "backup-import");
        answerDialog(c.confirm ? base::t("import_settings") : base::t("cancel"));
        if (c.confirm) {
            ASSERT_TRUE(pumpUntil([&] { return picker->opened == asked + 1; }, 2000)) << c.what;
            EXPECT_TRUE(page->busy()) << c.what;
            picker->answer(c.file.value_or(""));
        }
        ASSERT_TRUE(pumpUntil([&] { return !page->busy(); }, 2000)) << c.what;
        pumpFor(50);
        EXPECT_EQ(picker->opened, asked + (c.confirm ? 1 : 0)) << c.what;
        EXPECT_EQ(snackText(*page), c.message) << c.what;
        EXPECT_EQ(platform::settings().getStringList("search_history"), c.history) << c.what;
    }
    // Three of the four cases confirm the question, so three open requests were made.
    EXPECT_EQ(picker->titles, std::vector<std::string>(3, "Import Settings"))
        << "the open dialog is titled with its action";
}

TEST_F(SettingsHub, PickAndApplyAnswersWhatThePickerChose) {
    const std::string good = testing::makeTempDir("import") + "/good.json";
    testing::writeAll(good, R"({"app":"valdora_iptv_player","data":{"app_lang":"fr"}})");
    const std::string broken = testing::makeTempDir("import") + "/broken.json";
    testing::writeAll(broken, "{not json");

    auto cancelled = profiles::_pickAndApplyBackupFile(nullptr, "Import Settings");
    // Answered before the main loop runs, so the call must already have reached the picker's wait
    // when it returns. Otherwise the answer would complete a handover that is then replaced, and
    // the task would never finish.
    picker->answer("");
    ASSERT_TRUE(platform::runUntilDone(cancelled));
    EXPECT_FALSE(cancelled.result());
    EXPECT_FALSE(platform::settings().contains("app_lang"));

    auto applied = profiles::_pickAndApplyBackupFile(nullptr, "Import Settings");
    picker->answer(good);
    ASSERT_TRUE(platform::runUntilDone(applied));
    EXPECT_TRUE(applied.result());
    EXPECT_EQ(platform::settings().getString("app_lang"), "fr");

    auto failed = profiles::_pickAndApplyBackupFile(nullptr, "Import Settings");
    picker->answer(broken);
    ASSERT_TRUE(platform::runUntilDone(failed));
    // A broken file surfaces as an exception from result(), while a cancelled dialog gives false,
    // so callers can tell an error from a change of mind.
    EXPECT_ANY_THROW(failed.result());
}

}  // namespace
}  // namespace valdora::library

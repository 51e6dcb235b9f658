// The downloads page over real transfers from the test provider: a season cancelled in the
// middle and resumed from the page, live progress and cancel of a running transfer, and
// deleting finished files behind their confirmations.
#include "app/library/ui/downloads_screen.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/base/app_notifiers.h"
#include "app/media/download_engine.h"
#include "app/media/download_records.h"
#include "app/media/download_wake_lock.h"
#include "app/widgets/season_download_dialogs.h"
#include "engine/overlays.h"
#include "platform/encoding.h"
#include "platform/files.h"
#include "platform/settings_store.h"
#include "platform/task.h"
#include "tests/support/gtk_test_env.h"
#include "tests/support/provider.h"
#include "tests/support/test_env.h"
#include "tests/ui/route_window.h"

namespace valdora::library {
namespace {

using catalogue::ChannelRecord;
using platform::encoding::sha256Hex;
using valdora::testing::findButton;
using valdora::testing::findWidget;
using valdora::testing::pumpFor;
using valdora::testing::pumpUntil;
using valdora::testing::startGtk;
using valdora::testing::textOf;

constexpr std::size_t kEpisodeSize = 1'000'000;

std::string episodeBytes(int n) {
    std::string bytes(kEpisodeSize, '\0');
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        bytes[i] = static_cast<char>((i * 13 + static_cast<std::size_t>(n)) % 256);
    }
    return bytes;
}

Gtk::Widget* named(Gtk::Widget& root, const std::string& name) {
    return findWidget(root, [&](Gtk::Widget& w) { return w.get_name() == name; });
}

class DownloadsScreenTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        ASSERT_TRUE(startGtk());
        s_provider = std::make_unique<testing::Provider>();
        for (int n = 1; n <= 3; ++n) {
            s_provider->put("show/" + std::to_string(n) + ".mp4", episodeBytes(n));
        }
    }
    static void TearDownTestSuite() { s_provider.reset(); }

    void SetUp() override {
        m_dir = testing::makeTempDir("downloads");
        platform::useSettingsStore(platform::SettingsStore::open(m_dir + "/settings.db"));
        media::setDownloadsDirLookup([dir = m_dir] { return dir; });
        base::appLanguage().set("en");
    }
    void TearDown() override {
        pumpUntil([] { return media::activeDownloads().value()->empty(); }, 10000);
        media::setDownloadsDirLookup({});
        EXPECT_TRUE(media::activeDownloads().value()->empty());
        EXPECT_EQ(media::wakeLockCount(), 0);
    }

    std::string file(const std::string& name) const { return m_dir + "/Valdora IPTV/" + name; }

    DownloadsScreen& openDownloads() {
        auto screen = std::make_unique<DownloadsScreen>();
        DownloadsScreen* shown = screen.get();
        navigator.push(std::move(screen));
        EXPECT_TRUE(pumpUntil([shown] { return shown->loaded(); }, 10000));
        pumpFor(30);
        return *shown;
    }

    // Whether the page's running bar gets past a quarter: the transfer is under way.
    static bool runningBarPassesAQuarter(DownloadsScreen& page) {
        return pumpUntil(
            [&] {
                auto* bar = dynamic_cast<Gtk::ProgressBar*>(named(page, "downloads-running-bar"));
                return bar && bar->get_fraction() > 0.25;
            },
            10000);
    }

    // Two transfers, "First" and "Second", of episode `episode` that stall after `stallAfter`
    // bytes and stay running; `ended` counts the ones that have finished.
    std::vector<platform::Task<void>> startStalledTransfers(int episode, int stallAfter,
                                                            int& ended) {
        std::vector<platform::Task<void>> transfers;
        for (const char* title : {"First", "Second"}) {
            media::DownloadOptions options;
            options.quiet = true;
            options.onDone = [&ended](bool, std::optional<std::string>) { ++ended; };
            transfers.push_back(media::_downloadVodToDisk(
                {}, title, "Movie",
                s_provider->url("/show/" + std::to_string(episode) +
                                ".mp4?stall_after=" + std::to_string(stallAfter) + "&t=" + title),
                std::move(options)));
        }
        return transfers;
    }

    // The topmost dialog layer's button showing `text`, once it is open.
    Gtk::Button* dialogButton(const std::string& text, int timeoutMs = 10000) {
        Gtk::Button* found = nullptr;
        pumpUntil(
            [&] {
                std::vector<Gtk::Widget*> layers = engine::openOverlays(*route);
                found = layers.empty() ? nullptr : findButton(*layers.back(), text);
                return found != nullptr;
            },
            timeoutMs);
        return found;
    }

    static inline std::unique_ptr<testing::Provider> s_provider;
    std::string m_dir;
    testing::RouteWindow shell{900, 700};
    engine::Navigator& navigator = shell.navigator;
    engine::Screen* route = shell.route;
};

TEST_F(DownloadsScreenTest, ASeasonCancelledInTheMiddleIsResumedFromThePage) {
    std::vector<ChannelRecord> episodes;
    for (int n = 1; n <= 3; ++n) {
        episodes.push_back(
            ChannelRecord{{"name", "Show E" + std::to_string(n)},
                          {"url", s_provider->url("/show/" + std::to_string(n) + ".mp4")},
                          {"type", "Series"}});
    }
    // The progress dialog's cancel button, pressed once episode 2 has its first bytes.
    media::SeasonDownloadHooks hooks = widgets::seasonDownloadHooksFor(*route);
    auto opened = hooks.openProgress;
    std::shared_ptr<media::SeasonDownload> season;
    media::ProgressNotifier::Connection watching;
    bool pressed = false;
    hooks.openProgress = [&](std::shared_ptr<media::SeasonDownload> state) {
        opened(state);
        season = state;
        watching = state->progress->listen([&](const media::DownloadProgress& p) {
            if (!pressed && season->position.value() == 2 && p && *p > 0) {
                pressed = true;
                std::vector<Gtk::Widget*> layers = engine::openOverlays(*route);
                ASSERT_FALSE(layers.empty());
                Gtk::Button* cancel = findButton(*layers.back(), "Cancel");
                ASSERT_NE(cancel, nullptr);
                cancel->clicked();
            }
        });
    };
    auto run = media::_downloadSeasonToDisk(std::move(hooks), episodes, "1", "Show");
    Gtk::Button* download = dialogButton("Download");
    ASSERT_NE(download, nullptr);
    download->clicked();
    Gtk::Button* ok = dialogButton("OK", 30000);
    ASSERT_NE(ok, nullptr);
    Gtk::Widget* summary =
        named(*engine::openOverlays(*route).back(), "season-download-summary-text");
    ASSERT_NE(summary, nullptr);
    EXPECT_EQ(textOf(*summary), "1/3 episodes downloaded.");
    ok->clicked();
    ASSERT_TRUE(platform::runUntilDone(run, 5000));
    EXPECT_FALSE(platform::files::exists(file("Show E3.mp4")));

    DownloadsScreen& page = openDownloads();
    ASSERT_EQ(page.finishedEntries().size(), 1u);
    ASSERT_EQ(page.resumableEntries().size(), 1u);
    EXPECT_EQ(media::entryText(page.resumableEntries()[0], "title"), "Show E2");
    const std::int64_t partial = media::downloadFileSize(file("Show E2.mp4"));
    EXPECT_GT(partial, 0);
    EXPECT_LT(partial, static_cast<std::int64_t>(kEpisodeSize));

    auto* resume =
        dynamic_cast<Gtk::Button*>(named(page, "downloads-resume:" + file("Show E2.mp4")));
    ASSERT_NE(resume, nullptr);
    resume->clicked();
    ASSERT_TRUE(pumpUntil([&] { return page.finishedEntries().size() == 2; }, 30000));
    EXPECT_TRUE(page.resumableEntries().empty());
    EXPECT_EQ(sha256Hex(testing::readAll(file("Show E1.mp4"))), sha256Hex(episodeBytes(1)));
    EXPECT_EQ(sha256Hex(testing::readAll(file("Show E2.mp4"))), sha256Hex(episodeBytes(2)));
    // Newest first: the resumed episode leads.
    EXPECT_EQ(media::entryText(page.finishedEntries()[0], "title"), "Show E2");
}

TEST_F(DownloadsScreenTest, ARunningTransferShowsItsProgressAndItsCancelStopsIt) {
    bool ended = false;
    std::string url = s_provider->url("/show/3.mp4?stall_after=300000");
    media::DownloadOptions options;
    options.quiet = true;
    options.onDone = [&](bool, std::optional<std::string>) { ended = true; };
    auto transfer = media::_downloadVodToDisk({}, "Stalled", "Movie", url, std::move(options));

    DownloadsScreen& page = openDownloads();
    ASSERT_TRUE(runningBarPassesAQuarter(page));
    EXPECT_EQ(named(page, "downloads-resumable"), nullptr);

    const std::string id = media::activeDownloads().value()->front()->id;
    auto* cancel = dynamic_cast<Gtk::Button*>(named(page, "downloads-cancel:" + id));
    ASSERT_NE(cancel, nullptr);
    cancel->clicked();
    ASSERT_TRUE(pumpUntil([&] { return ended && page.resumableEntries().size() == 1; }, 10000));
    pumpFor(50);
    EXPECT_EQ(named(page, "downloads-running-bar"), nullptr);
    EXPECT_NE(named(page, "downloads-resumable"), nullptr);
    EXPECT_TRUE(transfer.done());
}

TEST_F(DownloadsScreenTest, CancelAllAsksFirstAndStopsEveryRunningTransfer) {
    int ended = 0;
    std::vector<platform::Task<void>> transfers = startStalledTransfers(1, 1000, ended);
    DownloadsScreen& page = openDownloads();
    auto* cancelAll = dynamic_cast<Gtk::Button*>(named(page, "downloads-cancel-all"));
    ASSERT_NE(cancelAll, nullptr);
    cancelAll->clicked();
    dialogButton("Cancel")->clicked();
    pumpFor(100);
    EXPECT_EQ(media::activeDownloads().value()->size(), 2u);

    cancelAll->clicked();
    dialogButton("Cancel All")->clicked();
    ASSERT_TRUE(
        pumpUntil([&] { return ended == 2 && page.resumableEntries().size() == 2; }, 10000));
    EXPECT_EQ(named(page, "downloads-cancel-all"), nullptr);
}

TEST_F(DownloadsScreenTest, CancellingOneTransferByKeysLeavesTheFocusOffTheDestructiveControls) {
    int ended = 0;
    std::vector<platform::Task<void>> transfers = startStalledTransfers(2, 300000, ended);
    DownloadsScreen& page = openDownloads();
    ASSERT_TRUE(runningBarPassesAQuarter(page));
    const std::string first = media::activeDownloads().value()->front()->id;
    auto* cancel = named(page, "downloads-cancel:" + first);
    ASSERT_NE(cancel, nullptr);
    // Pressed from the keyboard: the button has the focus when it acts.
    cancel->grab_focus();
    static_cast<Gtk::Button*>(cancel)->clicked();
    ASSERT_TRUE(pumpUntil([&] { return ended == 1 && page.resumableEntries().size() == 1; }, 10000))
        << ended << " ended, " << page.resumableEntries().size() << " resumable";
    pumpFor(50);
    ASSERT_NE(named(page, "downloads-cancel-all"), nullptr) << "the second transfer still runs";
    Gtk::Widget* focus = shell.window.get_focus();
    const std::string focused = focus ? focus->get_name() : "nothing";
    EXPECT_FALSE(focused.starts_with("downloads-cancel") ||
                 focused.starts_with("downloads-delete") ||
                 focused.starts_with("downloads-discard"))
        << "the focus went to " << focused;
    EXPECT_NE(focus, nullptr) << "the focus is kept on the page";

    static_cast<Gtk::Button*>(named(page, "downloads-cancel-all"))->clicked();
    dialogButton("Cancel All")->clicked();
    ASSERT_TRUE(
        pumpUntil([&] { return ended >= 2 && media::activeDownloads().value()->empty(); }, 10000));
}

TEST_F(DownloadsScreenTest, DeletingAsksFirstAndEndsInTheEmptyPage) {
    ASSERT_TRUE(platform::files::ensureDir(m_dir + "/Valdora IPTV"));
    for (const char* name : {"One", "Two", "Three"}) {
        testing::writeAll(file(std::string(name) + ".mp4"), name);
        auto saving = media::_saveDownloadedItem(file(std::string(name) + ".mp4"),
                                                 std::string("http://h/") + name, name, "Movie");
        saving.result();
    }
    DownloadsScreen& page = openDownloads();
    ASSERT_EQ(page.finishedEntries().size(), 3u);
    auto deleteButton = [&](const char* name) {
        return dynamic_cast<Gtk::Button*>(
            named(page, "downloads-delete:" + file(std::string(name) + ".mp4")));
    };

    // Cancel changes nothing; Delete removes the file and the entry.
    deleteButton("Two")->clicked();
    dialogButton("Cancel")->clicked();
    pumpFor(50);
    EXPECT_TRUE(platform::files::exists(file("Two.mp4")));
    deleteButton("Two")->clicked();
    dialogButton("Delete")->clicked();
    ASSERT_TRUE(pumpUntil([&] { return page.finishedEntries().size() == 2; }, 5000));
    EXPECT_FALSE(platform::files::exists(file("Two.mp4")));

    dynamic_cast<Gtk::Button*>(named(page, "downloads-delete-all"))->clicked();
    dialogButton("Clear All")->clicked();
    ASSERT_TRUE(pumpUntil([&] { return named(page, "downloads-empty") != nullptr; }, 5000));
    EXPECT_FALSE(platform::files::exists(file("One.mp4")));
    EXPECT_FALSE(platform::files::exists(file("Three.mp4")));
    EXPECT_EQ(platform::settings().getString(media::kDownloadedItemsKey).value_or(""), "[]");
}

}  // namespace
}  // namespace valdora::library

// The download dialogs over a screen: the progress dialog with its percentage and reconnect
// line, the completion dialog, cancel and background, the error snack bar, and the wake-lock
// hold that follows the running transfers.
#include "app/widgets/download_dialogs.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/base/app_notifiers.h"
#include "app/media/download_records.h"
#include "app/media/download_wake_lock.h"
#include "engine/overlays.h"
#include "engine/screen_awake.h"
#include "platform/settings_store.h"
#include "platform/task.h"
#include "tests/support/gtk_test_env.h"
#include "tests/support/provider.h"
#include "tests/support/test_env.h"
#include "tests/ui/route_window.h"

namespace valdora::library {
namespace {

using valdora::testing::click;
using valdora::testing::findButton;
using valdora::testing::findWidget;
using valdora::testing::pumpFor;
using valdora::testing::pumpUntil;
using valdora::testing::startGtk;
using valdora::testing::textOf;

// The percentages that the tests wait for are shares of this size: 1000 bytes is 25%, 1500 is
// 37.5% shown as 38%, and 3000 is 75%. Changing it means changing those texts too.
constexpr std::size_t kFileSize = 4000;

// Each byte depends only on its index (3, 10, 17, ...), so sourceBytes(1000) is exactly the first
// 1000 bytes of the full file and can be compared with a partial download. The pattern repeats
// every 256 bytes; a resume that wrongly restarted at 0 after 1500 bytes would still show, as 1500
// is not a multiple of 256.
std::string sourceBytes(std::size_t size) {
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < size; ++i) {
        bytes[i] = static_cast<char>((i * 7 + 3) % 256);
    }
    return bytes;
}

Gtk::Widget* named(Gtk::Widget& root, const std::string& name) {
    return findWidget(root, [&](Gtk::Widget& w) { return w.get_name() == name; });
}

std::string join(const std::vector<std::string>& texts) {
    std::string all;
    for (const auto& text : texts) {
        all += "[" + text + "] ";
    }
    return all;
}

// Whether `wanted` appears in `seen` in that order, other entries in between.
bool inOrder(const std::vector<std::string>& seen, const std::vector<std::string>& wanted) {
    // `at` counts the wanted texts matched so far. With seen {"0%", "38%", "60%", "75%"} and
    // wanted {"38%", "75%"} it reaches 2 and the result is true. An empty `wanted` is true as
    // well.
    std::size_t at = 0;
    for (const auto& text : seen) {
        // The bound is tested first, because `seen` may go on after the last wanted text has
        // matched.
        if (at < wanted.size() && text == wanted[at]) {
            ++at;
        }
    }
    return at == wanted.size();
}

// One provider serves the whole suite, while each test gets its own window, folder and settings
// store. The download list and the wake-lock count outlive a test, so each test has to bring its
// transfers to an end before it returns.
class DownloadDialogsTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        ASSERT_TRUE(startGtk());
        s_provider = std::make_unique<testing::Provider>();
        s_provider->put("film.mp4", sourceBytes(kFileSize));
    }
    static void TearDownTestSuite() { s_provider.reset(); }

    void SetUp() override {
        freshFolder();
        // The tests compare visible text, so the language is fixed to English.
        base::appLanguage().set("en");
    }

    void TearDown() override {
        media::setDownloadsDirLookup({});
        // A transfer left running would leak into the next test through this shared state, so it
        // is reported here.
        EXPECT_TRUE(media::activeDownloads().value()->empty());
        EXPECT_EQ(media::wakeLockCount(), 0);
    }

    // A new Downloads folder and settings store: no file and no record yet.
    void freshFolder() {
        m_dir = testing::makeTempDir("downloads");
        platform::useSettingsStore(platform::SettingsStore::open(m_dir + "/settings.db"));
        // The lookup holds a copy of the path, so a later change of m_dir does not reach it until
        // this method installs a new one.
        media::setDownloadsDirLookup([dir = m_dir] { return dir; });
    }

    std::string path() const { return m_dir + "/Valdora IPTV/Film.mp4"; }

    // The two pointers are written when the download ends, so what they point to must outlive the
    // task. An optional that is still empty means that onDone has not run, which differs from a
    // reported false.
    platform::Task<void> start(const std::string& query, std::optional<bool>* success = nullptr,
                               std::optional<std::string>* error = nullptr) {
        media::DownloadOptions options;
        options.onDone = [success, error](bool ok, std::optional<std::string> text) {
            if (success) {
                *success = ok;
            }
            if (error) {
                *error = std::move(text);
            }
        };
        return media::_downloadVodToDisk(widgets::downloadContextFor(*route), "Film", "Movie",
                                         s_provider->url("/film.mp4" + query), std::move(options));
    }

    // Gives null when no open overlay holds the name. Callers look the widget up again after
    // pumping, since a dialog may have closed in between.
    Gtk::Widget* layerNamed(const std::string& name) {
        for (Gtk::Widget* layer : engine::openOverlays(*route)) {
            if (Gtk::Widget* found = named(*layer, name)) {
                return found;
            }
        }
        return nullptr;
    }
    // Empty while no progress dialog is open, so it can be polled before the dialog appears.
    std::string statusText() {
        Gtk::Widget* status = layerNamed("download-status");
        return status ? textOf(*status) : std::string();
    }
    std::string snackText() {
        Gtk::Widget* snack = engine::shownSnackBar(*route);
        return snack ? textOf(*static_cast<Gtk::Container*>(snack)->get_children().front())
                     : std::string();
    }
    // Looks for a stored record of the current path(), so it must be called before freshFolder()
    // moves to another folder.
    bool pendingKept() {
        auto pending = media::_loadPendingDownloads();
        EXPECT_TRUE(platform::runUntilDone(pending, 2000));
        for (const auto& record : pending.result()) {
            if (record.value("path", "") == path()) {
                return true;
            }
        }
        return false;
    }

    static inline std::unique_ptr<testing::Provider> s_provider;
    std::string m_dir;
    // The shell is declared ahead of the navigator and the route because both are initialised from
    // it.
    testing::RouteWindow shell{800, 600};
    engine::Navigator& navigator = shell.navigator;
    engine::Screen* route = shell.route;
};

TEST_F(DownloadDialogsTest, ProgressFollowsTheTransferAndTheCompletionDialogNamesTheFile) {
    // Each answer breaks off after 1500 bytes: two reconnects before the file is whole.
    auto task = start("?drop_after=1500");
    ASSERT_TRUE(pumpUntil([&] { return layerNamed("download-status") != nullptr; }, 3000));
    auto* status = static_cast<Gtk::Label*>(layerNamed("download-status"));
    // Seeding with the current text keeps an update made before the connection, and gives
    // seen.back() an entry to compare with on the first signal.
    std::vector<std::string> seen{status->get_text()};
    // Listening to the label catches texts that are replaced too quickly for polling to see.
    auto watch = status->property_label().signal_changed().connect([&] {
        if (seen.back() != status->get_text()) {
            seen.push_back(status->get_text());
        }
    });
    ASSERT_TRUE(platform::runUntilDone(task, 15000));
    watch.disconnect();

    // The 4000 bytes arrive as 1500, 1500 and 1000, giving 38%, 75% and 100%. The first connection
    // counts as attempt 1, so the first reconnect reads 2/4. Percentages in between are allowed.
    EXPECT_TRUE(inOrder(seen, {"38%", "Connection lost, reconnecting (2/4)", "75%",
                               "Connection lost, reconnecting (3/4)", "100%"}))
        << join(seen);
    EXPECT_EQ(layerNamed("download-progress"), nullptr) << "the progress dialog stayed open";
    Gtk::Widget* complete = layerNamed("download-complete");
    ASSERT_NE(complete, nullptr);
    EXPECT_NE(
        findWidget(*complete, [](Gtk::Widget& w) { return textOf(w) == "Download complete"; }),
        nullptr);
    EXPECT_NE(findWidget(*complete, [](Gtk::Widget& w) { return textOf(w) == "Film.mp4"; }),
              nullptr);
    EXPECT_EQ(testing::readAll(path()), sourceBytes(kFileSize));
    EXPECT_FALSE(pendingKept());
    EXPECT_EQ(media::downloadedUrlForPath(path()), s_provider->url("/film.mp4?drop_after=1500"));

    // The button is found by type and then checked by its accessible name.
    auto* close = findWidget(
        *complete, [](Gtk::Widget& w) { return dynamic_cast<Gtk::Button*>(&w) != nullptr; });
    ASSERT_NE(close, nullptr);
    EXPECT_EQ(close->get_accessible()->get_name(), "Close") << "a screen reader names the cross";
    static_cast<Gtk::Button*>(close)->clicked();
    EXPECT_TRUE(pumpUntil([&] { return engine::openOverlays(*route).empty(); }, 1000));
}

TEST_F(DownloadDialogsTest, TheDialogButtonsAndTheOutcomeDecideWhatIsShownAtTheEnd) {
    enum class Press { Nothing, Cancel, Background };
    // An empty `snack` stands for both no snack bar and no error text passed to onDone.
    // `pendingKept` is true for each case that does not finish, cancelled or refused.
    struct Case {
        const char* name;
        const char* query;
        Press press;
        bool success;
        bool completionShown;
        const char* snack;
        bool pendingKept;
    };
    // The stall holds the transfer at 1000 bytes so that Cancel meets a running download. The 400
    // delay on the answer leaves time to press the background button before the outcome is known.
    const Case cases[] = {
        {"cancel while receiving", "?stall_after=1000", Press::Cancel, false, false, "", true},
        {"background, then done", "?delay_head=400", Press::Background, true, true, "", false},
        {"refused status", "?status=404", Press::Nothing, false, false,
         "Download error: Exception: HTTP 404", true},
        {"background, then refused", "?status=404&delay_head=400", Press::Background, false, false,
         "Download error: Exception: HTTP 404", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::optional<bool> success;
        std::optional<std::string> error;
        auto task = start(c.query, &success, &error);
        // With no button to press, the dialog is not waited for: a quick refusal may have closed
        // it already.
        if (c.press != Press::Nothing) {
            ASSERT_TRUE(
                pumpUntil([&] { return layerNamed("download-progress") != nullptr; }, 3000));
            if (c.press == Press::Cancel) {
                // 25% means that all 1000 bytes before the stall have been counted, which the
                // partial file check below relies on.
                ASSERT_TRUE(pumpUntil([&] { return statusText() == "25%"; }, 3000)) << statusText();
            }
            Gtk::Widget* dialog = layerNamed("download-progress");
            findButton(*dialog, c.press == Press::Cancel ? "Cancel" : "Continue in Background")
                ->clicked();
            // The dialog has to go on the press itself; in the background cases the task is still
            // awaited afterwards.
            EXPECT_TRUE(
                pumpUntil([&] { return layerNamed("download-progress") == nullptr; }, 1000));
        }
        ASSERT_TRUE(platform::runUntilDone(task, 10000));
        pumpFor(20);

        EXPECT_EQ(success, c.success);
        EXPECT_EQ(error.has_value(), *c.snack != '\0');
        EXPECT_EQ(layerNamed("download-progress"), nullptr);
        EXPECT_EQ(layerNamed("download-complete") != nullptr, c.completionShown);
        EXPECT_EQ(snackText(), c.snack);
        if (*c.snack) {
            EXPECT_TRUE(
                engine::shownSnackBar(*route)->get_style_context()->has_class("valdora-snack-red"));
        }
        EXPECT_EQ(pendingKept(), c.pendingKept);
        if (c.press == Press::Cancel) {
            EXPECT_EQ(testing::readAll(path()), sourceBytes(1000)) << "partial file lost";
        }

        // Route and window are shared by all cases, so leftover layers would be found by the next
        // case's lookups.
        for (Gtk::Widget* layer : engine::openOverlays(*route)) {
            engine::dismissOverlay(*layer);
        }
        // An empty snack bar with a duration of 1 takes the place of the case's own, and the wait
        // sees it out. Both refused cases expect the same text, so a leftover one could make the
        // last case pass wrongly.
        engine::showSnackBar(*route, "", engine::SnackColour::Slate, 1);
        ASSERT_TRUE(pumpUntil([&] { return engine::shownSnackBar(*route) == nullptr; }, 1000));
        // Every case downloads to the same file name, so a new folder keeps the partial file and
        // record of one case from the next.
        freshFolder();
    }
}

TEST_F(DownloadDialogsTest, ATapOutsideLeavesTheProgressDialogOpen) {
    auto task = start("?stall_after=1000");
    ASSERT_TRUE(pumpUntil([&] { return statusText() == "25%"; }, 3000));
    Gtk::Widget& layer = *engine::openOverlays(*route).back();
    // The point 5, 5 lies in the corner of the layer, away from the dialog.
    click(layer, 5, 5);
    // Nothing is expected to happen, so there is no condition to wait for; the pause gives a wrong
    // dismissal time to show.
    pumpFor(50);
    ASSERT_NE(layerNamed("download-progress"), nullptr);

    // The stalled transfer would not end by itself, and TearDown expects no active download.
    findButton(*layerNamed("download-progress"), "Cancel")->clicked();
    ASSERT_TRUE(platform::runUntilDone(task, 5000));
}

TEST_F(DownloadDialogsTest, WithoutATotalTheStatusLineSaysDownloading) {
    auto task = start("?nolength=1&stall_after=1000");
    ASSERT_TRUE(pumpUntil([&] { return layerNamed("download-progress") != nullptr; }, 3000));
    // An empty progress value is how an unknown total is reported. The dialog is awaited first
    // because front() is read here without a test for an empty list.
    ASSERT_TRUE(pumpUntil(
        [&] {
            return media::activeDownloads().value()->front()->progress->value() == std::nullopt;
        },
        3000));
    EXPECT_EQ(statusText(), "Downloading...");
    findButton(*layerNamed("download-progress"), "Cancel")->clicked();
    ASSERT_TRUE(platform::runUntilDone(task, 5000));
}

TEST_F(DownloadDialogsTest, OneScreenAwakeHoldLastsWhileAnyTransferRuns) {
    widgets::installDownloadWakeLock();
    // Holds are counted from this baseline, so any that already exist do not disturb the numbers.
    const int before = engine::ScreenAwake::liveHolds();
    auto holds = [&] { return engine::ScreenAwake::liveHolds() - before; };

    std::vector<std::function<void()>> cancels;
    auto begin = [&](const std::string& title) {
        media::DownloadOptions options;
        // The downloads are cancelled through the stored handles rather than a dialog button. They
        // are kept in starting order, so index 0 belongs to "First".
        options.quiet = true;
        options.onCancelHandle = [&](std::function<void()> cancel) {
            cancels.push_back(std::move(cancel));
        };
        return media::_downloadVodToDisk(widgets::downloadContextFor(*route), title, "Movie",
                                         s_provider->url("/film.mp4?stall_after=1000"),
                                         std::move(options));
    };
    auto first = begin("First");
    // Checked without pumping, so the lock has to be taken before begin() returns.
    EXPECT_EQ(media::wakeLockCount(), 1);
    EXPECT_EQ(holds(), 1);
    auto second = begin("Second");
    EXPECT_EQ(media::wakeLockCount(), 2);
    // The wake-lock count follows the transfers, 1, 2, 1, 0, while the screen hold stays at 1
    // until the last one ends.
    EXPECT_EQ(holds(), 1) << "a second hold was taken";
    ASSERT_TRUE(pumpUntil([&] { return media::activeDownloads().value()->size() == 2; }, 3000));
    pumpFor(200);

    cancels.at(0)();
    ASSERT_TRUE(platform::runUntilDone(first, 5000));
    EXPECT_EQ(media::wakeLockCount(), 1);
    EXPECT_EQ(holds(), 1) << "the end of one transfer let go while another runs";

    cancels.at(1)();
    ASSERT_TRUE(platform::runUntilDone(second, 5000));
    EXPECT_EQ(media::wakeLockCount(), 0);
    EXPECT_EQ(holds(), 0);
    // Clears the hooks so that they do not stay in force for later tests.
    media::setWakeLockHooks({});
}

}  // namespace
}  // namespace valdora::library

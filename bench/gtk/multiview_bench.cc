// Four slots of the multi-view against one full-screen player, on the same local clip in a
// 1280 × 720 window under Xvfb: the frames libmpv reports dropped ("frame-drop-count", by the
// video output, and "decoder-frame-drop-count") per player over the measured time, and the main
// loop's longest stall (the largest gap between two runs of a 5 ms timer). Prints one line per
// player and a summary:
//   single vo_drops=A dec_drops=B frames=F stall_ms=S
//   slot0 vo_drops=... ; ... ; multiview stall_ms=S worst_slot_share=X single_share=Y
// Usage: bench_multiview [MEDIA_FILE] [SECONDS]   (run under xvfb-run -a; without a file a
// 720p clip is made with ffmpeg)
#include <gtkmm.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "app/catalogue/channel_record.h"
#include "app/multiview/multi_view_state.h"
#include "app/multiview/ui/multi_view_screen.h"
#include "app/player/ui/fullscreen_player_screen.h"
#include "app/widgets/app_host.h"
#include "app/widgets/mpv_player.h"
#include "bench/gtk/downloaded_clip.h"
#include "engine/navigator.h"
#include "engine/plugin_services.h"
#include "engine/view.h"
#include "platform/settings_store.h"
#include "platform/task.h"
#include "plugins/video_output/video_output_plugin.h"

namespace {

using Clock = std::chrono::steady_clock;
using valdora::catalogue::ChannelRecord;

// Completes every request at once without touching a window, and reports full screen whatever was
// set.
class StubWindowManager : public valdora::engine::WindowManager {
public:
    valdora::platform::Task<void> ensureInitialized() override { co_return; }
    valdora::platform::Task<bool> isFullScreen() override { co_return true; }
    valdora::platform::Task<void> setFullScreen(bool) override { co_return; }
};

// Looks at the clock after each dispatch and sleeps only when nothing was pending, so an idle loop
// delays a due timer by little more than the 1 ms sleep.
void pumpFor(int ms) {
    auto until = Clock::now() + std::chrono::milliseconds(ms);
    while (Clock::now() < until) {
        if (!g_main_context_iteration(nullptr, FALSE)) {
            g_usleep(1000);
        }
    }
}

// The longest gap between two runs of a short timer while it is armed.
class StallMeter {
public:
    // The first gap counts from this call, not from the first tick. Ticks at 5, 47 and 52 ms give
    // gaps of 5, 42 and 5, so the result is 42; a loop without stalls gives about 5.
    void start() {
        m_last = Clock::now();
        m_longest = 0;
        m_timer = Glib::signal_timeout().connect(
            [this] {
                auto now = Clock::now();
                m_longest = std::max(
                    m_longest, std::chrono::duration<double, std::milli>(now - m_last).count());
                m_last = now;
                return true;
            },
            5);
    }
    double stop() {
        m_timer.disconnect();
        return m_longest;
    }

private:
    sigc::connection m_timer;
    Clock::time_point m_last;
    double m_longest = 0;
};

struct Counts {
    long long voDrops = 0;
    long long decoderDrops = 0;
    long long frames = 0;
};

// Runs the main loop for up to 2000 ms while the reply is pending. -1 stands for a reply that did
// not come in time or is not a number.
long long number(valdora::media::PlaybackPlayer& player, const char* name) {
    auto text = player.propertyText(name);
    if (!valdora::platform::runUntilDone(text, 2000)) {
        return -1;
    }
    try {
        return std::stoll(text.result());
    } catch (...) {
        return -1;
    }
}

Counts countsOf(valdora::media::PlaybackPlayer& player) {
    return {number(player, "frame-drop-count"), number(player, "decoder-frame-drop-count"),
            number(player, "estimated-frame-number")};
}

// The player's counters are already running when a measurement begins; subtracting the earlier
// reading leaves the part that belongs to the measured time.
Counts minus(Counts a, Counts b) {
    return {a.voDrops - b.voDrops, a.decoderDrops - b.decoderDrops, a.frames - b.frames};
}

// Without an advance in frames the share is 0, which also avoids a division by zero. 6 and 3 drops
// over 900 frames give 0.01.
double share(const Counts& c) {
    return c.frames > 0 ? static_cast<double>(c.voDrops + c.decoderDrops) / c.frames : 0;
}

}  // namespace

int main(int argc, char** argv) {
    // The settings of this run live in a folder of its own, never the user's.
    char dataDir[] = "/tmp/valdora-bench-XXXXXX";
    // mkdtemp() writes the real name over the X's, which is why dataDir is a writable array.
    if (!mkdtemp(dataDir)) {
        return 1;
    }
    // GLib remembers the user data directory after the first lookup, so the variable is set before
    // GTK starts and before the settings are used.
    setenv("XDG_DATA_HOME", dataDir, 1);
    if (!gtk_init_check(&argc, &argv)) {
        std::fprintf(stderr, "bench_multiview: no display (run it under xvfb-run -a)\n");
        return 1;
    }
    Gtk::Main::init_gtkmm_internals();
    std::string media = argc > 1 ? argv[1] : "";
    // Below 5 seconds, and for text that is not a number, 5 is used.
    const int seconds = argc > 2 ? std::max(5, std::atoi(argv[2])) : 30;
    if (media.empty()) {
        media = std::string(dataDir) + "/clip720.mp4";
        // The clip is 20 seconds longer than the measurement, 50 for the default 30, which leaves
        // room for the settling time before the counters are first read.
        std::string command =
            "ffmpeg -nostdin -v error -f lavfi -i testsrc2=size=1280x720:rate=30 -t " +
            std::to_string(seconds + 20) +
            " -c:v libx264 -preset ultrafast -g 30 -pix_fmt yuv420p -y '" + media + "'";
        if (std::system(command.c_str()) != 0) {
            std::fprintf(stderr, "bench_multiview: ffmpeg failed\n");
            return 1;
        }
    }
    media = valdora::bench::asDownloadedClip(media, dataDir);
    if (media.empty()) {
        std::fprintf(stderr, "bench_multiview: cannot put the clip into a downloads folder\n");
        return 1;
    }
    // mpv's null audio output needs no sound device. The options are set before any player screen
    // is built.
    valdora::player::FullscreenPlayerScreen::setExtraPlayerOptions({{"ao", "null"}});
    valdora::multiview::MultiViewScreen::setExtraPlayerOptions({{"ao", "null"}});

    Gtk::Window window;
    window.set_default_size(1280, 720);
    auto* view = valdora::engine::View::create(std::make_shared<valdora::engine::Project>());
    view->setEntry([](valdora::engine::View*, int, const char* const*) { return 0; });
    window.add(*view);
    video_output_plugin_register_with_registrar(
        view->pluginRegistry().registrarFor(valdora::engine::kVideoOutputPlugin).get());
    view->pluginRegistry()
        .registrarFor(valdora::engine::kWindowManagerPlugin)
        ->provide(std::make_shared<StubWindowManager>());
    valdora::widgets::setHostView(view);
    valdora::engine::Navigator navigator;
    view->setRoot(navigator);
    // An empty bottom screen gives back() something to return to when a player screen is left.
    navigator.push(std::make_unique<valdora::engine::Screen>());
    window.show_all();
    pumpFor(300);

    const ChannelRecord entry{{"name", "Clip"}, {"url", media}, {"type", "Live"}};
    StallMeter meter;

    // One full-screen player: settle, then measure.
    auto single = std::make_unique<valdora::player::FullscreenPlayerScreen>(
        std::vector<ChannelRecord>{entry}, 0);
    // Ownership moves to the navigator with push(); this pointer serves only until the back()
    // below.
    auto* fullscreen = single.get();
    navigator.push(std::move(single));
    pumpFor(3000);
    auto* player = fullscreen->controller().player();
    if (!player) {
        std::fprintf(stderr, "bench_multiview: the full-screen player did not start\n");
        return 1;
    }
    // Counters are read before the meter starts and after it stops, because number() runs the main
    // loop itself; drops during the settling time are subtracted.
    Counts before = countsOf(*player);
    meter.start();
    pumpFor(seconds * 1000);
    const double singleStall = meter.stop();
    const Counts singleCounts = minus(countsOf(*player), before);
    std::printf("single vo_drops=%lld dec_drops=%lld frames=%lld stall_ms=%.1f\n",
                singleCounts.voDrops, singleCounts.decoderDrops, singleCounts.frames, singleStall);
    // The single player is closed and given 2 seconds to wind down, so that it does not compete
    // with the four slots.
    navigator.back();
    pumpFor(2000);

    // Four slots of the same clip.
    auto& store = valdora::platform::settings();
    // Written before the screen is built, since its constructor is given only the catalogue, not
    // the layout or the slots.
    store.setInt(valdora::multiview::kLayoutCountKey, 4);
    for (int i = 0; i < 4; ++i) {
        store.setString(valdora::multiview::slotUrlKey(i), media);
    }
    auto screen = std::make_unique<valdora::multiview::MultiViewScreen>(
        std::make_shared<const std::vector<ChannelRecord>>(std::vector<ChannelRecord>{entry}));
    auto* multi = screen.get();
    navigator.push(std::move(screen));
    pumpFor(4000);
    std::vector<Counts> starts(4);
    for (int i = 0; i < 4; ++i) {
        if (!multi->state().player(i)) {
            std::fprintf(stderr, "bench_multiview: slot %d did not start\n", i);
            return 1;
        }
        // The slots are read one after another while all of them play, so their measured spans
        // differ a little; each share is relative to the slot's own frames.
        starts[i] = countsOf(*multi->state().player(i));
    }
    meter.start();
    pumpFor(seconds * 1000);
    const double multiStall = meter.stop();
    double worst = 0;
    for (int i = 0; i < 4; ++i) {
        const Counts c = minus(countsOf(*multi->state().player(i)), starts[i]);
        worst = std::max(worst, share(c));
        std::printf("slot%d vo_drops=%lld dec_drops=%lld frames=%lld\n", i, c.voDrops,
                    c.decoderDrops, c.frames);
    }
    std::printf("multiview stall_ms=%.1f worst_slot_share=%.4f single_share=%.4f seconds=%d\n",
                multiStall, worst, share(singleCounts), seconds);
    navigator.back();
    pumpFor(2000);
    // Cleared while the view still exists, so that the host pointer does not outlast it.
    valdora::widgets::setHostView(nullptr);
    return 0;
}

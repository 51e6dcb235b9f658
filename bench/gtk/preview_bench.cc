// Start time of the content browser's preview against a bare libmpv player on the same local
// stream: from the request to the first shown frame (the player reports a picture size and a
// position above zero), in a window under Xvfb. Both play in a 16:9 area across the top of the
// same slot, drawn before the request as the browser's preview area is. Runs alternate after an
// untimed pair; medians are reported:
//   bare_ms=X preview_ms=Y ratio=Y/X runs=N
// Usage: bench_preview MEDIA_FILE [RUNS]   (run under xvfb-run -a; RUNS defaults to 15)
#include <gtkmm.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "app/browser/middle_pane_host.h"
#include "app/browser/ui/live_preview.h"
#include "app/widgets/app_host.h"
#include "app/widgets/mpv_player.h"
#include "bench/gtk/downloaded_clip.h"
#include "engine/aspect_box.h"
#include "engine/frame_wait.h"
#include "engine/plugin_services.h"
#include "engine/view.h"
#include "plugins/video_output/video_output_plugin.h"

namespace {

using valdora::browser::LivePreview;
using valdora::browser::MiddlePaneHost;
using valdora::catalogue::ChannelRecord;
using valdora::catalogue::GroupedCatalogue;
using Clock = std::chrono::steady_clock;

// Just enough of the browser for its preview: one chosen entry.
class Host : public MiddlePaneHost {
public:
    explicit Host(ChannelRecord entry) : m_item(std::move(entry)) {}
    bool shown() const override { return true; }
    bool closing() const override { return false; }
    std::string_view mode() const override { return "Movie"; }
    const GroupedCatalogue& grouped() const override { return m_grouped; }
    std::uint64_t groupedGeneration() const override { return 1; }
    std::string_view selectedCategory() const override { return ""; }
    std::string_view searchQuery() const override { return ""; }
    std::string_view sortMode() const override { return "default"; }
    std::string_view resolvingSeries() const override { return ""; }
    const std::vector<std::string>& applyTitleSort(const std::vector<std::string>& t) override {
        return t;
    }
    const std::vector<std::string>& allTitles() override { return m_none; }
    std::vector<std::string> searchFilter(const std::vector<std::string>& t) override { return t; }
    const std::string& selectedTitle() const override { return m_title; }
    const std::optional<std::vector<ChannelRecord>>& selectedEntries() const override {
        return m_entries;
    }
    const std::optional<ChannelRecord>& selectedItem() const override { return m_item; }
    void choose(std::string, std::vector<ChannelRecord>, ChannelRecord,
                std::optional<std::string>) override {}
    void selectCategory(std::string) override {}
    std::optional<std::string>& filteredTitlesKey() override { return m_key; }
    std::vector<std::string>& filteredTitlesCache() override { return m_none; }
    std::int64_t& enterDownAt() override { return m_downAt; }
    std::optional<std::string> tmdbBackdrop(std::string_view) const override { return {}; }
    std::optional<std::string> tmdbPoster(std::string_view) const override { return {}; }
    valdora::platform::Task<std::vector<ChannelRecord>> resolveSeriesEpisodes(
        std::string, std::vector<ChannelRecord> e) override {
        co_return e;
    }
    void playerClosed() override {}
    void changed() override {}

private:
    GroupedCatalogue m_grouped;
    std::vector<std::string> m_none;
    std::string m_title = "Bench";
    std::optional<std::vector<ChannelRecord>> m_entries;
    std::optional<ChannelRecord> m_item;
    std::optional<std::string> m_key;
    std::int64_t m_downAt = 0;
};

bool pumpUntil(const std::function<bool()>& done, int timeoutMs) {
    auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!done() && Clock::now() < deadline) {
        if (!g_main_context_iteration(nullptr, FALSE)) {
            g_usleep(500);
        }
    }
    return done();
}

bool showsFrame(const valdora::widgets::MpvPlayer* player) {
    return player && player->state().videoWidth > 0 && player->state().position > 0;
}

// Lets the frame that shows `widget` be drawn.
void drawn(Gtk::Widget& widget) {
    auto frame = valdora::engine::afterNextFrame(widget);
    pumpUntil([&] { return frame.done(); }, 1000);
}

// The bare player's view goes where the preview's does: into a 16:9 box at the top of a
// vertical box. A video that covers the whole window is put on screen in one swap per frame,
// one that covers part of it by a copy into the shown picture, which costs several times as
// much with software GL; the same area leaves the two players differing only in their start.
double bareStart(Gtk::Box& slot, const std::string& media) {
    Gtk::Box area(Gtk::ORIENTATION_VERTICAL);
    valdora::engine::AspectBox frame(16.0 / 9.0);
    area.pack_start(frame, false, false);
    slot.pack_start(area, true, true);
    area.show_all();
    drawn(area);
    auto start = Clock::now();
    auto player = valdora::widgets::MpvPlayer::create(32 * 1024 * 1024, media, {{"ao", "null"}});
    Gtk::Widget& view = player->attachVideoOutput({"auto-safe", true, 1.0});
    frame.add(view);
    view.show();
    gtk_widget_realize(view.gobj());
    player->open(media);
    bool ok = pumpUntil([&] { return showsFrame(player.get()); }, 20000);
    double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    auto release = player->release();
    pumpUntil([&] { return release.done(); }, 5000);
    slot.remove(area);
    return ok ? ms : -1;
}

double previewStart(Gtk::Box& slot, const std::string& media) {
    Host host(ChannelRecord{{"name", "Bench"}, {"url", media}, {"type", "Movie"}});
    LivePreview preview(host);
    preview.set_size_request(640, 360);
    slot.pack_start(preview, true, true);
    preview.show();
    drawn(preview);
    auto start = Clock::now();
    preview._playPreview(*host.selectedItem());
    bool ok = pumpUntil(
        [&] {
            return showsFrame(dynamic_cast<valdora::widgets::MpvPlayer*>(
                preview.controller()._previewPlayer.get()));
        },
        20000);
    double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    auto close = preview.closeForScreen();
    pumpUntil([&] { return close.done(); }, 5000);
    slot.remove(preview);
    return ok ? ms : -1;
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    if (!gtk_init_check(&argc, &argv)) {
        std::fprintf(stderr, "bench_preview: no display (run it under xvfb-run -a)\n");
        return 1;
    }
    Gtk::Main::init_gtkmm_internals();
    if (argc < 2) {
        std::fprintf(stderr, "usage: bench_preview MEDIA_FILE [RUNS]\n");
        return 2;
    }
    char scratch[] = "/tmp/valdora-bench-XXXXXX";
    const std::string media =
        mkdtemp(scratch) ? valdora::bench::asDownloadedClip(argv[1], scratch) : std::string();
    if (media.empty()) {
        std::fprintf(stderr, "bench_preview: cannot put %s into a downloads folder\n", argv[1]);
        return 1;
    }
    const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 15;
    LivePreview::setExtraPlayerOptions({{"ao", "null"}});

    Gtk::Window window;
    window.set_default_size(800, 480);
    auto view = valdora::engine::View::create(std::make_shared<valdora::engine::Project>());
    view->setEntry([](valdora::engine::View*, int, const char* const*) { return 0; });
    window.add(*view);
    video_output_plugin_register_with_registrar(
        view->pluginRegistry().registrarFor(valdora::engine::kVideoOutputPlugin).get());
    valdora::widgets::setHostView(view);
    Gtk::Box slot;
    view->setRoot(slot);
    window.show_all();
    pumpUntil([] { return false; }, 300);

    // The first start in the process loads the decoders and builds the GL shaders: whichever
    // player went first would pay for both.
    bareStart(slot, media);
    pumpUntil([] { return false; }, 300);
    previewStart(slot, media);
    pumpUntil([] { return false; }, 300);

    std::vector<double> bare, preview;
    for (int i = 0; i < runs; ++i) {
        bare.push_back(bareStart(slot, media));
        pumpUntil([] { return false; }, 300);
        preview.push_back(previewStart(slot, media));
        pumpUntil([] { return false; }, 300);
    }
    const double b = median(bare), p = median(preview);
    std::printf("bare_ms=%.1f preview_ms=%.1f ratio=%.2f runs=%d\n", b, p, b > 0 ? p / b : 0, runs);
    valdora::widgets::setHostView(nullptr);
    return 0;
}

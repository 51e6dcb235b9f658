// Frame times of the content browser's middle pane on the largest category of a playlist (the
// 300,000-entry benchmark playlist): the poster grid (Movie mode) and the live channel list
// (Live mode) scrolled from the first to the last item by keys, one Page Down per frame. Each
// frame is timed from the key's delivery through the synchronous paint to the X server's
// acknowledgement. Output lines:
//   grid items=N steps=S median_ms=X worst_ms=Y posters_started=P
//   list items=N steps=S median_ms=X worst_ms=Y
// Poster addresses are pointed at a closed port on 127.0.0.1.
// Usage: bench_browser_grid PLAYLIST.m3u [WIDTHxHEIGHT]   (run under xvfb-run -a)
#include <gtkmm.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/browser/middle_pane_host.h"
#include "app/browser/ui/handoff.h"
#include "app/browser/ui/live_preview.h"
#include "app/browser/ui/middle_panel.h"
#include "app/catalogue/grouping.h"
#include "app/catalogue/m3u_parser.h"

namespace {

using valdora::browser::Handoff;
using valdora::browser::LivePreview;
using valdora::browser::MiddlePaneHost;
using valdora::browser::MiddlePanel;
using valdora::catalogue::ChannelRecord;
using valdora::catalogue::GroupedCatalogue;

// The screen's state in plain members, one category selected.
class Host : public MiddlePaneHost {
public:
    // `category` must name one of the categories in `grouped`, because the result of find() is
    // dereferenced. The body uses the members, since the parameters have been moved from.
    Host(std::string mode, GroupedCatalogue grouped, std::string category)
        : m_mode(std::move(mode)), m_grouped(std::move(grouped)), m_category(std::move(category)) {
        for (const auto& title : m_grouped.find(m_category)->titles) {
            titles.push_back(title.title);
        }
    }
    std::vector<std::string> titles;

    bool shown() const override { return true; }
    bool closing() const override { return false; }
    std::string_view mode() const override { return m_mode; }
    const GroupedCatalogue& grouped() const override { return m_grouped; }
    std::uint64_t groupedGeneration() const override { return 1; }
    std::string_view selectedCategory() const override { return m_category; }
    std::string_view searchQuery() const override { return ""; }
    std::string_view sortMode() const override { return "default"; }
    std::string_view resolvingSeries() const override { return ""; }
    const std::vector<std::string>& applyTitleSort(const std::vector<std::string>& t) override {
        return t;
    }
    const std::vector<std::string>& allTitles() override { return titles; }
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
    std::vector<std::string>& filteredTitlesCache() override { return m_cache; }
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
    std::string m_mode;
    GroupedCatalogue m_grouped;
    std::string m_category;
    std::string m_title;
    std::optional<std::vector<ChannelRecord>> m_entries;
    std::optional<ChannelRecord> m_item;
    std::optional<std::string> m_key;
    std::vector<std::string> m_cache;
    std::int64_t m_downAt = 0;
};

// Runs the main loop for about `ms` milliseconds. The inner loop empties the queue before the
// clock is looked at again, so a long burst of work can overrun the time; the short sleep keeps an
// idle wait from spinning.
void pump(int ms) {
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < end) {
        while (g_main_context_iteration(nullptr, FALSE)) {
        }
        g_usleep(1000);
    }
}

// gtk_main_do_event() delivers the event before it returns, without the main loop's queue, so the
// handlers' work falls inside the caller's timing. The window must be realized, or there is no
// GdkWindow to name.
void sendKey(Gtk::Window& window, guint keyval, bool press) {
    GdkEvent* event = gdk_event_new(press ? GDK_KEY_PRESS : GDK_KEY_RELEASE);
    // gdk_event_free() drops a reference on the event's window, so one is taken for it here.
    event->key.window = GDK_WINDOW(g_object_ref(window.get_window()->gobj()));
    event->key.keyval = keyval;
    event->key.hardware_keycode = 117;
    event->key.time = GDK_CURRENT_TIME;
    // GTK expects a key event to carry its device; a synthesized one has none until it is set.
    GdkSeat* seat = gdk_display_get_default_seat(gdk_display_get_default());
    gdk_event_set_device(event, gdk_seat_get_keyboard(seat));
    gtk_main_do_event(event);
    gdk_event_free(event);
}

// The category of `mode` with the most titles.
std::string largestCategory(const GroupedCatalogue& grouped) {
    // The strict comparison keeps the first of equals: sizes 40, 90 and 90 give the second
    // category. Without any titles the name stays empty.
    std::string best;
    std::size_t most = 0;
    for (const auto& category : grouped.categories) {
        if (category.titles.size() > most) {
            most = category.titles.size();
            best = category.name;
        }
    }
    return best;
}

struct Figures {
    std::size_t items = 0;
    std::size_t steps = 0;
    double median = 0;
    double worst = 0;
};

// Scrolls the pane's collection from the top to the bottom by Page Down.
Figures scroll(Gtk::Window& window, valdora::engine::VirtualView& view) {
    // Page Down goes to whatever has the focus, so the items take it first; the wait lets that
    // settle outside the measurement.
    view.focusItems();
    pump(300);
    GdkWindow* gdkWindow = window.get_window()->gobj();
    GdkDisplay* display = gdk_display_get_default();
    std::vector<double> frames;
    // Subtracting from an empty count would wrap around; 0 ends the loop before its first step.
    const std::size_t last = view.itemCount() == 0 ? 0 : view.itemCount() - 1;
    // The frame limit ends the run if Page Down stops moving the focus.
    while (view.focusedIndex() < last && frames.size() < 100000) {
        auto start = std::chrono::steady_clock::now();
        sendKey(window, GDK_KEY_Page_Down, true);
        sendKey(window, GDK_KEY_Page_Down, false);
        // Paints at once instead of waiting for the frame clock; gdk_display_sync() then blocks
        // until the X server has handled the requests. Without the two, the time would cover
        // little more than the key handlers.
        G_GNUC_BEGIN_IGNORE_DEPRECATIONS
        gdk_window_process_updates(gdkWindow, TRUE);
        G_GNUC_END_IGNORE_DEPRECATIONS
        gdk_display_sync(display);
        auto end = std::chrono::steady_clock::now();
        frames.push_back(std::chrono::duration<double, std::milli>(end - start).count());
        // Work that the step left in the queue runs here, after the end time is taken and before
        // the next start, so it counts towards neither frame.
        while (g_main_context_iteration(nullptr, FALSE)) {
        }
        // Page Down may reach the last row in a column short of the last item. With 6 columns and
        // 100 items, `last` is 99 in row 16, and a focus on 97 is also in row 16, so the scroll
        // ends. max() guards the division against 0 columns.
        if (view.focusedIndex() / std::max(1, view.layout().columns()) ==
            last / std::max(1, view.layout().columns())) {
            break;
        }
    }
    std::sort(frames.begin(), frames.end());
    Figures figures;
    figures.items = view.itemCount();
    figures.steps = frames.size();
    // For an even count this is the upper of the two middle values: of 4 frames, the third
    // smallest.
    figures.median = frames.empty() ? 0 : frames[frames.size() / 2];
    figures.worst = frames.empty() ? 0 : frames.back();
    return figures;
}

// `window` must have no child on entry, as a Gtk::Window holds just one, and it is left empty
// again for the next mode.
Figures runMode(Gtk::Window& window, const valdora::catalogue::Catalogue& all,
                const std::string& mode, std::size_t* postersStarted) {
    valdora::catalogue::GroupingRequest request;
    request.allChannels = all;
    request.mode = mode;
    GroupedCatalogue grouped = valdora::catalogue::_groupChannelsIsolate(request);
    std::string category = largestCategory(grouped);
    // `category` is a copy, so moving `grouped` away does not affect it. The host is declared
    // before the widgets that refer to it and is therefore destroyed after them.
    Host host(mode, std::move(grouped), category);
    Gtk::Box box;
    LivePreview preview(host);
    Handoff handoff(host, preview, box);
    MiddlePanel middle(host, preview, handoff);
    box.pack_start(middle, true, true);
    window.add(box);
    window.show_all();
    middle.update(host.titles);
    pump(300);
    valdora::engine::VirtualView& view =
        mode == "Live" ? static_cast<valdora::engine::VirtualView&>(middle.liveList().list())
                       : static_cast<valdora::engine::VirtualView&>(middle.posterGrid().grid());
    Figures figures = scroll(window, view);
    if (postersStarted) {
        *postersStarted = middle.posterGrid().images().started();
    }
    window.remove();
    return figures;
}

}  // namespace

int main(int argc, char** argv) {
    if (!gtk_init_check(&argc, &argv)) {
        std::fprintf(stderr, "bench_browser_grid: no display (run it under xvfb-run -a)\n");
        return 1;
    }
    // GTK was started through its C function, which leaves gtkmm's wrapper types unregistered;
    // this must run before the first gtkmm widget is created.
    Gtk::Main::init_gtkmm_internals();
    int width = 1280, height = 720;
    // A size is accepted only with both numbers present and at least 100 each: 1280x720 passes,
    // 90x720 prints the usage.
    if (argc < 2 || (argc > 2 && (std::sscanf(argv[2], "%dx%d", &width, &height) != 2 ||
                                  width < 100 || height < 100))) {
        std::fprintf(stderr, "usage: bench_browser_grid PLAYLIST.m3u [WIDTHxHEIGHT]\n");
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    auto parsed = valdora::catalogue::_parseM3UIsolate(text.str());
    // Posters are asked of a closed loopback port: the fetches are counted, nothing leaves the
    // machine.
    for (auto& record : parsed.channels) {
        std::string_view logo = record.get(valdora::catalogue::Field::Logo);
        if (logo.starts_with("http")) {
            // The search starts after the scheme's own slashes, so the first one found begins the
            // path. A path of /a/b.png is kept as it is, and a logo without a path gets a single
            // slash.
            auto path = logo.find('/', logo.find("://") + 3);
            std::string local =
                "http://127.0.0.1:9" +
                std::string(path == std::string_view::npos ? "/" : logo.substr(path));
            record = record.with({{valdora::catalogue::Field::Logo, std::string_view(local)}});
        }
    }
    // Both modes group this one shared catalogue; parsed.channels is moved from, so the entries
    // are counted through `all` later.
    auto all = std::make_shared<const std::vector<ChannelRecord>>(std::move(parsed.channels));

    Gtk::Window window;
    window.set_default_size(width, height);
    window.show_all();
    pump(200);
    std::size_t posters = 0;
    Figures grid = runMode(window, all, "Movie", &posters);
    Figures list = runMode(window, all, "Live", nullptr);
    std::printf("window=%dx%d entries=%zu\n", width, height, all->size());
    std::printf("grid items=%zu steps=%zu median_ms=%.3f worst_ms=%.3f posters_started=%zu\n",
                grid.items, grid.steps, grid.median, grid.worst, posters);
    std::printf("list items=%zu steps=%zu median_ms=%.3f worst_ms=%.3f\n", list.items, list.steps,
                list.median, list.worst);
    return 0;
}

// Frame times of a 300,000-tile poster grid while the focus moves from the first to the last row
// in page steps. Each frame is timed from the key's delivery through the synchronous paint of the
// window to the X server's acknowledgement; between steps the main loop runs until it is idle, as
// it would between key repeats. The window's first full paint and its first page step are timed
// apart (first_paint_ms, first_step_ms) before the focus returns to the first row: they carry
// one-off costs of the X server and the fonts. Last line:
//   items=N median_ms=X worst_ms=Y rss_mb=Z
// where rss_mb is the resident memory that the grid adds to the process. An earlier line gives
// the CPU time of this thread per frame (median and worst), which a loaded machine inflates less
// than wall time. The floor is measured in the same run: as many steps again in which the same
// window, with a bare canvas in place of the grid, takes the same keys and is repainted whole.
// The line before the last gives it and the grid's frame over the floor (medians of CPU time and
// of wall time), a figure that means the same on a faster or slower machine.
// The grid paints ahead (its tiles have no pictures); --no-paint-ahead paints every step live.
// --steps=N stops after N steps (a loaded machine takes long for all of them).
// Where a step's CPU time goes: lines give, for the grid and the floor, each phase's median, 99th
// percentile and worst (the key's delivery, the paint, the wait for the X server's answer), and
// the first paint's and first step's CPU time and the X server's page faults in them (the server
// maps the pages of an image shared with it when it first reads them).
// --slowest=N lists the N steps of most CPU time, each with its place in the run, its phases, its
// wall time, the tiles painted in it, this thread's page faults and preemptions, and the server's
// page faults.
// Usage: bench_tilegrid [--no-paint-ahead] [--steps=N] [--slowest=N] [WIDTHxHEIGHT]
//        (default 1920x1080)
#include <gtkmm.h>
#include <pango/pangocairo.h>
#include <sys/resource.h>
#include <sys/socket.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <numeric>
#include <sstream>
#include <string>
#include <vector>

#include "engine/tile_grid.h"

// After gtkmm: Xlib's macros clash with its names.
#include <gdk/gdkx.h>

namespace {

using valdora::engine::CollectionMetrics;
using valdora::engine::ItemState;
using valdora::engine::TileGrid;

constexpr std::size_t kItems = 300000;

double threadCpuMs() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

// The process of the X server at the other end of the display's connection; 0 if unknown.
pid_t xServerPid(GdkDisplay* display) {
    ucred peer{};
    socklen_t size = sizeof peer;
    const int fd = ConnectionNumber(gdk_x11_display_get_xdisplay(display));
    return getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) == 0 ? peer.pid : 0;
}

// The page faults the X server has taken: it maps the pages of an image shared with it when it
// first reads them. 0 where its process cannot be read.
long serverFaults(pid_t server) {
    std::ifstream file("/proc/" + std::to_string(server) + "/stat");
    std::string line;
    if (server == 0 || !std::getline(file, line) || line.rfind(')') == std::string::npos) {
        return 0;
    }
    // After the command's name: state, ppid, pgrp, session, tty, tpgid, flags, minflt.
    std::istringstream fields(line.substr(line.rfind(')') + 1));
    std::string skipped;
    long faults = 0;
    for (int i = 0; i < 7; ++i) {
        fields >> skipped;
    }
    fields >> faults;
    return faults;
}

// What one page step cost this thread, beside its CPU time, and the X server's page faults.
struct StepCounts {
    long faults = 0;      // minor and major page faults
    long preempted = 0;   // involuntary context switches
    double systemMs = 0;  // CPU time spent in the kernel
    std::size_t tiles = 0;
    long serverFaults = 0;
};

double msOf(const timeval& time) {
    return static_cast<double>(time.tv_sec) * 1e3 + static_cast<double>(time.tv_usec) / 1e3;
}

StepCounts threadCounts(std::size_t tiles, pid_t server) {
    rusage usage{};
    getrusage(RUSAGE_THREAD, &usage);
    return {usage.ru_minflt + usage.ru_majflt, usage.ru_nivcsw, msOf(usage.ru_stime), tiles,
            serverFaults(server)};
}

StepCounts operator-(const StepCounts& a, const StepCounts& b) {
    return {a.faults - b.faults, a.preempted - b.preempted, a.systemMs - b.systemMs,
            a.tiles - b.tiles, a.serverFaults - b.serverFaults};
}

// A step's CPU time by phase: the key's delivery, the paint, the wait for the X server.
struct StepPhases {
    double key = 0;
    double paint = 0;
    double sync = 0;
};

double medianOf(std::vector<double> values) {
    if (values.empty()) {
        return 0;
    }
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

double maxOf(const std::vector<double>& values) {
    return values.empty() ? 0 : *std::max_element(values.begin(), values.end());
}

double residentMb() {
    std::ifstream statm("/proc/self/statm");
    long size = 0, resident = 0;
    statm >> size >> resident;
    return static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE)) /
           (1024.0 * 1024.0);
}

void pump(int ms) {
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < end) {
        while (g_main_context_iteration(nullptr, FALSE)) {
        }
        g_usleep(1000);
    }
}

// The poster grid's figures: tiles of about 180 px, two to eight columns, ratio 0.67.
CollectionMetrics posterMetrics(double width) {
    CollectionMetrics metrics;
    double usable = std::max(1.0, width - 24);
    metrics.columns = std::clamp(static_cast<int>(std::floor((usable + 12) / 192)), 2, 8);
    metrics.paddingX = metrics.paddingY = 12;
    metrics.spacing = 12;
    metrics.aspectRatio = 0.67;
    return metrics;
}

void roundedRect(const Cairo::RefPtr<Cairo::Context>& cr, double x, double y, double w, double h,
                 double r) {
    cr->begin_new_sub_path();
    cr->arc(x + w - r, y + r, r, -M_PI / 2, 0);
    cr->arc(x + w - r, y + h - r, r, 0, M_PI / 2);
    cr->arc(x + r, y + h - r, r, M_PI / 2, M_PI);
    cr->arc(x + r, y + r, r, M_PI, 3 * M_PI / 2);
    cr->close_path();
}

// A tile as the poster grid draws one without its picture: frame, placeholder, title strip.
class TilePainter {
public:
    explicit TilePainter(const std::vector<std::string>& titles) : m_titles(titles) {}
    ~TilePainter() {
        if (m_layout) {
            g_object_unref(m_layout);
        }
    }

    void paint(const Cairo::RefPtr<Cairo::Context>& cr, std::size_t index, double w, double h,
               const ItemState& state) {
        ++m_painted;
        if (!m_layout) {
            m_layout = pango_cairo_create_layout(cr->cobj());
            PangoFontDescription* font = pango_font_description_from_string("Sans Bold 12");
            pango_layout_set_font_description(m_layout, font);
            pango_font_description_free(font);
            pango_layout_set_alignment(m_layout, PANGO_ALIGN_CENTER);
            pango_layout_set_ellipsize(m_layout, PANGO_ELLIPSIZE_END);
            pango_layout_set_height(m_layout, -2);
        }
        // The placeholder (black at 26 % over the tile's fill) as one opaque colour.
        roundedRect(cr, 0, 0, w, h, 8);
        cr->set_source_rgb(0x1E * 0.74 / 255.0, 0x29 * 0.74 / 255.0, 0x3B * 0.74 / 255.0);
        cr->fill_preserve();
        cr->save();
        cr->clip();
        auto strip = Cairo::LinearGradient::create(0, h - 46, 0, h);
        strip->add_color_stop_rgba(0, 0, 0, 0, 0);
        strip->add_color_stop_rgba(1, 0, 0, 0, 0xEB / 255.0);
        cr->set_source(strip);
        cr->rectangle(0, h - 46, w, 46);
        cr->fill();
        pango_cairo_update_layout(cr->cobj(), m_layout);
        pango_layout_set_width(m_layout, static_cast<int>((w - 16) * PANGO_SCALE));
        pango_layout_set_text(m_layout, m_titles[index].c_str(), -1);
        int textWidth = 0, textHeight = 0;
        pango_layout_get_pixel_size(m_layout, &textWidth, &textHeight);
        cr->move_to(8, h - 8 - textHeight);
        if (state.selected) {
            cr->set_source_rgb(1, 0xD5 / 255.0, 0x4F / 255.0);
        } else {
            cr->set_source_rgb(1, 1, 1);
        }
        pango_cairo_show_layout(cr->cobj(), m_layout);
        cr->restore();
        double ring = state.focus > 0 ? 1 + 2 * state.focus : (state.selected ? 2 : 1);
        roundedRect(cr, ring / 2, ring / 2, w - ring, h - ring, 8);
        cr->set_line_width(ring);
        if (state.focus > 0 || state.selected) {
            cr->set_source_rgba(1, 0.76, 0.03, state.selected ? 1 : state.focus);
        } else {
            cr->set_source_rgba(1, 1, 1, 0.1);
        }
        cr->stroke();
    }

    std::size_t painted() const { return m_painted; }

private:
    const std::vector<std::string>& m_titles;
    PangoLayout* m_layout = nullptr;
    std::size_t m_painted = 0;
};

void printSlowest(const char* what, std::size_t slowest, const std::vector<double>& cpu,
                  const std::vector<double>& wall, const std::vector<StepCounts>& counts,
                  const std::vector<StepPhases>& phases) {
    std::vector<std::size_t> byCpu(cpu.size());
    std::iota(byCpu.begin(), byCpu.end(), 0);
    std::sort(byCpu.begin(), byCpu.end(),
              [&](std::size_t a, std::size_t b) { return cpu[a] > cpu[b]; });
    for (std::size_t i = 0; i < std::min(slowest, byCpu.size()); ++i) {
        const std::size_t step = byCpu[i];
        const StepCounts& count = counts[step];
        const StepPhases& phase = phases[step];
        std::printf(
            "slow %s step=%zu cpu_ms=%.3f (key=%.3f paint=%.3f sync=%.3f system=%.3f) "
            "wall_ms=%.3f tiles=%zu faults=%ld preempted=%ld server_faults=%ld\n",
            what, step, cpu[step], phase.key, phase.paint, phase.sync, count.systemMs, wall[step],
            count.tiles, count.faults, count.preempted, count.serverFaults);
    }
}

// The median, 99th percentile and worst of each phase's CPU time.
void printPhases(const char* what, const std::vector<StepPhases>& phases) {
    auto figures = [&](double StepPhases::*phase) {
        std::vector<double> values;
        values.reserve(phases.size());
        for (const StepPhases& step : phases) {
            values.push_back(step.*phase);
        }
        std::sort(values.begin(), values.end());
        struct Figures {
            double median, p99, worst;
        };
        return values.empty() ? Figures{0, 0, 0}
                              : Figures{values[values.size() / 2], values[values.size() * 99 / 100],
                                        values.back()};
    };
    const auto key = figures(&StepPhases::key);
    const auto paint = figures(&StepPhases::paint);
    const auto sync = figures(&StepPhases::sync);
    std::printf(
        "%s_phase_cpu_ms median/p99/worst key=%.3f/%.3f/%.3f paint=%.3f/%.3f/%.3f "
        "sync=%.3f/%.3f/%.3f\n",
        what, key.median, key.p99, key.worst, paint.median, paint.p99, paint.worst, sync.median,
        sync.p99, sync.worst);
}

void sendKey(Gtk::Window& window, guint keyval, bool press) {
    GdkEvent* event = gdk_event_new(press ? GDK_KEY_PRESS : GDK_KEY_RELEASE);
    event->key.window = GDK_WINDOW(g_object_ref(window.get_window()->gobj()));
    event->key.keyval = keyval;
    event->key.hardware_keycode = 117;
    event->key.time = GDK_CURRENT_TIME;
    GdkSeat* seat = gdk_display_get_default_seat(gdk_display_get_default());
    gdk_event_set_device(event, gdk_seat_get_keyboard(seat));
    gtk_main_do_event(event);
    gdk_event_free(event);
}

}  // namespace

int main(int argc, char** argv) {
    if (!gtk_init_check(&argc, &argv)) {
        std::fprintf(stderr, "bench_tilegrid: no display (run it under xvfb-run -a)\n");
        return 1;
    }
    Gtk::Main::init_gtkmm_internals();
    int width = 1920, height = 1080;
    bool paintAhead = true;
    std::size_t maxSteps = 0;  // 0: every step down to the last row
    std::size_t slowest = 0;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--no-paint-ahead") {
            paintAhead = false;
        } else if (arg.rfind("--steps=", 0) == 0) {
            maxSteps = std::strtoul(arg.c_str() + 8, nullptr, 10);
        } else if (arg.rfind("--slowest=", 0) == 0) {
            slowest = std::strtoul(arg.c_str() + 10, nullptr, 10);
        } else if (std::sscanf(argv[i], "%dx%d", &width, &height) != 2 || width < 100 ||
                   height < 100) {
            std::fprintf(stderr,
                         "usage: bench_tilegrid [--no-paint-ahead] [--steps=N] [--slowest=N] "
                         "[WIDTHxHEIGHT]\n");
            return 2;
        }
    }

    std::vector<std::string> titles;
    titles.reserve(kItems);
    for (std::size_t i = 0; i < kItems; ++i) {
        titles.push_back("Film " + std::to_string(i + 1) + ": The Long Title of a Movie");
    }

    Gtk::Window window;
    window.set_default_size(width, height);
    Gtk::Box box;
    window.add(box);
    window.show_all();
    pump(300);
    double before = residentMb();

    TilePainter painter(titles);
    TileGrid grid(posterMetrics);
    grid.setPainter([&painter](const Cairo::RefPtr<Cairo::Context>& cr, std::size_t index, double w,
                               double h,
                               const ItemState& state) { painter.paint(cr, index, w, h, state); });
    grid.setItemCount(kItems);
    grid.setPaintAhead(paintAhead);
    grid.setSelectedIndex(7);
    box.pack_start(grid, true, true);
    grid.show_all();
    grid.focusItems();
    pump(300);

    GdkWindow* gdkWindow = window.get_window()->gobj();
    GdkDisplay* display = gdk_display_get_default();
    auto paintOnly = [&] {
        G_GNUC_BEGIN_IGNORE_DEPRECATIONS
        gdk_window_process_updates(gdkWindow, TRUE);
        G_GNUC_END_IGNORE_DEPRECATIONS
    };
    auto paintNow = [&] {
        paintOnly();
        gdk_display_sync(display);
    };
    // Each of the two is timed from a server that has done all that was asked of it before.
    gdk_display_sync(display);
    const pid_t server = xServerPid(display);
    const long firstFaultsStart = serverFaults(server);
    auto firstStart = std::chrono::steady_clock::now();
    const double firstCpuStart = threadCpuMs();
    grid.redrawAll();
    paintNow();
    auto since = [](std::chrono::steady_clock::time_point start) {
        return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
            .count();
    };
    auto drain = [] {
        while (g_main_context_iteration(nullptr, FALSE)) {
        }
    };
    double firstPaint = since(firstStart);
    const double firstPaintCpu = threadCpuMs() - firstCpuStart;
    const long firstPaintFaults = serverFaults(server) - firstFaultsStart;
    drain();
    gdk_display_sync(display);
    const long stepFaultsStart = serverFaults(server);
    auto stepStart = std::chrono::steady_clock::now();
    const double stepCpuStart = threadCpuMs();
    sendKey(window, GDK_KEY_Page_Down, true);
    sendKey(window, GDK_KEY_Page_Down, false);
    paintNow();
    double firstStep = since(stepStart);
    const double firstStepCpu = threadCpuMs() - stepCpuStart;
    const long firstStepFaults = serverFaults(server) - stepFaultsStart;
    drain();
    sendKey(window, GDK_KEY_Home, true);
    sendKey(window, GDK_KEY_Home, false);
    paintNow();
    pump(200);

    std::vector<double> frames;
    std::vector<double> cpu;
    std::vector<StepCounts> counts;
    std::vector<StepPhases> phases;
    auto timeStep = [&](const auto& invalidate) {
        auto start = std::chrono::steady_clock::now();
        const StepCounts countsStart = threadCounts(painter.painted(), server);
        double cpuStart = threadCpuMs();
        sendKey(window, GDK_KEY_Page_Down, true);
        sendKey(window, GDK_KEY_Page_Down, false);
        invalidate();
        const double keyDone = threadCpuMs();
        paintOnly();
        const double paintDone = threadCpuMs();
        gdk_display_sync(display);
        auto end = std::chrono::steady_clock::now();
        frames.push_back(std::chrono::duration<double, std::milli>(end - start).count());
        const double cpuEnd = threadCpuMs();
        cpu.push_back(cpuEnd - cpuStart);
        phases.push_back({keyDone - cpuStart, paintDone - keyDone, cpuEnd - paintDone});
        counts.push_back(threadCounts(painter.painted(), server) - countsStart);
        drain();
    };
    const std::size_t lastRow = grid.layout().rows() - 1;
    while (grid.focusedIndex() / grid.layout().columns() < lastRow &&
           (maxSteps == 0 || frames.size() < maxSteps)) {
        timeStep([] {});
    }
    double after = residentMb();

    // The floor: the same steps in the same window, the grid's place taken by a bare canvas.
    const std::size_t steps = frames.size();
    box.remove(grid);
    Gtk::DrawingArea bare;
    bare.set_can_focus(true);
    box.pack_start(bare, true, true);
    bare.show();
    bare.grab_focus();
    pump(200);
    std::vector<double> gridFrames = std::move(frames);
    std::vector<double> gridCpu = std::move(cpu);
    std::vector<StepCounts> gridCounts = std::move(counts);
    std::vector<StepPhases> gridPhases = std::move(phases);
    frames.clear();
    cpu.clear();
    counts.clear();
    phases.clear();
    while (frames.size() < steps) {
        timeStep([&] { gtk_widget_queue_draw(GTK_WIDGET(window.gobj())); });
    }
    printSlowest("floor", slowest, cpu, frames, counts, phases);
    printSlowest("grid", slowest, gridCpu, gridFrames, gridCounts, gridPhases);
    std::vector<double> floorFrames = std::move(frames);
    std::vector<double> floorCpu = std::move(cpu);
    std::vector<StepPhases> floorPhases = std::move(phases);
    frames = std::move(gridFrames);
    cpu = std::move(gridCpu);

    std::vector<double> sorted = frames;
    std::sort(sorted.begin(), sorted.end());
    double median = sorted.empty() ? 0 : sorted[sorted.size() / 2];
    double worst = sorted.empty() ? 0 : sorted.back();
    double p99 = sorted.empty() ? 0 : sorted[sorted.size() * 99 / 100];
    std::printf("window=%dx%d paint_ahead=%s columns=%d rows=%zu page_rows=%zu steps=%zu\n", width,
                height, paintAhead ? "on" : "off", grid.layout().columns(), grid.layout().rows(),
                grid.layout().rowsPerPage(grid.viewHeight()), frames.size());
    std::printf(
        "first_paint_ms=%.3f first_step_ms=%.3f p99_ms=%.3f cpu_median_ms=%.3f cpu_worst_ms=%.3f "
        "process_rss_mb=%.1f\n",
        firstPaint, firstStep, p99, medianOf(cpu), maxOf(cpu), after);
    std::printf(
        "first_paint_cpu_ms=%.3f first_step_cpu_ms=%.3f first_paint_server_faults=%ld "
        "first_step_server_faults=%ld\n",
        firstPaintCpu, firstStepCpu, firstPaintFaults, firstStepFaults);
    printPhases("grid", gridPhases);
    printPhases("floor", floorPhases);
    auto ratio = [](double value, double floor) { return floor > 0 ? value / floor : 0.0; };
    std::printf(
        "floor_cpu_median_ms=%.3f floor_cpu_worst_ms=%.3f floor_median_ms=%.3f "
        "cpu_over_floor=%.2f wall_over_floor=%.2f\n",
        medianOf(floorCpu), maxOf(floorCpu), medianOf(floorFrames),
        ratio(medianOf(cpu), medianOf(floorCpu)), ratio(median, medianOf(floorFrames)));
    std::printf("items=%zu median_ms=%.3f worst_ms=%.3f rss_mb=%.1f\n", kItems, median, worst,
                after - before);
    return 0;
}

// Global search over a large playlist (the 300,000-entry benchmark playlist): queries typed one
// character at a time, 120 ms apart (faster than the 300 ms debounce), then left to settle.
// The main loop is run one iteration at a time and each iteration is timed, so a handler that
// blocks it shows as a long iteration. Output, one line a query:
//   query="..." results=N keystroke_handler_worst_ms=H keystroke_worst_ms=X
//       settle_to_results_ms=Y settle_worst_block_ms=Z shown_worst_ms=S longest_turn_ms=L
//       window_layouts=W
// and a last line over all queries:
//   search longest_turn_ms=L turns_over_4ms=N window_layouts=W longest_turn_cpu_ms=C
//       turns_over_4ms_cpu=M turns_over_4ms_preempted=P
// keystroke_handler_worst_ms: the longest text change (the field's change handlers), made inside
// a main-loop turn as a key press is; keystroke_worst_ms: the longest main-loop iteration while
// typing (the text changes and redraws of the field);
// settle_to_results_ms: from the iteration in which the debounce fired to the one that put the
// results on screen; settle_worst_block_ms: the longest iteration in that span;
// shown_worst_ms: the longest iteration in the moments after that, which lay out and paint the
// results and take in their pictures; longest_turn_ms: the longest main-loop turn from the first
// character to the end of those moments (the largest of the three); window_layouts: how many
// times the whole window was laid out again in that time (0 when only the result list changes).
// longest_turn_cpu_ms and turns_over_4ms_cpu: the main thread's CPU time in its longest turn and
// how many turns used over 4 ms of it, as on a loaded machine a turn's wall time includes the
// time the thread waited for a processor. turns_over_4ms_preempted: of the turns over 4 ms, those
// that used less CPU than that and in which another thread took the main thread's processor
// (mostly the X server, woken by the requests of that turn and run on the processor that woke
// it): their length is the scheduler's, not the work of the turn.
// Usage: bench_search PLAYLIST.m3u   (on a virtual display under a window manager, as
// scripts/bench runs it: without one, GDK's periodic check for a window manager waits on the X
// server's drawing and shows as a long turn)
#include <gtkmm.h>
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "app/catalogue/m3u_parser.h"
#include "app/library/ui/global_search_screen.h"
#include "engine/navigator.h"

namespace {

using Clock = std::chrono::steady_clock;

double ms(Clock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

constexpr double kTurnTargetMs = 4;
// How long the results are watched once on screen: their layout, first paint and pictures.
constexpr auto kShownSpan = std::chrono::milliseconds(400);

// The main-loop turns of one typed query and what they add up to over all queries.
struct Turns {
    double longest = 0;
    int overTarget = 0;
    int windowLayouts = 0;
    double longestCpu = 0;
    int overTargetCpu = 0;
    int overTargetPreempted = 0;

    void add(double turnMs, double cpuMs, bool preempted) {
        longest = std::max(longest, turnMs);
        if (turnMs > kTurnTargetMs) {
            ++overTarget;
            overTargetPreempted += preempted && cpuMs <= kTurnTargetMs;
        }
        longestCpu = std::max(longestCpu, cpuMs);
        if (cpuMs > kTurnTargetMs) {
            ++overTargetCpu;
        }
    }
};

// The CPU time the calling thread has used.
double threadCpuMs() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1000 + static_cast<double>(now.tv_nsec) / 1e6;
}

// How many times another thread has taken the calling thread's processor.
long involuntarySwitches() {
    rusage usage{};
    getrusage(RUSAGE_THREAD, &usage);
    return usage.ru_nivcsw;
}

Turns allTurns;

// One main-loop iteration (blocking for at most a moment); returns how long it ran.
Clock::duration iterate() {
    const auto start = Clock::now();
    if (!g_main_context_iteration(nullptr, FALSE)) {
        g_usleep(200);
        return Clock::duration::zero();
    }
    return Clock::now() - start;
}

// An iteration while a query is typed or settles: counted in the figures over all queries.
Clock::duration typingIterate() {
    const double cpuStart = threadCpuMs();
    const long switchesStart = involuntarySwitches();
    const Clock::duration took = iterate();
    allTurns.add(ms(took), threadCpuMs() - cpuStart, involuntarySwitches() > switchesStart);
    return took;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: bench_search PLAYLIST.m3u\n");
        return 2;
    }
    auto app = Gtk::Application::create("org.valdora.bench.search", Gio::APPLICATION_NON_UNIQUE);
    gtk_init(nullptr, nullptr);
    Gtk::Main::init_gtkmm_internals();
    std::ifstream in(argv[1], std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    auto parsed = valdora::catalogue::_parseM3UIsolate(text.str());
    auto channels = std::make_shared<const std::vector<valdora::catalogue::ChannelRecord>>(
        std::move(parsed.channels));
    std::printf("entries=%zu\n", channels->size());

    Gtk::Window window;
    window.set_default_size(1280, 720);
    Gtk::Overlay root;
    root.get_style_context()->add_class("valdora-root");
    valdora::engine::Navigator navigator;
    root.add(navigator);
    window.add(root);
    auto screen = std::make_unique<valdora::library::GlobalSearchScreen>(channels, "");
    valdora::library::GlobalSearchScreen* search = screen.get();
    navigator.push(std::move(screen));
    window.show_all();
    bool shown = false;
    search->signalResultsShown().connect([&] { shown = true; });
    int windowLayouts = 0;
    window.signal_size_allocate().connect([&](Gtk::Allocation&) { ++windowLayouts; });

    // Let the window map and the index be made before the first query.
    for (auto until = Clock::now() + std::chrono::seconds(5); Clock::now() < until;) {
        iterate();
    }

    const std::vector<std::string> queries = {"gece", "a", "istanbul 4k", "Şehir Yıldız", "zzzz"};
    for (const std::string& query : queries) {
        search->field().set_text("");
        for (auto until = Clock::now() + std::chrono::milliseconds(500); Clock::now() < until;) {
            iterate();
        }
        shown = false;
        const int layoutsBefore = windowLayouts;
        double keystrokeWorst = 0;
        double handlerWorst = 0;
        // Characters as the user types them (UTF-8 sequences kept whole).
        std::string typed;
        for (std::size_t i = 0; i < query.size();) {
            std::size_t len = 1;
            while (i + len < query.size() && (query[i + len] & 0xC0) == 0x80) {
                ++len;
            }
            typed += query.substr(i, len);
            i += len;
            // The text changes inside a main-loop turn, as a key press does, so that the field's
            // change handlers count in that turn's figures.
            Glib::signal_idle().connect_once(
                [&, text = typed] {
                    const auto keyStart = Clock::now();
                    search->field().set_text(text);
                    handlerWorst = std::max(handlerWorst, ms(Clock::now() - keyStart));
                },
                Glib::PRIORITY_DEFAULT);
            for (auto until = Clock::now() + std::chrono::milliseconds(120);
                 Clock::now() < until;) {
                keystrokeWorst = std::max(keystrokeWorst, ms(typingIterate()));
            }
        }
        // Until the debounce fires: still typing time.
        Clock::time_point settled{};
        double settleWorst = 0;
        const auto deadline = Clock::now() + std::chrono::seconds(10);
        while (!shown && Clock::now() < deadline) {
            const bool before = search->query() == typed;
            const auto took = typingIterate();
            if (!before && search->query() == typed) {
                settled = Clock::now() - took;
            }
            if (settled == Clock::time_point{}) {
                keystrokeWorst = std::max(keystrokeWorst, ms(took));
            } else {
                settleWorst = std::max(settleWorst, ms(took));
            }
        }
        const double settleToResults = shown ? ms(Clock::now() - settled) : -1;
        double shownWorst = 0;
        for (auto until = Clock::now() + kShownSpan; shown && Clock::now() < until;) {
            shownWorst = std::max(shownWorst, ms(typingIterate()));
        }
        std::printf(
            "query=\"%s\" results=%zu keystroke_handler_worst_ms=%.2f keystroke_worst_ms=%.2f "
            "settle_to_results_ms=%.2f settle_worst_block_ms=%.2f shown_worst_ms=%.2f "
            "longest_turn_ms=%.2f window_layouts=%d\n",
            query.c_str(), search->results().size(), handlerWorst, keystrokeWorst, settleToResults,
            settleWorst, shownWorst, std::max({keystrokeWorst, settleWorst, shownWorst}),
            windowLayouts - layoutsBefore);
        std::fflush(stdout);
        allTurns.windowLayouts += windowLayouts - layoutsBefore;
    }
    std::printf(
        "search longest_turn_ms=%.2f turns_over_%.0fms=%d window_layouts=%d "
        "longest_turn_cpu_ms=%.2f turns_over_%.0fms_cpu=%d turns_over_%.0fms_preempted=%d\n",
        allTurns.longest, kTurnTargetMs, allTurns.overTarget, allTurns.windowLayouts,
        allTurns.longestCpu, kTurnTargetMs, allTurns.overTargetCpu, kTurnTargetMs,
        allTurns.overTargetPreempted);
    return 0;
}

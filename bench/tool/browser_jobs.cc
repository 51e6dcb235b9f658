// valdora_bench jobs of the content browser: one grouping run up to the first categories on
// screen, and the cost of a settled search query over every title of the mode.
#include <algorithm>
#include <cstdio>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/browser/browser_grouping.h"
#include "app/browser/browser_state.h"
#include "app/browser/category_rows.h"
#include "app/catalogue/m3u_parser.h"
#include "bench/tool/command.h"
#include "platform/text.h"

namespace valdora::bench {
namespace {

// Measures the content browser from playlist text to the first rows on screen, then the cost of
// searching. One command parses and groups a real playlist, the other makes up its titles; both
// hand a finished grouping to a MainContentScreenState and pass that state to measureSearch. Work
// meant for a worker and work meant for the main loop are timed apart. The state is shared by all
// later steps, and measureSearch changes its sort mode and query, so figures about the first
// screen have to be taken and printed before it runs.
struct Spread {
    double median = 0;
    double max = 0;
};

// Takes a copy because sorting reorders it. The samples must not be empty. For an odd count this
// is the true median (21 samples give index 10); for an even count it is the upper of the two
// middle values.
Spread spreadOf(std::vector<double> samples) {
    std::sort(samples.begin(), samples.end());
    return {samples[samples.size() / 2], samples.back()};
}

// A query typed a letter at a time. Each settled query filters every title off the main loop
// (worker_ms), then the main loop takes the result over as the middle pane asks for it: visible
// titles, sorted, filtered (main_loop_ms). inline_ms is the same filter run on the main loop.
void measureSearch(browser::MainContentScreenState& state) {
    // Prefixes of growing length, in plain ASCII and with the two-byte letter ş, so both kinds of
    // text go through lower-casing and matching.
    const std::vector<std::string> queries = {"a", "ak", "aks", "ş", "şe", "şeh", "zz"};
    for (const char* sort : {"default", "az", "za"}) {
        state._setSortMode(sort);
        // Fresh vectors for each sort mode: 3 rounds of 7 queries give 21 samples in each.
        std::vector<double> worker;
        std::vector<double> mainLoop;
        std::vector<double> inlineMs;
        std::size_t matches = 0;
        for (int round = 0; round < 3; ++round) {
            for (const auto& query : queries) {
                // The same list pointer goes to the filter and then to presetSearchResult, so the
                // result is handed over together with the list it was made from.
                const std::vector<std::string>* list = &state.searchList();
                double t0 = nowMs();
                // The filter gets the lower-cased query, while the state below is given the query
                // as typed. Lower-casing counts as worker time.
                auto result = state.titleTable().filter(*list, platform::text::toLower(query));
                worker.push_back(nowMs() - t0);
                t0 = nowMs();
                state.presetSearchResult(list, query, std::move(result));
                state.setSearchQuery(query);
                const auto& sorted = state._applyTitleSort(state.visibleTitles());
                // Keeping the largest match count also puts the filtered list to use, and shows in
                // the output that the queries found something.
                matches = std::max(matches, state.searchFilter(sorted).size());
                mainLoop.push_back(nowMs() - t0);
                // The query is already set at this point, so this sample leaves out the handover
                // and covers only visible titles, sorting and filtering.
                t0 = nowMs();
                (void)state.searchFilter(state._applyTitleSort(state.visibleTitles()));
                inlineMs.push_back(nowMs() - t0);
            }
        }
        const Spread w = spreadOf(worker);
        const Spread m = spreadOf(mainLoop);
        const Spread i = spreadOf(inlineMs);
        std::printf(
            "{\"job\":\"browser-search\",\"sort\":\"%s\",\"titles\":%zu,"
            "\"worker_median_ms\":%.2f,\"worker_max_ms\":%.2f,\"main_loop_median_ms\":%.3f,"
            "\"main_loop_max_ms\":%.3f,\"inline_median_ms\":%.2f,\"inline_max_ms\":%.2f,"
            "\"most_matches\":%zu}\n",
            sort, state._allTitles().size(), w.median, w.max, m.median, m.max, i.median, i.max,
            matches);
    }
}

const RegisterCommand browser("browser", "MODE PLAYLIST", [](const std::vector<std::string>& args) {
    if (args.size() < 2) {
        throw std::runtime_error("missing arguments");
    }
    const std::string& mode = args[0];
    double start = nowMs();
    const std::string text = readWholeFile(args[1]);
    auto parsed = catalogue::_parseM3UIsolate(text);
    // The records are moved into one immutable shared vector, which the grouping request and the
    // screen state both use without copying the playlist.
    auto channels =
        std::make_shared<const std::vector<catalogue::ChannelRecord>>(std::move(parsed.channels));
    // Covers reading the file, parsing it and wrapping the records, so read_ms of this job is more
    // than disk time.
    const double read = nowMs() - start;

    catalogue::GroupingRequest request{channels, mode, {}, {}};
    start = nowMs();
    // Grouping alone, as a baseline: the gap between grouping_ms and worker_ms is what
    // groupForBrowser adds for the same request. Its title count is reported as well.
    auto plain = catalogue::_groupChannelsIsolate(request);
    const double plainMs = nowMs() - start;

    start = nowMs();
    browser::BrowserGrouping result = browser::groupForBrowser(request, {});
    const double workerMs = nowMs() - start;

    // Built before the clock starts, so main_loop_ms holds only taking over the grouping and
    // preparing the first view.
    browser::MainContentScreenState state(channels, mode, "", std::nullopt);
    start = nowMs();
    // The three parts are moved out, so result must not be read after this call.
    state.applyGrouping(std::move(result.grouped), std::move(result.names),
                        std::move(result.titles));
    const auto rows = browser::categoryRows(state);
    const auto& visible = state.visibleTitles();
    const auto& firstSorted = state._applyTitleSort(visible);
    const double applyMs = nowMs() - start;

    printJobLine("browser-group", args[1], static_cast<long long>(plain.titleCount()), read,
                 workerMs);
    std::printf(
        "{\"job\":\"browser-first-categories\",\"mode\":\"%s\",\"categories\":%zu,"
        "\"titles\":%zu,\"grouping_ms\":%.2f,\"worker_ms\":%.2f,\"main_loop_ms\":%.2f,"
        "\"first_rows\":%zu,\"first_titles\":%zu}\n",
        mode.c_str(), state._grouped.categories.size(), state._allTitles().size(), plainMs,
        workerMs, applyMs, rows.size(), firstSorted.size());

    // Last on purpose: it changes the sort mode and query of the state whose figures were printed
    // above.
    measureSearch(state);
    return 0;
});

// COUNT distinct titles in 30 categories, made up of Turkish and Latin words: the worst case of
// the search, where every title of the mode is searched.
const RegisterCommand synthetic(
    "browser-titles", "COUNT", [](const std::vector<std::string>& args) {
        if (args.empty()) {
            throw std::runtime_error("missing arguments");
        }
        // std::stoul throws when the text does not start with a number.
        const std::size_t count = std::stoul(args[0]);
        const std::vector<std::string> words = {"Aşk",  "Gece",  "Kara",  "Deniz", "Şehir", "Güneş",
                                                "Öfke", "Night", "River", "Storm", "Çiçek", "Sır"};
        catalogue::GroupedCatalogue grouped;
        grouped.categories.resize(30);
        for (std::size_t c = 0; c < grouped.categories.size(); ++c) {
            grouped.categories[c].name = "Kategori " + std::to_string(c);
        }
        for (std::size_t i = 0; i < count; ++i) {
            // The trailing index makes each title distinct, while the two word positions advance
            // at different speeds to vary the pairs. For i = 100 the words are 100 % 12 = 4 and 14
            // % 12 = 2, giving "Şehir Kara 100".
            std::string title = words[i % words.size()] + " " + words[(i / 7) % words.size()] +
                                " " + std::to_string(i);
            catalogue::ChannelRecord entry{{"name", title},
                                           {"url", "http://h/" + std::to_string(i)}};
            // Titles are dealt out in turn, so 100 lands in category 100 % 30 = 10; the divisor
            // has to match the resize above. The record took its own copy of the title earlier, so
            // the move is fine here.
            grouped.categories[i % 30].titles.push_back({std::move(title), {std::move(entry)}});
        }
        double start = nowMs();
        // The table and the names below are both made from grouped, so they must come before it is
        // moved into the state.
        auto table = browser::TitleTable::build(grouped);
        const double tableMs = nowMs() - start;
        // There are no channel records behind this state; its titles arrive through applyGrouping.
        browser::MainContentScreenState state(nullptr, "Movie", "", std::nullopt);
        std::vector<std::string> names;
        for (const auto& category : grouped.categories) {
            names.push_back(category.name);
        }
        start = nowMs();
        state.applyGrouping(std::move(grouped), std::move(names), std::move(table));
        const auto rows = browser::categoryRows(state);
        const double applyMs = nowMs() - start;
        std::printf(
            "{\"job\":\"browser-titles\",\"titles\":%zu,\"table_ms\":%.2f,"
            "\"main_loop_ms\":%.2f,\"rows\":%zu}\n",
            state._allTitles().size(), tableMs, applyMs, rows.size());
        measureSearch(state);
        return 0;
    });

}  // namespace
}  // namespace valdora::bench

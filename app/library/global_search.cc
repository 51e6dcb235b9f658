/*
 * Searches the catalogue by record position and keeps the search history. buildSearchIndex
 * prepares texts in step with the catalogue, so searchCatalogue only has to lower-case the query
 * and scan; entry i of the index stands for record i, so both must come from the same catalogue.
 * History writes share one process-wide state: storeSearchHistory notes the newest list and starts
 * a loop that carries out the writes one after another. Until that loop ends, loadSearchHistory
 * answers from the shared state instead of the store.
 */
#include "app/library/global_search.h"

#include <algorithm>
#include <memory>
#include <unordered_set>

#include "app/catalogue/grouping.h"
#include "platform/task.h"
#include "platform/text.h"

namespace valdora::library {

using catalogue::Field;

std::string seriesTitleOf(const catalogue::ChannelRecord& record) {
    if (std::string_view show = record.get(Field::ShowTitle); !show.empty()) {
        return std::string(show);
    }
    std::string title =
        catalogue::_extractSeriesInfo(record.get(Field::TvgName), record.get(Field::Name))
            .showTitle;
    // The browser lists no show under the placeholder title or a blank one.
    if (title == catalogue::kUntitledSeries || platform::text::trim(title).empty()) {
        return {};
    }
    return title;
}

std::shared_ptr<const SearchIndex> buildSearchIndex(const catalogue::Catalogue& channels) {
    auto index = std::make_shared<SearchIndex>();
    if (!channels) {
        // A null catalogue gives an empty index, not a null pointer, so the result can be
        // dereferenced either way.
        return index;
    }
    index->names.reserve(channels->size());
    index->shows.reserve(channels->size());
    index->series.reserve(channels->size());
    for (const catalogue::ChannelRecord& record : *channels) {
        index->names.push_back(platform::text::toLower(record.get(Field::Name)));
        index->shows.push_back(platform::text::toLower(record.get(Field::ShowTitle)));
        // Other types get an empty string instead of being skipped, which keeps the three lists
        // aligned. The title keeps its case because it is compared for equality, not searched.
        index->series.push_back(record.get(Field::Type) == "Series" ? seriesTitleOf(record)
                                                                    : std::string());
    }
    return index;
}

std::vector<std::uint32_t> searchCatalogue(const catalogue::Catalogue& channels,
                                           const SearchIndex& index, std::string_view query,
                                           std::string_view filter) {
    std::vector<std::uint32_t> found;
    if (query.empty() || !channels) {
        return found;
    }
    const std::string q = platform::text::toLower(query);
    const bool all = filter == "All";
    // The views point into `index.series`, which stays unchanged during the call.
    std::unordered_set<std::string_view> seriesTaken;
    // Stopping at the shorter length means an index built from a null catalogue finds nothing.
    const std::size_t count = std::min(channels->size(), index.series.size());
    for (std::size_t i = 0; i < count; ++i) {
        const catalogue::ChannelRecord& record = (*channels)[i];
        const std::string_view type = record.get(Field::Type);
        if (!all && type != filter) {
            continue;
        }
        const bool nameMatches = index.names[i].find(q) != std::string::npos;
        const bool matches =
            nameMatches || (type != "Live" && index.shows[i].find(q) != std::string::npos);
        if (!matches) {
            continue;
        }
        // This comes after the match, so only a matching record can take its series' place. With
        // "Show S01 E01" and "Show S01 E02", the query "show" lists just the first, while "e02"
        // lists the second.
        if (type == "Series") {
            const std::string_view show = index.series[i];
            if (!show.empty() && !seriesTaken.insert(show).second) {
                continue;
            }
        }
        found.push_back(static_cast<std::uint32_t>(i));
    }
    return found;
}

namespace {

using HistoryWrite = std::optional<std::vector<std::string>>;

// The history writes of the process: whether one is on a worker, the next one waiting and the
// last one asked for, which is the history until the writes have landed.
struct HistoryWrites {
    bool running = false;
    // Two levels of optional: the outer one is empty when nothing waits, the inner one when the
    // waiting write is a removal of the key.
    std::optional<HistoryWrite> waiting;
    HistoryWrite latest;
};

HistoryWrites& historyWrites() {
    // There is no lock, so this state belongs to the main loop; the worker gets only its own
    // connection and list.
    static HistoryWrites writes;
    return writes;
}

void writeHistory(platform::SettingsStore& store, const HistoryWrite& history) {
    if (history) {
        store.setStringList(kSearchHistoryKey, *history);
    } else {
        store.remove(kSearchHistoryKey);
    }
}

platform::Task<void> runHistoryWrites() {
    HistoryWrites& writes = historyWrites();
    writes.running = true;
    // Checked again after each write, so a request made during the wait is picked up by this same
    // loop.
    while (writes.waiting) {
        HistoryWrite history = std::move(*writes.waiting);
        // Emptied before the wait, so that a newer request can take the slot. If A is being
        // written when B and then C are asked for, A and C land and B is replaced.
        writes.waiting.reset();
        // The worker writes through a connection of its own: on the main one its write could
        // land inside another writer's transaction and be rolled back with it.
        std::shared_ptr<platform::SettingsStore> own = platform::settings().connectAgain();
        if (!own) {
            // Without a second connection the write happens right here, on the main one, and
            // blocks until it is done.
            writeHistory(platform::settings(), history);
            continue;
        }
        auto write = platform::onWorker(
            [own = std::move(own), history = std::move(history)] { writeHistory(*own, history); });
        co_await write;
    }
    writes.running = false;
}

}  // namespace

void storeSearchHistory(HistoryWrite history) {
    HistoryWrites& writes = historyWrites();
    // Copied first, because the next line moves `history` away.
    writes.latest = history;
    writes.waiting = std::move(history);
    // A second loop could have two writes on workers at once, and the older one might land last.
    if (!writes.running) {
        runHistoryWrites().detach();
    }
}

bool searchHistoryWritePending() {
    const HistoryWrites& writes = historyWrites();
    return writes.running || writes.waiting.has_value();
}

std::vector<std::string> loadSearchHistory(const platform::SettingsStore& store) {
    if (searchHistoryWritePending()) {
        // A pending removal has no list in `latest` and reads as an empty history.
        return historyWrites().latest.value_or(std::vector<std::string>{});
    }
    return store.getStringList(kSearchHistoryKey).value_or(std::vector<std::string>{});
}

std::vector<std::string> historyWith(std::vector<std::string> history, std::string_view text) {
    const std::string trimmed = platform::text::trim(text);
    if (trimmed.empty()) {
        return history;
    }
    // The comparison is exact, so "News" and "news" stay two entries. {a, b} with " b " becomes
    // {b, a}.
    auto same = std::find(history.begin(), history.end(), trimmed);
    if (same != history.end()) {
        history.erase(same);
    }
    history.insert(history.begin(), trimmed);
    // The newest entry is in front, so cutting the tail drops the oldest.
    if (history.size() > kSearchHistoryLimit) {
        history.resize(kSearchHistoryLimit);
    }
    return history;
}

}  // namespace valdora::library

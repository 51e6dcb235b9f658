/*
 * Chooses the middle pane's view and prepares the title lists for the grid and the live list. Both
 * lists are sorted first and searched second; the grid then drops titles without entries. The
 * grid's memo is split between the caller's key and cache and a copy of the input kept here, while
 * the live list's memo lies wholly in the object. Results are returned by reference into those
 * memos, so a later recomputation changes what an earlier caller still holds.
 */
#include "app/browser/middle_view.h"

#include <algorithm>

#include "app/browser/series_entries.h"
#include "platform/text.h"

namespace valdora::browser {

using catalogue::ChannelRecord;
using catalogue::Field;

namespace {

constexpr std::string_view kContinueKey = "__continue__";

std::string memoKey(const MiddleTitles::Inputs& inputs) {
    // The grouped catalogue's generation is part of the key: after a regrouping the same
    // category can hold other titles.
    return gridTitlesKey(inputs.selectedCategory, inputs.searchQuery, inputs.sortMode) + "|" +
           std::to_string(inputs.groupedGeneration);
}

}  // namespace

MiddleView decideMiddleView(std::string_view selectedCategory,
                            const std::optional<std::vector<ChannelRecord>>& selectedEntries,
                            std::string_view mode) {
    // Tested first, so this category wins even while a title is open.
    if (selectedCategory == kContinueKey) {
        return MiddleView::ContinueWatching;
    }
    // A series opens the panel even with one entry, judged by its first entry; a single entry of
    // another type falls through to the list or grid.
    if (selectedEntries && !selectedEntries->empty() &&
        (selectedEntries->front().get(Field::Type) == "Series" || selectedEntries->size() >= 2)) {
        return MiddleView::EntriesPanel;
    }
    if (mode == "Live") {
        return MiddleView::LiveList;
    }
    return MiddleView::PosterGrid;
}

std::vector<std::string> filterTitlesBySearch(const std::vector<std::string>& titles,
                                              std::string_view query) {
    if (query.empty()) {
        return titles;
    }
    const std::string needle = platform::text::toLower(query);
    std::vector<std::string> kept;
    for (const auto& title : titles) {
        if (platform::text::toLower(title).find(needle) != std::string::npos) {
            kept.push_back(title);
        }
    }
    return kept;
}

std::string gridTitlesKey(std::string_view selectedCategory, std::string_view searchQuery,
                          std::string_view sortMode) {
    std::string key;
    // The 2 is for the separators: "Drama", "war" and "az" give "Drama|war|az", 12 characters.
    key.reserve(selectedCategory.size() + searchQuery.size() + sortMode.size() + 2);
    key.append(selectedCategory).append("|").append(searchQuery).append("|").append(sortMode);
    return key;
}

std::string firstSeasonOf(const std::vector<ChannelRecord>& entries) {
    // An empty current season never matches, so the first sorted one is taken: entries of "10" and
    // "2" give "2".
    return chooseSeason({}, seasonsOf(entries));
}

std::vector<std::string> MiddleTitles::sortedAndFiltered(const Inputs& inputs, const Sort& sort,
                                                         const Search& search) {
    ++m_computeCount;
    // The sort may hand back the input itself or a kept copy, so the result is returned by value
    // and gridTitles can erase from it without touching either.
    const std::vector<std::string>& sorted = sort(inputs.titles);
    if (inputs.searchQuery.empty()) {
        return sorted;
    }
    return search(sorted);
}

const std::vector<std::string>& MiddleTitles::gridTitles(
    const Inputs& inputs, const Sort& sort, const Search& search, const HasEntries& hasEntries,
    std::optional<std::string>& filteredTitlesKey, std::vector<std::string>& filteredTitlesCache) {
    std::string key = memoKey(inputs);
    // The key names no titles, so the input is compared as well. A key set to none equals no
    // string and forces a fresh computation.
    if (filteredTitlesKey == key && m_gridInput == inputs.titles) {
        return filteredTitlesCache;
    }
    std::vector<std::string> titles = sortedAndFiltered(inputs, sort, search);
    std::erase_if(titles, [&](const std::string& title) { return !hasEntries(title); });
    // The memo is written after the callbacks have run, so one that throws leaves the earlier memo
    // intact.
    filteredTitlesCache = std::move(titles);
    filteredTitlesKey = std::move(key);
    m_gridInput = inputs.titles;
    return filteredTitlesCache;
}

const std::vector<std::string>& MiddleTitles::liveTitles(const Inputs& inputs, const Sort& sort,
                                                         const Search& search) {
    std::string key = memoKey(inputs);
    // Clearing the grid's key has no effect here; this memo gives way only to a changed key or
    // changed titles.
    if (m_liveValid && m_liveKey == key && m_liveInput == inputs.titles) {
        return m_liveResult;
    }
    m_liveResult = sortedAndFiltered(inputs, sort, search);
    m_liveKey = std::move(key);
    m_liveInput = inputs.titles;
    m_liveValid = true;
    return m_liveResult;
}

}  // namespace valdora::browser

// What the content browser's middle pane shows, and the titles it shows them for: sorted,
// filtered by the search text and, for the poster grid, reduced to titles that have entries,
// memoised per category, search text and sort mode.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/catalogue/channel_record.h"

namespace valdora::browser {

enum class MiddleView {
    ContinueWatching,  // the continue-watching view
    EntriesPanel,      // the opened title with its seasons and episodes
    LiveList,          // the live channel list
    PosterGrid,        // the continue-watching strip above the poster grid
};

// The decision, in order: "__continue__" selected; an opened title that is a series or has two
// or more entries; "Live" mode; otherwise the grid.
[[nodiscard]] MiddleView decideMiddleView(
    std::string_view selectedCategory,
    const std::optional<std::vector<catalogue::ChannelRecord>>& selectedEntries,
    std::string_view mode);

// The titles whose lower-case form contains the lower-case `query` as a plain substring, in
// their order; all of them for an empty query.
[[nodiscard]] std::vector<std::string> filterTitlesBySearch(const std::vector<std::string>& titles,
                                                            std::string_view query);

// The memo key of the grid's titles: category, search text and sort mode.
[[nodiscard]] std::string gridTitlesKey(std::string_view selectedCategory,
                                        std::string_view searchQuery, std::string_view sortMode);

// The season a freshly opened title starts on: the lowest of the entries' "season" values by
// integer value ("1" for an entry without one or with an empty one, 0 for one that is not an
// integer); "1" for none.
[[nodiscard]] std::string firstSeasonOf(const std::vector<catalogue::ChannelRecord>& entries);

// Prepares the middle pane's titles: sorted, filtered by the search text and, for the grid,
// reduced to titles that have entries. A result is reused while the handed-over titles, the
// category, the search text, the sort mode and the grouped catalogue stay the same.
class MiddleTitles {
public:
    using Sort = std::function<const std::vector<std::string>&(const std::vector<std::string>&)>;
    // The titles that match the search text (filterTitlesBySearch, or a faster equal).
    using Search = std::function<std::vector<std::string>(const std::vector<std::string>&)>;
    using HasEntries = std::function<bool(const std::string&)>;

    struct Inputs {
        const std::vector<std::string>& titles;  // handed over by the screen's build
        std::string_view selectedCategory;
        std::string_view searchQuery;
        std::string_view sortMode;
        // Raised whenever the grouped catalogue is replaced.
        std::uint64_t groupedGeneration = 0;
    };

    // The grid's titles. `filteredTitlesKey` and `filteredTitlesCache` are the screen's memo:
    // a key set to none (a favourite toggle, a sort change) makes the next call compute afresh.
    const std::vector<std::string>& gridTitles(const Inputs& inputs, const Sort& sort,
                                               const Search& search, const HasEntries& hasEntries,
                                               std::optional<std::string>& filteredTitlesKey,
                                               std::vector<std::string>& filteredTitlesCache);

    // The live list's titles: sorted and filtered, titles without entries kept.
    const std::vector<std::string>& liveTitles(const Inputs& inputs, const Sort& sort,
                                               const Search& search);

    // How many times titles were computed afresh.
    std::uint64_t computeCount() const { return m_computeCount; }

private:
    std::vector<std::string> sortedAndFiltered(const Inputs& inputs, const Sort& sort,
                                               const Search& search);

    std::vector<std::string> m_gridInput;
    std::string m_liveKey;
    bool m_liveValid = false;
    std::vector<std::string> m_liveInput;
    std::vector<std::string> m_liveResult;
    std::uint64_t m_computeCount = 0;
};

}  // namespace valdora::browser

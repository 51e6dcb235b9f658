// The content browser's state record: the screen's inputs and every field that the browser's
// parts read and write, with the headless rules over them (visible titles, selection, sorting,
// searching, category favourites, applying a grouping result).
#pragma once

#include <nlohmann/json.hpp>

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/base/debounce.h"
#include "app/browser/series_episodes.h"
#include "app/browser/title_table.h"
#include "app/browser/tmdb_artwork.h"
#include "app/catalogue/channel_record.h"
#include "app/catalogue/grouping.h"

namespace valdora::browser {

inline constexpr std::string_view kContinueCategory = "__continue__";
inline constexpr std::string_view kFavsCategory = "__favs__";
inline constexpr std::string_view kForYouCategory = "__foryou__";
inline constexpr std::string_view kAllCategory = "__all__";

inline constexpr unsigned kSearchDebounceMs = 250;
inline constexpr unsigned kCoverDebounceMs = 150;

// A watch-history entry with its plain "url" and its resume point in whole seconds.
struct ContinueWatchingItem {
    std::vector<std::pair<std::string, std::string>> members;
    std::int64_t position = 0;
    std::int64_t duration = 0;
};

// What a whole-category favourite toggle did.
enum class CategoryFavoriteChange { None, Added, Removed };

struct MainContentScreenState {
    // The screen's inputs.
    catalogue::Catalogue allChannels;
    std::string mode;
    std::string profileUrl;
    std::optional<std::string> openShowTitle;

    catalogue::GroupedCatalogue _grouped;
    bool _loading = true;
    std::vector<std::string> _categoryNames;
    std::vector<catalogue::ChannelRecord> _favorites;
    std::vector<std::string> _favTitles;
    std::string _selectedCategory;
    std::string _searchQuery;
    std::optional<std::vector<catalogue::ChannelRecord>> _selectedEntries;
    std::string _selectedTitle;
    std::optional<catalogue::ChannelRecord> _selectedItem;
    std::string _selectedSeason = "1";
    bool _closing = false;
    // The three TMDB caches and `_enrichingPosters`; shared with a poster run, which outlives
    // the screen.
    std::shared_ptr<TmdbArtwork> _tmdb;
    // `_seriesEpisodeCache` and `_episodeFetchesInFlight`, shared with fetches that outlive
    // the screen.
    std::shared_ptr<SeriesEpisodeStore> _seriesEpisodes = std::make_shared<SeriesEpisodeStore>();
    std::optional<std::string> _resolvingSeries;
    std::vector<ContinueWatchingItem> _continueWatching;
    nlohmann::ordered_map<std::string, std::string> _vodRatings;
    std::vector<std::string> _recommendations;
    // Number of the newest recommendation refresh; only its result is applied.
    std::uint64_t _recommendationRun = 0;
    base::Debounce _searchDebounce;
    std::vector<std::string> _filteredTitlesCache;
    std::optional<std::string> _filteredTitlesKey;
    base::Debounce _coverDebounce;
    std::int64_t _enterDownAt = 0;
    double _leftPaneWidth = 220;
    double _midFraction = 0.46;
    bool _openShowHandled = false;
    std::string _sortMode = "default";
    std::optional<std::vector<std::string>> _sortedTitlesCache;
    std::optional<std::string> _sortedTitlesKey;
    // The titles of `_grouped` with their search and sort forms.
    std::shared_ptr<const TitleTable> _allTitlesCache;
    std::int64_t _allTitlesSignature = -1;

    // Raised whenever `_grouped` is replaced; every memo of the catalogue keys on it.
    std::uint64_t _groupedGeneration = 0;
    // Number of the newest grouping run; only its result is applied.
    std::uint64_t _groupingRun = 0;

    MainContentScreenState(catalogue::Catalogue allChannels, std::string mode,
                           std::string profileUrl, std::optional<std::string> openShowTitle);

    [[nodiscard]] bool _showAllCategory() const;
    [[nodiscard]] bool _showFavsCategory() const;
    // The empty view offers the category manager while the mode has categories that the
    // user's choices hid, so that hiding every one never locks the user out of them.
    [[nodiscard]] bool emptyViewManagesCategories() const;
    [[nodiscard]] std::string _sortPrefKey() const;

    // Every title of `_grouped` once, in order of first occurrence; callers must not change it.
    [[nodiscard]] const std::vector<std::string>& _allTitles();
    // The titles with their search and sort forms, built again when the catalogue changed.
    // While a table is awaited it is built here at once: the screen asks only once it arrived.
    [[nodiscard]] const TitleTable& titleTable();
    // The title table of the current catalogue is at hand.
    [[nodiscard]] bool titleTableReady() const;
    // The catalogue was applied before its title table, which has not arrived yet.
    [[nodiscard]] bool awaitingTitleTable() const;
    // The middle pane's list needs the awaited table: a search query is set, or the titles are
    // shown in an A → Z or Z → A order.
    [[nodiscard]] bool titlesWaitForTable() const;
    // The distinct titles of an awaited table, for building it on a worker; null otherwise.
    [[nodiscard]] std::shared_ptr<const std::vector<std::string>> awaitedTitles() const {
        return awaitingTitleTable() ? m_awaitedTitles : nullptr;
    }
    // The table built for the catalogue of `generation`; ignored (false) once a newer grouping
    // was applied.
    bool installTitleTable(std::shared_ptr<const TitleTable> table, std::uint64_t generation);
    // Some category of `_grouped` holds `title`.
    [[nodiscard]] bool hasTitle(std::string_view title);

    // `titles` in the current order: the input itself or a cached list; callers must not
    // change it.
    [[nodiscard]] const std::vector<std::string>& _applyTitleSort(
        const std::vector<std::string>& titles);
    // The titles of `titles`, in order, whose lower-case form holds the lower-cased query.
    [[nodiscard]] std::vector<std::string> searchFilter(const std::vector<std::string>& titles);

    // The list handed to the middle pane: every title while a search query is set, else the
    // titles of the selected category or special row.
    [[nodiscard]] const std::vector<std::string>& visibleTitles();

    // The list a search filters: every title in the current order.
    [[nodiscard]] const std::vector<std::string>& searchList() {
        return _applyTitleSort(_allTitles());
    }
    // A search result computed off the main loop for `list` and `query`; the next searchFilter()
    // of that list under that query hands it over instead of filtering again.
    void presetSearchResult(const std::vector<std::string>* list, std::string query,
                            std::vector<std::string> result);

    // The whole field text as typed becomes the query.
    void setSearchQuery(std::string query) { _searchQuery = std::move(query); }
    void _selectCategory(std::string key);
    // Stores the sort order in memory and drops the sorted lists (the caller stores the key).
    void _setSortMode(std::string value);
    // The stored sort text applied: only "az" and "za" change the default. Returns whether it
    // changed the order.
    bool applyStoredSortMode(const std::optional<std::string>& stored);

    // Starts a grouping run; returns its number.
    std::uint64_t startGroupingRun() { return ++_groupingRun; }
    [[nodiscard]] bool isNewestRun(std::uint64_t run) const { return run == _groupingRun; }
    // A grouping result in display order: replaces `_grouped`, fixes the selection and the
    // favourite titles. `titles` is the result's title table, when already built.
    void applyGrouping(catalogue::GroupedCatalogue grouped, std::vector<std::string> names,
                       std::shared_ptr<const TitleTable> titles);
    // The same before the title table: `titles` are the result's distinctTitles(), and the
    // table is awaited through installTitleTable().
    void applyGrouping(catalogue::GroupedCatalogue grouped, std::vector<std::string> names,
                       std::vector<std::string> titles);

    [[nodiscard]] bool _isCategoryAllFavorited(std::string_view name) const;
    // Marks every entry of the category as a favourite, or unmarks all of them when they all
    // are; the caller stores the list and tells the user.
    CategoryFavoriteChange _toggleCategoryFavorite(std::string_view name);
    void _recomputeFavTitles();
    // After one entry was marked or unmarked: the favourite titles again, the middle pane's list
    // dropped, and the first category instead of an emptied "__favs__".
    void _afterFavoriteToggle();

private:
    [[nodiscard]] std::int64_t titlesSignature() const;
    [[nodiscard]] std::string effectiveSortOrder() const;
    [[nodiscard]] std::vector<catalogue::ChannelRecord> categoryEntries(
        std::string_view name) const;
    void selectFirstCategoryIfFavsEmpty();
    void replaceGrouped(catalogue::GroupedCatalogue grouped, std::vector<std::string> names);
    void fixSelectionAfterGrouping();

    struct PresetSearch {
        std::uint64_t generation = 0;
        const std::vector<std::string>* list = nullptr;
        std::string query;
        std::vector<std::string> result;
    };

    std::uint64_t m_tableGeneration = 0;
    std::shared_ptr<const std::vector<std::string>> m_awaitedTitles;
    std::uint64_t m_awaitedGeneration = 0;
    std::optional<PresetSearch> m_presetSearch;
    std::vector<std::string> m_visible;
};

}  // namespace valdora::browser

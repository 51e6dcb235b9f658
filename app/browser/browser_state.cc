/*
 * Holds what the content browser shows for one mode: the grouped catalogue, selection, search,
 * sorting and favourites, with the lists derived from them. Each new grouping raises
 * _groupedGeneration, against which the title table is checked before reuse. The table comes with
 * the grouping, later through installTitleTable(), or from titleTable() on demand; while a later
 * one is awaited, the plain title list given to applyGrouping() stands in. visibleTitles() picks
 * the list for the selection; searchFilter() and _applyTitleSort() then work on the list they are
 * passed.
 */
#include "app/browser/browser_state.h"

#include <algorithm>
#include <unordered_set>

#include "app/browser/pane_layout.h"
#include "app/catalogue/favorites.h"
#include "platform/text.h"

namespace valdora::browser {

using catalogue::ChannelRecord;
using catalogue::Field;

MainContentScreenState::MainContentScreenState(catalogue::Catalogue allChannels, std::string mode,
                                               std::string profileUrl,
                                               std::optional<std::string> openShowTitle)
    : allChannels(std::move(allChannels)),
      mode(std::move(mode)),
      profileUrl(std::move(profileUrl)),
      openShowTitle(std::move(openShowTitle)) {
    // `this->` matters: the plain name is the constructor parameter, which has already been moved
    // from.
    _midFraction = _defaultMidFraction(this->mode);
}

// With a single category, a list of all titles would only repeat it.
bool MainContentScreenState::_showAllCategory() const {
    return mode != "Favs" && _grouped.categories.size() > 1;
}

bool MainContentScreenState::_showFavsCategory() const {
    return mode != "Favs" && !_favTitles.empty();
}

// Tells a mode without categories from one whose categories are all hidden or moved away: in the
// second case _categoryNames still lists them.
bool MainContentScreenState::emptyViewManagesCategories() const {
    return mode != "Favs" && !_loading && _grouped.categories.empty() && !_categoryNames.empty();
}

std::string MainContentScreenState::_sortPrefKey() const {
    return "title_sort_" + mode;
}

// A cheap fingerprint of the grouping's shape, in unsigned arithmetic so that overflow wraps. Two
// categories with 3 and 5 titles give (2 * 31 + 3) * 31 + 5 = 2020. Other titles in the same
// numbers give the same value, hence the generation is compared beside it.
std::int64_t MainContentScreenState::titlesSignature() const {
    std::uint64_t signature = _grouped.categories.size();
    for (const auto& category : _grouped.categories) {
        signature = signature * 31 + category.titles.size();
    }
    return static_cast<std::int64_t>(signature);
}

// Builds the table in the calling thread if the cached one does not belong to the current
// grouping. Doing so also ends the waiting state, so a table that a worker delivers afterwards is
// refused. The reference must not be kept across a new grouping, since a rebuild replaces the
// table.
const TitleTable& MainContentScreenState::titleTable() {
    const std::int64_t signature = titlesSignature();
    if (!_allTitlesCache || signature != _allTitlesSignature ||
        m_tableGeneration != _groupedGeneration) {
        _allTitlesCache = TitleTable::build(_grouped);
        _allTitlesSignature = signature;
        m_tableGeneration = _groupedGeneration;
    }
    return *_allTitlesCache;
}

bool MainContentScreenState::titleTableReady() const {
    return _allTitlesCache && m_tableGeneration == _groupedGeneration &&
           _allTitlesSignature == titlesSignature();
}

// The generation check ignores a title list left from another grouping, and the last test ends the
// wait as soon as a table exists, wherever it came from.
bool MainContentScreenState::awaitingTitleTable() const {
    return m_awaitedTitles && m_awaitedGeneration == _groupedGeneration && !titleTableReady();
}

// True while the current view needs the awaited table, for a search or an alphabetical order.
// Going on regardless would make titleTable() build the whole table on the spot. Recommendations
// keep their own order and need no table unless a search is active.
bool MainContentScreenState::titlesWaitForTable() const {
    if (!awaitingTitleTable()) {
        return false;
    }
    if (!_searchQuery.empty()) {
        return true;
    }
    const std::string order = effectiveSortOrder();
    return _selectedCategory != kForYouCategory && (order == "az" || order == "za");
}

bool MainContentScreenState::installTitleTable(std::shared_ptr<const TitleTable> table,
                                               std::uint64_t generation) {
    // A table made for generation 4 that arrives when the grouping is at 5 is dropped here, as is
    // one that an on-demand build has overtaken.
    if (!table || generation != _groupedGeneration || !awaitingTitleTable()) {
        return false;
    }
    _allTitlesCache = std::move(table);
    _allTitlesSignature = titlesSignature();
    m_tableGeneration = _groupedGeneration;
    m_awaitedTitles.reset();
    _sortedTitlesKey.reset();
    _filteredTitlesKey.reset();
    return true;
}

// Pass the returned reference on, not a copy: searchFilter() and _applyTitleSort() recognise a
// list by its address.
const std::vector<std::string>& MainContentScreenState::_allTitles() {
    if (awaitingTitleTable()) {
        return *m_awaitedTitles;
    }
    return titleTable().titles();
}

bool MainContentScreenState::hasTitle(std::string_view title) {
    if (awaitingTitleTable()) {
        return std::find(m_awaitedTitles->begin(), m_awaitedTitles->end(), title) !=
               m_awaitedTitles->end();
    }
    return titleTable().indexOf(title) >= 0;
}

// Series without an explicit choice are sorted from A to Z; _sortMode itself keeps "default".
std::string MainContentScreenState::effectiveSortOrder() const {
    if (_sortMode == "default" && mode == "Series") {
        return "az";
    }
    return _sortMode;
}

// Returns the given list itself, one of the table's ready orders or the cached sorted copy. The
// result is therefore valid only as long as `titles`, the table and that cache stay unchanged.
const std::vector<std::string>& MainContentScreenState::_applyTitleSort(
    const std::vector<std::string>& titles) {
    if (_selectedCategory == kForYouCategory) {
        return titles;
    }
    const std::string order = effectiveSortOrder();
    if (order != "az" && order != "za") {
        return titles;
    }
    const bool ascending = order == "az";
    if (titles.empty()) {
        return titles;
    }
    const TitleTable& table = titleTable();
    // Compares addresses, not contents: for the table's own full list both orders already exist
    // and no sorting is needed.
    if (&titles == &table.titles()) {
        return ascending ? table.ascending() : table.descending();
    }
    // For category "News", no search, order "az", 12 titles and generation 3 the key is
    // "News||az|12|3".
    std::string key = _selectedCategory + "|" + _searchQuery + "|" + order + "|" +
                      std::to_string(titles.size()) + "|" + std::to_string(_groupedGeneration);
    if (_sortedTitlesCache && _sortedTitlesKey == key) {
        return *_sortedTitlesCache;
    }
    // Titles of the catalogue compare by their precomputed rank; any other title needs its form.
    std::vector<std::int64_t> ranks;
    ranks.reserve(titles.size());
    bool allKnown = true;
    for (const auto& title : titles) {
        const std::int64_t index = table.indexOf(title);
        if (index < 0) {
            // One unknown title sends the whole list to the slower branch, because a rank and a
            // text key cannot be compared with each other.
            allKnown = false;
            break;
        }
        ranks.push_back(table.rank(static_cast<std::size_t>(index)));
    }
    // Positions are sorted instead of titles, so ranks and keys stay addressable by the original
    // index: ranks 7, 2, 5 in ascending order give positions 1, 2, 0.
    std::vector<std::size_t> positions(titles.size());
    for (std::size_t i = 0; i < positions.size(); ++i) {
        positions[i] = i;
    }
    if (allKnown) {
        std::sort(positions.begin(), positions.end(), [&](std::size_t a, std::size_t b) {
            return ascending ? ranks[a] < ranks[b] : ranks[a] > ranks[b];
        });
    } else {
        std::vector<std::u16string> keys;
        keys.reserve(titles.size());
        for (const auto& title : titles) {
            keys.push_back(titleSortKey(title));
        }
        // Descending order swaps the operands instead of reversing the result, so titles with
        // equal keys keep their incoming order in both directions.
        std::stable_sort(positions.begin(), positions.end(), [&](std::size_t a, std::size_t b) {
            return ascending ? keys[a] < keys[b] : keys[b] < keys[a];
        });
    }
    std::vector<std::string> sorted;
    sorted.reserve(titles.size());
    for (std::size_t i : positions) {
        sorted.push_back(titles[i]);
    }
    _sortedTitlesCache = std::move(sorted);
    _sortedTitlesKey = std::move(key);
    return *_sortedTitlesCache;
}

// Leaves a finished search result for a later searchFilter() call. `list` only identifies the list
// that was searched; its contents are not read.
void MainContentScreenState::presetSearchResult(const std::vector<std::string>* list,
                                                std::string query,
                                                std::vector<std::string> result) {
    m_presetSearch = PresetSearch{_groupedGeneration, list, std::move(query), std::move(result)};
}

std::vector<std::string> MainContentScreenState::searchFilter(
    const std::vector<std::string>& titles) {
    if (_searchQuery.empty() || titles.empty()) {
        return titles;
    }
    // The preset counts only for the same grouping, the same list object and the same query. It is
    // moved out and dropped, so a second identical call filters through the table.
    if (m_presetSearch && m_presetSearch->generation == _groupedGeneration &&
        m_presetSearch->list == &titles && m_presetSearch->query == _searchQuery) {
        std::vector<std::string> result = std::move(m_presetSearch->result);
        m_presetSearch.reset();
        return result;
    }
    return titleTable().filter(titles, platform::text::toLower(_searchQuery));
}

// A search covers the whole catalogue, whatever category is selected. For the other selections the
// reference points to m_visible, which the next call may overwrite.
const std::vector<std::string>& MainContentScreenState::visibleTitles() {
    if (!_searchQuery.empty() || _selectedCategory == kAllCategory) {
        return _allTitles();
    }
    m_visible.clear();
    if (_selectedCategory == kFavsCategory) {
        m_visible = _favTitles;
    } else if (_selectedCategory == kForYouCategory) {
        m_visible = _recommendations;
    } else if (_selectedCategory != kContinueCategory) {
        // A name missing from the grouping leaves the list empty, and so does kContinueCategory,
        // which the condition above keeps out of this lookup.
        if (const auto* category = _grouped.find(_selectedCategory)) {
            m_visible.reserve(category->titles.size());
            for (const auto& group : category->titles) {
                m_visible.push_back(group.title);
            }
        }
    }
    return m_visible;
}

void MainContentScreenState::_selectCategory(std::string key) {
    _selectedCategory = std::move(key);
    _selectedEntries.reset();
    // Without this the new selection would not show, since visibleTitles() prefers a running
    // search to the category.
    _searchQuery.clear();
}

void MainContentScreenState::_setSortMode(std::string value) {
    _sortMode = std::move(value);
    _sortedTitlesKey.reset();
    _filteredTitlesKey.reset();
}

// Takes over only "az" or "za". A missing value, another text or the order already set returns
// false and leaves the caches alone, so true means that the order has changed.
bool MainContentScreenState::applyStoredSortMode(const std::optional<std::string>& stored) {
    if (!stored || (*stored != "az" && *stored != "za") || *stored == _sortMode) {
        return false;
    }
    _setSortMode(*stored);
    return true;
}

void MainContentScreenState::replaceGrouped(catalogue::GroupedCatalogue grouped,
                                            std::vector<std::string> names) {
    _loading = false;
    _categoryNames = std::move(names);
    _grouped = std::move(grouped);
    // The old title table stays in its cache, but the raised generation keeps titleTable() and
    // titleTableReady() from accepting it.
    ++_groupedGeneration;
    _sortedTitlesKey.reset();
    _filteredTitlesKey.reset();
    m_awaitedTitles.reset();
}

void MainContentScreenState::applyGrouping(catalogue::GroupedCatalogue grouped,
                                           std::vector<std::string> names,
                                           std::shared_ptr<const TitleTable> titles) {
    replaceGrouped(std::move(grouped), std::move(names));
    // Must precede fixSelectionAfterGrouping(), whose check of favourite titles would otherwise
    // build a table of its own. A null pointer leaves the table to be built on demand.
    if (titles) {
        _allTitlesCache = std::move(titles);
        _allTitlesSignature = titlesSignature();
        m_tableGeneration = _groupedGeneration;
    }
    fixSelectionAfterGrouping();
}

void MainContentScreenState::applyGrouping(catalogue::GroupedCatalogue grouped,
                                           std::vector<std::string> names,
                                           std::vector<std::string> titles) {
    replaceGrouped(std::move(grouped), std::move(names));
    // Set before the selection is fixed, so that the favourite titles are checked against this
    // list instead of triggering a table build.
    m_awaitedTitles = std::make_shared<const std::vector<std::string>>(std::move(titles));
    m_awaitedGeneration = _groupedGeneration;
    fixSelectionAfterGrouping();
}

// A selection the new grouping does not hold moves to its first category, or becomes empty if
// there is none. Favourite titles are derived again because they depend on which titles the
// catalogue holds.
void MainContentScreenState::fixSelectionAfterGrouping() {
    if (!_grouped.find(_selectedCategory)) {
        _selectedCategory =
            _grouped.categories.empty() ? std::string() : _grouped.categories.front().name;
    }
    _recomputeFavTitles();
}

std::vector<ChannelRecord> MainContentScreenState::categoryEntries(std::string_view name) const {
    std::vector<ChannelRecord> entries;
    if (const auto* category = _grouped.find(name)) {
        for (const auto& group : category->titles) {
            entries.insert(entries.end(), group.entries.begin(), group.entries.end());
        }
    }
    return entries;
}

// False for an unknown category, for one without entries and when there are no favourites. Entries
// are matched by address, so one without an address counts as not favourite.
bool MainContentScreenState::_isCategoryAllFavorited(std::string_view name) const {
    const auto* category = _grouped.find(name);
    if (!category || _favorites.empty()) {
        return false;
    }
    std::unordered_set<std::string_view> favoriteUrls;
    for (const auto& favorite : _favorites) {
        favoriteUrls.insert(favorite.get(Field::Url));
    }
    bool any = false;
    for (const auto& group : category->titles) {
        for (const auto& entry : group.entries) {
            const auto url = entry.get(Field::Url);
            if (url.empty() || !favoriteUrls.contains(url)) {
                return false;
            }
            any = true;
        }
    }
    return any;
}

// Works on the category as a whole: with 10 entries of distinct addresses, 4 of them favourites,
// the first call adds the missing 6 and the next removes all 10. A category that is unknown or has
// no entries changes nothing.
CategoryFavoriteChange MainContentScreenState::_toggleCategoryFavorite(std::string_view name) {
    const auto entries = categoryEntries(name);
    if (entries.empty()) {
        return CategoryFavoriteChange::None;
    }
    const bool allFavorite = _isCategoryAllFavorited(name);
    if (allFavorite) {
        std::unordered_set<std::string> urls;
        for (const auto& entry : entries) {
            urls.emplace(entry.get(Field::Url));
        }
        std::erase_if(_favorites, [&](const ChannelRecord& favorite) {
            return urls.contains(std::string(favorite.get(Field::Url)));
        });
    } else {
        // Owns copies of the addresses, because push_back() below may relocate the records of
        // _favorites while the set is in use.
        std::unordered_set<std::string> known;
        for (const auto& favorite : _favorites) {
            known.emplace(favorite.get(Field::Url));
        }
        for (const auto& entry : entries) {
            const auto url = entry.get(Field::Url);
            // emplace() reports false for an address already in the set, so entries that share one
            // address add a single favourite.
            if (!url.empty() && known.emplace(url).second) {
                _favorites.push_back(entry);
            }
        }
    }
    // Has to run before selectFirstCategoryIfFavsEmpty(), which judges by the titles computed
    // here.
    _recomputeFavTitles();
    _filteredTitlesKey.reset();
    selectFirstCategoryIfFavsEmpty();
    return allFavorite ? CategoryFavoriteChange::Removed : CategoryFavoriteChange::Added;
}

// Brings the derived state up to date once _favorites has been changed; the titles come first
// because the selection check reads them.
void MainContentScreenState::_afterFavoriteToggle() {
    _recomputeFavTitles();
    _filteredTitlesKey.reset();
    selectFirstCategoryIfFavsEmpty();
}

void MainContentScreenState::selectFirstCategoryIfFavsEmpty() {
    if (_selectedCategory == kFavsCategory && _favTitles.empty()) {
        _selectedCategory =
            _grouped.categories.empty() ? std::string() : _grouped.categories.front().name;
    }
}

// Collects the titles of the favourites that have the mode's type, in the order of _favorites and
// without duplicates, and keeps those the current catalogue holds. A favourite whose title is gone
// stays in _favorites and is merely not listed.
void MainContentScreenState::_recomputeFavTitles() {
    const std::string_view type = catalogue::favoriteModeType(mode);
    std::unordered_set<std::string_view> seen;
    std::vector<std::string_view> candidates;
    for (const auto& favorite : _favorites) {
        if (favorite.get(Field::Type) != type) {
            continue;
        }
        const std::string_view title = favoriteTitleOf(favorite);
        if (!title.empty() && seen.insert(title).second) {
            candidates.push_back(title);
        }
    }
    std::vector<std::string> titles;
    if (awaitingTitleTable() && !candidates.empty()) {
        // One pass over the catalogue's titles instead of one per favourite.
        std::unordered_set<std::string_view> present;
        for (const std::string& title : *m_awaitedTitles) {
            if (seen.contains(title)) {
                present.insert(title);
            }
        }
        // Goes through the candidates and not the set, which has no order, so the favourites keep
        // their sequence.
        for (std::string_view title : candidates) {
            if (present.contains(title)) {
                titles.emplace_back(title);
            }
        }
    } else {
        for (std::string_view title : candidates) {
            if (hasTitle(title)) {
                titles.emplace_back(title);
            }
        }
    }
    _favTitles = std::move(titles);
}

}  // namespace valdora::browser

// The browser screen's data wiring: grouping the catalogue and the title table, search and
// sort, favourites and ratings, recommendations and covers, the continue-watching strip, and
// leaving the screen.
#include "app/browser/ui/main_content_screen.h"

#include <exception>
#include <utility>

#include "app/base/localisation.h"
#include "app/browser/browser_grouping.h"
#include "app/browser/continue_watching.h"
#include "app/browser/favorite_toggle.h"
#include "app/browser/series_episodes.h"
#include "app/browser/ui/continue_watching_view.h"
#include "app/browser/ui/handoff.h"
#include "app/browser/ui/live_preview.h"
#include "app/browser/vod_ratings.h"
#include "app/catalogue/category_order.h"
#include "app/catalogue/favorites.h"
#include "app/catalogue/grouping.h"
#include "app/catalogue/recommendations.h"
#include "app/core/active_profile.h"
#include "app/routes.h"
#include "engine/focus.h"
#include "engine/key_actions.h"
#include "engine/overlays.h"
#include "platform/log.h"
#include "platform/settings_store.h"
#include "platform/text.h"

namespace valdora::browser {

// Groups the catalogue on a worker and takes the result over on return. Calls may overlap, as
// callers start it detached: each takes its own run number, and a run that is no longer the newest
// drops its result.
platform::Task<void> MainContentScreen::_groupAndFilterChannels() {
    // Taken before the first co_await. After every wait it tells whether the screen still exists,
    // and no member may be touched once it says no.
    auto watch = this->watch();
    if (!m_state._loading) {
        m_state._loading = true;
        rebuild();
    }
    // Numbered before the profile is read, so that runs rank by when they were asked for and not
    // by how fast their profile arrives.
    const std::uint64_t run = m_state.startGroupingRun();
    try {
        auto profileTask = core::_getActiveProfile();
        std::optional<core::ProfileRecord> profile = co_await profileTask;
        if (!watch.alive()) {
            co_return;
        }
        // Stays empty without an active profile, or when the profile has no "url"; the overrides
        // and preferences are then looked up without one.
        std::optional<std::string> profileUrl;
        if (profile) {
            if (auto url = profile->find("url"); url != profile->end()) {
                profileUrl = url->second;
            }
        }
        catalogue::GroupingRequest request;
        request.allChannels = m_state.allChannels;
        request.mode = m_state.mode;
        request.favorites = m_state._favorites;
        request.categoryTypeOverrides = catalogue::_loadCategoryTypeOverrides(profileUrl);
        // The settings are read here, before the hand-over. The worker gets its own request and a
        // copy of the preferences and uses no member of the screen.
        const catalogue::CategoryPrefs prefs = catalogue::readCategoryPrefs(
            platform::settings(), m_state.mode,
            catalogue::categoryKeySuffix(profileUrl ? std::optional<std::string_view>(*profileUrl)
                                                    : std::nullopt));
        auto work = platform::onWorker(
            [request = std::move(request), prefs] { return groupForBrowser(request, prefs); });
        BrowserGrouping result = co_await work;
        // Two separate questions: the screen may have gone during the work, or it may live on with
        // a newer run under way whose result must not be overwritten.
        if (!watch.alive() || !m_state.isNewestRun(run)) {
            co_return;
        }
        m_state.applyGrouping(std::move(result.grouped), std::move(result.names),
                              std::move(result.titles));
        // The categories are shown before the title table exists. buildTitleTable() has to come
        // after applyGrouping(), since it takes the titles and the generation of the grouping now
        // in place, and it calls rebuild() again when it is done.
        rebuild();
        buildTitleTable().detach();
        afterGrouping();
        // The requested show is opened once. The flag is set before the call, so a later grouping,
        // such as the one after the category manager, does not open it again.
        if (m_state.openShowTitle && !m_state.openShowTitle->empty() && !m_state._openShowHandled) {
            m_state._openShowHandled = true;
            m_handoff->_openShowByTitle(*m_state.openShowTitle);
        }
    } catch (const std::exception& error) {
        platform::log(std::string("[İçerik] Gruplama hatası: ") + error.what());
        // A failed run with nothing grouped ends the spinner and leads to the empty view. With an
        // earlier grouping in place the panes stay up as they are.
        if (watch.alive() && m_state.isNewestRun(run) && m_state._grouped.categories.empty()) {
            m_state._loading = false;
            rebuild();
        }
    }
}

// Makes the table that searches and sorts work from, away from the interface thread. It ends at
// once when no titles are awaited, and a table made for an earlier grouping is not put in place.
platform::Task<void> MainContentScreen::buildTitleTable() {
    auto watch = this->watch();
    const std::uint64_t generation = m_state._groupedGeneration;
    std::shared_ptr<const std::vector<std::string>> titles = m_state.awaitedTitles();
    if (!titles) {
        co_return;
    }
    try {
        // The lambda holds its own shared pointer, so the titles live until the worker is done
        // even if a new grouping replaces them in the meantime.
        auto work = platform::onWorker([titles] { return TitleTable::build(*titles); });
        std::shared_ptr<const TitleTable> table = co_await work;
        if (!watch.alive() || !m_state.installTitleTable(std::move(table), generation)) {
            co_return;
        }
    } catch (const std::exception& error) {
        platform::log(std::string("[İçerik] Başlık tablosu hatası: ") + error.what());
        // A failure that belongs to an earlier grouping is of no interest: the later grouping
        // started its own build.
        if (!watch.alive() || generation != m_state._groupedGeneration) {
            co_return;
        }
        // Built here as a last resort, so that searches and sorts do not wait for ever.
        (void)m_state.titleTable();
    }
    // The slot is emptied before use, so a parked search runs once at most. It counts only if
    // nothing was typed since: parked at count 4, it is dropped when a further letter has made the
    // count 5, because that letter brings its own search.
    std::optional<WaitingSearch> waiting = std::exchange(m_waitingSearch, std::nullopt);
    if (waiting && waiting->settle == m_searchSettles) {
        settleSearch(std::move(waiting->query)).detach();
    }
    rebuild();
}

// Leaves in order: the pending search is cancelled, the preview is closed and waited for, and only
// then does the route go. The closing flag is set before the wait and is not taken back here, so a
// second press during the wait does nothing.
platform::Task<void> MainContentScreen::_closeContentScreen() {
    if (m_state._closing) {
        co_return;
    }
    auto watch = this->watch();
    m_state._closing = true;
    m_state._searchDebounce.cancel();
    auto release = m_preview->closeForScreen();
    co_await release;
    if (watch.alive()) {
        // Its own route: whatever else is on top stays.
        if (auto* navigator = engine::Navigator::of(*this)) {
            navigator->popRoute(*this);
        }
    }
}

// The short way out: it neither waits for the preview nor sets the closing flag. The destructor
// disposes of the preview itself.
void MainContentScreen::closeAtOnce() {
    if (auto* navigator = engine::Navigator::of(*this)) {
        navigator->popRoute(*this);
    }
}

// With no categories the caller may leave straight away. Otherwise the answer is Stay, because
// _closeContentScreen() pops the route on its own once the preview has closed.
engine::BackAnswer MainContentScreen::onBack() {
    if (m_state._grouped.categories.empty()) {
        return engine::BackAnswer::Leave;
    }
    _closeContentScreen().detach();
    return engine::BackAnswer::Stay;
}

platform::Task<void> MainContentScreen::_openFullscreen(catalogue::ChannelRecord entry) {
    auto open = m_handoff->_openFullscreen(std::move(entry));
    co_await open;
}

// The new order is shown first and stored afterwards, under the same key from which initState()
// reads it back.
platform::Task<void> MainContentScreen::_setSortMode(std::string value) {
    m_state._setSortMode(value);
    rebuild();
    platform::settings().setString(m_state._sortPrefKey(), value);
    co_return;
}

platform::Task<void> MainContentScreen::openSortMenu() {
    // The order matters: the menu answers with an index into this list, so the label keys in the
    // loop must run in the same order. Choice 1 is "az" and shows the text of "sort_az".
    static constexpr const char* kValues[] = {"default", "az", "za"};
    std::vector<std::string> options;
    std::optional<std::size_t> current;
    for (std::size_t i = 0; i < 3; ++i) {
        const bool chosen = m_state._sortMode == kValues[i];
        if (chosen) {
            current = i;
        }
        const char* key = i == 0 ? "sort_default" : i == 1 ? "sort_az" : "sort_za";
        // Rows that are not chosen begin with blanks where the chosen one has its tick, so that
        // the labels line up roughly.
        options.push_back(std::string(chosen ? "✓  " : "    ") + base::t(key));
    }
    auto watch = this->watch();
    auto menu = engine::showPopupMenu(*this, options, &m_sortButton, current);
    std::optional<std::size_t> choice = co_await menu;
    // No choice means the menu was dismissed. The bound keeps the index inside kValues.
    if (!watch.alive() || !choice || *choice >= 3) {
        co_return;
    }
    auto set = _setSortMode(kValues[*choice]);
    co_await set;
}

// The count goes up with the keystroke and not when the pause ends, so a filter already running or
// a parked search is outdated at once. The text is read only when the timer fires and is then the
// latest.
void MainContentScreen::onSearchChanged() {
    ++m_searchSettles;
    m_state._searchDebounce.start(kSearchDebounceMs, [this] {
        if (alive()) {
            settleSearch(m_search.get_text()).detach();
        }
    });
}

// Applies a query once typing has paused. A query that needs the title table waits for it;
// otherwise the matching is done on a worker and its result is handed to the state before the
// query itself is set.
platform::Task<void> MainContentScreen::settleSearch(std::string query) {
    auto watch = this->watch();
    // Both numbers are noted before the wait: the first shows whether more was typed meanwhile,
    // the second whether the catalogue was grouped anew.
    const std::uint64_t settle = m_searchSettles;
    const std::uint64_t generation = m_state._groupedGeneration;
    // Parks the query for buildTitleTable() to take up, replacing one parked earlier. An empty
    // query needs no table and goes straight to the end.
    if (!query.empty() && m_state.awaitingTitleTable()) {
        m_waitingSearch = WaitingSearch{settle, std::move(query)};
        co_return;
    }
    if (!query.empty() && !m_state._grouped.categories.empty()) {
        (void)m_state.titleTable();
        // Read after the titleTable() call, which is made for its effect alone. The shared pointer
        // keeps the table alive while the worker filters.
        std::shared_ptr<const TitleTable> table = m_state._allTitlesCache;
        const std::vector<std::string>* list = &m_state.searchList();
        auto work = platform::onWorker([table, list, lower = platform::text::toLower(query)] {
            return table->filter(*list, lower);
        });
        std::vector<std::string> result = co_await work;
        // A result overtaken by typing or by Enter is dropped whole, without setting its query,
        // since the newer search sets its own.
        if (!watch.alive() || settle != m_searchSettles || m_state._closing) {
            co_return;
        }
        // The result is handed over only if it was made from the grouping and the list still in
        // use. If not, the query is set all the same, just without a ready result.
        if (generation == m_state._groupedGeneration && list == &m_state.searchList()) {
            m_state.presetSearchResult(list, query, std::move(result));
        }
    }
    m_state.setSearchQuery(std::move(query));
    rebuild();
}

// Enter applies the text without the pause. Cancelling the timer does not stop a settleSearch()
// that already waits for its worker, so the count is raised too and that one gives up on return.
void MainContentScreen::onSearchSubmitted() {
    m_state._searchDebounce.cancel();
    ++m_searchSettles;
    if (!alive()) {
        return;
    }
    m_state.setSearchQuery(m_search.get_text());
    rebuild();
}

// Up is taken whether or not the focus finds a place to go, while Down is taken only if the focus
// moved. Everything else, releases included, is left to the entry, so typing and moving the cursor
// work as usual.
bool MainContentScreen::onSearchKey(GdkEventKey* event) {
    const engine::KeyInput key = engine::readKey(m_search, *event);
    if (key.isUp()) {
        return false;
    }
    if (key.action == engine::KeyAction::Up) {
        engine::moveFocus(m_search, engine::KeyAction::Up);
        return true;
    }
    if (key.action == engine::KeyAction::Down) {
        return engine::moveFocus(m_search, engine::KeyAction::Down);
    }
    return false;
}

void MainContentScreen::_selectCategory(std::string key) {
    m_state._selectCategory(std::move(key));
    rebuild();
}

void MainContentScreen::_toggleCategoryFavorite(std::string name) {
    // The player may have changed the stored list since the screen opened. A list that cannot
    // be read is left as it is: saving over it would lose every favourite.
    if (readFavorites(platform::settings(), m_state._favorites) ==
        catalogue::FavoritesLoad::Unreadable) {
        _reportUnreadableFavorites();
        return;
    }
    // The toggle works on the list just read, so that changes stored by others survive when the
    // whole list is written back. A result of None writes and announces nothing.
    const CategoryFavoriteChange change = m_state._toggleCategoryFavorite(name);
    if (change == CategoryFavoriteChange::None) {
        return;
    }
    rebuild();
    writeFavorites(platform::settings(), m_state._favorites);
    if (alive()) {
        engine::showSnackBar(
            *this,
            name + " " +
                base::t(change == CategoryFavoriteChange::Removed ? "fav_category_removed"
                                                                  : "fav_category_added"),
            engine::SnackColour::Slate, 2000);
    }
}

// Nodes are made on first request and belong to a row number, not to a category, so a row keeps
// its node when the categories change order. Each sits behind its own pointer, so the reference
// stays good when further nodes are added.
widgets::FocusNode& MainContentScreen::_categoryNodeFor(std::size_t rowIndex) {
    auto& node = _categoryFocusNodes[rowIndex];
    if (!node) {
        node = std::make_unique<widgets::FocusNode>();
    }
    return *node;
}

bool MainContentScreen::shown() const {
    return alive();
}

// Empty when no series is being resolved. The view points into the state and holds only until that
// title is changed or reset.
std::string_view MainContentScreen::resolvingSeries() const {
    return m_state._resolvingSeries ? std::string_view(*m_state._resolvingSeries)
                                    : std::string_view();
}

// Without a season the previous one stays for now; updateEntriesPanel() checks it against the new
// title's seasons. A cover is asked for in every mode but "Live", and only "Series" searches it as
// a show, so "Favs" takes the film way.
void MainContentScreen::choose(std::string title, std::vector<catalogue::ChannelRecord> entries,
                               catalogue::ChannelRecord item, std::optional<std::string> season) {
    m_state._selectedTitle = std::move(title);
    m_state._selectedEntries = std::move(entries);
    m_state._selectedItem = std::move(item);
    if (season) {
        m_state._selectedSeason = std::move(*season);
    }
    if (m_state.mode != "Live" && !m_state._selectedTitle.empty()) {
        _debouncedFetchCover(m_state._selectedTitle, m_state.mode == "Series");
    }
    rebuild();
}

// Sets the selection directly, unlike _selectCategory(), which leaves the change to the state's
// own method.
void MainContentScreen::selectCategory(std::string category) {
    m_state._selectedCategory = std::move(category);
    rebuild();
}

// This and the two lookups below only read the caches and fetch nothing. They use _tmdb unchecked,
// so loadStoredLists() must have run.
std::optional<std::string> MainContentScreen::tmdbBackdrop(std::string_view key) const {
    return m_state._tmdb->_tmdbBackdropCache.get(key);
}

std::optional<std::string> MainContentScreen::tmdbPoster(std::string_view key) const {
    return m_state._tmdb->_tmdbPosterCache.get(key);
}

std::optional<std::string> MainContentScreen::tmdbOverview(std::string_view key) const {
    return m_state._tmdb->_tmdbOverviewCache.get(key);
}

// Turns a title that so far has only a placeholder into its real episodes. The caller gets a
// usable list in every case: the episodes if some were found, or else the entries it passed in,
// which are also returned unchanged when there is nothing to resolve.
platform::Task<std::vector<catalogue::ChannelRecord>> MainContentScreen::resolveSeriesEpisodes(
    std::string title, std::vector<catalogue::ChannelRecord> entries) {
    std::optional<SeriesPlaceholder> placeholder = placeholderToResolve(entries);
    if (!placeholder) {
        co_return entries;
    }
    auto watch = this->watch();
    m_state._resolvingSeries = title;
    rebuild();
    auto fetch =
        _fetchSeriesEpisodesLazy(m_state._seriesEpisodes, m_state.profileUrl, placeholder->category,
                                 placeholder->logo, placeholder->seriesId, title);
    std::optional<std::vector<catalogue::ChannelRecord>> episodes = co_await fetch;
    // A missing answer and an empty list both count as a failure.
    const bool found = episodes && !episodes->empty();
    if (!watch.alive()) {
        // The caller still gets its answer when the screen has gone, but neither the state nor the
        // widgets are touched any more.
        co_return found ? std::move(*episodes) : std::move(entries);
    }
    m_state._resolvingSeries.reset();
    // The episodes also go into the grouped list under this title. That is done before they are
    // moved out to the caller, as nothing would be left to store afterwards.
    if (found) {
        (void)replaceTitleEntries(m_state._grouped, placeholder->category, title, *episodes);
        rebuild();
        co_return std::move(*episodes);
    }
    rebuild();
    engine::showSnackBar(*this, base::t("series_load_error"), engine::SnackColour::Red);
    co_return entries;
}

// Brings the screen up to date after the player. All the stored data is read again first, so that
// one rebuild() shows the lot.
void MainContentScreen::playerClosed() {
    // The player may have marked or unmarked favourites and stored new positions.
    if (refreshFavorites(platform::settings(), m_state._favorites)) {
        m_state._afterFavoriteToggle();
    }
    if (isVodMode()) {
        _loadContinueWatching();
    }
    rebuild();
}

// The stored list is kept as it is; the user learns why the toggle changed nothing.
void MainContentScreen::_reportUnreadableFavorites() {
    engine::showSnackBar(*this, base::t("favorites_unreadable"), engine::SnackColour::Red);
}

void MainContentScreen::_toggleFavorite(catalogue::ChannelRecord entry) {
    const FavoriteToggle change =
        toggleStoredFavorite(platform::settings(), m_state._favorites, entry);
    if (change == FavoriteToggle::Unreadable) {
        _reportUnreadableFavorites();
        return;
    }
    if (change == FavoriteToggle::Ignored) {
        return;
    }
    // The favourites are part of the grouping request, so a change to them in this mode needs a
    // new grouping. The other modes get by with a redraw.
    if (m_state.mode == "Favs") {
        _groupAndFilterChannels().detach();
    }
    m_state._afterFavoriteToggle();
    rebuild();
}

// The thumbs change at once; the recommendations that follow from the new rating arrive later with
// a rebuild() of their own.
platform::Task<void> MainContentScreen::_toggleVodRating(std::string title, std::string value) {
    toggleVodRating(platform::settings(), m_state._vodRatings, title, value);
    rebuild();
    _refreshRecommendations().detach();
    co_return;
}

// The run number is raised before the early exit, so that exit outdates older work as well. If the
// last like is taken back while run 3 computes, this call is run 4 and the titles of run 3 are
// dropped.
platform::Task<void> MainContentScreen::_refreshRecommendations() {
    auto watch = this->watch();
    const std::uint64_t run = ++m_state._recommendationRun;
    // Also the way out when loadStoredLists() calls this before anything is grouped;
    // afterGrouping() calls it again once there is something to work on.
    if (m_state._grouped.categories.empty() || !hasLike(m_state._vodRatings)) {
        if (!m_state._recommendations.empty()) {
            m_state._recommendations.clear();
            leaveEmptyForYou();
            rebuild();
        }
        co_return;
    }
    try {
        auto work = platform::onWorker(
            [request = recommendationRequest(m_state._grouped, m_state._vodRatings)] {
                return catalogue::_computeVodRecommendations(request);
            });
        std::vector<std::string> titles = co_await work;
        if (!watch.alive() || run != m_state._recommendationRun) {
            co_return;
        }
        m_state._recommendations = std::move(titles);
        leaveEmptyForYou();
        // The filtered titles are made again from the new recommendations, even though the
        // category and the query may be the same as before.
        m_state._filteredTitlesKey.reset();
        rebuild();
    } catch (const std::exception& error) {
        platform::log(std::string("[Recommendations] hesaplama hatası: ") + error.what() +
                      "\n(no stack trace)");
    }
}

// The "__foryou__" row goes with the last recommendation; the first category is shown instead.
void MainContentScreen::leaveEmptyForYou() {
    // Looks at the recommendations as they are now, so callers must clear or replace them first.
    if (m_state._selectedCategory == kForYouCategory && m_state._recommendations.empty()) {
        m_state._selectedCategory = m_state._grouped.categories.empty()
                                        ? std::string()
                                        : m_state._grouped.categories.front().name;
    }
}

void MainContentScreen::afterGrouping() {
    if (!isVodMode()) {
        return;
    }
    _refreshRecommendations().detach();
    startPosterRun();
}

// Collects entries without a logo, up to kPosterRunLimit, and looks for their posters in the
// background.
void MainContentScreen::startPosterRun() {
    std::vector<catalogue::ChannelRecord> missing;
    for (const auto& category : m_state._grouped.categories) {
        for (const auto& group : category.titles) {
            for (const auto& entry : group.entries) {
                // This leaves only the innermost loop. The outer ones run on but add nothing more,
                // because the size stays at the limit.
                if (missing.size() >= kPosterRunLimit) {
                    break;
                }
                if (entry.get(catalogue::Field::Logo).empty()) {
                    missing.push_back(entry);
                }
            }
        }
    }
    if (missing.empty()) {
        return;
    }
    // The callback uses the screen, so watch() goes along to tell the run whether the screen is
    // still there. Each poster changes the grouped entries, which is why the filtered titles are
    // dropped before the redraw.
    TmdbArtwork::_enrichMissingPosters(
        m_state._tmdb, std::move(missing), m_state.mode == "Series", watch(),
        [this](const catalogue::ChannelRecord& entry, const std::string& title,
               const std::string& poster) {
            applyPosterLogo(m_state._grouped, m_state._selectedCategory, title, entry, poster);
            m_state._filteredTitlesKey.reset();
            rebuild();
        })
        .detach();
}

// Moving quickly through titles should not start a search for each one: the fetch begins only when
// the selection has rested for the pause.
void MainContentScreen::_debouncedFetchCover(std::string title, bool series) {
    m_state._coverDebounce.start(kCoverDebounceMs, [this, title = std::move(title), series] {
        if (!alive()) {
            return;
        }
        if (series) {
            _fetchSeriesCoverIfNeeded(title);
        } else {
            _fetchBackdropIfNeeded(title);
        }
    });
}

void MainContentScreen::_fetchSeriesCoverIfNeeded(std::string title) {
    fetchCover(core::TmdbKind::Tv, std::move(title)).detach();
}

void MainContentScreen::_fetchBackdropIfNeeded(std::string title) {
    fetchCover(core::TmdbKind::Movie, std::move(title)).detach();
}

// Works on its own shared pointer to the artwork, so that a result arriving after the screen has
// gone is still saved; only the rebuild() depends on the screen. Nothing is searched when the
// service is not enabled or the backdrop is already cached.
platform::Task<void> MainContentScreen::fetchCover(core::TmdbKind kind, std::string title) {
    std::shared_ptr<TmdbArtwork> artwork = m_state._tmdb;
    if (!artwork->config().enabled() ||
        artwork->_tmdbBackdropCache.contains(core::artworkKey(kind, title))) {
        co_return;
    }
    auto watch = this->watch();
    (void)co_await TmdbArtwork::_tmdbSearchPoster(artwork, kind, title);
    if (watch.alive()) {
        rebuild();
    }
    artwork->_saveTmdbCache(platform::settings());
}

// If the list turns out empty while its own category is selected, the selection moves to the first
// category, or to none when nothing is grouped yet.
void MainContentScreen::_loadContinueWatching() {
    m_state._continueWatching = browser::_loadContinueWatching(platform::settings(), m_state.mode);
    if (m_state._continueWatching.empty() && m_state._selectedCategory == kContinueCategory) {
        m_state._selectedCategory = m_state._grouped.categories.empty()
                                        ? std::string()
                                        : m_state._grouped.categories.front().name;
    }
}

// Pauses the preview, opens the player on the stored item and waits until it is left. The preview
// then runs on and playerClosed() picks up what was stored meanwhile.
platform::Task<void> MainContentScreen::_openContinueWatching(ContinueWatchingItem item) {
    auto watch = this->watch();
    engine::Navigator* navigator = engine::Navigator::of(*this);
    if (!navigator || m_state._closing) {
        co_return;
    }
    catalogue::ChannelRecord entry = continueWatchingRecord(m_state.allChannels, item);
    const auto& preview = m_preview->controller()._previewPlayer;
    if (preview) {
        preview->setProperty("pause", "yes");
    }
    std::vector<catalogue::ChannelRecord> channels{std::move(entry)};
    // The only channel in the list has index 0. The position is multiplied by 1000 to give
    // milliseconds, so 90 starts the player at 90000 ms.
    auto screen =
        routes::player(std::move(channels), 0, std::chrono::milliseconds(item.position * 1000));
    (void)co_await navigator->pushForResult<bool>(std::move(screen));
    if (!watch.alive()) {
        co_return;
    }
    // Looked up afresh, since the preview may have let go of its player or replaced it during the
    // wait.
    if (const auto& player = m_preview->controller()._previewPlayer) {
        player->setProperty("pause", "no");
    }
    playerClosed();
}

platform::Task<void> MainContentScreen::_showRemoveCwDialog(std::string title, std::string url) {
    auto watch = this->watch();
    auto dialog = engine::showDialog(*this, title, base::t("remove_from_history"),
                                     {base::t("no"), base::t("yes")});
    std::optional<std::size_t> answer = co_await dialog;
    // The buttons are "no" at 0 and "yes" at 1. Anything but 1 leaves the history alone, and so
    // does a dialog closed without an answer.
    if (!watch.alive() || answer != std::size_t{1}) {
        co_return;
    }
    // The stored history is changed first and then read back, so the strip shows what is really
    // stored and the selection moves on if that was the last item.
    browser::_removeFromContinueWatching(platform::settings(), url);
    _loadContinueWatching();
    m_state._filteredTitlesKey.reset();
    rebuild();
}

platform::Task<void> MainContentScreen::_clearAllContinueWatching() {
    auto watch = this->watch();
    auto dialog =
        engine::showDialog(*this, base::t("clear_history"), base::t("clear_history_confirm"),
                           {base::t("no"), base::t("yes")});
    std::optional<std::size_t> answer = co_await dialog;
    if (!watch.alive() || answer != std::size_t{1}) {
        co_return;
    }
    // The store is cleared with the help of the list in memory, so that list may be emptied only
    // afterwards.
    browser::_clearAllContinueWatching(platform::settings(), m_state._continueWatching);
    m_state._continueWatching.clear();
    rebuild();
}

}  // namespace valdora::browser

// The content browser: one mode of the catalogue ("Live", "Movie", "Series" or "Favs") in three
// panes — categories with search, titles, preview — built from its state record.
#pragma once

#include <gtkmm.h>

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/browser/browser_state.h"
#include "app/browser/middle_pane_host.h"
#include "app/catalogue/channel_record.h"
#include "app/widgets/tv_scrollable_focus.h"
#include "engine/fitted_label.h"
#include "engine/material_icon.h"
#include "engine/navigator.h"
#include "platform/task.h"

namespace valdora::widgets {
class TvBackButton;
}

namespace valdora::browser {

class CategoryPanel;
class ContinueWatchingGrid;
class ContinueWatchingStrip;
class EntriesPanel;
class Handoff;
class InfoPanel;
class LivePreview;
class MiddlePanel;
class PaneRow;
class RatingButtons;

class MainContentScreen : public engine::Screen, public MiddlePaneHost {
public:
    MainContentScreen(catalogue::Catalogue allChannels, std::string mode, std::string profileUrl,
                      std::optional<std::string> openShowTitle = std::nullopt);
    ~MainContentScreen() override;

    MainContentScreenState& state() { return m_state; }
    const MainContentScreenState& state() const { return m_state; }

    void rebuild() override;
    engine::BackAnswer onBack() override;

    // One grouping run (at the start, after the category manager, after a favourite toggle in
    // "Favs" mode).
    platform::Task<void> _groupAndFilterChannels();
    // Releases the preview first, then closes the screen; at most once.
    platform::Task<void> _closeContentScreen();
    platform::Task<void> _openFullscreen(catalogue::ChannelRecord entry);
    platform::Task<void> _setSortMode(std::string value);
    void _selectCategory(std::string key);
    void _toggleCategoryFavorite(std::string name);
    widgets::FocusNode& _categoryNodeFor(std::size_t rowIndex);

    // Marks or unmarks one entry (the information panel's heart); the stored list is read again
    // first, since the player writes it too.
    void _toggleFavorite(catalogue::ChannelRecord entry);
    // A thumb button: `value` is "like" or "dislike".
    platform::Task<void> _toggleVodRating(std::string title, std::string value);
    // The engine on a worker over the shown catalogue's names; only the newest refresh applies.
    platform::Task<void> _refreshRecommendations();

    // Continue watching: reloads the list, plays one item from its position, and removes one
    // or all after asking.
    void _loadContinueWatching();
    platform::Task<void> _openContinueWatching(ContinueWatchingItem item);
    platform::Task<void> _showRemoveCwDialog(std::string title, std::string url);
    platform::Task<void> _clearAllContinueWatching();

    // Backdrop and summary lookups for a chosen title, unless its backdrop is known.
    void _fetchSeriesCoverIfNeeded(std::string title);
    void _fetchBackdropIfNeeded(std::string title);
    // The lookup for the last title after 150 ms of quiet.
    void _debouncedFetchCover(std::string title, bool series);
    // The `_tmdbOverviewCache` summary for an artwork key, none when absent.
    std::optional<std::string> tmdbOverview(std::string_view key) const;

    // Widgets the tests drive.
    Gtk::Entry& searchField() { return m_search; }
    Gtk::Button& sortButton() { return m_sortButton; }
    CategoryPanel* categoryPanel() { return m_categories.get(); }
    MiddlePanel* middlePanel() { return m_middle.get(); }
    LivePreview* livePreview() { return m_preview.get(); }
    PaneRow* paneRow() { return m_panes.get(); }
    ContinueWatchingStrip* continueStrip() { return m_cwStrip.get(); }
    ContinueWatchingGrid* continueGrid() { return m_cwGrid.get(); }
    EntriesPanel* entriesPanel() { return m_entries.get(); }
    InfoPanel* infoPanel() { return m_infoPanel.get(); }
    RatingButtons* infoRatings() { return m_infoRatings.get(); }
    RatingButtons* entriesRatings() { return m_entriesRatings.get(); }
    // "loading", "empty" or "panes".
    std::string shownView() const;

    // MiddlePaneHost
    bool shown() const override;
    bool closing() const override { return m_state._closing; }
    std::string_view mode() const override { return m_state.mode; }
    const catalogue::GroupedCatalogue& grouped() const override { return m_state._grouped; }
    std::uint64_t groupedGeneration() const override { return m_state._groupedGeneration; }
    std::string_view selectedCategory() const override { return m_state._selectedCategory; }
    std::string_view searchQuery() const override { return m_state._searchQuery; }
    std::string_view sortMode() const override { return m_state._sortMode; }
    std::string_view resolvingSeries() const override;
    const std::vector<std::string>& applyTitleSort(
        const std::vector<std::string>& titles) override {
        return m_state._applyTitleSort(titles);
    }
    const std::vector<std::string>& allTitles() override { return m_state._allTitles(); }
    std::vector<std::string> searchFilter(const std::vector<std::string>& titles) override {
        return m_state.searchFilter(titles);
    }
    const std::string& selectedTitle() const override { return m_state._selectedTitle; }
    const std::optional<std::vector<catalogue::ChannelRecord>>& selectedEntries() const override {
        return m_state._selectedEntries;
    }
    const std::optional<catalogue::ChannelRecord>& selectedItem() const override {
        return m_state._selectedItem;
    }
    void choose(std::string title, std::vector<catalogue::ChannelRecord> entries,
                catalogue::ChannelRecord item, std::optional<std::string> season) override;
    void selectCategory(std::string category) override;
    std::optional<std::string>& filteredTitlesKey() override { return m_state._filteredTitlesKey; }
    std::vector<std::string>& filteredTitlesCache() override {
        return m_state._filteredTitlesCache;
    }
    std::int64_t& enterDownAt() override { return m_state._enterDownAt; }
    std::optional<std::string> tmdbBackdrop(std::string_view key) const override;
    std::optional<std::string> tmdbPoster(std::string_view key) const override;
    platform::Task<std::vector<catalogue::ChannelRecord>> resolveSeriesEpisodes(
        std::string title, std::vector<catalogue::ChannelRecord> entries) override;
    void playerClosed() override;
    void changed() override { rebuild(); }

private:
    // A toggle found the stored favourites unreadable: says so in a red snack bar.
    void _reportUnreadableFavorites();
    void initState();
    void buildPlainView();
    void buildPanes();
    void updatePlainView();
    void updatePanes();
    void buildEntriesPanel();
    void buildInfoPanel();
    // A thumb pair that rates the title it shows.
    std::unique_ptr<RatingButtons> makeRatingButtons();
    // `_buildMiddlePanel` for an opened title: the season chosen, then the panel.
    void updateEntriesPanel();
    void updateInfoPanel(const catalogue::ChannelRecord& current);
    // Keeps the keyboard focus in the middle pane when its view changes under it.
    void followMiddleView(bool wasEntries, bool focusWasInMiddle);
    std::optional<catalogue::ChannelRecord> currentEntry() const;
    void updateTexts();
    void onSearchChanged();
    // Filters every title for `query` on a worker, then makes it the query; before the title
    // table arrived, the query waits for it.
    platform::Task<void> settleSearch(std::string query);
    // Builds the title table of the applied grouping on a worker and installs it.
    platform::Task<void> buildTitleTable();
    void onSearchSubmitted();
    bool onSearchKey(GdkEventKey* event);
    platform::Task<void> openSortMenu();
    void closeAtOnce();
    bool isVodMode() const;
    void buildContinueWatching();
    // A "Manage Categories" button that opens the mode's category manager.
    Gtk::Button* makeManageButton(const char* name);
    // What every mode loads when it opens: ratings and artwork caches, and in "Movie" and
    // "Series" modes the continue-watching list.
    void loadStoredLists();
    // After a grouping was applied: recommendations and the poster run in "Movie" and "Series".
    void afterGrouping();
    void leaveEmptyForYou();
    void startPosterRun();
    platform::Task<void> fetchCover(core::TmdbKind kind, std::string title);
    std::optional<ContinueWatchingItem> continueItemAt(std::size_t index) const;

    MainContentScreenState m_state;
    widgets::FocusNode _searchFocusNode;
    std::map<std::size_t, std::unique_ptr<widgets::FocusNode>> _categoryFocusNodes;

    Gtk::Stack m_views;
    // Loading and empty views.
    Gtk::Box m_plain{Gtk::ORIENTATION_VERTICAL};
    Gtk::Box m_plainBar{Gtk::ORIENTATION_HORIZONTAL};
    std::unique_ptr<widgets::TvBackButton> m_plainBack;
    // Shown while every category of the mode is hidden (see emptyViewManagesCategories).
    Gtk::Button* m_plainManage = nullptr;
    Gtk::Box m_plainCentre{Gtk::ORIENTATION_VERTICAL, 16};
    Gtk::Spinner m_spinner;
    engine::MaterialIcon m_modeIcon;
    Gtk::Label m_plainText;
    // The three panes.
    Gtk::Box m_left{Gtk::ORIENTATION_VERTICAL};
    // Wide enough a gap that the back button's focus ring stays clear of the title.
    Gtk::Box m_topBar{Gtk::ORIENTATION_HORIZONTAL, 10};
    std::unique_ptr<widgets::TvBackButton> m_back;
    engine::FittedLabel m_title;
    Gtk::Button m_sortButton;
    engine::MaterialIcon m_sortIcon;
    Gtk::Entry m_search;
    std::unique_ptr<CategoryPanel> m_categories;
    Gtk::Box m_middleBox{Gtk::ORIENTATION_VERTICAL};
    Gtk::Box m_right{Gtk::ORIENTATION_VERTICAL};
    Gtk::Label m_selectContent;
    std::unique_ptr<PaneRow> m_panes;
    // The middle and right panes' widgets; destroyed before the state they read.
    std::unique_ptr<LivePreview> m_preview;
    std::unique_ptr<Handoff> m_handoff;
    std::unique_ptr<MiddlePanel> m_middle;
    std::unique_ptr<ContinueWatchingStrip> m_cwStrip;
    std::unique_ptr<ContinueWatchingGrid> m_cwGrid;
    std::unique_ptr<EntriesPanel> m_entries;
    std::unique_ptr<InfoPanel> m_infoPanel;
    // The thumb pairs in the information panel and in the opened title's header.
    std::unique_ptr<RatingButtons> m_infoRatings;
    std::unique_ptr<RatingButtons> m_entriesRatings;

    std::uint64_t m_searchSettles = 0;
    // A settled query that waits for the title table, with the settle it belongs to.
    struct WaitingSearch {
        std::uint64_t settle = 0;
        std::string query;
    };
    std::optional<WaitingSearch> m_waitingSearch;
    double m_dragStartLeft = 0;
    double m_dragStartMid = 0;
};

}  // namespace valdora::browser

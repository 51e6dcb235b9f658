/*
 * Builds the browsing screen from GTK widgets and keeps them in step with a single state object,
 * m_state. The constructor lays out a plain view, for loading and for an empty catalogue, and a
 * view of three panes; it then reads the stored settings and starts the first grouping in the
 * background. From there on, callbacks and finished tasks change m_state and call rebuild(), which
 * picks the view by whether there are categories and passes the state on to the panels. The panels
 * hand the user's actions back through callbacks. All of them must exist before the first
 * rebuild().
 */
#include "app/browser/ui/main_content_screen.h"

#include <algorithm>
#include <exception>
#include <utility>

#include "app/base/app_notifiers.h"
#include "app/base/localisation.h"
#include "app/browser/browser_grouping.h"
#include "app/browser/category_rows.h"
#include "app/browser/continue_watching.h"
#include "app/browser/favorite_toggle.h"
#include "app/browser/info_panel_rules.h"
#include "app/browser/pane_layout.h"
#include "app/browser/series_entries.h"
#include "app/browser/series_episodes.h"
#include "app/browser/ui/category_panel.h"
#include "app/browser/ui/continue_watching_view.h"
#include "app/browser/ui/entries_panel.h"
#include "app/browser/ui/handoff.h"
#include "app/browser/ui/info_panel.h"
#include "app/browser/ui/live_preview.h"
#include "app/browser/ui/middle_panel.h"
#include "app/browser/ui/pane_row.h"
#include "app/browser/ui/rating_buttons.h"
#include "app/browser/vod_ratings.h"
#include "app/catalogue/category_order.h"
#include "app/catalogue/favorites.h"
#include "app/catalogue/grouping.h"
#include "app/core/active_profile.h"
#include "app/routes.h"
#include "app/widgets/download_dialogs.h"
#include "app/widgets/icon_glyphs.h"
#include "app/widgets/page_bar.h"
#include "app/widgets/palette.h"
#include "app/widgets/season_download_dialogs.h"
#include "app/widgets/tv_back_button.h"
#include "engine/focus.h"
#include "engine/key_actions.h"
#include "engine/material_icon.h"
#include "engine/overlays.h"
#include "platform/log.h"
#include "platform/settings_store.h"
#include "platform/text.h"

namespace valdora::browser {

namespace {

using widgets::palette::kAmberHex;

// Every mode other than "Movie" and "Series" gets the television icon, so "Favs" looks like "Live"
// here.
const engine::MaterialGlyph& modeGlyph(std::string_view mode) {
    if (mode == "Movie") {
        return widgets::icons::kMovie;
    }
    if (mode == "Series") {
        return widgets::icons::kVideoLibrary;
    }
    return widgets::icons::kLiveTv;
}

// The focus widget of the window holding `widget`, or none.
Gtk::Widget* windowFocus(Gtk::Widget& widget) {
    // GTK returns the topmost ancestor even when that is no window, as before the screen is placed
    // in one. The cast then fails and the answer is none.
    auto* window = dynamic_cast<Gtk::Window*>(widget.get_toplevel());
    return window ? window->get_focus() : nullptr;
}

}  // namespace

// The icon reads m_state.mode because the mode parameter has been moved from by then. This relies
// on m_state being declared before m_modeIcon, since members are initialised in the order of
// declaration.
MainContentScreen::MainContentScreen(catalogue::Catalogue allChannels, std::string mode,
                                     std::string profileUrl,
                                     std::optional<std::string> openShowTitle)
    : m_state(std::move(allChannels), std::move(mode), std::move(profileUrl),
              std::move(openShowTitle)),
      m_modeIcon(modeGlyph(m_state.mode), 64),
      m_sortIcon(widgets::icons::kSort, 22) {
    set_size_request(kMinScreenWidth, kMinScreenHeight);
    // Both views come before initState(), because the grouping it starts can call rebuild() at
    // once, and that reaches into the widgets.
    buildPlainView();
    buildPanes();
    pack_start(m_views, Gtk::PACK_EXPAND_WIDGET);
    m_views.show();
    initState();
    rebuild();
}

// The timers hold callbacks that use this screen, so they are cancelled here. The preview is
// disposed of while the other members still exist.
MainContentScreen::~MainContentScreen() {
    m_state._searchDebounce.cancel();
    m_preview->disposeForScreen();
    m_state._coverDebounce.cancel();
}

// The order counts. The grouping request copies the favourites, and the work after grouping needs
// the artwork and the ratings that loadStoredLists() sets up, so the grouping is started last.
void MainContentScreen::initState() {
    m_state.applyStoredSortMode(platform::settings().getString(m_state._sortPrefKey()));
    (void)readFavorites(platform::settings(), m_state._favorites);
    loadStoredLists();
    _loadSeriesEpisodeCache(m_state._seriesEpisodes).detach();
    _groupAndFilterChannels().detach();
}

// The modes with recommendations, poster runs and a continue-watching list; "Live" and "Favs" have
// none of these.
bool MainContentScreen::isVodMode() const {
    return m_state.mode == "Movie" || m_state.mode == "Series";
}

// Creates the artwork object that the cover lookups and fetchCover() use without checking for
// null, so it has to run before either of them.
void MainContentScreen::loadStoredLists() {
    auto& store = platform::settings();
    m_state._tmdb =
        std::make_shared<TmdbArtwork>(core::readTmdbConfig(store), base::appLanguage().value());
    m_state._tmdb->_loadTmdbCache(store);
    // Read in every mode, so the thumb buttons show the stored ratings everywhere.
    m_state._vodRatings = readVodRatings(store);
    if (isVodMode()) {
        _refreshRecommendations().detach();
        _loadContinueWatching();
    }
}

// Made twice, for the empty view and for the left pane, and told apart by the name. The button is
// managed, so the container it is packed into owns it.
Gtk::Button* MainContentScreen::makeManageButton(const char* name) {
    auto* manage = Gtk::manage(new Gtk::Button());
    manage->set_name(name);
    manage->set_relief(Gtk::RELIEF_NONE);
    auto* line = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 8));
    line->pack_start(*Gtk::manage(new engine::MaterialIcon(widgets::icons::kTune, 20)),
                     Gtk::PACK_SHRINK);
    auto* text = Gtk::manage(new Gtk::Label(base::t("manage_categories")));
    // A narrow pane cuts the text short; the tooltip below has it in full.
    text->set_ellipsize(Pango::ELLIPSIZE_END);
    line->pack_start(*text, Gtk::PACK_EXPAND_WIDGET);
    manage->add(*line);
    manage->set_tooltip_text(base::t("manage_categories"));
    manage->get_accessible()->set_name(base::t("manage_categories"));
    engine::addFocusStyles(*manage, engine::FocusRing);
    manage->signal_clicked().connect([this] {
        // The callback only has to start a new grouping: each run reads the category preferences
        // afresh and so picks up what was changed in the manager.
        routes::categoryManager(*this, m_state.mode, m_state._categoryNames, [this] {
            _groupAndFilterChannels().detach();
        }).detach();
    });
    return manage;
}

// Spinner, icon, text and button are all packed here, and updatePlainView() decides which of them
// show. The back button of this view takes the slow way out, which waits for the preview.
void MainContentScreen::buildPlainView() {
    m_plainBack = std::make_unique<widgets::TvBackButton>(
        Gdk::RGBA("white"), [this] { _closeContentScreen().detach(); });
    m_plainBar.pack_start(*m_plainBack, Gtk::PACK_SHRINK);
    m_plainBar.set_margin_start(8);
    m_plainBar.set_margin_top(8);
    m_plain.pack_start(m_plainBar, Gtk::PACK_SHRINK);
    Gdk::RGBA amber(kAmberHex);
    amber.set_alpha(0.5);
    m_modeIcon.setColor(amber);
    m_spinner.set_size_request(48, 48);
    m_plainText.set_line_wrap(true);
    m_plainText.set_justify(Gtk::JUSTIFY_CENTER);
    m_plainText.get_style_context()->add_class("valdora-browser-plain-text");
    m_plainCentre.set_valign(Gtk::ALIGN_CENTER);
    m_plainCentre.set_halign(Gtk::ALIGN_CENTER);
    m_plainCentre.set_vexpand(true);
    m_plainCentre.pack_start(m_spinner, Gtk::PACK_SHRINK);
    m_plainCentre.pack_start(m_modeIcon, Gtk::PACK_SHRINK);
    m_plainCentre.pack_start(m_plainText, Gtk::PACK_SHRINK);
    m_plainManage = makeManageButton("browser-empty-manage-categories");
    m_plainManage->set_halign(Gtk::ALIGN_CENTER);
    // Keeps the show_all() further down from revealing the button, which stays hidden until
    // updatePlainView() wants it. The flag also stops show_all() on the button itself, so its
    // content is shown separately through the child.
    m_plainManage->set_no_show_all(true);
    m_plainManage->get_child()->show_all();
    m_plainCentre.pack_start(*m_plainManage, Gtk::PACK_SHRINK);
    m_plain.pack_start(m_plainCentre, Gtk::PACK_EXPAND_WIDGET);
    m_plain.show_all();
    m_views.add(m_plain, "plain");
}

void MainContentScreen::buildPanes() {
    // Unlike the plain view's button, this one leaves without waiting for the preview to close.
    m_back = std::make_unique<widgets::TvBackButton>(Gdk::RGBA("white"), [this] { closeAtOnce(); });
    m_title.set_xalign(0);
    m_title.set_hexpand(true);
    m_title.get_style_context()->add_class("valdora-browser-title");
    m_sortButton.set_relief(Gtk::RELIEF_NONE);
    m_sortButton.add(m_sortIcon);
    m_sortButton.signal_clicked().connect([this] { openSortMenu().detach(); });
    engine::addFocusStyles(m_sortButton, engine::FocusRing);
    m_topBar.pack_start(*m_back, Gtk::PACK_SHRINK);
    m_topBar.pack_start(m_title, Gtk::PACK_EXPAND_WIDGET);
    m_topBar.pack_start(m_sortButton, Gtk::PACK_SHRINK);
    m_topBar.set_margin_start(6);
    m_topBar.set_margin_end(6);
    m_topBar.set_margin_top(6);

    m_search.set_icon_from_icon_name("system-search-symbolic", Gtk::ENTRY_ICON_PRIMARY);
    m_search.set_margin_start(8);
    m_search.set_margin_end(8);
    m_search.set_margin_top(6);
    m_search.set_margin_bottom(6);
    m_search.get_style_context()->add_class("valdora-browser-search");
    m_search.signal_changed().connect([this] { onSearchChanged(); });
    m_search.signal_activate().connect([this] { onSearchSubmitted(); });
    // The false puts this handler ahead of the entry's own. After it, the entry would already have
    // used the arrow keys and the focus could not leave the field.
    m_search.signal_key_press_event().connect([this](GdkEventKey* e) { return onSearchKey(e); },
                                              false);
    _searchFocusNode.attach(m_search);

    // The screen keeps the focus nodes and the panel asks for them by row. The written return type
    // is needed: without it the lambda would return a node by value instead of a reference.
    m_categories = std::make_unique<CategoryPanel>(
        CategoryRow::Actions{
            [this](std::string key) { _selectCategory(std::move(key)); },
            [this](std::string name) { _toggleCategoryFavorite(std::move(name)); }},
        [this](std::size_t row) -> widgets::FocusNode& { return _categoryNodeFor(row); });

    m_left.pack_start(m_topBar, Gtk::PACK_SHRINK);
    m_left.pack_start(m_search, Gtk::PACK_SHRINK);
    m_left.pack_start(*m_categories, Gtk::PACK_EXPAND_WIDGET);
    // Below the categories: the top bar has no room left beside the mode's title.
    if (m_state.mode != "Favs") {
        Gtk::Button* manage = makeManageButton("browser-manage-categories");
        manage->set_margin_start(6);
        manage->set_margin_end(6);
        manage->set_margin_bottom(6);
        m_left.pack_start(*manage, Gtk::PACK_SHRINK);
    }
    m_left.get_style_context()->add_class("valdora-browser-left");
    m_left.show_all();

    // Each of these takes references to the ones before it, so the order is fixed: preview,
    // handoff, middle panel.
    m_preview = std::make_unique<LivePreview>(*this);
    m_handoff = std::make_unique<Handoff>(*this, *m_preview, *this);
    m_middle = std::make_unique<MiddlePanel>(*this, *m_preview, *m_handoff);
    // Needs the middle panel, into which it puts the grid, and packs the strip into the box first,
    // so that the strip ends up above the panel.
    buildContinueWatching();
    m_middleBox.pack_start(*m_middle, Gtk::PACK_EXPAND_WIDGET);
    m_middleBox.show_all();

    buildEntriesPanel();
    buildInfoPanel();
    m_selectContent.get_style_context()->add_class("valdora-browser-select-content");
    m_selectContent.set_vexpand(true);
    // The info panel and the "select content" text share the space below the preview;
    // updatePanes() shows one of them at a time.
    m_right.pack_start(*m_preview, Gtk::PACK_SHRINK);
    m_right.pack_start(*m_infoPanel, Gtk::PACK_EXPAND_WIDGET);
    m_right.pack_start(m_selectContent, Gtk::PACK_EXPAND_WIDGET);
    m_right.get_style_context()->add_class("valdora-browser-right");
    m_right.show_all();

    // The widths are worked out from the state whenever the row asks for them, so a drag only has
    // to change the state and request a new layout.
    m_panes = std::make_unique<PaneRow>(m_left, m_middleBox, m_right, [this](double width) {
        return paneWidths(width, m_state._leftPaneWidth, m_state._midFraction);
    });
    // The width at the start of the drag is kept, and every move is worked out from it and not
    // from the previous move, so limits met on the way do not shift the divider against the
    // pointer.
    m_panes->leftDivider().signalDragBegin().connect(
        [this] { m_dragStartLeft = m_state._leftPaneWidth; });
    m_panes->leftDivider().signalDragMoved().connect([this](double delta) {
        m_state._leftPaneWidth = dragLeftDivider(m_panes->lastWidth(), m_dragStartLeft, delta);
        m_panes->queue_resize();
    });
    // The middle share depends on the room the left pane leaves, so both starting values are kept
    // for this divider.
    m_panes->rightDivider().signalDragBegin().connect([this] {
        m_dragStartLeft = m_state._leftPaneWidth;
        m_dragStartMid = m_state._midFraction;
    });
    m_panes->rightDivider().signalDragMoved().connect([this](double delta) {
        m_state._midFraction =
            dragRightDivider(m_panes->lastWidth(), m_dragStartLeft, m_dragStartMid, delta);
        m_panes->queue_resize();
    });
    // A stack can switch only to a child that is itself visible, so the row is shown here and not
    // left to rebuild().
    m_panes->show();
    m_views.add(*m_panes, "panes");
}

// The strip and the grid get the same actions. They pass only an index, and the item is looked up
// at the moment of the click.
void MainContentScreen::buildContinueWatching() {
    ContinueWatchingActions actions{[this](std::size_t index) {
                                        if (auto item = continueItemAt(index)) {
                                            _openContinueWatching(std::move(*item)).detach();
                                        }
                                    },
                                    [this](std::size_t index) {
                                        if (auto item = continueItemAt(index)) {
                                            // Title and address are copied out as strings because
                                            // the item is local to the callback and is gone long
                                            // before the dialog is answered.
                                            _showRemoveCwDialog(
                                                std::string(continueWatchingTitle(*item)),
                                                std::string(continueWatchingValue(*item, "url")))
                                                .detach();
                                        }
                                    },
                                    [this] { _clearAllContinueWatching().detach(); }};
    m_cwStrip = std::make_unique<ContinueWatchingStrip>(actions);
    m_cwGrid = std::make_unique<ContinueWatchingGrid>(actions);
    m_middleBox.pack_start(*m_cwStrip, Gtk::PACK_SHRINK);
    m_middle->setContinueView(*m_cwGrid);
}

// With three items the last valid index is 2, and 3 or more gives nothing, as can happen when the
// list has shrunk since it was drawn. The item is returned as a copy, so later changes to the list
// do not reach it.
std::optional<ContinueWatchingItem> MainContentScreen::continueItemAt(std::size_t index) const {
    if (index >= m_state._continueWatching.size()) {
        return std::nullopt;
    }
    return m_state._continueWatching[index];
}

void MainContentScreen::buildEntriesPanel() {
    EntriesPanel::Actions actions;
    // Dropping both the entries and the item also empties the info panel, because currentEntry()
    // then finds nothing. The title stays selected.
    actions.back = [this] {
        m_state._selectedEntries.reset();
        m_state._selectedItem.reset();
        rebuild();
    };
    actions.chooseSeason = [this](std::string season) {
        m_state._selectedSeason = std::move(season);
        rebuild();
    };
    // The entry is copied into the state first and moved to the preview last. The panels already
    // show the episode when its preview starts.
    actions.tapEpisode = [this](catalogue::ChannelRecord entry) {
        m_state._selectedItem = entry;
        rebuild();
        m_preview->_playPreview(std::move(entry));
    };
    actions.openFullscreen = [this](catalogue::ChannelRecord entry) {
        _openFullscreen(std::move(entry)).detach();
    };
    actions.downloadSeason = [this](EntriesPanel::Episodes episodes, std::string season,
                                    std::string showTitle) {
        widgets::_downloadSeasonToDisk(*this, std::move(episodes), std::move(season),
                                       std::move(showTitle))
            .detach();
    };
    m_entries = std::make_unique<EntriesPanel>(std::move(actions));
    m_entriesRatings = makeRatingButtons();
    m_entries->ratingSlot().pack_start(*m_entriesRatings, Gtk::PACK_SHRINK);
    m_middle->setEntriesView(*m_entries);
}

// Called once for each panel, since a GTK widget can have only one parent. Both sets take their
// marks from the same stored ratings during rebuild().
std::unique_ptr<RatingButtons> MainContentScreen::makeRatingButtons() {
    return std::make_unique<RatingButtons>([this](std::string title, std::string value) {
        _toggleVodRating(std::move(title), std::move(value)).detach();
    });
}

void MainContentScreen::buildInfoPanel() {
    InfoPanel::Actions actions;
    actions.openFullscreen = [this](catalogue::ChannelRecord entry) {
        _openFullscreen(std::move(entry)).detach();
    };
    actions.download = [this](catalogue::ChannelRecord entry) {
        const DownloadLabel label = downloadLabelFor(entry);
        media::_downloadVodToDisk(widgets::downloadContextFor(*this), label.title, label.type,
                                  std::string(entry.get(catalogue::Field::Url)))
            .detach();
    };
    actions.toggleFavorite = [this](catalogue::ChannelRecord entry) {
        _toggleFavorite(std::move(entry));
    };
    // Without a navigator, as when the screen is not on one, the request is dropped.
    actions.openGuide = [this](std::string tvgId, std::string name, std::string logo) {
        if (engine::Navigator* navigator = engine::Navigator::of(*this)) {
            navigator->push(routes::epgGuide(std::move(tvgId), std::move(name), std::move(logo)));
        }
    };
    m_infoPanel = std::make_unique<InfoPanel>(std::move(actions));
    m_infoRatings = makeRatingButtons();
    m_infoPanel->ratingSlot().pack_start(*m_infoRatings, Gtk::PACK_SHRINK);
}

// An item picked by the user comes first, then the first entry of the chosen title. A title with
// three entries and no pick thus shows its first one, and nothing is shown when there is neither.
std::optional<catalogue::ChannelRecord> MainContentScreen::currentEntry() const {
    if (m_state._selectedItem) {
        return m_state._selectedItem;
    }
    if (m_state._selectedEntries && !m_state._selectedEntries->empty()) {
        return m_state._selectedEntries->front();
    }
    return std::nullopt;
}

// Categories are asked about first, as in rebuild(). While a filled catalogue is being grouped
// again the answer is therefore "panes" and not "loading".
std::string MainContentScreen::shownView() const {
    if (!m_state._grouped.categories.empty()) {
        return "panes";
    }
    return m_state._loading ? "loading" : "empty";
}

// The one way from the state to the widgets, called after every change. The panes are filled
// before they are switched in, so old content does not flash up. The plain view is switched in
// first, so it is the current one when its button takes the focus.
void MainContentScreen::rebuild() {
    updateTexts();
    if (m_state._grouped.categories.empty()) {
        m_views.set_visible_child(m_plain);
        updatePlainView();
    } else {
        updatePanes();
        m_views.set_visible_child(*m_panes);
    }
}

// Runs on each rebuild(), so a change of language shows with the next one. A mode without a text
// of its own appears in capitals: "Favs" becomes "FAVS".
void MainContentScreen::updateTexts() {
    if (m_state.mode == "Live") {
        m_title.set_text(base::upperCase(base::t("live_channels")));
    } else if (m_state.mode == "Movie") {
        m_title.set_text(base::upperCase(base::t("movies")));
    } else if (m_state.mode == "Series") {
        m_title.set_text(base::upperCase(base::t("series")));
    } else {
        m_title.set_text(base::upperCase(m_state.mode));
    }
    m_sortButton.set_tooltip_text(base::t("sort_title"));
    m_sortButton.get_accessible()->set_name(base::t("sort_title"));
    m_search.set_placeholder_text(base::t("search_local_hint"));
    // Only on a change: each setting is announced on the accessibility bus.
    if (m_search.get_accessible()->get_name() != base::t("search_local_hint")) {
        m_search.get_accessible()->set_name(base::t("search_local_hint"));
    }
    m_selectContent.set_text(base::t("select_content"));
}

void MainContentScreen::updatePlainView() {
    const bool loading = m_state._loading;
    m_spinner.set_visible(loading);
    if (loading) {
        m_spinner.start();
    } else {
        m_spinner.stop();
    }
    m_modeIcon.set_visible(!loading);
    m_plainText.set_text(base::t(loading ? "loading_content" : "no_content_cat"));
    // The button takes the focus when it appears: it is the one thing to do on this view.
    const bool manage = m_state.emptyViewManagesCategories();
    // Worked out before the visibility is set. Only the step from hidden to shown takes the focus,
    // so later rebuilds do not pull it away from where the user has moved it.
    const bool appears = manage && !m_plainManage->get_visible();
    m_plainManage->set_visible(manage);
    if (appears) {
        m_plainManage->grab_focus();
    }
}

// Passes the state to the three panes. The middle panel goes before the strip, the entries and the
// focus, since those depend on the view it settles on.
void MainContentScreen::updatePanes() {
    // White at 54 per cent stands for the default order; full amber shows that another sort is
    // active.
    Gdk::RGBA sortColour(m_state._sortMode == "default" ? "white" : kAmberHex);
    if (m_state._sortMode == "default") {
        sortColour.set_alpha(0.54);
    }
    m_sortIcon.setColor(sortColour);
    m_categories->update(categoryRows(m_state));
    // The old view and the focus are noted before the update, because the update may hide or
    // remove the very widget that has the focus.
    const bool wasEntries = m_middle->view() == MiddleView::EntriesPanel;
    Gtk::Widget* focus = windowFocus(*this);
    // A window without any focus counts as if it were in the middle, so a fresh view gets one.
    const bool focusWasInMiddle = !focus || focus->is_ancestor(m_middleBox);
    // While the titles wait for their table an empty list is shown; buildTitleTable() calls
    // rebuild() when the table is there.
    m_middle->update(m_state.titlesWaitForTable() ? noTitles() : m_state.visibleTitles());
    const bool gridShown = m_middle->view() == MiddleView::PosterGrid;
    // The strip belongs to the poster grid alone and gets an empty list under any other view. The
    // continue-watching grid is kept up to date whatever is shown.
    m_cwStrip->update(gridShown ? m_state._continueWatching : std::vector<ContinueWatchingItem>{});
    m_cwGrid->update(m_state._continueWatching);
    if (m_middle->view() == MiddleView::EntriesPanel) {
        updateEntriesPanel();
    }
    followMiddleView(wasEntries, focusWasInMiddle);
    m_preview->refresh();
    std::optional<catalogue::ChannelRecord> current = currentEntry();
    m_infoPanel->set_visible(current.has_value());
    m_selectContent.set_visible(!current);
    if (current) {
        updateInfoPanel(*current);
    }
}

// Only to be called while the middle panel shows the entries, since the chosen entries are used
// without checking that there are any.
void MainContentScreen::updateEntriesPanel() {
    const std::vector<catalogue::ChannelRecord>& entries = *m_state._selectedEntries;
    // choose() may have left the season of the previous title in place, so it is checked against
    // the seasons of this one. The result is written back, which keeps the state and the panel in
    // agreement.
    m_state._selectedSeason = chooseSeason(m_state._selectedSeason, seasonsOf(entries));
    EntriesPanel::View view;
    view.title = m_state._selectedTitle;
    // A pointer into the state and not a copy, so the entries must stay as they are until update()
    // has run.
    view.entries = &entries;
    view.selectedSeason = m_state._selectedSeason;
    if (m_state._selectedItem) {
        view.selectedUrl = std::string(m_state._selectedItem->get(catalogue::Field::Url));
    }
    // Artwork is stored by kind and title: a show called "Example" is found under "tv|Example".
    const std::string key = "tv|" + m_state._selectedTitle;
    view.backdrop = tmdbBackdrop(key);
    if (std::optional<std::string> overview = tmdbOverview(key)) {
        view.overview = std::move(*overview);
    }
    m_entries->update(view);
    m_entriesRatings->update(m_state._selectedTitle,
                             ratingOf(m_state._vodRatings, m_state._selectedTitle));
}

// Moves the focus only when the entries panel has just opened or closed, and only if the focus was
// in the middle before. Someone typing in the search field or moving through the categories keeps
// their place.
void MainContentScreen::followMiddleView(bool wasEntries, bool focusWasInMiddle) {
    const bool isEntries = m_middle->view() == MiddleView::EntriesPanel;
    if (wasEntries == isEntries || !focusWasInMiddle) {
        return;
    }
    if (isEntries) {
        m_entries->focusContent();
    } else {
        m_middle->focusContent();
    }
}

// The overview is looked up for "Series" only. The backdrop key depends on the mode, the title and
// the entry, and without a key the panel gets no backdrop.
void MainContentScreen::updateInfoPanel(const catalogue::ChannelRecord& current) {
    InfoPanel::View view;
    view.entry = current;
    view.mode = m_state.mode;
    view.favorite = isFavoriteEntry(m_state._favorites, current);
    if (m_state.mode == "Series") {
        if (std::optional<std::string> overview = tmdbOverview("tv|" + m_state._selectedTitle)) {
            view.overview = std::move(*overview);
        }
    }
    if (std::optional<std::string> key =
            infoBackdropKey(m_state.mode, m_state._selectedTitle, current)) {
        view.backdrop = tmdbBackdrop(*key);
    }
    m_infoPanel->update(view);
    // Ratings belong to the title and not to the single entry, so every episode of a show has the
    // same marks here as in the entries panel.
    m_infoRatings->update(m_state._selectedTitle,
                          ratingOf(m_state._vodRatings, m_state._selectedTitle));
}

}  // namespace valdora::browser

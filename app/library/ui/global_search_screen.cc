/*
 * Searches the channel catalogue by text and type and shows one of four pages of a stack: history,
 * start hint, results or no results. Typed text waits out a debounce, while chips, history rows
 * and the clear icon act at once; all of them lead to _recomputeResults. That searches on a
 * worker, then showFound has the first page of rows painted in idle turns, and showPainted swaps
 * the results in and picks the page. Results are positions in the shared catalogue, so a list
 * index must go through m_results first. Outdated searches are dropped by comparing m_generation.
 */
#include "app/library/ui/global_search_screen.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "app/base/localisation.h"
#include "app/routes.h"
#include "app/widgets/icon_glyphs.h"
#include "app/widgets/palette.h"
#include "app/widgets/rounded_rect.h"
#include "app/widgets/text_line.h"
#include "app/widgets/tv_back_button.h"
#include "engine/focus.h"
#include "engine/key_actions.h"
#include "engine/material_icon.h"
#include "platform/http_client.h"
#include "platform/settings_store.h"
#include "platform/text.h"

namespace valdora::library {

namespace {

using base::t;
using catalogue::Field;

constexpr unsigned kDebounceMs = 300;
constexpr double kRowHeight = 72;
constexpr double kPicture = 52;
constexpr const char* kFilters[] = {"All", "Live", "Movie", "Series"};

// A type's signal colour, painted on result rows, and the class of its filter chip, drawn in
// the same colour by the style sheet: blue, pink, orange; amber for "All" and anything else.
struct TypeLook {
    std::string_view type;
    const char* colour;
    const char* chipClass;
};
constexpr TypeLook kTypeLooks[] = {{"Live", "#448AFF", "valdora-search-chip-live"},
                                   {"Movie", "#FF4081", "valdora-search-chip-movie"},
                                   {"Series", "#FFAB40", "valdora-search-chip-series"}};
constexpr TypeLook kAllLook{"All", widgets::palette::kAmberHex, "valdora-search-chip-all"};

const TypeLook& typeLook(std::string_view type) {
    for (const TypeLook& look : kTypeLooks) {
        if (look.type == type) {
            return look;
        }
    }
    return kAllLook;
}

const char* typeColour(std::string_view type) {
    return typeLook(type).colour;
}

const engine::MaterialGlyph& typeGlyph(std::string_view type) {
    if (type == "Movie") {
        return widgets::icons::kMovie;
    }
    if (type == "Series") {
        return widgets::icons::kVideoLibrary;
    }
    return widgets::icons::kLiveTv;
}

using widgets::roundedRect;

// Which placeholder a type has: its glyph and colour.
std::size_t placeholderKind(std::string_view type) {
    if (type == "Live") {
        return 0;
    }
    if (type == "Movie") {
        return 1;
    }
    if (type == "Series") {
        return 2;
    }
    // An unknown type shares the live glyph but is amber instead of blue, so it needs a tile slot
    // of its own. m_placeholders must therefore have room for four.
    return 3;
}

// The width is ignored: rows keep the same metrics however wide the list gets.
engine::RowMetrics rowMetrics(double) {
    return {kRowHeight, 12, 8};
}

}  // namespace

GlobalSearchScreen::GlobalSearchScreen(catalogue::Catalogue channels, std::string playlistUrl)
    : m_channels(std::move(channels)),
      m_playlistUrl(std::move(playlistUrl)),
      m_list(rowMetrics),
      m_images(
          engine::ImageFit::Cover,
          [this](std::size_t index) {
              // An index past the end of the current results gets an empty address instead of
              // reading beyond m_results.
              if (index >= m_results.size()) {
                  return std::string();
              }
              return std::string(resultRecord(index).get(Field::Logo));
          },
          [this](std::size_t index) { m_list.redrawItem(index); }),
      m_noResults(widgets::icons::kSearchOff, 64, Gdk::RGBA("rgba(255,255,255,0.3)"), 12) {
    set_name("global-search-screen");
    m_history = loadSearchHistory(platform::settings());
    build();
    // The lower-cased texts are made once, on a worker, while the user starts typing.
    auto prepare = [](GlobalSearchScreen* self) -> platform::Task<void> {
        platform::Lifetime::Watch watch = self->watch();
        self->m_indexing = true;
        // The worker holds its own copy of the catalogue handle and touches no member of the page,
        // so the page may be closed while the index is being made.
        auto build = platform::onWorker(
            [channels = self->m_channels] { return buildSearchIndex(channels); });
        std::shared_ptr<const SearchIndex> index = co_await build;
        if (!watch.alive()) {
            co_return;
        }
        self->m_index = std::move(index);
        self->m_indexing = false;
        // A query entered before the index was ready made _recomputeResults return without a
        // result, so it is run again here.
        if (!self->m_query.empty()) {
            self->_recomputeResults().detach();
        }
    };
    // The page is passed as an argument and not captured. Captures of a coroutine lambda live in
    // the lambda object, which ends with the constructor, while parameters are kept in the
    // coroutine's frame.
    prepare(this).detach();
}

// These callbacks hold the address of the page, so they are cut before its members go. The list
// can be unmapped during teardown, and its handler would then reach for m_rowLayers.
GlobalSearchScreen::~GlobalSearchScreen() {
    m_focusIdle.disconnect();
    m_warmUp.disconnect();
    m_paintFound.disconnect();
    m_listUnmapped.disconnect();
    m_debounce.cancel();
}

void GlobalSearchScreen::rebuild() {
    // Without this reset buildHistory would see an unchanged history and keep the header in its
    // old wording.
    m_historyBuilt.reset();
    m_field.set_placeholder_text(t("search_global_hint"));
    m_field.get_accessible()->set_name(t("search_global_hint"));
    m_start.set_text(t("type_to_start"));
    m_list.setAccessibleName(t("search"));
    if (m_allTypes != nullptr) {
        // The button gets its label when it is made, so it is removed here. showBody makes it
        // again with the current text once the empty page needs it.
        showAllTypesButton(false);
    }
    buildChips();
    showBody();
}

void GlobalSearchScreen::build() {
    auto* top = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 12));
    top->set_margin_start(12);
    top->set_margin_end(20);
    top->set_margin_top(12);
    auto* back = Gtk::manage(new widgets::TvBackButton(Gdk::RGBA("#E2E8F0")));
    top->pack_start(*back, false, false);
    m_field.set_name("search-field");
    m_field.set_hexpand(true);
    m_field.get_style_context()->add_class("valdora-page-field");
    m_field.get_style_context()->add_class("valdora-search-field");
    m_field.signal_changed().connect([this] { _onSearchChanged(); });
    m_field.signal_icon_release().connect(
        [this](Gtk::EntryIconPosition position, const GdkEventButton*) {
            // Clearing takes effect at once. The debounce is cancelled so that an earlier text
            // cannot come back as the query, and m_settingText keeps set_text from starting a new
            // wait.
            if (position == Gtk::ENTRY_ICON_SECONDARY && m_field.clearIconShown()) {
                m_debounce.cancel();
                m_settingText = true;
                m_field.set_text("");
                m_settingText = false;
                m_field.showClearIcon(false);
                m_query.clear();
                _recomputeResults().detach();
            }
        });
    m_field.signal_key_press_event().connect(
        [this](GdkEventKey* event) {
            // This handler runs before the entry's own, so pressing Up or Down leaves the field.
            // Releases and other keys return false and reach the entry as usual.
            const engine::KeyInput key = engine::readKey(m_field, *event);
            if (key.isUp() ||
                (key.action != engine::KeyAction::Up && key.action != engine::KeyAction::Down)) {
                return false;
            }
            return engine::moveFocus(m_field, key.action);
        },
        false);
    top->pack_start(m_field, true, true);
    m_bar.pack_start(*top, false, false);
    m_chips.set_margin_start(64);
    m_chips.set_margin_bottom(8);
    m_bar.pack_start(m_chips, false, false);
    pack_start(m_bar, false, false);

    m_historyScroller.set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
    m_historyBox.set_margin_start(20);
    m_historyBox.set_margin_end(20);
    m_historyScroller.add(m_historyBox);
    m_body.add(m_historyScroller, "history");
    m_start.get_style_context()->add_class("valdora-search-start");
    m_body.add(m_start, "start");
    m_list.set_hexpand(true);
    m_list.set_vexpand(true);
    m_list.set_margin_start(8);
    m_list.set_margin_end(8);
    m_list.setPainter([this](const Cairo::RefPtr<Cairo::Context>& cr, std::size_t index,
                             double width, double height, const engine::ItemState& state) {
        paintRow(cr, index, width, height, state);
    });
    m_list.setItemNamer([this](std::size_t index) {
        return index < m_results.size() ? std::string(resultRecord(index).get(Field::Name))
                                        : std::string();
    });
    m_list.signal_activated().connect([this](std::size_t index) { _openResult(index); });
    m_list.signal_tapped().connect([this](std::size_t index) {
        // A tap can land on a row that does not have the focus, so the focus is moved there before
        // the row is opened.
        m_list.setFocusedIndex(index);
        _openResult(index);
    });
    m_list.signal_visible_changed().connect(
        [this](std::size_t first, std::size_t last) { m_images.setVisible(first, last); });
    // As the list itself, a hidden list keeps no painted rows.
    m_listUnmapped = m_list.canvas().signal_unmap().connect([this] { m_rowLayers.rows.clear(); });
    m_images.setSize(static_cast<int>(kPicture), static_cast<int>(kPicture));
    m_body.add(m_list, "results");
    buildEmpty();
    m_body.add(m_empty, "empty");
    m_body.set_vexpand(true);
    pack_start(m_body, true, true);
    show_all();
    // This comes after show_all because rebuild ends in showBody, and a Gtk::Stack switches only
    // to a child that is already visible.
    rebuild();
    // After the route has been shown: the stack's own focus handling runs first.
    signal_map().connect([this] {
        m_focusIdle.disconnect();
        m_focusIdle = Glib::signal_idle().connect([this] {
            m_field.grab_focus();
            return false;
        });
        // The page can be mapped more than once. A step count above zero or a live connection
        // means the warm-up has begun, so it is not started twice.
        if (m_warmUpStep == 0 && !m_warmUp.connected()) {
            m_warmUp = Glib::signal_idle().connect(
                sigc::mem_fun(*this, &GlobalSearchScreen::warmUpStep), G_PRIORITY_LOW);
        }
    });
}

// Does one piece of work per idle turn, so that input is handled in between. Step 0 prepares the
// network and the images, steps 1 to 4 make the tiles for the four entries of kFilters, and step 5
// draws the glyphs and returns false, which ends the idle source.
bool GlobalSearchScreen::warmUpStep() {
    const std::size_t step = m_warmUpStep++;
    if (step == 0) {
        platform::prepareFirstRequest();
        // The list may not have been shown yet, so its size is taken from the stack around it,
        // less its own margins. With 8 on both sides, a body 1000 wide gives 984.
        m_list.prepareImages(
            m_body.get_allocated_width() - m_list.get_margin_start() - m_list.get_margin_end(),
            m_body.get_allocated_height());
        return true;
    }
    if (step <= std::size(kFilters)) {
        placeholderTile(kFilters[step - 1]);
        return true;
    }
    warmUpGlyphs();
    return false;
}

// A glyph is rasterised the first time it is drawn in its font and size. The sample is drawn
// whole: a line cut with an ellipsis draws only the glyphs before the cut.
void GlobalSearchScreen::warmUpGlyphs() {
    std::string sample = "ÇĞİÖŞÜçğıöşü•—…";
    for (char c = ' '; c <= '~'; ++c) {
        sample += c;
    }
    const int width = 2048;
    // The rows are painted into images.
    auto rows = Cairo::ImageSurface::create(Cairo::FORMAT_ARGB32, width, 32);
    auto cr = Cairo::Context::create(rows);
    // The picture itself is thrown away. What remains is the glyphs, already rasterised when the
    // first real row is painted.
    m_nameLine.draw(cr, m_list.canvas(), sample, 0, 0, width);
    m_detailLine.draw(cr, m_list.canvas(), sample, 0, 0, width);
    // The empty page is drawn straight into the window, with glyphs the X server keeps.
    Glib::RefPtr<Gdk::Window> window = get_window();
    if (!window) {
        return;
    }
    // The GDK call returns a reference the caller owns. Passing true hands it to the wrapper,
    // which then releases the surface.
    auto page = Cairo::RefPtr<Cairo::Surface>(new Cairo::Surface(
        gdk_window_create_similar_surface(window->gobj(), CAIRO_CONTENT_COLOR_ALPHA, width, 64),
        true));
    cr = Cairo::Context::create(page);
    engine::drawMaterialIcon(cr, m_noResults, widgets::icons::kSearchOff, 64, Gdk::RGBA("white"), 0,
                             0);
    cr->move_to(0, 0);
    m_noResults.create_pango_layout(sample)->show_in_cairo_context(cr);
}

void GlobalSearchScreen::buildChips() {
    for (Gtk::Widget* child : m_chips.get_children()) {
        gtk_widget_destroy(child->gobj());
    }
    for (const char* type : kFilters) {
        auto* chip = Gtk::manage(new Gtk::Button(base::_filterLabelText(type)));
        chip->set_name(std::string("search-chip-") + type);
        chip->set_relief(Gtk::RELIEF_NONE);
        const bool selected = m_filter == type;
        chip->get_style_context()->add_class("valdora-search-chip");
        chip->get_style_context()->add_class(typeLook(type).chipClass);
        if (selected) {
            chip->get_style_context()->add_class("selected");
            chip->get_accessible()->set_description("selected");
        }
        const std::string value = type;
        chip->signal_clicked().connect([this, value] { setFilter(value); });
        m_chips.pack_start(*chip, false, false);
    }
    m_chips.show_all();
}

std::string GlobalSearchScreen::shownBody() const {
    return m_body.get_visible_child_name();
}

Gtk::Button* GlobalSearchScreen::historyRow(const std::string& entry) {
    auto* row = Gtk::manage(new Gtk::Button());
    row->set_relief(Gtk::RELIEF_NONE);
    engine::addFocusStyles(*row, engine::FocusRing);
    auto* line = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 12));
    auto* icon = Gtk::manage(new engine::MaterialIcon(widgets::icons::kHistory, 20));
    icon->setColor(Gdk::RGBA("#94A3B8"));
    line->pack_start(*icon, false, false);
    auto* text = Gtk::manage(new Gtk::Label(entry));
    text->set_xalign(0);
    line->pack_start(*text, true, true);
    row->add(*line);
    // The button's child is a box and not a plain label, so its accessible name is set by hand.
    row->get_accessible()->set_name(entry);
    // The lambda keeps its own copy of the entry, since m_history may have been replaced by the
    // time the row is clicked.
    row->signal_clicked().connect([this, entry] { _applyHistory(entry); });
    return row;
}

void GlobalSearchScreen::buildHistoryHeader() {
    for (Gtk::Widget* child : m_historyBox.get_children()) {
        gtk_widget_destroy(child->gobj());
    }
    // The buttons these pairs point to have just been destroyed, so the pointers must go before
    // buildHistory can look at them.
    m_historyRows.clear();
    auto* header = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 8));
    auto* title = Gtk::manage(new Gtk::Label(t("recent_searches")));
    title->set_xalign(0);
    title->get_style_context()->add_class("valdora-search-history-title");
    header->pack_start(*title, true, true);
    auto* clear = Gtk::manage(new Gtk::Button(t("clear")));
    clear->set_name("search-history-clear");
    clear->set_relief(Gtk::RELIEF_NONE);
    engine::addFocusStyles(*clear, engine::FocusRing);
    clear->signal_clicked().connect([this] { _clearHistory(); });
    header->pack_end(*clear, false, false);
    m_historyBox.pack_start(*header, false, false);
    header->show_all();
}

// A new search puts one entry in front and may push the last one out: the rows of the entries
// kept are moved rather than made again, as making ten rows of widgets fills a main-loop turn.
void GlobalSearchScreen::buildHistory() {
    // m_historyBuilt is empty before the first build and after rebuild. An empty optional equals
    // no list, not even an empty one, so the header is then made too.
    if (m_historyBuilt == m_history) {
        return;
    }
    if (!m_historyBuilt) {
        buildHistoryHeader();
    }
    m_historyBuilt = m_history;
    std::vector<std::pair<std::string, Gtk::Button*>> unused = std::move(m_historyRows);
    m_historyRows.clear();
    // If b, a becomes c, b, a, a row is made for c and placed at 1, and the old rows of b and a
    // move to 2 and 3; the header stays at 0. A row that is reused leaves the unused list, so it
    // cannot be taken twice.
    for (const std::string& entry : m_history) {
        auto kept = std::find_if(unused.begin(), unused.end(),
                                 [&](const auto& row) { return row.first == entry; });
        Gtk::Button* row = nullptr;
        if (kept != unused.end()) {
            row = kept->second;
            unused.erase(kept);
        } else {
            row = historyRow(entry);
            m_historyBox.pack_start(*row, false, false);
            row->show_all();
        }
        // After the header.
        m_historyBox.reorder_child(*row, static_cast<int>(m_historyRows.size()) + 1);
        m_historyRows.emplace_back(entry, row);
    }
    // What is left belongs to entries that have dropped out of the history.
    for (const auto& [entry, row] : unused) {
        gtk_widget_destroy(GTK_WIDGET(row->gobj()));
    }
}

// The query decides first: without one the results are not looked at, and the page is the history
// or, if that is empty, the start hint. With a query it is the list or the empty page.
void GlobalSearchScreen::showBody() {
    if (m_query.empty()) {
        if (m_history.empty()) {
            m_body.set_visible_child("start");
            return;
        }
        buildHistory();
        m_body.set_visible_child("history");
        return;
    }
    if (!m_results.empty()) {
        // Images are looked up by row index, and the same index now stands for another record. The
        // old ones are dropped before the list asks for the new rows.
        m_images.clear();
        m_list.showNewList(m_results.size());
        m_body.set_visible_child("results");
        return;
    }
    m_noResults.setText("\"" + m_query + "\" — " + t("no_results_query"));
    showAllTypesButton(m_filter != "All");
    m_body.set_visible_child("empty");
}

// The page is made once and only its text changes with the query: widgets made for each empty
// query laid out the whole window.
void GlobalSearchScreen::buildEmpty() {
    m_empty.set_valign(Gtk::ALIGN_CENTER);
    m_noResults.set_name("search-no-results");
    m_noResults.get_style_context()->add_class("valdora-search-no-results");
    m_empty.pack_start(m_noResults, false, false);
}

// Only where a filter is chosen; made and removed when that changes, not for each query.
void GlobalSearchScreen::showAllTypesButton(bool shown) {
    // Nothing is done when the button is already in the wanted state, so showBody can call this
    // for each empty result.
    if (shown == (m_allTypes != nullptr)) {
        return;
    }
    if (!shown) {
        gtk_widget_destroy(GTK_WIDGET(m_allTypes->gobj()));
        m_allTypes = nullptr;
        m_noResults.setColumnWidth(0);
        return;
    }
    m_allTypes = Gtk::manage(new Gtk::Button(t("search_all_types")));
    m_allTypes->set_name("search-all-types");
    m_allTypes->set_relief(Gtk::RELIEF_NONE);
    m_allTypes->set_halign(Gtk::ALIGN_CENTER);
    engine::addFocusStyles(*m_allTypes, engine::FocusRing);
    m_allTypes->signal_clicked().connect([this] { setFilter("All"); });
    m_empty.pack_start(*m_allTypes, false, false);
    m_allTypes->show_all();
    int minimum = 0, natural = 0;
    m_allTypes->get_preferred_width(minimum, natural);
    m_noResults.setColumnWidth(natural);
}

void GlobalSearchScreen::_onSearchChanged() {
    // Text set by the code itself is skipped here; those callers set the query and start the
    // search on their own.
    if (m_settingText) {
        return;
    }
    const std::string text = m_field.get_text();
    // The icon follows the field at once, while the search waits for the debounce. The text is
    // captured by value, so the callback gets what was typed at this moment.
    m_field.showClearIcon(!text.empty());
    m_debounce.start(kDebounceMs, [this, text] { onDebounceFired(text); });
}

void GlobalSearchScreen::onDebounceFired(std::string text) {
    if (!alive()) {
        return;
    }
    m_query = text;
    _recomputeResults().detach();
    _saveToHistory(text);
}

platform::Task<void> GlobalSearchScreen::_recomputeResults() {
    platform::Lifetime::Watch watch = this->watch();
    // Numbers this search. If typing "ne" starts search 1 and "new" starts search 2, a late answer
    // to 1 finds m_generation at 2 and is dropped.
    const std::uint64_t generation = ++m_generation;
    cancelFound();
    // An empty query needs neither index nor worker, so it is answered before the index is tested.
    if (m_query.empty()) {
        m_results = {};
        showBody();
        m_resultsShown.emit();
        co_return;
    }
    if (!m_index) {
        co_return;  // the index, once made, recomputes
    }
    // Runs on a worker: the catalogue and the index are shared and never changed.
    auto search = platform::onWorker(
        [channels = m_channels, index = m_index, query = m_query, filter = m_filter] {
            // Query and filter are copies, because the user can change both members while the
            // worker runs.
            return searchCatalogue(channels, *index, query, filter);
        });
    std::vector<std::uint32_t> found = co_await search;
    // The watch is asked first: if the page is gone, m_generation must not be read at all.
    if (!watch.alive() || generation != m_generation) {
        co_return;
    }
    showFound(std::move(found));
}

// Holds the new results in m_found while their first rows are painted. Until showPainted runs,
// m_results and the visible page stay as they were, so the user never sees a half-painted list.
void GlobalSearchScreen::showFound(std::vector<std::uint32_t> found) {
    const engine::VirtualView::FirstPage page = m_list.firstPage(
        m_body.get_allocated_width() - m_list.get_margin_start() - m_list.get_margin_end(),
        m_body.get_allocated_height());
    const int scale = std::max(1, m_list.canvas().get_scale_factor());
    // Row images fit one cell size and one scale factor. When either changes, the whole store is
    // dropped and begun again.
    if (m_rowLayers.width != page.cellWidth || m_rowLayers.height != page.cellHeight ||
        m_rowLayers.scale != scale) {
        m_rowLayers = {page.cellWidth, page.cellHeight, scale, {}};
    }
    m_found = std::move(found);
    // The smaller of the two counts: 500 results with room for 9 rows means 9 to paint, and 3
    // results means 3.
    m_foundRows = std::min(m_found.size(), page.cells);
    m_foundPainted = 0;
    if (m_foundRows == 0) {
        showPainted();
        return;
    }
    m_paintFound =
        Glib::signal_idle().connect(sigc::mem_fun(*this, &GlobalSearchScreen::paintFoundStep));
}

// One row a turn: painting one for the first time takes up to a millisecond.
bool GlobalSearchScreen::paintFoundStep() {
    // Images are kept by catalogue position, not by row, so a channel that was also among the
    // first rows of the last search is not painted again.
    while (m_foundPainted < m_foundRows && m_rowLayers.rows.count(m_found[m_foundPainted]) != 0) {
        ++m_foundPainted;
    }
    if (m_foundPainted < m_foundRows) {
        const std::uint32_t position = m_found[m_foundPainted++];
        // An image needs whole pixels, so a cell 480.5 wide gets 481. The row is still painted at
        // its exact size.
        Cairo::RefPtr<Cairo::Surface> layer =
            m_list.newCellImage(static_cast<int>(std::ceil(m_rowLayers.width)),
                                static_cast<int>(std::ceil(m_rowLayers.height)));
        auto cr = Cairo::Context::create(layer);
        paintRowLook(cr, (*m_channels)[position], m_rowLayers.width, m_rowLayers.height, 0);
        layer->flush();
        m_rowLayers.rows.emplace(position, std::move(layer));
    }
    // True asks for another idle turn. After the last row the results are shown in the same turn,
    // without waiting for one more.
    if (m_foundPainted < m_foundRows) {
        return true;
    }
    showPainted();
    return false;
}

void GlobalSearchScreen::showPainted() {
    m_results = std::move(m_found);
    // A vector that has been moved from holds nothing one may rely on, so it is emptied
    // explicitly.
    m_found.clear();
    // Only the looks of the rows shown first are kept.
    const auto first = m_results.begin();
    const auto last = first + static_cast<std::ptrdiff_t>(m_foundRows);
    std::erase_if(m_rowLayers.rows,
                  [&](const auto& row) { return std::find(first, last, row.first) == last; });
    showBody();
    m_resultsShown.emit();
}

// Drops results that are still waiting to be painted, but leaves m_results and the finished row
// images alone. The list on screen therefore stays usable until the next search is ready.
void GlobalSearchScreen::cancelFound() {
    m_paintFound.disconnect();
    m_found.clear();
    m_foundRows = 0;
}

// Returns null when there is no image for exactly this size and scale, and paintRow then draws the
// row directly. The pointer leads into the map, so it holds only until the map next changes.
const Cairo::RefPtr<Cairo::Surface>* GlobalSearchScreen::rowLayer(std::uint32_t position,
                                                                  double width, double height) {
    if (width != m_rowLayers.width || height != m_rowLayers.height ||
        std::max(1, m_list.canvas().get_scale_factor()) != m_rowLayers.scale) {
        return nullptr;
    }
    auto found = m_rowLayers.rows.find(position);
    return found == m_rowLayers.rows.end() ? nullptr : &found->second;
}

void GlobalSearchScreen::_saveToHistory(const std::string& text) {
    std::vector<std::string> updated = historyWith(m_history, text);
    // Blank text that leaves the list unchanged is not worth a write. Other text is stored even if
    // the list stays the same.
    if (updated == m_history && platform::text::trim(text).empty()) {
        return;
    }
    storeSearchHistory(updated);
    m_history = std::move(updated);
    // With a query the history page is not on show, and it catches up when showBody next picks it.
    if (m_query.empty()) {
        showBody();
    }
}

// The query is kept, so the same text is searched again under the new type. The chips are made
// anew to move the selected mark.
void GlobalSearchScreen::setFilter(std::string type) {
    m_filter = std::move(type);
    buildChips();
    _recomputeResults().detach();
}

void GlobalSearchScreen::_applyHistory(std::string entry) {
    // As with the clear icon, a waiting debounce must not replace the chosen entry with text typed
    // earlier. Skipping the debounce also means that choosing an entry does not save it again, so
    // the history keeps its order.
    m_debounce.cancel();
    m_settingText = true;
    m_field.set_text(entry);
    m_settingText = false;
    m_field.showClearIcon(true);
    m_field.grab_focus_without_selecting();
    // A position of -1 is the end of the text, so the user can go on typing after the entry.
    m_field.set_position(-1);
    m_query = std::move(entry);
    _recomputeResults().detach();
}

void GlobalSearchScreen::_clearHistory() {
    storeSearchHistory(std::nullopt);
    // The old row widgets stay in the hidden history page. The next buildHistory compares the
    // lists and removes them.
    m_history.clear();
    showBody();
}

// The index must be below m_results.size(); nothing is tested here. Callers check it first, as the
// list may still ask for a row of a longer, earlier result.
const catalogue::ChannelRecord& GlobalSearchScreen::resultRecord(std::size_t index) const {
    return (*m_channels)[m_results[index]];
}

void GlobalSearchScreen::_openResult(std::size_t index) {
    if (index >= m_results.size()) {
        return;
    }
    const catalogue::ChannelRecord& result = resultRecord(index);
    engine::Navigator* navigator = engine::Navigator::of(*this);
    if (navigator == nullptr) {
        return;
    }
    // The show as the Series browser groups it, so that the browser can select it.
    const std::string title = m_index ? m_index->series[m_results[index]] : std::string();
    // A series that has a group title opens in the browser at that show. One without a title is
    // played like a channel.
    if (result.get(Field::Type) == "Series" && !title.empty()) {
        navigator->push(routes::browser(m_channels, "Series", m_playlistUrl, title));
        return;
    }
    std::vector<catalogue::ChannelRecord> list;
    list.reserve(m_results.size());
    // Copies the records in the order of the results, so the row index also picks the chosen entry
    // in the player's list.
    for (std::uint32_t at : m_results) {
        list.push_back((*m_channels)[at]);
    }
    navigator->push(routes::player(std::move(list), static_cast<int>(index)));
}

const Cairo::RefPtr<Cairo::ImageSurface>& GlobalSearchScreen::placeholderTile(
    std::string_view type) {
    const int scale = std::max(1, m_list.canvas().get_scale_factor());
    if (scale != m_placeholderScale) {
        // Tiles are made for one scale factor, so moving to a screen with another one discards
        // them all.
        m_placeholders = {};
        m_placeholderScale = scale;
    }
    // This is a reference to the slot, so assigning to it below fills the cache for the next call.
    Cairo::RefPtr<Cairo::ImageSurface>& tile = m_placeholders[placeholderKind(type)];
    if (tile) {
        return tile;
    }
    // At scale 2 the tile has 104 pixels a side. The device scale set below lets the drawing go on
    // counting in units of 52.
    const int side = static_cast<int>(kPicture) * scale;
    tile = Cairo::ImageSurface::create(Cairo::FORMAT_ARGB32, side, side);
    cairo_surface_set_device_scale(tile->cobj(), scale, scale);
    auto cr = Cairo::Context::create(tile);
    // Rounded here, so that a row paints it without a clip of its own.
    widgets::roundedRect(cr, 0, 0, kPicture, kPicture, 8);
    cr->clip();
    const Gdk::RGBA colour(typeColour(type));
    cr->set_source_rgba(colour.get_red(), colour.get_green(), colour.get_blue(), 0.2);
    cr->paint();
    engine::drawMaterialIcon(cr, m_list.canvas(), typeGlyph(type), 28, colour, (kPicture - 28) / 2,
                             (kPicture - 28) / 2);
    tile->flush();
    return tile;
}

void GlobalSearchScreen::paintRow(const Cairo::RefPtr<Cairo::Context>& cr, std::size_t index,
                                  double width, double height, const engine::ItemState& state) {
    if (index >= m_results.size()) {
        return;
    }
    const catalogue::ChannelRecord& record = resultRecord(index);
    // Stored images are painted without focus, so a row that is gaining, holding or losing it is
    // drawn directly.
    const Cairo::RefPtr<Cairo::Surface>* layer =
        state.focus == 0 ? rowLayer(m_results[index], width, height) : nullptr;
    if (layer != nullptr) {
        cr->set_source(*layer, 0, 0);
        cr->paint();
    } else {
        paintRowLook(cr, record, width, height, state.focus);
    }
    // The picture's box lies apart from the texts.
    cr->save();
    // In a row 72 high this gives 10 above the picture, the same as the space on its left.
    cr->translate(10, (height - kPicture) / 2);
    bool pictured = false;
    if (!record.get(Field::Logo).empty()) {
        cr->save();
        widgets::roundedRect(cr, 0, 0, kPicture, kPicture, 8);
        cr->clip();
        // False means there is no picture to show yet, and the placeholder fills the box. The
        // inner save and restore keep the rounded clip from reaching it.
        pictured = m_images.paint(cr, index);
        cr->restore();
    }
    if (!pictured) {
        cr->set_source(placeholderTile(record.get(Field::Type)), 0, 0);
        cr->paint();
    }
    cr->restore();
}

// Draws everything but the picture. Because paintRow adds that each time, a stored row image stays
// valid when a logo arrives later.
void GlobalSearchScreen::paintRowLook(const Cairo::RefPtr<Cairo::Context>& cr,
                                      const catalogue::ChannelRecord& record, double width,
                                      double height, double focus) {
    const std::string_view type = record.get(Field::Type);
    const Gdk::RGBA colour(typeColour(type));
    widgets::roundedRect(cr, 1, 1, width - 2, height - 2, 12);
    // Focus blends the look: at 0 the fill is the plain dark blue and the border is fully
    // transparent, at 1 the fill is about 0.224, 0.233, 0.207 and the border is solid amber.
    cr->set_source_rgba(0.118 + 0.88 * 0.12 * focus, 0.161 + 0.6 * 0.12 * focus,
                        0.231 - 0.2 * 0.12 * focus, 1);
    // The path is kept because the stroke below draws the border along the same outline.
    cr->fill_preserve();
    cr->set_source_rgba(1.0, 0.757, 0.027, focus);
    cr->set_line_width(2.5);
    cr->stroke();

    // The text starts right of the picture, at 10 + 52 + 14 = 76, and ends 14 before the edge: a
    // row 400 wide leaves 310 for it. In a row 72 high the name is placed at 16 and the detail
    // line at 39.
    const double tx = 10 + kPicture + 14;
    const double tw = width - tx - 14;
    cr->set_source_rgba(1, 1, 1, 1);
    m_nameLine.draw(cr, m_list.canvas(), std::string(record.get(Field::Name)), tx, height / 2 - 20,
                    tw);
    cr->set_source_rgba(colour.get_red(), colour.get_green(), colour.get_blue(), 1);
    m_detailLine.draw(cr, m_list.canvas(),
                      std::string(type) + " • " + std::string(record.get(Field::Category)), tx,
                      height / 2 + 3, tw);
}

}  // namespace valdora::library

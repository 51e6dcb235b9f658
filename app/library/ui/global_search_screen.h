// Global search: the whole catalogue searched by name with a type filter, the recent searches,
// and results that open the player on the result list or the browser on a series.
#pragma once

#include <gtkmm.h>

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "app/base/debounce.h"
#include "app/catalogue/channel_record.h"
#include "app/library/global_search.h"
#include "app/widgets/empty_notice.h"
#include "app/widgets/poster_grid_images.h"
#include "app/widgets/search_field.h"
#include "app/widgets/text_line.h"
#include "engine/navigator.h"
#include "engine/row_list.h"
#include "platform/task.h"

namespace valdora::library {

class GlobalSearchScreen : public engine::Screen {
public:
    GlobalSearchScreen(catalogue::Catalogue channels, std::string playlistUrl);
    ~GlobalSearchScreen() override;

    void rebuild() override;

    // What the body shows: "history", "start", "results" or "empty".
    std::string shownBody() const;
    const std::string& query() const { return m_query; }
    const std::string& filter() const { return m_filter; }
    const std::vector<std::string>& history() const { return m_history; }
    // Positions of the results in the catalogue, in result order.
    const std::vector<std::uint32_t>& results() const { return m_results; }
    Gtk::Entry& field() { return m_field; }
    engine::RowList& resultList() { return m_list; }

    void setFilter(std::string type);
    void _applyHistory(std::string entry);
    void _clearHistory();
    void _openResult(std::size_t index);

    // Fires whenever a recompute has put new results on screen (for the benchmark and tests).
    sigc::signal<void()>& signalResultsShown() { return m_resultsShown; }

private:
    void build();
    void buildChips();
    void buildHistory();
    void buildHistoryHeader();
    Gtk::Button* historyRow(const std::string& entry);
    void showBody();
    void buildEmpty();
    void showAllTypesButton(bool shown);
    void _onSearchChanged();
    void onDebounceFired(std::string text);
    platform::Task<void> _recomputeResults();
    void _saveToHistory(const std::string& text);
    void paintRow(const Cairo::RefPtr<Cairo::Context>& cr, std::size_t index, double width,
                  double height, const engine::ItemState& state);
    // A row's background in its focus strength, and its name and details.
    void paintRowLook(const Cairo::RefPtr<Cairo::Context>& cr,
                      const catalogue::ChannelRecord& record, double width, double height,
                      double focus);
    // New results are shown once the plain look of their first rows is painted, a row an idle
    // moment: painting a page of rows for the first time in the turn that shows them took
    // longer than a turn may.
    void showFound(std::vector<std::uint32_t> found);
    bool paintFoundStep();
    void showPainted();
    void cancelFound();
    // The plain look painted ahead for the result at `position` of the catalogue, if it is of
    // the row's size.
    const Cairo::RefPtr<Cairo::Surface>* rowLayer(std::uint32_t position, double width,
                                                  double height);
    const catalogue::ChannelRecord& resultRecord(std::size_t index) const;
    // The placeholder of a result without a picture: the type's glyph on its tinted square,
    // drawn once per type and scale, as the icon font costs more to draw than the row's text.
    const Cairo::RefPtr<Cairo::ImageSurface>& placeholderTile(std::string_view type);
    // What the first results cost only once: their images, placeholders and fonts, made one
    // step per idle moment after the screen opens.
    bool warmUpStep();
    void warmUpGlyphs();

    catalogue::Catalogue m_channels;
    std::string m_playlistUrl;
    std::shared_ptr<const SearchIndex> m_index;
    bool m_indexing = false;
    std::string m_query;
    std::string m_filter = "All";
    std::vector<std::string> m_history;
    // The history the history box shows; none after a change of language, which makes the
    // whole box again.
    std::optional<std::vector<std::string>> m_historyBuilt;
    // The entry rows of the history box in their order, each with its entry.
    std::vector<std::pair<std::string, Gtk::Button*>> m_historyRows;
    std::vector<std::uint32_t> m_results;
    std::uint64_t m_generation = 0;
    bool m_settingText = false;

    base::Debounce m_debounce;
    Gtk::Box m_bar{Gtk::ORIENTATION_VERTICAL, 8};
    widgets::SearchField m_field;
    Gtk::Box m_chips{Gtk::ORIENTATION_HORIZONTAL, 8};
    Gtk::Stack m_body;
    Gtk::ScrolledWindow m_historyScroller;
    Gtk::Box m_historyBox{Gtk::ORIENTATION_VERTICAL, 4};
    Gtk::Label m_start;
    engine::RowList m_list;
    widgets::CellImages m_images;
    Gtk::Box m_empty{Gtk::ORIENTATION_VERTICAL, 12};
    widgets::EmptyNotice m_noResults;
    Gtk::Button* m_allTypes = nullptr;
    // A result's name and its type and category below it.
    widgets::TextLine m_nameLine{15, true};
    widgets::TextLine m_detailLine{12, false};
    std::array<Cairo::RefPtr<Cairo::ImageSurface>, 4> m_placeholders;
    // The found results waiting for their first rows' look, and the rows still to paint.
    std::vector<std::uint32_t> m_found;
    std::size_t m_foundPainted = 0;
    std::size_t m_foundRows = 0;
    sigc::connection m_paintFound;
    // The plain looks painted ahead, by catalogue position, all of one row size.
    struct RowLayers {
        double width = 0;
        double height = 0;
        int scale = 0;
        std::unordered_map<std::uint32_t, Cairo::RefPtr<Cairo::Surface>> rows;
    };
    RowLayers m_rowLayers;
    sigc::connection m_listUnmapped;
    int m_placeholderScale = 0;
    sigc::signal<void()> m_resultsShown;
    sigc::connection m_focusIdle;
    sigc::connection m_warmUp;
    std::size_t m_warmUpStep = 0;
};

}  // namespace valdora::library

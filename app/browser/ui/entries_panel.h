// The content browser's entries panel for an opened series or a title with several entries: a
// header (back arrow, thumbnail, title, counts, backdrop), the series summary, the season chips
// with the season download, and the chosen season's episode rows.
#pragma once

#include <gtkmm.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/catalogue/channel_record.h"
#include "engine/material_icon.h"
#include "engine/net_image.h"

namespace valdora::widgets {
class TvBackButton;
}

namespace valdora::browser {

// Below this pane height the panel draws its compact layout.
inline constexpr int kCompactEntriesHeight = 420;

class EntriesPanel : public Gtk::Box {
public:
    using Episodes = std::vector<catalogue::ChannelRecord>;
    struct Actions {
        // The back arrow: the opened title's entries and item cleared.
        std::function<void()> back;
        std::function<void(std::string season)> chooseSeason;
        // A tap on a row: the entry chosen and previewed.
        std::function<void(catalogue::ChannelRecord entry)> tapEpisode;
        std::function<void(catalogue::ChannelRecord entry)> openFullscreen;
        // The season download, with the chosen season's episodes, the season and the show
        // title; while it is empty the download control shows disabled.
        std::function<void(Episodes episodes, std::string season, std::string showTitle)>
            downloadSeason;
    };

    // What the panel shows, read from the screen's state at each build.
    struct View {
        std::string title;
        const Episodes* entries = nullptr;
        std::string selectedSeason;  // already one of the entries' seasons
        std::optional<std::string> selectedUrl;
        // The series' backdrop address and summary, when known.
        std::optional<std::string> backdrop;
        std::optional<std::string> overview;
    };

    explicit EntriesPanel(Actions actions);
    ~EntriesPanel() override;

    void update(const View& view);
    // Gives the keyboard focus to the chosen season's first row, else the back arrow.
    void focusContent();

    // The season chips, episode rows and header parts the tests drive.
    const std::vector<Gtk::Button*>& seasonChips() const { return m_chips; }
    const std::vector<Gtk::Button*>& episodeRows() const { return m_rows; }
    // The full-screen button of the episode row at `index`.
    Gtk::Button& episodeFullScreenButton(std::size_t index);
    Gtk::Button& seasonDownloadButton() { return m_download; }
    const Gtk::Label& countLine() const { return m_count; }
    const Gtk::Label& summary() const { return m_summary; }
    bool compact() const { return m_compact; }
    // The header's right end, where the title's rating buttons go.
    Gtk::Box& ratingSlot() { return m_ratingSlot; }

protected:
    void on_size_allocate(Gtk::Allocation& allocation) override;

private:
    struct Row;

    void buildHeader();
    void buildSeasonStrip();
    void updateHeader(const View& view, std::size_t seasonCount);
    void updateChips(const std::vector<std::string>& seasons, const std::string& chosen);
    void updateRows(const Episodes& episodes, const std::optional<std::string>& selectedUrl);
    void restyleRow(Row& row);
    void applyCompact();
    bool rowKey(GdkEventKey* event, Gtk::Button& button, const catalogue::ChannelRecord& entry);

    Actions m_actions;
    bool m_compact = false;
    bool m_isSeries = false;
    std::string m_season;
    Episodes m_episodes;

    Gtk::Grid m_header;
    engine::NetImage m_backdrop;
    Gtk::Box m_headerRow{Gtk::ORIENTATION_HORIZONTAL, 10};
    std::unique_ptr<widgets::TvBackButton> m_back;
    engine::NetImage m_thumbnail;
    Gtk::Box m_titles{Gtk::ORIENTATION_VERTICAL, 2};
    Gtk::Label m_title;
    Gtk::Label m_count;
    Gtk::Box m_ratingSlot{Gtk::ORIENTATION_HORIZONTAL, 4};
    Gtk::Label m_summary;
    Gtk::Box m_seasonStrip{Gtk::ORIENTATION_HORIZONTAL, 6};
    Gtk::ScrolledWindow m_chipScroller;
    Gtk::Box m_chipBox{Gtk::ORIENTATION_HORIZONTAL, 8};
    Gtk::Button m_download;
    engine::MaterialIcon m_downloadIcon;
    Gtk::ScrolledWindow m_rowScroller;
    Gtk::Box m_rowBox{Gtk::ORIENTATION_VERTICAL, 6};

    std::vector<std::string> m_chipSeasons;
    std::vector<std::unique_ptr<Gtk::Button>> m_chipParts;
    std::vector<Gtk::Button*> m_chips;
    // Rows of the episodes shown, rebuilt only when the episodes change.
    std::vector<std::unique_ptr<Row>> m_rowParts;
    std::vector<Gtk::Button*> m_rows;
    std::optional<std::string> m_selectedUrl;
    sigc::connection m_compactIdle;
};

}  // namespace valdora::browser

/*
 * Shows the entries of one title as a header, a summary, season chips and a row per episode. All
 * data comes in through update, which works out the series flag and the seasons first, because the
 * header, chips and rows it then fills depend on them. Chips and rows are rebuilt only when their
 * lists differ from the stored copies; otherwise they are just restyled. Input leaves through
 * m_actions, and the panel changes neither season nor selection by itself. A low allocation
 * switches the panel to compact sizes, applied later from an idle callback.
 */
#include "app/browser/ui/entries_panel.h"

#include <utility>

#include "app/base/localisation.h"
#include "app/browser/series_entries.h"
#include "app/widgets/icon_glyphs.h"
#include "app/widgets/panel_style.h"
#include "app/widgets/tv_back_button.h"
#include "engine/focus.h"
#include "engine/key_actions.h"

namespace valdora::browser {

using catalogue::ChannelRecord;
using catalogue::Field;

namespace {

using namespace widgets::icons;
// The full-screen button over an episode row: its distance from the row's end, and the room
// the row's content leaves it.
constexpr int kRowFullScreenInset = 10;
constexpr int kRowFullScreenWidth = 30;

Gdk::RGBA dimWhite() {
    Gdk::RGBA colour("white");
    colour.set_alpha(0.54);
    return colour;
}

}  // namespace

// The parts of one episode row, owned by m_rowParts. A Row lives on the heap because its focus and
// key callbacks hold a plain pointer to it, which must stay valid while the vector grows.
struct EntriesPanel::Row {
    // The full-screen button lies over the row rather than inside it: a button's input window
    // covers its children, so one inside the row would only ever press the row.
    Gtk::Overlay frame;
    Gtk::Button button;
    Gtk::Box content{Gtk::ORIENTATION_HORIZONTAL, 10};
    engine::MaterialIcon icon{kPlayCircleOutline, 28};
    Gtk::Label label;
    Gtk::Button fullScreen;
    engine::MaterialIcon fullScreenIcon{kFullscreen, 22};
    ChannelRecord entry;
    // True while the entry's address equals the selected one. Kept here so that a focus change can
    // restyle the row without looking up the selection.
    bool current = false;
    // Cut before the parts go: a focused button reports losing the focus as it is destroyed.
    std::vector<sigc::connection> connections;
    ~Row() {
        for (auto& connection : connections) {
            connection.disconnect();
        }
    }
};

EntriesPanel::EntriesPanel(Actions actions)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 8),
      m_actions(std::move(actions)),
      m_backdrop(1280, 180, engine::ImageFit::Cover),
      m_thumbnail(45, 65, engine::ImageFit::Cover),
      m_downloadIcon(kFileDownload, 24) {
    get_style_context()->add_class("vep-panel");
    // Each build call packs its part at once, so the order here is the order on screen: header,
    // summary, season strip, rows.
    buildHeader();
    m_summary.set_xalign(0);
    m_summary.set_line_wrap(true);
    m_summary.set_ellipsize(Pango::ELLIPSIZE_END);
    m_summary.set_lines(3);
    m_summary.set_margin_start(12);
    m_summary.set_margin_end(12);
    m_summary.get_style_context()->add_class("vep-summary");
    pack_start(m_summary, Gtk::PACK_SHRINK);
    buildSeasonStrip();
    m_rowBox.set_margin_start(8);
    m_rowBox.set_margin_end(8);
    m_rowBox.set_margin_bottom(8);
    m_rowScroller.set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
    // The scrollers are no Tab stops of their own: an empty one would show no focus.
    m_rowScroller.set_can_focus(false);
    m_rowScroller.add(m_rowBox);
    engine::scrollToFocus(m_rowScroller, m_rowBox);
    pack_start(m_rowScroller, Gtk::PACK_EXPAND_WIDGET);
    show_all();
    // show_all has just shown everything; these two stay hidden until update finds a summary or
    // seasons for them.
    m_summary.hide();
    m_seasonStrip.hide();
}

EntriesPanel::~EntriesPanel() {
    // A pending callback holds `this` and would otherwise run on a destroyed panel.
    m_compactIdle.disconnect();
}

void EntriesPanel::buildHeader() {
    m_back = std::make_unique<widgets::TvBackButton>(Gdk::RGBA(widgets::kPanelAmber), [this] {
        if (m_actions.back) {
            m_actions.back();
        }
    });
    m_thumbnail.setCornerRadius(6);
    Gdk::RGBA box("black");
    box.set_alpha(0.26);
    m_thumbnail.setPlaceholderFill(box);
    m_thumbnail.setPlaceholderGlyph(kMovie, 18, dimWhite());
    m_thumbnail.set_valign(Gtk::ALIGN_CENTER);
    m_title.set_xalign(0);
    m_title.set_ellipsize(Pango::ELLIPSIZE_END);
    m_title.set_lines(1);
    m_title.get_style_context()->add_class("vep-title");
    m_count.set_xalign(0);
    m_count.set_ellipsize(Pango::ELLIPSIZE_END);
    m_count.get_style_context()->add_class("vep-count");
    m_titles.set_valign(Gtk::ALIGN_CENTER);
    m_titles.pack_start(m_title, Gtk::PACK_SHRINK);
    m_titles.pack_start(m_count, Gtk::PACK_SHRINK);
    m_ratingSlot.set_valign(Gtk::ALIGN_CENTER);
    m_headerRow.set_border_width(8);
    m_headerRow.get_style_context()->add_class("vep-header");
    m_headerRow.pack_start(*m_back, Gtk::PACK_SHRINK);
    m_headerRow.pack_start(m_thumbnail, Gtk::PACK_SHRINK);
    m_headerRow.pack_start(m_titles, Gtk::PACK_EXPAND_WIDGET);
    m_headerRow.pack_start(m_ratingSlot, Gtk::PACK_SHRINK);
    // Both share the one cell: the backdrop is drawn first, under the row, and never sets the
    // header's size.
    m_backdrop.set_size_request(1, 1);
    m_backdrop.set_hexpand(true);
    m_header.attach(m_backdrop, 0, 0);
    m_header.attach(m_headerRow, 0, 0);
    m_headerRow.set_hexpand(true);
    pack_start(m_header, Gtk::PACK_SHRINK);
}

void EntriesPanel::buildSeasonStrip() {
    m_chipScroller.set_policy(Gtk::POLICY_AUTOMATIC, Gtk::POLICY_NEVER);
    m_chipScroller.set_can_focus(false);
    m_chipScroller.set_propagate_natural_height(true);
    m_chipBox.set_valign(Gtk::ALIGN_CENTER);
    m_chipScroller.add(m_chipBox);
    engine::scrollToFocus(m_chipScroller, m_chipBox);
    m_download.get_style_context()->add_class("vep-download");
    m_download.set_relief(Gtk::RELIEF_NONE);
    m_downloadIcon.setColor(Gdk::RGBA(widgets::kPanelAmber));
    m_download.add(m_downloadIcon);
    m_download.set_valign(Gtk::ALIGN_CENTER);
    m_download.signal_clicked().connect([this] {
        if (m_actions.downloadSeason) {
            // m_episodes holds the rows shown, which are the chosen season and not the whole
            // title. The values are read at the click, so a change of season needs no new
            // connection.
            m_actions.downloadSeason(m_episodes, m_season,
                                     seasonShowTitle(m_title.get_text().raw(), m_episodes));
        }
    });
    m_seasonStrip.set_margin_start(8);
    m_seasonStrip.set_margin_end(8);
    m_seasonStrip.pack_start(m_chipScroller, Gtk::PACK_EXPAND_WIDGET);
    m_seasonStrip.pack_start(m_download, Gtk::PACK_SHRINK);
    pack_start(m_seasonStrip, Gtk::PACK_SHRINK);
}

void EntriesPanel::update(const View& view) {
    static const Episodes none;
    const Episodes& entries = view.entries ? *view.entries : none;
    m_isSeries = isSeriesEntries(entries);
    const std::vector<std::string> seasons = seasonsOf(entries);
    // Stored for the download action, which sends it together with the episodes that updateRows
    // keeps.
    m_season = view.selectedSeason;
    updateHeader(view, seasons.size());
    // The summary needs a series, a title and an overview that is both present and not empty. If
    // one is lacking the label is hidden, with its old text still in it.
    const bool withSummary =
        m_isSeries && !view.title.empty() && view.overview && !view.overview->empty();
    m_summary.set_visible(withSummary);
    if (withSummary) {
        m_summary.set_text(*view.overview);
    }
    const bool withSeasons = m_isSeries && !seasons.empty();
    m_seasonStrip.set_visible(withSeasons);
    if (withSeasons) {
        updateChips(seasons, m_season);
    }
    const std::string download = base::t("season_download");
    m_download.set_tooltip_text(download);
    m_download.get_accessible()->set_name(download);
    m_download.set_sensitive(static_cast<bool>(m_actions.downloadSeason));
    // Only the chosen season goes into the rows, while the header has counted the entries of all
    // seasons.
    updateRows(episodesOfSeason(entries, m_season), view.selectedUrl);
}

void EntriesPanel::updateHeader(const View& view, std::size_t seasonCount) {
    const Episodes* entries = view.entries;
    m_title.set_text(view.title);
    m_count.set_text(entriesCountLine(seasonCount, entries ? entries->size() : 0,
                                      base::t("episode"), base::t("series_count_fmt")));
    // The first entry's logo stands for the whole title. Without entries, or with an empty logo,
    // the thumbnail is hidden and the titles take its room.
    const std::string logo =
        entries && !entries->empty() ? std::string(entries->front().get(Field::Logo)) : "";
    m_thumbnail.set_visible(!logo.empty());
    // An unchanged address is not set again, so an update that changes only the season or the
    // selection leaves the picture alone.
    if (!logo.empty() && m_thumbnail.url() != logo) {
        m_thumbnail.setUrl(logo, widgets::kArtworkAgent);
    }
    // The text "__none__" marks a title without a backdrop; it is no address and must not reach
    // setUrl.
    const bool withBackdrop = m_isSeries && !view.title.empty() && view.backdrop &&
                              !view.backdrop->empty() && *view.backdrop != "__none__";
    widgets::setStyleClass(m_headerRow, "backdrop", withBackdrop);
    m_backdrop.set_visible(withBackdrop);
    if (withBackdrop && m_backdrop.url() != *view.backdrop) {
        m_backdrop.setUrl(*view.backdrop, widgets::kArtworkAgent);
    }
}

void EntriesPanel::updateChips(const std::vector<std::string>& seasons, const std::string& chosen) {
    // Compares the seasons and their order. When they are the same the chips stay, and the
    // keyboard focus with them; only the highlight below moves.
    if (seasons != m_chipSeasons) {
        // The plain pointers go before the buttons they point to. Destroying a button also takes
        // it out of m_chipBox.
        m_chips.clear();
        m_chipParts.clear();
        m_chipSeasons = seasons;
        for (const std::string& season : seasons) {
            m_chipParts.push_back(std::make_unique<Gtk::Button>(base::t("season") + " " + season));
            Gtk::Button* chip = m_chipParts.back().get();
            chip->get_style_context()->add_class("vep-chip");
            chip->set_relief(Gtk::RELIEF_NONE);
            chip->set_valign(Gtk::ALIGN_CENTER);
            // The season by value: the chip may be gone by the time the action has run.
            chip->signal_clicked().connect([this, season] {
                if (m_actions.chooseSeason) {
                    m_actions.chooseSeason(season);
                }
            });
            m_chipBox.pack_start(*chip, Gtk::PACK_SHRINK);
            chip->show_all();
            m_chips.push_back(chip);
        }
    }
    // m_chips and m_chipSeasons run in parallel. A `chosen` that matches no season leaves all
    // chips unmarked.
    for (std::size_t i = 0; i < m_chips.size(); ++i) {
        widgets::setStyleClass(*m_chips[i], "chosen", m_chipSeasons[i] == chosen);
    }
}

// Rebuilds the rows only for a changed episode list, but marks the selected row and applies the
// sizes each time. Selecting another episode of the same season therefore keeps the widgets and
// the focus.
void EntriesPanel::updateRows(const Episodes& episodes,
                              const std::optional<std::string>& selectedUrl) {
    m_selectedUrl = selectedUrl;
    if (episodes != m_episodes || m_rowParts.size() != episodes.size()) {
        // Must be asked before the removal below, which takes the focus away from the row.
        const bool hadFocus = !m_rows.empty() && m_rowBox.get_focus_child() != nullptr;
        for (auto& row : m_rowParts) {
            m_rowBox.remove(row->frame);
        }
        m_rowParts.clear();
        m_rows.clear();
        m_episodes = episodes;
        const std::string word = base::t("episode");
        for (std::size_t i = 0; i < episodes.size(); ++i) {
            auto row = std::make_unique<Row>();
            row->entry = episodes[i];
            const std::string label = episodeLabel(episodes[i], i, word);
            row->label.set_text(label);
            row->label.set_xalign(0);
            row->label.set_line_wrap(true);
            row->label.set_ellipsize(Pango::ELLIPSIZE_END);
            row->label.set_lines(2);
            row->button.get_style_context()->add_class("vep-row");
            row->button.set_relief(Gtk::RELIEF_NONE);
            row->button.get_accessible()->set_name(label);
            row->fullScreen.get_style_context()->add_class("vep-row-full");
            row->fullScreen.set_relief(Gtk::RELIEF_NONE);
            // The keyboard moves from row to row without stopping here; Enter on the row reaches
            // the same action through rowKey.
            row->fullScreen.set_can_focus(false);
            row->fullScreen.set_valign(Gtk::ALIGN_CENTER);
            row->fullScreen.set_halign(Gtk::ALIGN_END);
            row->fullScreen.set_margin_end(kRowFullScreenInset);
            row->fullScreen.get_accessible()->set_name(base::t("full_screen") + ": " + label);
            row->fullScreenIcon.setColor(dimWhite());
            row->fullScreen.add(row->fullScreenIcon);
            row->content.pack_start(row->icon, Gtk::PACK_SHRINK);
            row->content.pack_start(row->label, Gtk::PACK_EXPAND_WIDGET);
            // The label stops short of the full-screen button over the row's end.
            row->content.set_margin_end(kRowFullScreenWidth);
            row->button.add(row->content);
            row->frame.add(row->button);
            row->frame.add_overlay(row->fullScreen);
            Row* part = row.get();
            // Each callback copies its entry: a rebuild may destroy the row meanwhile.
            row->button.signal_clicked().connect([this, entry = episodes[i]] {
                if (m_actions.tapEpisode) {
                    m_actions.tapEpisode(entry);
                }
            });
            // The `false` places this ahead of the button's own handler. Only so can a true from
            // rowKey keep Enter from clicking the row, which would run tapEpisode instead of
            // openFullscreen.
            row->button.signal_key_press_event().connect(
                [this, part, entry = episodes[i]](GdkEventKey* event) {
                    return rowKey(event, part->button, entry);
                },
                false);
            row->fullScreen.signal_clicked().connect([this, entry = episodes[i]] {
                if (m_actions.openFullscreen) {
                    m_actions.openFullscreen(entry);
                }
            });
            row->connections.push_back(
                row->button.signal_focus_in_event().connect([this, part](GdkEventFocus*) {
                    restyleRow(*part);
                    return false;
                }));
            row->connections.push_back(
                row->button.signal_focus_out_event().connect([this, part](GdkEventFocus*) {
                    restyleRow(*part);
                    return false;
                }));
            m_rowBox.pack_start(row->frame, Gtk::PACK_SHRINK);
            row->frame.show_all();
            m_rows.push_back(&row->button);
            m_rowParts.push_back(std::move(row));
        }
        // The focus comes back only if it was in the list before, so a rebuild while the user is
        // at the chips does not pull it away. It goes to the first row, as the old position may
        // now be another episode or none.
        if (hadFocus && !m_rows.empty()) {
            m_rows.front()->grab_focus();
        }
    }
    // Also runs when nothing was rebuilt. With three episodes and the second one's address
    // selected, only that row becomes current; with no selected address none does, and entries
    // that share the address are all marked.
    for (auto& row : m_rowParts) {
        row->current = selectedUrl && row->entry.get(Field::Url) == *selectedUrl;
        widgets::setStyleClass(row->button, "current", row->current);
        restyleRow(*row);
    }
    // New rows start with the full two label lines, so the present mode has to be applied to them.
    applyCompact();
}

Gtk::Button& EntriesPanel::episodeFullScreenButton(std::size_t index) {
    return m_rowParts.at(index)->fullScreen;
}

// The glyph and the colour tell different things: the pause glyph marks the current row alone,
// while amber marks the focused one as well. A focused row that is not current thus shows an amber
// play glyph.
void EntriesPanel::restyleRow(Row& row) {
    const bool lit = row.current || row.button.has_focus();
    row.icon.setGlyph(row.current ? kPauseCircleFilled : kPlayCircleOutline);
    row.icon.setColor(lit ? Gdk::RGBA(widgets::kPanelAmber) : dimWhite());
}

bool EntriesPanel::rowKey(GdkEventKey* event, Gtk::Button& button, const ChannelRecord& entry) {
    // Only the main Enter key plays full screen; the keypad's Enter is left alone.
    const engine::KeyInput key = engine::readKey(button, *event, false);
    // Keys that do not read as Select go on to the button, which keeps its usual handling of them.
    if (key.action != engine::KeyAction::Select) {
        return false;
    }
    if (key.isDown() && m_actions.openFullscreen) {
        m_actions.openFullscreen(entry);
    }
    // A held key must not press the row, which would start the preview.
    return true;
}

// Without rows the back button takes the focus, so the keyboard still has a place in the panel.
void EntriesPanel::focusContent() {
    if (!m_rows.empty()) {
        m_rows.front()->grab_focus();
    } else {
        m_back->grab_focus();
    }
}

void EntriesPanel::on_size_allocate(Gtk::Allocation& allocation) {
    Gtk::Box::on_size_allocate(allocation);
    // A height of zero does not count as low, and at exactly kCompactEntriesHeight the full sizes
    // apply.
    const bool compact =
        allocation.get_height() > 0 && allocation.get_height() < kCompactEntriesHeight;
    if (compact != m_compact) {
        // Stored at once, so further allocations in the same mode queue nothing. If the mode flips
        // back before the callback has run, that callback is cut and a new one queued, and
        // applyCompact reads the latest flag.
        m_compact = compact;
        // Sizes change after this allocation, not inside it; at default priority, so that a
        // window repainting every frame does not starve it.
        m_compactIdle.disconnect();
        m_compactIdle = Glib::signal_idle().connect(
            [this] {
                applyCompact();
                return false;
            },
            Glib::PRIORITY_DEFAULT);
    }
}

// Sets the sizes for both modes, so it can run repeatedly and in either direction: from the idle
// callback after a change, and from updateRows for rows made since. In compact mode the thumbnail
// shrinks from 45 by 65 to 34 by 48 and the summary from three lines to one, which leaves more of
// a low panel to the episode rows.
void EntriesPanel::applyCompact() {
    widgets::setStyleClass(*this, "compact", m_compact);
    m_thumbnail.set_size_request(m_compact ? 34 : 45, m_compact ? 48 : 65);
    m_summary.set_lines(m_compact ? 1 : 3);
    m_seasonStrip.set_size_request(-1, m_compact ? 32 : 38);
    for (auto& row : m_rowParts) {
        row->label.set_lines(m_compact ? 1 : 2);
        row->icon.set_size_request(m_compact ? 24 : 28, m_compact ? 24 : 28);
    }
}

}  // namespace valdora::browser

/*
 * Shows two columns over the player, the categories and the entries of the chosen one, as lists
 * whose rows are painted by hand. update() stores the latest view and decides what is visible; the
 * painters, namers and pick handlers then look rows up in that stored view by index, checking the
 * index first. A pick changes nothing here directly: it goes out through one of two callbacks, and
 * the columns follow when update() brings a new view. Logos are loaded for the visible range of
 * entries and looked up by row index as well.
 */
#include "app/player/ui/player_panels.h"

#include <pango/pangocairo.h>

#include <algorithm>
#include <cmath>

#include "app/base/localisation.h"
#include "app/media/player_view_rules.h"
#include "app/player/ui/player_zap_parts.h"
#include "app/player/zapping.h"
#include "app/widgets/icon_glyphs.h"
#include "app/widgets/player_overlay_parts.h"
#include "engine/material_icon.h"

namespace valdora::player {

namespace {

using catalogue::Field;

constexpr double kCategoryRow = 44;
constexpr double kEntryRow = 40;
constexpr double kLogoBox = 24;
constexpr int kListTop = 52;
constexpr int kListBottom = 8;
constexpr int kClearGap = 8;
constexpr int kTitleTop = 48;
constexpr double kAmberR = 1.0, kAmberG = 0.757, kAmberB = 0.027;

// Draws `text` at (x, y) within `width`, in at most `lines` lines; returns its height.
double drawText(const Cairo::RefPtr<Cairo::Context>& cr, const std::string& text, double size,
                bool bold, double x, double y, double width, int lines, bool alignRight = false) {
    PangoLayout* layout = pango_cairo_create_layout(cr->cobj());
    PangoFontDescription* font = pango_font_description_from_string(bold ? "Sans Bold" : "Sans");
    // An absolute size is in device units, so the text keeps its proportion to the fixed row
    // heights whatever the font resolution setting.
    pango_font_description_set_absolute_size(font, size * PANGO_SCALE);
    pango_layout_set_font_description(layout, font);
    // The layout keeps its own copy of the description, so it can be freed here.
    pango_font_description_free(font);
    // Pango reads a width of -1 as no limit, so a column narrower than its margins is held at one
    // pixel instead of letting the text run on unbounded.
    pango_layout_set_width(layout, static_cast<int>(std::max(1.0, width) * PANGO_SCALE));
    // A negative height counts lines per paragraph instead of Pango units: -2 allows two lines and
    // then ellipsizes.
    pango_layout_set_height(layout, -lines);
    pango_layout_set_ellipsize(layout, PANGO_ELLIPSIZE_END);
    pango_layout_set_wrap(layout, PANGO_WRAP_WORD_CHAR);
    pango_layout_set_alignment(layout, alignRight ? PANGO_ALIGN_RIGHT : PANGO_ALIGN_LEFT);
    // Plain text: names come from the provider and are never read as markup.
    pango_layout_set_text(layout, text.c_str(), static_cast<int>(text.size()));
    int w = 0;
    int h = 0;
    pango_layout_get_pixel_size(layout, &w, &h);
    // The given y is the vertical centre of the text, not its top: a layout 16 pixels high drawn
    // at y 20 starts at 12. Right-aligned text ends at x + width, since alignment works within the
    // layout's width.
    cr->move_to(x, y - h / 2.0);
    pango_cairo_show_layout(cr->cobj(), layout);
    g_object_unref(layout);
    return h;
}

// The row's fill: amber at `share` opacity when highlighted, the focus ring while focused.
void paintRowBack(const Cairo::RefPtr<Cairo::Context>& cr, double width, double height,
                  bool highlighted, double share, const engine::ItemState& state) {
    if (highlighted) {
        cr->set_source_rgba(kAmberR, kAmberG, kAmberB, share);
        cr->rectangle(0, 0, width, height);
        cr->fill();
    }
    if (state.focus > 0) {
        // The focus value serves as the ring's opacity, so a partial value draws a partly
        // transparent ring.
        cr->set_source_rgba(kAmberR, kAmberG, kAmberB, state.focus);
        cr->set_line_width(2.5);
        // A stroke is centred on its path, so insetting by half the line width keeps the ring
        // inside the row: at width 200 the path runs from 1.25 to 198.75 and the paint from 0 to
        // 200.
        cr->rectangle(1.25, 1.25, width - 2.5, height - 2.5);
        cr->stroke();
    }
}

void setTextColour(const Cairo::RefPtr<Cairo::Context>& cr, bool highlighted) {
    if (highlighted) {
        cr->set_source_rgb(kAmberR, kAmberG, kAmberB);
    } else {
        cr->set_source_rgb(0.88, 0.88, 0.88);
    }
}

}  // namespace

// The handlers set up here capture this and read m_view when they run, so they need no
// reconnecting when the view changes.
PlayerPanels::PlayerPanels(PickCategory pickCategory, PickEntry pickEntry)
    : Gtk::Box(Gtk::ORIENTATION_HORIZONTAL),
      m_pickCategory(std::move(pickCategory)),
      m_pickEntry(std::move(pickEntry)),
      m_categoryList([](double) {
          return engine::RowMetrics{kCategoryRow, 0, 0};
      }),
      m_entryList([](double) {
          return engine::RowMetrics{kEntryRow, 0, 0};
      }),
      m_logos(
          engine::ImageFit::Contain,
          [this](std::size_t index) {
              // Looked up at each call, so the address follows the chosen category; an index past
              // the end gives an empty string.
              const auto& list = entries();
              return index < list.size() ? std::string(list[index].get(Field::Logo))
                                         : std::string();
          },
          [this](std::size_t index) { m_entryList.redrawItem(index); }) {
    set_halign(Gtk::ALIGN_START);
    set_valign(Gtk::ALIGN_FILL);
    addZapStyle(m_categoryPanel, "valdora-panel-categories");
    addZapStyle(m_entryPanel, "valdora-panel-entries");
    m_categoryList.set_margin_top(kListTop);
    m_categoryList.set_margin_bottom(kListBottom);
    m_categoryList.set_vexpand(true);
    m_categoryList.setAccessibleName(base::t("category_list"));
    m_categoryList.setPainter(
        [this](const auto& cr, std::size_t index, double w, double h,
               const engine::ItemState& state) { paintCategory(cr, index, w, h, state); });
    m_categoryList.setItemNamer([this](std::size_t index) {
        return m_view.categories && index < m_view.categories->size()
                   ? (*m_view.categories)[index].first
                   : std::string();
    });
    auto pickRow = [this](std::size_t index, bool byKey) {
        if (m_view.categories && index < m_view.categories->size()) {
            // By value: the pick rebuilds the panels.
            const std::string category = (*m_view.categories)[index].first;
            m_pickCategory(category, byKey);
        }
    };
    m_categoryList.setKeyHook([this](std::size_t index, const engine::KeyInput& key) {
        return keepArrowInside(m_categoryList, index, key);
    });
    // A keyboard activation passes byKey as true and a tap passes false, so the receiver can treat
    // the two differently. The entries below make no such distinction.
    m_categoryList.signal_activated().connect([pickRow](std::size_t i) { pickRow(i, true); });
    m_categoryList.signal_tapped().connect([pickRow](std::size_t i) { pickRow(i, false); });
    m_categoryPanel.pack_start(m_categoryList, true, true);

    m_title.set_xalign(0);
    m_title.set_single_line_mode(true);
    m_title.set_ellipsize(Pango::ELLIPSIZE_END);
    // The panel's width is a share of the screen, never the width of its texts.
    m_title.set_max_width_chars(1);
    m_title.set_margin_top(kTitleTop);
    m_title.set_margin_start(12);
    m_title.set_margin_end(12);
    m_title.set_margin_bottom(6);
    addZapStyle(m_title, "valdora-panel-title");
    addZapStyle(m_divider, "valdora-panel-divider");
    m_empty.set_text(base::t("no_content_cat"));
    m_empty.set_line_wrap(true);
    m_empty.set_max_width_chars(12);
    m_empty.set_justify(Gtk::JUSTIFY_CENTER);
    m_empty.set_vexpand(true);
    addZapStyle(m_empty, "valdora-panel-empty");
    m_entryList.set_vexpand(true);
    m_entryList.setPainter(
        [this](const auto& cr, std::size_t index, double w, double h,
               const engine::ItemState& state) { paintEntry(cr, index, w, h, state); });
    m_entryList.setItemNamer([this](std::size_t index) {
        const auto& list = entries();
        return index < list.size() ? std::string(list[index].get(Field::Name)) : std::string();
    });
    auto pickEntryRow = [this](std::size_t index) {
        if (m_view.chosen && index < entries().size()) {
            // Copied like the category above, because an update() during the callback would
            // overwrite m_view.chosen.
            const std::string category = *m_view.chosen;
            m_pickEntry(category, static_cast<int>(index));
        }
    };
    m_entryList.setKeyHook([this](std::size_t index, const engine::KeyInput& key) {
        return keepArrowInside(m_entryList, index, key);
    });
    m_entryList.signal_activated().connect(pickEntryRow);
    m_entryList.signal_tapped().connect(pickEntryRow);
    // Tells the logo store which rows are in view as the list scrolls.
    m_entryList.signal_visible_changed().connect(
        [this](std::size_t first, std::size_t last) { m_logos.setVisible(first, last); });
    m_logos.setSize(static_cast<int>(kLogoBox), static_cast<int>(kLogoBox));
    m_entryPanel.pack_start(m_title, false, false);
    m_entryPanel.pack_start(m_divider, false, false);
    // A stack, so the list keeps its size while the empty text shows.
    m_entryPages.add(m_entryList, "entries");
    m_entryPages.add(m_empty, "empty");
    m_entryPages.set_vexpand(true);
    m_entryPanel.pack_start(m_entryPages, true, true);

    pack_start(m_categoryPanel, false, false);
    pack_start(m_entryPanel, false, false);
    m_categoryPanel.show_all();
    m_entryPanel.show_all();
    widgets::addPlayerStyle(m_categoryPanel, "valdora-player-fade-fast");
    // The category panel stays shown as a widget; from here on fading alone makes it appear and
    // disappear.
    widgets::fadeTo(m_categoryPanel, false);
    // Shown and hidden outright: a list laid out while it fades in keeps a size of nothing.
    m_entryPanel.set_no_show_all(true);
    m_entryPanel.hide();
}

const std::vector<catalogue::ChannelRecord>& PlayerPanels::entries() const {
    // Gives the returned reference something that outlives the call when there are no categories
    // or none is chosen.
    static const std::vector<catalogue::ChannelRecord> none;
    if (!m_view.categories || !m_view.chosen) {
        return none;
    }
    return categoryEntries(*m_view.categories, *m_view.chosen);
}

void PlayerPanels::update(const PanelView& view) {
    // Stored first, because entries() below and the painters read m_view rather than the argument.
    m_view = view;
    m_categoriesShown = view.categories && !view.categories->empty() && view.open;
    // Entries are shown only together with the categories, so closing the panels or losing the
    // categories hides both.
    m_entriesShown = m_categoriesShown && view.chosen.has_value();
    const int panelWidth =
        static_cast<int>(std::lround(view.screenWidth * media::kCategoryPanelWidthShare));
    int requested = 0;
    int unused = 0;
    m_categoryPanel.get_size_request(requested, unused);
    // Both columns get the same width, and are resized only when the rounded value changes; -1
    // leaves the height to the layout.
    if (requested != panelWidth) {
        m_categoryPanel.set_size_request(panelWidth, -1);
        m_entryPanel.set_size_request(panelWidth, -1);
    }

    // The list starts below whatever occupies the top, but never above kListTop: a clearTop of 60
    // gives 68, while 40 would give 48 and so stays at 52.
    const int listTop = std::max(kListTop, view.clearTop + kClearGap);
    if (m_categoryList.get_margin_top() != listTop) {
        m_categoryList.set_margin_top(listTop);
    }

    const std::size_t categoryCount = view.categories ? view.categories->size() : 0;
    // The list starts over only for different categories or a different count; a mere change of
    // highlight is handled by the redraw further down.
    if (m_listedCategories != view.categories || m_categoryList.itemCount() != categoryCount) {
        m_listedCategories = view.categories;
        m_categoryList.showNewList(categoryCount);
    }
    if (m_listedCategory != view.chosen) {
        m_listedCategory = view.chosen;
        // Logos are looked up by row index, so those of the previous category must go before the
        // same indices stand for other entries.
        m_logos.clear();
        m_entryList.showNewList(entries().size());
    }
    m_title.set_text(view.chosen.value_or(std::string()));
    m_entryList.setAccessibleName(view.chosen.value_or(std::string()));
    const bool empty = entries().empty();
    m_entryPages.set_visible_child(empty ? "empty" : "entries");
    // The highlighted category and the played entry can change while both lists stay the same, so
    // the rows are repainted on each update.
    m_categoryList.redrawAll();
    m_entryList.redrawAll();
    // A closing panel still shows while it fades; it takes no keyboard focus meanwhile, or Tab
    // would put the focus on a list that vanishes under it.
    m_categoryPanel.set_sensitive(m_categoriesShown);
    widgets::fadeTo(m_categoryPanel, m_categoriesShown);
    m_entryPanel.set_visible(m_entriesShown);
}

bool PlayerPanels::keepArrowInside(engine::RowList& list, std::size_t index,
                                   const engine::KeyInput& key) {
    // The same hook serves both lists; the address tells which one the key came from.
    const bool inEntries = &list == &m_entryList;
    switch (key.action) {
        case engine::KeyAction::Left:
        case engine::KeyAction::Right: {
            // Right goes from the categories to their entries, Left back; nothing further out.
            const bool across = inEntries == (key.action == engine::KeyAction::Left);
            // Left and Right are answered with true on press and release alike, but only the press
            // moves the focus.
            if (across && !key.isUp()) {
                focusList(!inEntries);
            }
            return true;
        }
        case engine::KeyAction::Up:
            // Up is held back only on the first row, and Down below only on the last; elsewhere
            // false leaves the key to the list.
            return index == 0;
        case engine::KeyAction::Down:
            // Adding to the index rather than subtracting from the count avoids unsigned
            // wrap-around when the list is empty. With 5 rows, index 4 gives 5 >= 5.
            return index + 1 >= list.itemCount();
        default:
            return false;
    }
}

void PlayerPanels::focusList(bool entriesList) {
    // When the entries are hidden or empty the request falls through to the categories, so Right
    // on an empty category keeps the focus where it was. With no panel shown nothing happens.
    if (entriesList && m_entriesShown && !entries().empty()) {
        m_entryList.focusItems();
    } else if (m_categoriesShown) {
        m_categoryList.focusItems();
    }
}

void PlayerPanels::paintCategory(const Cairo::RefPtr<Cairo::Context>& cr, std::size_t index,
                                 double width, double height, const engine::ItemState& state) {
    if (!m_view.categories || index >= m_view.categories->size()) {
        return;
    }
    const auto& [name, list] = (*m_view.categories)[index];
    const bool highlighted = name == m_view.highlighted;
    paintRowBack(cr, width, height, highlighted, 0.15, state);
    const std::string count = std::to_string(list.size());
    cr->set_source_rgba(1, 1, 1, 0.5);
    // The count takes 48 pixels ending 12 from the right edge, and the name stops 8 pixels before
    // it: at width 240 the name spans 12 to 172 and the count 180 to 228.
    drawText(cr, count, 10, false, width - 60, height / 2, 48, 1, true);
    setTextColour(cr, highlighted);
    drawText(cr, name, 11, highlighted, 12, height / 2, width - 80, 2);
}

void PlayerPanels::paintEntry(const Cairo::RefPtr<Cairo::Context>& cr, std::size_t index,
                              double width, double height, const engine::ItemState& state) {
    const auto& list = entries();
    if (index >= list.size()) {
        return;
    }
    const catalogue::ChannelRecord& entry = list[index];
    // Without the empty check, entries lacking a URL would all be marked as playing while no URL
    // is set.
    const bool playing = !m_view.playedUrl.empty() && entry.get(Field::Url) == m_view.playedUrl;
    paintRowBack(cr, width, height, playing, 0.12, state);
    const double logoX = 10;
    const double logoY = (height - kLogoBox) / 2;
    // The logo is painted from the origin, so the context is moved to its box and restored before
    // the text, which uses row coordinates.
    cr->save();
    cr->translate(logoX, logoY);
    const bool logo = m_logos.paint(cr, index);
    cr->restore();
    if (!logo) {
        // Stands in when no logo was painted, centred in the same box: the 15-pixel icon sits 4.5
        // pixels in, at x 14.5.
        engine::drawMaterialIcon(cr, m_entryList.canvas(), widgets::icons::kLiveTv, 15,
                                 Gdk::RGBA("rgba(255,255,255,0.4)"), logoX + (kLogoBox - 15) / 2,
                                 logoY + (kLogoBox - 15) / 2);
    }
    setTextColour(cr, playing);
    // The text starts at 44, after the logo box and its gaps, and ends 12 pixels before the right
    // edge: at width 240 it has 184 pixels, up to 228. It may wrap to two lines, centred on the
    // row.
    drawText(cr, std::string(entry.get(Field::Name)), 10, playing, logoX + kLogoBox + 10,
             height / 2, width - kLogoBox - 32, 2);
}

}  // namespace valdora::player

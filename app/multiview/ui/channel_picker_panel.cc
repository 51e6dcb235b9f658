/*
 * Draws a picker with type chips, a search field, category tabs and a row list for one slot. A
 * change of chip or search text leads to refresh(), which filters the catalogue into m_shown,
 * settles the selected tab and then rebuilds the tabs and the list. The list holds no channels
 * itself: painter, namer, image loader and pick() all resolve a row number through entryAt(),
 * against m_shown and m_tab. m_shown, m_tab and the list's item count therefore have to change
 * together. A picked entry is copied and handed to m_onSelected.
 */
#include "app/multiview/ui/channel_picker_panel.h"

#include <pango/pangocairo.h>

#include <algorithm>

#include "app/base/app_info.h"
#include "app/base/localisation.h"
#include "app/multiview/ui/multi_view_style.h"
#include "app/widgets/icon_glyphs.h"
#include "app/widgets/palette.h"
#include "engine/focus.h"
#include "engine/key_actions.h"
#include "engine/material_icon.h"

namespace valdora::multiview {

namespace {

using catalogue::ChannelRecord;
using catalogue::Field;

using widgets::icons::kClose;
// Both sizes are in pixels. kLogo sets the size requested from m_images as well as the text offset
// in paint(), so the two stay in step.
constexpr double kRowHeight = 52;
constexpr double kLogo = 32;
using widgets::palette::kAmberB;
using widgets::palette::kAmberG;
using widgets::palette::kAmberR;

// The first string is the type passed to the catalogue and compared with m_type, the second the
// localisation key of the label. One of the first strings has to equal m_type's initial value, or
// no chip starts out selected.
const std::pair<const char*, const char*> kTypes[] = {
    {"Live", "live_short"}, {"Movie", "movie_short"}, {"Series", "series_short"}};

// Replaces the first occurrence only; a text without the mark comes back unchanged. For example
// "Slot {slot}" with the value "3" gives "Slot 3".
std::string replaced(std::string text, const std::string& mark, const std::string& value) {
    if (auto at = text.find(mark); at != std::string::npos) {
        text.replace(at, mark.size(), value);
    }
    return text;
}

// Draws one line of text starting at x, centred between 0 and height in the current coordinates,
// so the caller translates to the row's card first.
void drawName(const Cairo::RefPtr<Cairo::Context>& cr, const std::string& name, bool bold, double x,
              double width, double height) {
    PangoLayout* layout = pango_cairo_create_layout(cr->cobj());
    PangoFontDescription* font = pango_font_description_from_string(bold ? "Sans Bold" : "Sans");
    // An absolute size is in device units rather than points, so the text keeps its 13 pixels
    // whatever the font resolution.
    pango_font_description_set_absolute_size(font, 13 * PANGO_SCALE);
    pango_layout_set_font_description(layout, font);
    // The layout keeps its own copy of the description, so this one can be freed before drawing.
    pango_font_description_free(font);
    // Pango takes a negative width as "no limit", which would turn the ellipsis off; a very narrow
    // row is therefore held at 1 pixel.
    pango_layout_set_width(layout, static_cast<int>(std::max(1.0, width) * PANGO_SCALE));
    pango_layout_set_ellipsize(layout, PANGO_ELLIPSIZE_END);
    pango_layout_set_text(layout, name.c_str(), static_cast<int>(name.size()));
    int w = 0, h = 0;
    pango_layout_get_pixel_size(layout, &w, &h);
    // With a height of 48 and text 18 pixels high, the text starts at y = 15.
    cr->move_to(x, (height - h) / 2);
    pango_cairo_show_layout(cr->cobj(), layout);
    g_object_unref(layout);
}

}  // namespace

ChannelPickerPanel::ChannelPickerPanel(int slotIndex, const PickerCatalogue& catalogue,
                                       Selected onSelected, std::function<void()> onClose)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL),
      m_slotIndex(slotIndex),
      m_catalogue(catalogue),
      m_onSelected(std::move(onSelected)),
      m_onClose(std::move(onClose)),
      m_list([](double) {
          return engine::RowMetrics{kRowHeight, 6, 6};
      }),
      m_images(
          engine::ImageFit::Contain,
          [this](std::size_t index) {
              // Rows are looked up at the time of the call, so the same index yields another logo
              // once the tab or the filter changes; showList() clears m_images for that reason.
              const ChannelRecord* entry = entryAt(index);
              return entry ? std::string(entry->get(Field::Logo)) : std::string();
          },
          [this](std::size_t index) { m_list.redrawItem(index); }) {
    get_style_context()->add_class("mv-panel");
    set_spacing(12);
    set_margin_top(0);

    m_header.set_margin_start(16);
    m_header.set_margin_end(8);
    m_header.set_margin_top(16);
    // Slots count from 0 in the code and from 1 on screen: slot index 0 is titled with "1".
    m_title.set_text(
        replaced(base::t("select_channel_for_slot"), "{slot}", std::to_string(m_slotIndex + 1)));
    m_title.set_xalign(0);
    m_title.set_ellipsize(Pango::ELLIPSIZE_END);
    m_title.get_style_context()->add_class("mv-panel-title");
    auto* closeIcon = Gtk::manage(new engine::MaterialIcon(kClose, 22));
    closeIcon->setColor(Gdk::RGBA("#FFFFFF"));
    m_close.add(*closeIcon);
    m_close.set_relief(Gtk::RELIEF_NONE);
    m_close.get_accessible()->set_name("Close");
    m_close.get_style_context()->add_class("mv-speaker");
    m_close.signal_clicked().connect([this] { m_onClose(); });
    m_header.pack_start(m_title, true, true);
    m_header.pack_end(m_close, false, false);
    pack_start(m_header, false, false);

    m_chips.set_spacing(8);
    m_chips.set_margin_start(16);
    for (const auto& [type, key] : kTypes) {
        auto button = std::make_unique<Gtk::Button>(base::t(key));
        button->get_style_context()->add_class("mv-chip");
        button->signal_clicked().connect([this, value = std::string(type)] {
            // Clicking the chip that is already selected changes nothing, so the chosen tab and
            // the list position stay.
            if (value != m_type) {
                m_type = value;
                refresh();
            }
        });
        m_chips.pack_start(*button, false, false);
        m_chipButtons.emplace_back(type, std::move(button));
    }
    pack_start(m_chips, false, false);

    m_searchBox.get_style_context()->add_class("mv-search");
    m_searchBox.set_margin_start(16);
    m_searchBox.set_margin_end(16);
    m_searchBox.set_spacing(6);
    auto* searchIcon = Gtk::manage(new engine::MaterialIcon(widgets::icons::kSearch, 20));
    searchIcon->setColor(Gdk::RGBA("rgba(255,255,255,0.6)"));
    searchIcon->set_valign(Gtk::ALIGN_CENTER);
    m_search.set_placeholder_text(base::t("search_channel_hint"));
    m_search.get_accessible()->set_name(base::t("search_channel_hint"));
    m_search.set_hexpand(true);
    m_search.signal_changed().connect([this] {
        m_query = m_search.get_text();
        refresh();
    });
    // The false at the end of this connect puts the handler before the entry's own key handling,
    // so Down can move to the list before the entry acts on it.
    m_search.signal_key_press_event().connect(
        [this](GdkEventKey* event) {
            engine::KeyInput key = engine::readKey(m_search, *event);
            // With the "none" page showing there is no row to focus, so Down goes on to the entry.
            if (key.action == engine::KeyAction::Down && !key.isUp() &&
                m_area.get_visible_child_name() == "tabs") {
                m_list.focusItems();
                return true;
            }
            return false;
        },
        false);
    m_searchBox.pack_start(*searchIcon, false, false);
    m_searchBox.pack_start(m_search, true, true);
    pack_start(m_searchBox, false, false);

    m_none.set_text(base::t("no_channel_found"));
    m_none.get_style_context()->add_class("mv-empty");
    m_tabScroller.set_policy(Gtk::POLICY_AUTOMATIC, Gtk::POLICY_NEVER);
    m_tabBar.set_margin_start(8);
    m_tabScroller.add(m_tabBar);
    m_list.set_hexpand(true);
    m_list.set_vexpand(true);
    m_list.set_margin_start(10);
    m_list.set_margin_end(10);
    m_list.setAccessibleName(base::t("channel_picker"));
    m_list.setItemNamer([this](std::size_t index) {
        const ChannelRecord* entry = entryAt(index);
        return entry ? std::string(entry->get(Field::Name)) : std::string();
    });
    m_list.setPainter([this](const Cairo::RefPtr<Cairo::Context>& cr, std::size_t index,
                             double width, double height, const engine::ItemState& state) {
        paint(cr, index, width, height, state);
    });
    m_list.setKeyHook([this](std::size_t index, const engine::KeyInput& key) {
        // Only the press picks; other phases of the same key are left to the list.
        if (key.action == engine::KeyAction::Select && key.isDown()) {
            pick(index);
            return true;
        }
        return false;
    });
    m_list.signal_tapped().connect([this](std::size_t index) {
        // A press that turned into a drag scroll must not pick the row under the pointer.
        // m_listDrag is created further down, before any input can arrive here.
        if (!m_listDrag->dragged()) {
            pick(index);
        }
    });
    m_list.signal_visible_changed().connect(
        [this](std::size_t first, std::size_t last) { m_images.setVisible(first, last); });
    m_images.setSize(static_cast<int>(kLogo), static_cast<int>(kLogo));
    // The tab bar and the list also scroll by dragging with the mouse.
    m_tabDrag = std::make_unique<MultiViewScrollBehavior>(
        m_tabScroller, m_tabScroller, Gtk::ORIENTATION_HORIZONTAL,
        [this] { return m_tabScroller.get_hadjustment()->get_value(); },
        [this](double value) {
            auto adjustment = m_tabScroller.get_hadjustment();
            // std::clamp needs its lower bound not to exceed the upper. With tabs 300 wide in a
            // 400 wide view, upper minus page is -100, so the inner max raises the bound to the
            // lower limit and the bar stays put.
            adjustment->set_value(
                std::clamp(value, adjustment->get_lower(),
                           std::max(adjustment->get_lower(),
                                    adjustment->get_upper() - adjustment->get_page_size())));
        });
    m_listDrag = std::make_unique<MultiViewScrollBehavior>(
        m_list, m_list.canvas(), Gtk::ORIENTATION_VERTICAL,
        [this] { return m_list.scrollPosition(); },
        [this](double value) { m_list.setScrollPosition(value); });
    m_tabsPage.pack_start(m_tabScroller, false, false);
    m_tabsPage.pack_start(m_list, true, true);
    // These page names are what refresh() switches between and what the search field's key handler
    // compares.
    m_area.add(m_none, "none");
    m_area.add(m_tabsPage, "tabs");
    m_area.set_vexpand(true);
    pack_start(m_area, true, true);
    // The pages must be visible before refresh() runs, because a Gtk::Stack does not switch to a
    // hidden child.
    show_all();
    refresh();
}

// An unknown type yields the first chip. The vector is filled from kTypes in the constructor, so
// front() exists.
Gtk::Button& ChannelPickerPanel::chip(const std::string& type) {
    for (auto& [name, button] : m_chipButtons) {
        if (name == type) {
            return *button;
        }
    }
    return *m_chipButtons.front().second;
}

void ChannelPickerPanel::focusSearch() {
    m_search.grab_focus();
}

// Recomputes everything that depends on m_type and m_query. The order matters: the tab selection
// needs the new category count, and the tabs and list are built from both.
void ChannelPickerPanel::refresh() {
    for (auto& [type, button] : m_chipButtons) {
        auto context = button->get_style_context();
        if (type == m_type) {
            context->add_class("mv-chip-selected");
        } else {
            context->remove_class("mv-chip-selected");
        }
    }
    m_shown = filterCategories(m_catalogue.ofType(m_type), m_query);
    m_tab = nextTabSelection(m_tab, m_type, m_shown.size());
    if (m_shown.empty()) {
        m_area.set_visible_child("none");
        // Without this the list would keep rows that entryAt() can no longer resolve.
        m_list.setItemCount(0);
        return;
    }
    m_area.set_visible_child("tabs");
    showTabs();
    showList();
}

void ChannelPickerPanel::showTabs() {
    for (auto& button : m_tabButtons) {
        // Each button leaves the bar before its owner in m_tabButtons destroys it.
        m_tabBar.remove(*button);
    }
    m_tabButtons.clear();
    for (std::size_t i = 0; i < m_shown.size(); ++i) {
        auto button = std::make_unique<Gtk::Button>(m_shown[i].first);
        button->get_style_context()->add_class("mv-tab");
        if (i == m_tab.index) {
            button->get_style_context()->add_class("mv-tab-selected");
        }
        button->signal_clicked().connect([this, i] {
            // Dragging the bar starts on a tab button too; its release must not switch the tab.
            if (m_tabDrag->dragged()) {
                return;
            }
            m_tab.index = i;
            showTabs();
            showList();
        });
        m_tabBar.pack_start(*button, false, false);
        // The constructor's show_all() ran before any tab existed, so each new button is shown by
        // itself.
        button->show();
        m_tabButtons.push_back(std::move(button));
    }
}

void ChannelPickerPanel::showList() {
    // Images are addressed by row number, and the same number now means another channel.
    m_images.clear();
    const std::size_t count = m_tab.index < m_shown.size() ? m_shown[m_tab.index].second.size() : 0;
    m_list.setItemCount(count);
    m_list.setFocusedIndex(0);
    m_list.queue_draw();
}

// Returns null for a tab or row out of range. The pointer leads into m_shown and is valid only
// until refresh() replaces that list.
const ChannelRecord* ChannelPickerPanel::entryAt(std::size_t index) const {
    if (m_tab.index >= m_shown.size()) {
        return nullptr;
    }
    const auto& entries = m_shown[m_tab.index].second;
    return index < entries.size() ? &entries[index] : nullptr;
}

void ChannelPickerPanel::pick(std::size_t index) {
    if (const ChannelRecord* entry = entryAt(index)) {
        // The opener closes the panel first; the record must outlive it.
        ChannelRecord chosen = *entry;
        m_onSelected(std::move(chosen));
    }
}

// For a row of 300 by 52 the card is 296 by 48 at (2, 2), the logo sits at (12, 10), and the name
// starts at x = 56 with 232 pixels of room, leaving 10 at the right edge.
void ChannelPickerPanel::paint(const Cairo::RefPtr<Cairo::Context>& cr, std::size_t index,
                               double width, double height, const engine::ItemState& state) {
    const ChannelRecord* entry = entryAt(index);
    if (!entry) {
        return;
    }
    const double focus = state.focus;
    const double fx = 2, fy = 2, fw = width - 4, fh = height - 4;
    widgets::roundedRect(cr, fx, fy, fw, fh, 10);
    cr->set_source_rgba(0x1E / 255.0, 0x29 / 255.0, 0x3B / 255.0, 1);
    // The path is kept so that the amber tint, up to 15% at full focus, fills the same card.
    cr->fill_preserve();
    cr->set_source_rgba(kAmberR, kAmberG, kAmberB, 0.15 * focus);
    cr->fill();
    if (focus > 0) {
        cr->set_line_width(2);
        cr->set_source_rgba(kAmberR, kAmberG, kAmberB, focus);
        // Moved in by half the line width, so the 2 pixel stroke ends exactly at the card's edge.
        widgets::roundedRect(cr, fx + 1, fy + 1, fw - 2, fh - 2, 9);
        cr->stroke();
    }
    const double lx = fx + 10, ly = fy + (fh - kLogo) / 2;
    cr->save();
    cr->translate(lx, ly);
    // The icon stands in when the entry has no logo or m_images painted nothing. At 24 pixels in a
    // 32 pixel square it is inset by 4.
    if (entry->get(Field::Logo).empty() || !m_images.paint(cr, index)) {
        engine::drawMaterialIcon(cr, m_list.canvas(), widgets::icons::kTv, 24,
                                 Gdk::RGBA("rgba(255,255,255,0.5)"), (kLogo - 24) / 2,
                                 (kLogo - 24) / 2);
    }
    cr->restore();
    // The name switches colour and weight at once, while the card and its outline follow the
    // graded focus value.
    const bool focused = state.focused;
    if (focused) {
        cr->set_source_rgba(kAmberR, kAmberG, kAmberB, 1);
    } else {
        cr->set_source_rgba(0.89, 0.91, 0.94, 1);
    }
    const double tx = lx + kLogo + 12;
    cr->save();
    cr->translate(0, fy);
    drawName(cr, std::string(entry->get(Field::Name)), focused, tx, fx + fw - 10 - tx, fh);
    cr->restore();
}

}  // namespace valdora::multiview

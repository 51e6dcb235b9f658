/*
 * Turns the list of started items into tiles, either a small strip or a grid for the whole pane,
 * and reports what the user does with them by list index. Both containers compare a text key of
 * the new list with the one last shown and rebuild their tiles only when it differs. The strip
 * builds inside update; the grid keeps a copy of the items, since layoutFor must build again
 * whenever the width changes. A tile has just two callbacks, which its container binds to the
 * position the tile was built for.
 */
#include "app/browser/ui/continue_watching_view.h"

#include <algorithm>
#include <cmath>

#include "app/base/app_info.h"
#include "app/base/localisation.h"
#include "app/browser/continue_watching.h"
#include "app/widgets/icon_glyphs.h"
#include "app/widgets/view_metrics.h"
#include "engine/focus.h"
#include "engine/key_actions.h"

namespace valdora::browser {

namespace {

constexpr int kStripHeight = 95;
constexpr int kStripTileWidth = 58;

// What the tiles show: an item list gives new tiles only when one of these changed.
std::string itemsKey(const std::vector<ContinueWatchingItem>& items) {
    // The separators keep different items apart: 1 of 23 gives "1/23" and 12 of 3 gives "12/3",
    // which would be the same text if simply joined. An empty list gives an empty key, equal to
    // the initial m_shownKey, so a first update without items builds nothing.
    std::string key;
    for (const auto& item : items) {
        key += continueWatchingValue(item, "url");
        key += '\n';
        key += std::to_string(item.position) + "/" + std::to_string(item.duration) + "\n";
        key += continueWatchingValue(item, "logo");
        key += '\n';
    }
    return key;
}

}  // namespace

ContinueWatchingTile::ContinueWatchingTile(const ContinueWatchingItem& item, int width, int height,
                                           bool large, std::function<void()> onOpen,
                                           std::function<void()> onRemove)
    : m_onOpen(std::move(onOpen)),
      m_onRemove(std::move(onRemove)),
      m_play(engine::kPlayCircle, large ? 48 : 20) {
    const std::string title(continueWatchingTitle(item));
    set_relief(Gtk::RELIEF_NONE);
    set_name("continue-watching-tile");
    get_accessible()->set_name(title);
    get_accessible()->set_description(base::t("continue_watching"));
    engine::addFocusStyles(*this, engine::FocusRing);
    get_style_context()->add_class("valdora-resume-tile");
    // A large tile's picture fills the tile and the texts lie over its lower end; a small one
    // leaves 34 px below for the progress bar and title. In the strip the tile height is 95 - 6 =
    // 89, so the picture gets 55.
    const int pictureHeight = large ? height : height - 34;
    const std::string logo(continueWatchingValue(item, "logo"));
    // This tests for a prefix, so an empty logo or one that begins otherwise gets the placeholder
    // glyph and no network image is created.
    if (logo.rfind("http", 0) == 0) {
        m_picture = std::make_unique<engine::NetImage>(width, pictureHeight);
        m_picture->setPlaceholderFill(Gdk::RGBA("#0B1120"));
        m_picture->setPlaceholderGlyph(widgets::icons::kMovie, large ? 40 : 18,
                                       Gdk::RGBA("#64748B"));
        m_picture->setUrl(logo, std::string(base::kPlainUserAgent));
        m_overlay.add(*m_picture);
    } else {
        m_placeholder =
            std::make_unique<engine::MaterialIcon>(widgets::icons::kMovie, large ? 40 : 18);
        m_placeholder->setColor(Gdk::RGBA("#64748B"));
        m_placeholder->set_size_request(width, pictureHeight);
        m_overlay.add(*m_placeholder);
    }
    m_play.setColor(Gdk::RGBA("rgba(255,255,255,0.85)"));
    m_play.set_halign(Gtk::ALIGN_CENTER);
    m_play.set_valign(large ? Gtk::ALIGN_CENTER : Gtk::ALIGN_START);
    if (!large) {
        // Centres the 20 px glyph on the picture by taking off half its size: 55 / 2 - 10 gives
        // 17. The maximum keeps the margin from going negative on a very low tile.
        m_play.set_margin_top(std::max(0, pictureHeight / 2 - 10));
    }
    m_overlay.add_overlay(m_play);

    m_progress.set_fraction(continueWatchingProgress(item));
    m_progress.get_style_context()->add_class("valdora-resume-progress");
    // Provider texts are shown as plain text.
    m_title.set_text(title);
    m_title.set_justify(Gtk::JUSTIFY_CENTER);
    m_title.set_line_wrap(true);
    m_title.set_line_wrap_mode(Pango::WRAP_WORD_CHAR);
    m_title.set_lines(2);
    m_title.set_ellipsize(Pango::ELLIPSIZE_END);
    m_title.set_max_width_chars(1);
    m_title.set_size_request(width - 4, -1);
    m_title.get_style_context()->add_class(large ? "valdora-resume-title-large"
                                                 : "valdora-resume-title");
    m_shade.set_valign(Gtk::ALIGN_END);
    if (large) {
        m_shade.get_style_context()->add_class("valdora-resume-shade");
        m_shade.pack_start(m_title, Gtk::PACK_SHRINK);
        m_shade.pack_start(m_progress, Gtk::PACK_SHRINK);
        m_overlay.add_overlay(m_shade);
        add(m_overlay);
    } else {
        auto* column = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 2));
        column->pack_start(m_overlay, Gtk::PACK_SHRINK);
        column->pack_start(m_progress, Gtk::PACK_SHRINK);
        column->pack_start(m_title, Gtk::PACK_SHRINK);
        add(*column);
    }
    set_size_request(width, height);
    signal_clicked().connect([this] {
        if (m_onOpen) {
            m_onOpen();
        }
    });
    m_longPress = Gtk::GestureLongPress::create(*this);
    m_longPress->signal_pressed().connect([this](double, double) {
        // The press that ends the long press is not a tap.
        m_longPress->set_state(Gtk::EVENT_SEQUENCE_CLAIMED);
        if (m_onRemove) {
            m_onRemove();
        }
    });
    show_all();
}

bool ContinueWatchingTile::on_key_press_event(GdkEventKey* event) {
    const engine::KeyInput key = engine::readKey(*this, *event);
    if (key.isDown() && (event->keyval == GDK_KEY_Delete || event->keyval == GDK_KEY_KP_Delete)) {
        if (m_onRemove) {
            m_onRemove();
        }
        return true;
    }
    // Select is swallowed even when isDown() is false. Passed on, it could make the button emit
    // its own click and open the item a second time.
    if (key.action == engine::KeyAction::Select) {
        if (key.isDown() && m_onOpen) {
            m_onOpen();
        }
        return true;
    }
    return Gtk::Button::on_key_press_event(event);
}

ContinueWatchingStrip::ContinueWatchingStrip(ContinueWatchingActions actions)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 4), m_actions(std::move(actions)) {
    // Leaves it to update whether the strip is seen, as a show_all on a parent now skips it. That
    // call would skip the children too, so they are shown one by one at the end of the
    // constructor.
    set_no_show_all(true);
    set_margin_start(8);
    set_margin_end(8);
    set_margin_top(6);
    m_heading.set_xalign(0);
    m_heading.set_hexpand(true);
    m_heading.get_style_context()->add_class("valdora-resume-heading");
    auto* sweep = Gtk::manage(new engine::MaterialIcon(widgets::icons::kCleaningServices, 16));
    sweep->setColor(Gdk::RGBA("rgba(255,255,255,0.6)"));
    auto* clearContent = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 4));
    clearContent->pack_start(*sweep, Gtk::PACK_SHRINK);
    auto* clearText = Gtk::manage(new Gtk::Label());
    clearText->set_name("continue-watching-clear-text");
    clearText->get_style_context()->add_class("valdora-resume-clear");
    clearContent->pack_start(*clearText, Gtk::PACK_SHRINK);
    m_clear.add(*clearContent);
    m_clear.set_relief(Gtk::RELIEF_NONE);
    engine::addFocusStyles(m_clear, engine::FocusRing);
    m_clear.signal_clicked().connect([this] {
        if (m_actions.clearAll) {
            m_actions.clearAll();
        }
    });
    m_header.pack_start(m_heading, Gtk::PACK_EXPAND_WIDGET);
    m_header.pack_start(m_clear, Gtk::PACK_SHRINK);
    m_scroller.set_policy(Gtk::POLICY_AUTOMATIC, Gtk::POLICY_NEVER);
    m_scroller.set_size_request(-1, kStripHeight);
    m_scroller.add(m_row);
    m_row.set_focus_hadjustment(m_scroller.get_hadjustment());
    pack_start(m_header, Gtk::PACK_SHRINK);
    pack_start(m_scroller, Gtk::PACK_SHRINK);
    pack_start(m_divider, Gtk::PACK_SHRINK);
    m_header.show_all();
    m_scroller.show_all();
    m_divider.show();
}

void ContinueWatchingStrip::update(const std::vector<ContinueWatchingItem>& items) {
    // Texts and visibility are set ahead of the key test, so a changed language reaches the strip
    // even when the items are the same. The label of the clear button is no member and is found
    // again through the button's box.
    m_heading.set_text(base::t("continue_watching"));
    if (auto* box = dynamic_cast<Gtk::Box*>(m_clear.get_child())) {
        for (Gtk::Widget* child : box->get_children()) {
            if (auto* label = dynamic_cast<Gtk::Label*>(child)) {
                label->set_text(base::t("clear_all"));
            }
        }
    }
    m_clear.get_accessible()->set_name(base::t("clear_all"));
    set_visible(!items.empty());
    std::string key = itemsKey(items);
    if (key == m_shownKey) {
        return;
    }
    m_shownKey = std::move(key);
    // Destroying a tile also takes it out of m_row, so it needs no removal of its own.
    m_tiles.clear();
    for (std::size_t i = 0; i < items.size(); ++i) {
        // The callbacks hold the index, not the item. This stays right because two items that swap
        // places change the key and so get new tiles. `open` and `remove` are called without a
        // test and must be set.
        auto tile = std::make_unique<ContinueWatchingTile>(
            items[i], kStripTileWidth, kStripHeight - 6, false, [this, i] { m_actions.open(i); },
            [this, i] { m_actions.remove(i); });
        m_row.pack_start(*tile, Gtk::PACK_SHRINK);
        m_tiles.push_back(std::move(tile));
    }
}

ContinueWatchingGrid::ContinueWatchingGrid(ContinueWatchingActions actions)
    : m_actions(std::move(actions)) {
    set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
    m_grid.set_valign(Gtk::ALIGN_START);
    m_grid.set_halign(Gtk::ALIGN_START);
    add(m_grid);
    signal_size_allocate().connect([this](Gtk::Allocation& allocation) {
        // Only the width decides the columns and tile sizes; a change of height alone leaves the
        // tiles as they are.
        if (allocation.get_width() != m_width) {
            const int width = allocation.get_width();
            // A new layout during an allocation would allocate again at once.
            Glib::signal_idle().connect_once([this, width] { layoutFor(width); });
        }
    });
    show_all();
}

void ContinueWatchingGrid::update(const std::vector<ContinueWatchingItem>& items) {
    std::string key = itemsKey(items);
    if (key == m_shownKey) {
        return;
    }
    m_shownKey = std::move(key);
    m_items = items;
    const int width = m_width;
    // layoutFor returns at once for the width it already has, so -1 makes it build the new items
    // at the known width. Before the first layout the widget's allocated width is used instead.
    m_width = -1;
    layoutFor(width > 0 ? width : get_allocated_width());
}

// Works out the tile size and builds the tiles anew, as a tile's size is fixed in its constructor.
// With a width of 1000, padding 16, spacing 12 and 5 columns, for example, inner is 1000 - 32 - 48
// = 920 and a tile is 184 wide; an aspect ratio of 2/3 then makes it 276 high.
void ContinueWatchingGrid::layoutFor(int width) {
    if (width == m_width || width <= 0) {
        return;
    }
    m_width = width;
    const widgets::VodGridMetrics metrics = widgets::_vodGridMetrics(width);
    const int columns = std::max(1, metrics.columns);
    const double inner = width - 2 * metrics.padding - (columns - 1) * metrics.spacing;
    // Rounding down keeps the columns within the pane, which does not scroll sideways. A tile gets
    // at least 40 px even where a narrow pane has less to give.
    const int tileWidth = std::max(40, static_cast<int>(std::floor(inner / columns)));
    const int tileHeight = static_cast<int>(std::round(tileWidth / metrics.childAspectRatio));
    m_grid.set_column_spacing(static_cast<guint>(metrics.spacing));
    m_grid.set_row_spacing(static_cast<guint>(metrics.spacing));
    m_grid.set_margin_start(static_cast<int>(metrics.padding));
    m_grid.set_margin_top(static_cast<int>(metrics.padding));
    m_grid.set_margin_bottom(static_cast<int>(metrics.padding));
    // Asked before the clear, because the focused tile is destroyed with the others; a resize
    // would otherwise leave the keyboard without a tile.
    const bool hadFocus = std::any_of(m_tiles.begin(), m_tiles.end(),
                                      [](const auto& tile) { return tile->has_focus(); });
    m_tiles.clear();
    for (std::size_t i = 0; i < m_items.size(); ++i) {
        auto tile = std::make_unique<ContinueWatchingTile>(
            m_items[i], tileWidth, tileHeight, true, [this, i] { m_actions.open(i); },
            [this, i] { m_actions.remove(i); });
        // Fills row by row: with 5 columns, item 7 goes to column 2 of row 1.
        m_grid.attach(*tile, static_cast<int>(i) % columns, static_cast<int>(i) / columns);
        m_tiles.push_back(std::move(tile));
    }
    m_grid.show_all();
    if (hadFocus) {
        focusFirst();
    }
}

void ContinueWatchingGrid::focusFirst() {
    if (!m_tiles.empty()) {
        m_tiles.front()->grab_focus();
    }
}

}  // namespace valdora::browser

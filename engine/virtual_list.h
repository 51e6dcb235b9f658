// The core of the virtualised collections: the geometry of equal cells in rows, and a scrolling
// view that paints only the visible cells and keeps a focused index in view.
#pragma once

#include <gtkmm.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/key_actions.h"

namespace valdora::engine {

// The layout of a collection at one width.
struct CollectionMetrics {
    int columns = 1;
    double paddingX = 0;  // outer space left and right
    double paddingY = 0;  // outer space above the first and below the last row
    double spacing = 0;   // between rows and between columns
    // Cell width divided by cell height; 0 means that `cellHeight` is used.
    double aspectRatio = 0;
    double cellHeight = 0;

    bool operator==(const CollectionMetrics&) const = default;
};

struct CellRect {
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;
};

// Where items lie and where focus goes, in content coordinates (y = 0 at the top of the first
// row's padding). Every query is O(1), whatever the item count.
class VirtualLayout {
public:
    static constexpr std::size_t npos = static_cast<std::size_t>(-1);

    void update(std::size_t count, double width, const CollectionMetrics& metrics);

    std::size_t count() const { return m_count; }
    int columns() const { return m_columns; }
    std::size_t rows() const { return m_rows; }
    double cellWidth() const { return m_cellWidth; }
    double cellHeight() const { return m_cellHeight; }
    double contentHeight() const { return m_contentHeight; }
    const CollectionMetrics& metrics() const { return m_metrics; }

    CellRect cellRect(std::size_t index) const;
    // Items [first, last) whose cells meet the band [top, top + height).
    std::pair<std::size_t, std::size_t> visibleRange(double top, double height) const;
    // The item whose cell holds the point, or npos (padding, spacing, empty cells).
    std::size_t indexAt(double x, double y) const;
    // The scroll position nearest to `top` at which the whole cell is in the view; the first and
    // last rows bring the outer padding with them.
    double scrollToShow(std::size_t index, double top, double height) const;
    // Rows wholly inside a view of `height` (at least 1): the step of the page keys.
    std::size_t rowsPerPage(double height) const;
    // Where the focus goes from `from` for a movement key, or nothing when the key leads out of
    // the collection (so the window may move the focus to a neighbour).
    std::optional<std::size_t> move(std::size_t from, KeyAction action, double viewHeight) const;

private:
    double pitch() const { return m_cellHeight + m_metrics.spacing; }

    CollectionMetrics m_metrics;
    std::size_t m_count = 0;
    int m_columns = 1;
    std::size_t m_rows = 0;
    double m_cellWidth = 0;
    double m_cellHeight = 0;
    double m_contentHeight = 0;
};

// What the painter of one cell needs to know besides its index.
struct ItemState {
    bool focused = false;   // the focused index while the collection has the keyboard focus
    bool selected = false;  // the chosen index, kept apart from the focus
    // The focus highlight's strength from 0 to 1; it moves over 150 ms when the focus changes.
    double focus = 0;
};

// A scrolling collection of `itemCount()` equal cells. Only cells that meet the visible area are
// painted, by the painter callback, into a context translated to the cell's top-left corner (on a
// whole pixel row) and clipped to it, unless painting ahead is switched on. Main loop only.
class VirtualView : public Gtk::Box {
public:
    static constexpr std::size_t npos = VirtualLayout::npos;
    using MetricsFunction = std::function<CollectionMetrics(double width)>;
    using Painter = std::function<void(const Cairo::RefPtr<Cairo::Context>& cr, std::size_t index,
                                       double width, double height, const ItemState& state)>;
    // Sees every key event for the focused item before the collection does; returns handled.
    using KeyHook = std::function<bool(std::size_t index, const KeyInput& key)>;

    explicit VirtualView(MetricsFunction metrics);
    ~VirtualView() override;

    void setPainter(Painter painter);
    void setKeyHook(KeyHook hook);
    // With painting ahead, idle moments paint the rows of the next page in the direction of
    // travel into a small cache (as neither focused nor selected), so that a step into them
    // composites instead of painting. Only for a painter whose cells look the same whether or not
    // they are visible: one that starts image fetches while painting must fetch from
    // signal_visible_changed() instead and call redrawItem() when an image arrives.
    void setPaintAhead(bool on);
    // Names an item for assistive technologies: the focused item's name is the canvas's
    // accessible description, kept current on every focus move and model change.
    using ItemNamer = std::function<std::string(std::size_t index)>;
    void setItemNamer(ItemNamer namer);
    // The collection's own accessible name ("Channels", "Movies").
    void setAccessibleName(const Glib::ustring& name);

    // The model changed size; the focus and the selection stay where they still exist.
    void setItemCount(std::size_t count);
    // Another list replaces the model: it starts at its top, the focus on its first item and
    // nothing selected.
    void showNewList(std::size_t count);
    std::size_t itemCount() const { return m_layout.count(); }
    // The metrics function may give other values now (a stored setting changed).
    void relayout();
    // The painted look of the cells changed: paints the visible cells again, or one cell (an
    // image arrived).
    void redrawAll();
    void redrawItem(std::size_t index);

    std::size_t focusedIndex() const { return m_focus; }
    // Moves the focus and scrolls just enough to show the item whole.
    void setFocusedIndex(std::size_t index);
    std::size_t selectedIndex() const { return m_selected; }
    void setSelectedIndex(std::size_t index);  // npos: none
    void scrollToItem(std::size_t index);
    // Gives the keyboard focus to the collection (its focused item).
    void focusItems();

    double scrollPosition() const;
    void setScrollPosition(double top);
    double viewHeight() const;
    std::pair<std::size_t, std::size_t> visibleRange() const { return m_visible; }
    const VirtualLayout& layout() const { return m_layout; }
    // The widget that takes the keyboard focus and receives key and pointer events.
    Gtk::Widget& canvas() { return m_canvas; }

    // Select pressed on the focused item (key-down, not a repeat; the keypad's Enter is not
    // Select here).
    sigc::signal<void(std::size_t)>& signal_activated() { return m_activated; }
    // A click (primary button pressed and released on the same item); the focus stays.
    sigc::signal<void(std::size_t)>& signal_tapped() { return m_tapped; }
    sigc::signal<void(std::size_t)>& signal_focus_moved() { return m_focusMoved; }
    // The items [first, last) that are visible now, so images are asked only for those.
    sigc::signal<void(std::size_t, std::size_t)>& signal_visible_changed() {
        return m_visibleChanged;
    }

private:
    void onCanvasAllocate(Gtk::Allocation& allocation);
    bool onDraw(const Cairo::RefPtr<Cairo::Context>& cr);
    bool onKey(GdkEventKey* event);
    bool onButtonPress(GdkEventButton* event);
    bool onButtonRelease(GdkEventButton* event);
    bool onScroll(GdkEventScroll* event);
    bool onFocusChange(GdkEventFocus* event);
    void layoutFor(double width, bool askMetrics);
    void syncAdjustment();
    void updateVisible();
    void startFocusAnimation(std::size_t previous);
    bool onTick(const Glib::RefPtr<Gdk::FrameClock>& clock);
    double focusStrength(std::size_t index) const;
    ItemState stateOf(std::size_t index, bool hasFocus) const;
    // Queues the repaint of one cell whose look did not change (focus, selection).
    void queueCell(std::size_t index);
    enum class CellPass { Live, Plain, Marked };
    // The focused, fading and selected cells: never taken from a row painted ahead, whatever
    // their state now, so their look is always the one of this moment.
    bool paintedLive(std::size_t index) const;
    // Paints the cells of `row` that meet [x1, x2) with their top edge at `y`: every cell in its
    // state (Live), every cell as if neither focused nor selected (Plain), or only the cells that
    // are painted live, each cleared first (Marked).
    void paintRowCells(const Cairo::RefPtr<Cairo::Context>& cr, std::size_t row, double y,
                       double x1, double x2, bool hasFocus, CellPass pass);

    // Rows painted ahead in idle moments, so that a step into them composites instead of
    // painting: plain cells only (the cells painted live are painted over them), and a changed
    // cell drops its row, which is then painted live.
    struct CachedRow {
        std::size_t row;
        Cairo::RefPtr<Cairo::ImageSurface> surface;
    };
    const CachedRow* cachedRow(std::size_t row) const;
    void dropCache();
    void dropCachedRow(std::size_t row);
    void schedulePaintAhead();
    bool paintAheadStep();
    std::vector<CachedRow> m_rowCache;
    bool m_paintAheadOn = false;
    int m_cacheScale = 0;
    int m_direction = 1;  // +1 after a move down, -1 after a move up
    sigc::connection m_paintAhead;
    void describeFocusedItem();

    MetricsFunction m_metricsFor;
    Painter m_painter;
    KeyHook m_keyHook;
    ItemNamer m_itemNamer;
    VirtualLayout m_layout;
    Gtk::DrawingArea m_canvas;
    Glib::RefPtr<Gtk::Adjustment> m_adjustment;
    Gtk::Scrollbar m_scrollbar;
    Cairo::RefPtr<Cairo::ImageSurface> m_buffer;
    double m_width = -1;
    double m_height = -1;
    std::size_t m_focus = 0;
    std::size_t m_selected = npos;
    std::size_t m_pressed = npos;
    std::pair<std::size_t, std::size_t> m_visible{0, 0};

    // The focus highlight fades in on the new item and out on the previous one.
    std::size_t m_fadingOut = npos;
    double m_animation = 1;  // 0 at the change, 1 when done
    std::int64_t m_animationStart = -1;
    guint m_tickId = 0;

    sigc::signal<void(std::size_t)> m_activated;
    sigc::signal<void(std::size_t)> m_tapped;
    sigc::signal<void(std::size_t)> m_focusMoved;
    sigc::signal<void(std::size_t, std::size_t)> m_visibleChanged;
    std::vector<sigc::connection> m_connections;
    sigc::connection m_scrolled;  // one of m_connections, blocked while configuring
};

}  // namespace valdora::engine

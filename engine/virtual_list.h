// The scrolling view of the virtualised collections: it paints only the cells that come into
// view, moves what stays in view when it scrolls, and keeps a focused index in view.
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
#include "engine/virtual_layout.h"

namespace valdora::engine {

// What the painter of one cell needs to know besides its index.
struct ItemState {
    bool focused = false;   // the focused index while the collection has the keyboard focus
    bool selected = false;  // the chosen index, kept apart from the focus
    // The focus highlight's strength from 0 to 1; it moves over 150 ms when the focus changes.
    double focus = 0;

    bool operator==(const ItemState&) const = default;
};

// A scrolling collection of `itemCount()` equal cells. Only cells that meet the visible area are
// painted, by the painter callback, into a context translated to the cell's top-left corner (on a
// whole pixel row) and clipped to it, unless painting ahead is switched on. What a cell shows is
// kept until redrawAll() or redrawItem() says that its look changed, or its state (focus,
// selection) does. Main loop only.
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
    // travel too (as neither focused nor selected), and the focused, fading and selected cells as
    // the next page step shows them first, so that a step into them composites instead of
    // painting. Only for a painter whose cells look the same whether or not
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
    // Makes, one per idle moment, the images that the first show of a collection never laid out
    // yet paints into, for a view of `width` by `height` (scrollbar included): the turn that
    // shows it then makes none.
    void prepareImages(int width, int height);
    // The cells a new list shows first, from its top: their size and how many meet the view, as
    // the view is laid out now or, before its first layout, as a view of `width` by `height`
    // (scrollbar included) will be. No cells when neither is known.
    struct FirstPage {
        double cellWidth = 0;
        double cellHeight = 0;
        std::size_t cells = 0;
    };
    FirstPage firstPage(int width, int height);
    // An image of the kind the view keeps its rows in, at the canvas's scale, for a painter that
    // paints part of a cell ahead of the draw that shows it.
    Cairo::RefPtr<Cairo::Surface> newCellImage(int width, int height);
    // The painted look of the cells changed: paints the visible cells again, or one cell (an
    // image arrived).
    void redrawAll();
    void redrawItem(std::size_t index);

    std::size_t focusedIndex() const { return m_focus; }
    // The focus highlight is still fading in on the focused item (and out on the previous one).
    bool fading() const { return m_animation < 1; }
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
    void changeAdjustment(const std::function<void()>& change);
    void updateVisible();
    void startFocusAnimation(std::size_t previous);
    bool onTick(const Glib::RefPtr<Gdk::FrameClock>& clock);
    // Queues the repaint of one cell whose look did not change (focus, selection).
    void queueCell(std::size_t index);

    // Painting (virtual_list_paint.cc). Each row that comes into view is painted once, as if
    // none of its cells were focused or selected, into an image of the window's own kind, and
    // kept while it stays near the view: a scroll composites the kept rows at their new places
    // and paints only the rows that come into view. The cells painted live are painted over
    // their row at every draw.
    enum class CellPass { Live, Plain };
    // The focused, fading and selected cells, which are never taken from a kept row, and their
    // states: those of this moment, or those that the next page step in the direction of travel
    // shows at its first draw.
    struct LiveCells {
        std::size_t focus = npos;
        std::size_t fadingOut = npos;
        std::size_t selected = npos;
        double animation = 1;
        bool hasFocus = false;

        bool contains(std::size_t index) const;
        ItemState stateOf(std::size_t index) const;
    };
    LiveCells liveCellsNow() const;
    std::optional<LiveCells> liveCellsAfterPageStep() const;
    // Paints the cells of `row` that meet [x1, x2) with their top edge at `y`: every cell in its
    // state (Live), or every cell as if neither focused nor selected (Plain).
    void paintRowCells(const Cairo::RefPtr<Cairo::Context>& cr, std::size_t row, double y,
                       double x1, double x2, const LiveCells& cells, CellPass pass);
    // The whole pixels of the live cells of `row`, joined where they touch: each such span is
    // painted apart, with every cell that meets it, so its edge pixels blend as a live paint's
    // would.
    std::vector<std::pair<int, int>> liveSpans(std::size_t row, const LiveCells& cells) const;
    // Draws `row` with its top edge at `y`: its kept image (painted now if need be) around the
    // cells painted live, and those cells that meet [x1, x2) painted in their state.
    void drawRow(const Cairo::RefPtr<Cairo::Context>& cr, std::size_t row, double y, double x1,
                 double x2, const LiveCells& cells);
    void drawLiveSpan(const Cairo::RefPtr<Cairo::Context>& cr, std::size_t row, double y, int from,
                      int to, const LiveCells& cells);
    // A live span as painted: its place and the states of the cells that meet it.
    struct SpanKey {
        std::size_t row = 0;
        int from = 0;
        int to = 0;
        std::vector<ItemState> states;

        bool operator==(const SpanKey&) const = default;
    };
    SpanKey spanKey(std::size_t row, int from, int to, const LiveCells& cells) const;
    // Kept rows are images of the window's kind (shared with an X server, so drawing one copies
    // nothing on this side), all of one size; those of dropped rows are used again, as a new
    // image costs far more than clearing one.
    struct RowImageSize {
        int width = 0;
        int height = 0;
        int scale = 0;
        bool operator==(const RowImageSize&) const = default;
    };
    RowImageSize rowImageSize() const;
    // The layout of a page of cells in a canvas of `canvasWidth` by `height`: the first view of
    // any list, at most as many items as whole pixels of height.
    VirtualLayout pageLayout(double canvasWidth, double height) const;
    // The canvas's width before its first layout, in a view of `width`.
    int canvasWidthIn(int width);
    int rowImageHeight() const;
    Cairo::RefPtr<Cairo::Surface> newImage(const RowImageSize& size);
    // The X server maps the pages of an image shared with it only when it first reads them, a
    // page fault per page that the draw showing the image waits for: a page step into rows
    // painted ahead waited for thousands. An image made when idle is copied at once into a
    // surface of the server's, so that the server maps it then; one drawn whole is mapped by that.
    void mapForServer(const Cairo::RefPtr<Cairo::Surface>& image, const RowImageSize& size);
    static void clearImage(const Cairo::RefPtr<Cairo::Surface>& image);
    Cairo::RefPtr<Cairo::Surface> clearedRowImage();
    // The live spans are painted into images of the window's kind as well, kept from draw to
    // draw: a fresh one per span would cost a buffer here, and an upload and a pixmap on the X
    // server. Each span of a draw takes an image of its own, so that none is painted while the
    // server may still read it for this draw.
    struct LiveImage {
        RowImageSize size;
        Cairo::RefPtr<Cairo::Surface> surface;
        std::uint64_t lastDraw = 0;
    };
    // The focused, the fading and the selected cell apart, and one more.
    static constexpr std::size_t kKeptLiveImages = 4;
    static constexpr std::size_t kLiveCells = 3;
    // At least one cell wide, so that the span of one cell takes the same image in any column.
    RowImageSize liveImageSize(int spanWidth) const;
    Cairo::RefPtr<Cairo::Surface> clearedLiveImage(int spanWidth);
    void dropStaleLiveImages();
    // Makes, when idle, the images of one cell that a step paints its live cells into, so that
    // the first step makes none; one per call.
    bool prepareLiveImage();
    // With painting ahead, the live spans of the next page step's first draw are painted when
    // idle too, so that the step composites them; one per call.
    struct PreparedSpan {
        SpanKey key;
        RowImageSize size;
        Cairo::RefPtr<Cairo::Surface> image;
    };
    bool prepareNextStepSpan();
    void dropPreparedSpans(const std::function<bool(const PreparedSpan&)>& dropped);
    void recycle(Cairo::RefPtr<Cairo::Surface> image);
    Cairo::RefPtr<Cairo::Surface> paintPlainRow(std::size_t row);
    const Cairo::RefPtr<Cairo::Surface>& keptRow(std::size_t row);
    // Paints one changed cell again in its kept row.
    bool repaintKeptCell(std::size_t index);

    // The rows in view and the page beyond them in the direction of travel: the rows kept.
    std::pair<std::size_t, std::size_t> rowsNearView() const;
    struct KeptRow {
        std::size_t row;
        Cairo::RefPtr<Cairo::Surface> surface;
    };
    const KeptRow* findKeptRow(std::size_t row) const;
    void dropCache();
    void dropCachedRow(std::size_t row);
    void dropRowsAwayFromView();
    void dropKeptRows(const std::function<bool(const KeptRow&)>& dropped);
    // A covered or hidden collection keeps no painted images, only a page of spare ones and the
    // images its live cells are painted into.
    void releaseImages();
    bool prepareImage();
    void schedulePaintAhead();
    bool paintAheadStep();
    std::vector<KeptRow> m_rowCache;
    std::vector<Cairo::RefPtr<Cairo::Surface>> m_spareRows;
    RowImageSize m_spareSize;
    std::vector<LiveImage> m_liveImages;
    std::uint64_t m_drawSerial = 0;
    std::vector<PreparedSpan> m_preparedSpans;
    std::vector<LiveImage> m_sparePrepared;
    bool m_paintAheadOn = false;
    int m_cacheScale = 0;
    int m_direction = 1;  // +1 after a move down, -1 after a move up
    sigc::connection m_paintAhead;
    // The spare rows and live images being made ahead of the first show.
    std::size_t m_preparedRows = 0;
    RowImageSize m_preparedLiveSize;
    sigc::connection m_prepare;
    void describeFocusedItem();

    MetricsFunction m_metricsFor;
    Painter m_painter;
    KeyHook m_keyHook;
    ItemNamer m_itemNamer;
    VirtualLayout m_layout;
    Gtk::DrawingArea m_canvas;
    Glib::RefPtr<Gtk::Adjustment> m_adjustment;
    Gtk::Scrollbar m_scrollbar;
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

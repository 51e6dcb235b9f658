/*
 * Runs a scrolling collection on one drawing canvas beside a scrollbar, where items are mere
 * indices and not widgets. The adjustment holds the scroll position and m_layout the geometry;
 * key, pointer and scroll handlers change the focus or the position and then queue repaints. A
 * change of position passes through the adjustment's value_changed handler, which redraws the
 * canvas and updates m_visible, the range that decides which single cells are worth repainting.
 * Changes to the width, the item count or the look of the cells also drop the kept row images,
 * which would otherwise show old content.
 */
#include "engine/virtual_list.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace valdora::engine {

namespace {

// In microseconds, the unit of the frame clock's time. As a double it keeps the progress
// fractional: 75000 elapsed gives 0.5.
constexpr double kFocusFadeUs = 150000.0;

}  // namespace

// The adjustment is declared before the scrollbar, so it exists when the scrollbar is built on it.
// The metrics function is not called here but at the first allocation, when a width is known.
VirtualView::VirtualView(MetricsFunction metrics)
    : Gtk::Box(Gtk::ORIENTATION_HORIZONTAL),
      m_metricsFor(std::move(metrics)),
      m_adjustment(Gtk::Adjustment::create(0, 0, 0)),
      m_scrollbar(m_adjustment, Gtk::ORIENTATION_VERTICAL) {
    // The canvas is the one widget that takes the keyboard focus for all items; the focused item
    // is only an index.
    m_canvas.set_can_focus(true);
    m_canvas.get_accessible()->set_role(Atk::ROLE_LIST);
    m_canvas.set_hexpand(true);
    m_canvas.set_vexpand(true);
    m_canvas.add_events(Gdk::KEY_PRESS_MASK | Gdk::KEY_RELEASE_MASK | Gdk::BUTTON_PRESS_MASK |
                        Gdk::BUTTON_RELEASE_MASK | Gdk::SCROLL_MASK | Gdk::SMOOTH_SCROLL_MASK |
                        Gdk::FOCUS_CHANGE_MASK);
    // The canvas outlives this object's own members while it is being destroyed, and may
    // report a focus change then: every handler is disconnected first (see the destructor).
    m_connections = {
        m_canvas.signal_size_allocate().connect(
            sigc::mem_fun(*this, &VirtualView::onCanvasAllocate)),
        m_canvas.signal_draw().connect(sigc::mem_fun(*this, &VirtualView::onDraw)),
        m_canvas.signal_key_press_event().connect(sigc::mem_fun(*this, &VirtualView::onKey)),
        m_canvas.signal_key_release_event().connect(sigc::mem_fun(*this, &VirtualView::onKey)),
        m_canvas.signal_button_press_event().connect(
            sigc::mem_fun(*this, &VirtualView::onButtonPress)),
        m_canvas.signal_button_release_event().connect(
            sigc::mem_fun(*this, &VirtualView::onButtonRelease)),
        m_canvas.signal_scroll_event().connect(sigc::mem_fun(*this, &VirtualView::onScroll)),
        m_canvas.signal_focus_in_event().connect(sigc::mem_fun(*this, &VirtualView::onFocusChange)),
        m_canvas.signal_focus_out_event().connect(
            sigc::mem_fun(*this, &VirtualView::onFocusChange)),
        // The key tracker must see presses before the focused canvas does, to tell repeats
        // apart.
        m_canvas.signal_hierarchy_changed().connect([this](Gtk::Widget*) {
            if (auto* window = dynamic_cast<Gtk::Window*>(m_canvas.get_toplevel())) {
                (void)KeyTracker::of(*window);
            }
        }),
        m_canvas.signal_unmap().connect([this] { releaseImages(); }),
        m_adjustment->signal_value_changed().connect([this] {
            m_canvas.queue_draw();
            updateVisible();
        }),
    };
    // Relies on the value_changed connection being the last in the list above. A new connection
    // must go before it, or syncAdjustment() would block the wrong handler.
    m_scrolled = m_connections.back();
    pack_start(m_canvas, true, true);
    pack_start(m_scrollbar, false, false);
}

VirtualView::~VirtualView() {
    for (sigc::connection& connection : m_connections) {
        connection.disconnect();
    }
    m_paintAhead.disconnect();
    m_prepare.disconnect();
    // The tick callback is held by its id and not in m_connections. An id of 0 means that none is
    // running, as onTick() leaves it when a fade ends.
    if (m_tickId) {
        m_canvas.remove_tick_callback(m_tickId);
    }
}

void VirtualView::setPainter(Painter painter) {
    m_painter = std::move(painter);
    // The kept rows show what the former painter drew.
    dropCache();
    m_canvas.queue_draw();
}

void VirtualView::setPaintAhead(bool on) {
    m_paintAheadOn = on;
    if (!on) {
        m_paintAhead.disconnect();
        dropCache();
    }
}

void VirtualView::setKeyHook(KeyHook hook) {
    m_keyHook = std::move(hook);
}

void VirtualView::layoutFor(double width, bool askMetrics) {
    CollectionMetrics metrics = m_layout.metrics();
    // A negative width means that the canvas has no allocation yet; the metrics function is not
    // asked then and the width counts as 0.
    if (askMetrics && width >= 0) {
        metrics = m_metricsFor(width);
    }
    m_layout.update(m_layout.count(), std::max(0.0, width), metrics);
}

void VirtualView::syncAdjustment() {
    double page = viewHeight();
    // Never less than the page, so the upper bound of the clamp below cannot be negative.
    double upper = std::max(m_layout.contentHeight(), page);
    double value = std::clamp(m_adjustment->get_value(), 0.0, upper - page);
    // One row, or the page height to the power of 2/3 if that is smaller, and at least one pixel.
    // A page of 1000 gives 100, so rows 80 apart scroll by 80 and rows 300 apart by 100.
    double step = std::max(1.0, std::min(m_layout.cellHeight() + m_layout.metrics().spacing,
                                         std::pow(std::max(page, 1.0), 2.0 / 3.0)));
    // With the value_changed handler blocked, a new position neither redraws nor updates the
    // visible range, so each caller does both once its own changes are complete.
    m_scrolled.block();
    changeAdjustment(
        [&] { m_adjustment->configure(value, 0, upper, step, std::max(page * 0.9, 1.0), page); });
    m_scrolled.unblock();
}

// The scrollbar answers every change of its adjustment by asking the whole window for a new
// layout, though its size never depends on the adjustment: it does not hear the changes made
// here, and is only allocated again, which places and sizes its slider from the adjustment.
void VirtualView::changeAdjustment(const std::function<void()>& change) {
    GObject* adjustment = G_OBJECT(m_adjustment->gobj());
    gpointer scrollbar = m_scrollbar.gobj();
    const std::array<double, 3> before = {m_adjustment->get_value(), m_adjustment->get_upper(),
                                          m_adjustment->get_page_size()};
    // Matches handlers by their user data, the scrollbar itself. This view's own value_changed
    // handler has other data and still runs, which setScrollPosition() depends on.
    g_signal_handlers_block_matched(adjustment, G_SIGNAL_MATCH_DATA, 0, 0, nullptr, nullptr,
                                    scrollbar);
    change();
    g_signal_handlers_unblock_matched(adjustment, G_SIGNAL_MATCH_DATA, 0, 0, nullptr, nullptr,
                                      scrollbar);
    const std::array<double, 3> after = {m_adjustment->get_value(), m_adjustment->get_upper(),
                                         m_adjustment->get_page_size()};
    if (after != before) {
        m_scrollbar.queue_allocate();
    }
}

void VirtualView::onCanvasAllocate(Gtk::Allocation& allocation) {
    double width = allocation.get_width();
    double height = allocation.get_height();
    if (width == m_width && height == m_height) {
        return;
    }
    // Across a resize the focused item stays in view when it was; otherwise the first visible
    // item stays at the top.
    bool firstLayout = m_width < 0;
    // A copy of the range from before the resize, taken while m_visible still describes the old
    // layout.
    auto [first, last] = m_visible;
    bool focusShown = firstLayout || (m_focus >= first && m_focus < last);
    // The metrics and the kept rows depend on the width alone, so a change of height keeps both.
    if (width != m_width) {
        m_width = width;
        layoutFor(width, true);
        dropCache();
    }
    m_height = height;
    // Must precede the scrolling below, which is clamped to the adjustment's range; with the old
    // range, a position valid in the new layout could be cut short.
    syncAdjustment();
    if (focusShown) {
        scrollToItem(m_focus);
    } else if (first < m_layout.count()) {
        // Leaves the outer padding above the item, so the first row gives exactly 0.
        setScrollPosition(m_layout.cellRect(first).y - m_layout.metrics().paddingY);
    }
    m_canvas.queue_draw();
    updateVisible();
}

// Starts the fade towards m_focus, which the caller has already set. `previous` is the cell to
// fade out, or npos for none. During a running fade the progress starts again from 0 on the same
// tick callback.
void VirtualView::startFocusAnimation(std::size_t previous) {
    // A cell still fading out is live no more: it shows its plain look again.
    if (m_fadingOut != previous) {
        queueCell(m_fadingOut);
    }
    m_fadingOut = previous;
    // A canvas that is not on screen has nothing to animate, so the highlight is complete at once.
    if (!m_canvas.get_mapped()) {
        m_animation = 1;
        return;
    }
    m_animation = 0;
    // Marks the start as unknown; the next tick fills it in, so the time spent waiting for that
    // frame does not shorten the fade.
    m_animationStart = -1;
    if (!m_tickId) {
        m_tickId = m_canvas.add_tick_callback(sigc::mem_fun(*this, &VirtualView::onTick));
    }
}

bool VirtualView::onTick(const Glib::RefPtr<Gdk::FrameClock>& clock) {
    std::int64_t now = clock->get_frame_time();
    if (m_animationStart < 0) {
        m_animationStart = now;
    }
    const double before = m_animation;
    m_animation = std::min(1.0, static_cast<double>(now - m_animationStart) / kFocusFadeUs);
    // The first tick only starts the clock: the cells were queued at the fade's start, as they
    // still look, and a frame painting them again would keep the X server busy into the next key.
    if (m_animation != before) {
        // Also done on the last tick, before m_fadingOut is cleared, so the previous cell gets a
        // final repaint without its highlight.
        queueCell(m_focus);
        queueCell(m_fadingOut);
    }
    if (m_animation < 1) {
        return true;
    }
    m_fadingOut = npos;
    // Returning false removes the callback, so the id is cleared with it; a stale one would keep
    // the next fade from adding its own.
    m_tickId = 0;
    return false;
}

// Keeps the metrics of the last layout. A focus past the end moves to the last item, as from 9 to
// 4 when 5 items remain, without emitting m_focusMoved, while a selection past the end is cleared.
void VirtualView::setItemCount(std::size_t count) {
    m_layout.update(count, std::max(0.0, m_width), m_layout.metrics());
    m_focus = count == 0 ? 0 : std::min(m_focus, count - 1);
    if (m_selected != npos && m_selected >= count) {
        m_selected = npos;
    }
    // These indices may stand for other items now, and a press begun on the old list must not end
    // as a tap on the new one.
    m_fadingOut = npos;
    m_pressed = npos;
    dropCache();
    syncAdjustment();
    m_canvas.queue_draw();
    updateVisible();
    describeFocusedItem();
}

void VirtualView::showNewList(std::size_t count) {
    // Reset before setItemCount(), which describes the focused item for assistive technologies and
    // would otherwise name one at the old index.
    m_focus = 0;
    m_selected = npos;
    setItemCount(count);
    setScrollPosition(0);
}

void VirtualView::relayout() {
    // Before the first allocation there is nothing to lay out again; that allocation asks for the
    // metrics itself.
    if (m_width < 0) {
        return;
    }
    auto [first, last] = m_visible;
    bool focusShown = m_focus >= first && m_focus < last;
    layoutFor(m_width, true);
    dropCache();
    syncAdjustment();
    if (focusShown) {
        scrollToItem(m_focus);
    }
    m_canvas.queue_draw();
    updateVisible();
}

void VirtualView::redrawAll() {
    dropCache();
    m_canvas.queue_draw();
    // The model may hold other items at the same indices now.
    describeFocusedItem();
}

void VirtualView::setItemNamer(ItemNamer namer) {
    m_itemNamer = std::move(namer);
    describeFocusedItem();
}

void VirtualView::setAccessibleName(const Glib::ustring& name) {
    m_canvas.get_accessible()->set_name(name);
}

// The description is empty when there is no namer or no item. It is set only when it differs, so
// that a refresh with the same name reports no change.
void VirtualView::describeFocusedItem() {
    std::string name;
    if (m_itemNamer && m_focus < m_layout.count()) {
        name = m_itemNamer(m_focus);
    }
    auto accessible = m_canvas.get_accessible();
    if (accessible->get_description() != name) {
        accessible->set_description(name);
    }
}

void VirtualView::redrawItem(std::size_t index) {
    if (index < m_layout.count()) {
        const std::size_t row = index / static_cast<std::size_t>(m_layout.columns());
        // Spans painted ahead contain the old look of this cell, so those of its row go first. The
        // kept row is then mended in place if possible, and otherwise dropped whole.
        dropPreparedSpans([row](const PreparedSpan& prepared) { return prepared.key.row == row; });
        if (!repaintKeptCell(index)) {
            dropCachedRow(row);
        }
    }
    queueCell(index);
}

// Ignores npos and items out of view, so callers pass indices unchecked. It leaves the kept images
// alone; a cell whose own look changed needs redrawItem().
void VirtualView::queueCell(std::size_t index) {
    if (index >= m_layout.count() || index < m_visible.first || index >= m_visible.second) {
        return;
    }
    CellRect cell = m_layout.cellRect(index);
    double y = cell.y - scrollPosition();
    // The two extra pixels cover what rounding cuts off: a cell from 10.6 with width 96.5 ends at
    // 107.1, but 10 + 97 reaches only 107.
    m_canvas.queue_draw_area(static_cast<int>(std::floor(cell.x)), static_cast<int>(std::floor(y)),
                             static_cast<int>(std::ceil(cell.width)) + 2,
                             static_cast<int>(std::ceil(cell.height)) + 2);
}

// An index past the end means the last item. The item that already has the focus is only scrolled
// into view, with no fade and no signal.
void VirtualView::setFocusedIndex(std::size_t index) {
    if (m_layout.count() == 0) {
        return;
    }
    index = std::min(index, m_layout.count() - 1);
    if (index == m_focus) {
        scrollToItem(index);
        return;
    }
    std::size_t previous = m_focus;
    m_focus = index;
    m_direction = index > previous ? 1 : -1;
    // Scrolls before the cells are queued, because queueCell() places them by the current scroll
    // position and m_visible.
    scrollToItem(index);
    queueCell(previous);
    queueCell(index);
    startFocusAnimation(previous);
    describeFocusedItem();
    // Emitted last, so that handlers find the focus, position and description already up to date.
    m_focusMoved.emit(index);
}

void VirtualView::setSelectedIndex(std::size_t index) {
    // Unlike the focus, an index past the end is not clamped but clears the selection.
    if (index != npos && index >= m_layout.count()) {
        index = npos;
    }
    if (index == m_selected) {
        return;
    }
    std::size_t previous = m_selected;
    m_selected = index;
    queueCell(previous);
    queueCell(index);
}

void VirtualView::scrollToItem(std::size_t index) {
    if (index >= m_layout.count() || m_width < 0) {
        return;
    }
    setScrollPosition(m_layout.scrollToShow(index, scrollPosition(), viewHeight()));
}

void VirtualView::focusItems() {
    m_canvas.grab_focus();
}

double VirtualView::scrollPosition() const {
    return m_adjustment->get_value();
}

void VirtualView::setScrollPosition(double top) {
    // The last position at which the content still fills the view, or 0 when all of it fits.
    double most = std::max(0.0, m_adjustment->get_upper() - m_adjustment->get_page_size());
    changeAdjustment([&] { m_adjustment->set_value(std::clamp(top, 0.0, most)); });
}

double VirtualView::viewHeight() const {
    // The height is -1 before the first allocation and counts as 0 then.
    return std::max(0.0, m_height);
}

void VirtualView::updateVisible() {
    auto range = m_layout.visibleRange(scrollPosition(), viewHeight());
    // Compares indices, so scrolling within the same rows emits nothing.
    if (range == m_visible) {
        return;
    }
    m_visible = range;
    m_visibleChanged.emit(range.first, range.second);
}

bool VirtualView::onKey(GdkEventKey* event) {
    if (m_layout.count() == 0) {
        return false;
    }
    KeyInput key = readKey(m_canvas, *event, false);
    // The hook comes first and also gets releases and keys with Ctrl or Alt, which the collection
    // itself passes on below.
    if (m_keyHook && m_keyHook(m_focus, key)) {
        return true;
    }
    // Shortcuts with Ctrl or Alt belong to the window.
    if (key.isUp() || (key.modifiers & (GDK_CONTROL_MASK | GDK_MOD1_MASK))) {
        return false;
    }
    switch (key.action) {
        case KeyAction::Select:
            // A held key activates the item once: only the first press counts, not its repeats.
            if (!key.isDown()) {
                return false;
            }
            m_activated.emit(m_focus);
            return true;
        case KeyAction::Up:
        case KeyAction::Down:
        case KeyAction::Left:
        case KeyAction::Right:
        case KeyAction::PageUp:
        case KeyAction::PageDown:
        case KeyAction::Home:
        case KeyAction::End: {
            auto target = m_layout.move(m_focus, key.action, viewHeight());
            // The key leads out of the collection. Left unhandled, it can move the focus to a
            // neighbouring widget.
            if (!target) {
                return false;
            }
            setFocusedIndex(*target);
            return true;
        }
        default:
            return false;
    }
}

bool VirtualView::onButtonPress(GdkEventButton* event) {
    // GTK reports a double click as an extra event besides the two ordinary presses; the type
    // check skips it.
    if (event->button != GDK_BUTTON_PRIMARY || event->type != GDK_BUTTON_PRESS) {
        return false;
    }
    // The pointer's place is relative to the canvas, so the scroll position is added to reach
    // content coordinates.
    m_pressed = m_layout.indexAt(event->x, event->y + scrollPosition());
    return m_pressed != npos;
}

bool VirtualView::onButtonRelease(GdkEventButton* event) {
    if (event->button != GDK_BUTTON_PRIMARY) {
        return false;
    }
    std::size_t pressed = m_pressed;
    // Cleared before the signal is emitted, so each press yields at most one tap.
    m_pressed = npos;
    // Looked up at the current scroll position: if the content moved so that another item lies
    // under the pointer, there is no tap.
    std::size_t released = m_layout.indexAt(event->x, event->y + scrollPosition());
    if (pressed == npos || released != pressed) {
        return false;
    }
    m_tapped.emit(released);
    return true;
}

bool VirtualView::onScroll(GdkEventScroll* event) {
    double step = m_adjustment->get_step_increment();
    double delta = 0;
    switch (event->direction) {
        case GDK_SCROLL_UP:
            delta = -step;
            break;
        case GDK_SCROLL_DOWN:
            delta = step;
            break;
        case GDK_SCROLL_SMOOTH:
            // Smooth devices send fractions or multiples of a step: 0.5 with a step of 80 scrolls
            // by 40.
            delta = event->delta_y * step;
            break;
        default:
            return false;
    }
    if (delta != 0) {
        m_direction = delta > 0 ? 1 : -1;
    }
    // Positions past either end are clamped, and the event still counts as handled.
    setScrollPosition(scrollPosition() + delta);
    return true;
}

bool VirtualView::onFocusChange(GdkEventFocus* event) {
    if (event->in) {
        // No cell fades out, since none was highlighted while the canvas lacked the focus.
        startFocusAnimation(npos);
    } else {
        m_animation = 1;
        m_fadingOut = npos;
    }
    queueCell(m_focus);
    // Lets the other focus handlers of the canvas run as well.
    return false;
}

}  // namespace valdora::engine

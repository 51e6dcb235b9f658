#include "engine/virtual_list.h"

#include <algorithm>
#include <cmath>

namespace valdora::engine {

namespace {

constexpr double kFocusFadeUs = 150000.0;

// A non-negative double as an index, saturating instead of overflowing.
std::size_t toIndex(double value, std::size_t limit) {
    if (!(value > 0)) {
        return 0;
    }
    if (value >= static_cast<double>(limit)) {
        return limit;
    }
    return static_cast<std::size_t>(value);
}

}  // namespace

void VirtualLayout::update(std::size_t count, double width, const CollectionMetrics& metrics) {
    m_metrics = metrics;
    m_count = count;
    m_columns = std::max(1, metrics.columns);
    m_rows = count == 0 ? 0 : (count + m_columns - 1) / m_columns;
    double usable = width - 2 * metrics.paddingX - (m_columns - 1) * metrics.spacing;
    m_cellWidth = std::isfinite(usable) ? std::max(0.0, usable / m_columns) : 0.0;
    m_cellHeight = metrics.aspectRatio > 0 ? m_cellWidth / metrics.aspectRatio
                                           : std::max(0.0, metrics.cellHeight);
    m_contentHeight =
        m_rows == 0 ? 0
                    : 2 * metrics.paddingY + m_rows * m_cellHeight + (m_rows - 1) * metrics.spacing;
}

CellRect VirtualLayout::cellRect(std::size_t index) const {
    std::size_t row = index / m_columns;
    std::size_t column = index % m_columns;
    return {m_metrics.paddingX + column * (m_cellWidth + m_metrics.spacing),
            m_metrics.paddingY + row * pitch(), m_cellWidth, m_cellHeight};
}

std::pair<std::size_t, std::size_t> VirtualLayout::visibleRange(double top, double height) const {
    if (m_count == 0 || m_cellHeight <= 0 || height <= 0) {
        return {0, 0};
    }
    double firstRow = std::floor((top - m_metrics.paddingY - m_cellHeight) / pitch()) + 1;
    double endRow = std::ceil((top + height - m_metrics.paddingY) / pitch());
    std::size_t first = toIndex(firstRow, m_rows);
    std::size_t end = toIndex(endRow, m_rows);
    if (first >= end) {
        return {0, 0};
    }
    return {first * m_columns, std::min(m_count, end * m_columns)};
}

std::size_t VirtualLayout::indexAt(double x, double y) const {
    if (m_count == 0 || m_cellHeight <= 0 || m_cellWidth <= 0) {
        return npos;
    }
    double inY = y - m_metrics.paddingY;
    double inX = x - m_metrics.paddingX;
    if (inY < 0 || inX < 0) {
        return npos;
    }
    double row = std::floor(inY / pitch());
    double column = std::floor(inX / (m_cellWidth + m_metrics.spacing));
    if (row >= static_cast<double>(m_rows) || column >= m_columns ||
        inY - row * pitch() >= m_cellHeight ||
        inX - column * (m_cellWidth + m_metrics.spacing) >= m_cellWidth) {
        return npos;
    }
    std::size_t index = static_cast<std::size_t>(row) * m_columns + static_cast<int>(column);
    return index < m_count ? index : npos;
}

double VirtualLayout::scrollToShow(std::size_t index, double top, double height) const {
    if (index >= m_count) {
        return top;
    }
    std::size_t row = index / m_columns;
    CellRect cell = cellRect(index);
    double itemTop = row == 0 ? 0 : cell.y;
    double itemBottom = row + 1 == m_rows ? m_contentHeight : cell.y + cell.height;
    double wanted = top;
    if (itemBottom - itemTop > height || itemTop < top) {
        wanted = itemTop;
    } else if (itemBottom > top + height) {
        wanted = itemBottom - height;
    }
    return std::clamp(wanted, 0.0, std::max(0.0, m_contentHeight - height));
}

std::size_t VirtualLayout::rowsPerPage(double height) const {
    if (pitch() <= 0) {
        return 1;
    }
    return std::max<std::size_t>(1, toIndex((height + m_metrics.spacing) / pitch(), m_rows));
}

std::optional<std::size_t> VirtualLayout::move(std::size_t from, KeyAction action,
                                               double viewHeight) const {
    if (m_count == 0) {
        return std::nullopt;
    }
    from = std::min(from, m_count - 1);
    std::size_t columns = m_columns;
    std::size_t row = from / columns;
    std::size_t column = from % columns;
    auto at = [&](std::size_t r) { return std::min(r * columns + column, m_count - 1); };
    switch (action) {
        case KeyAction::Left:
            return column > 0 ? std::optional(from - 1) : std::nullopt;
        case KeyAction::Right:
            return column + 1 < columns && from + 1 < m_count ? std::optional(from + 1)
                                                              : std::nullopt;
        case KeyAction::Up:
            return row > 0 ? std::optional(from - columns) : std::nullopt;
        case KeyAction::Down:
            return row + 1 < m_rows ? std::optional(at(row + 1)) : std::nullopt;
        case KeyAction::PageUp: {
            std::size_t page = rowsPerPage(viewHeight);
            return at(row > page ? row - page : 0);
        }
        case KeyAction::PageDown:
            return at(std::min(m_rows - 1, row + rowsPerPage(viewHeight)));
        case KeyAction::Home:
            return std::size_t{0};
        case KeyAction::End:
            return m_count - 1;
        default:
            return std::nullopt;
    }
}

VirtualView::VirtualView(MetricsFunction metrics)
    : Gtk::Box(Gtk::ORIENTATION_HORIZONTAL),
      m_metricsFor(std::move(metrics)),
      m_adjustment(Gtk::Adjustment::create(0, 0, 0)),
      m_scrollbar(m_adjustment, Gtk::ORIENTATION_VERTICAL) {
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
        // A covered or hidden collection keeps no rows painted ahead.
        m_canvas.signal_unmap().connect([this] { dropCache(); }),
        m_adjustment->signal_value_changed().connect([this] {
            m_canvas.queue_draw();
            updateVisible();
        }),
    };
    m_scrolled = m_connections.back();
    pack_start(m_canvas, true, true);
    pack_start(m_scrollbar, false, false);
}

VirtualView::~VirtualView() {
    for (sigc::connection& connection : m_connections) {
        connection.disconnect();
    }
    m_paintAhead.disconnect();
    if (m_tickId) {
        m_canvas.remove_tick_callback(m_tickId);
    }
}

void VirtualView::setPainter(Painter painter) {
    m_painter = std::move(painter);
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
    if (askMetrics && width >= 0) {
        metrics = m_metricsFor(width);
    }
    m_layout.update(m_layout.count(), std::max(0.0, width), metrics);
}

void VirtualView::syncAdjustment() {
    double page = viewHeight();
    double upper = std::max(m_layout.contentHeight(), page);
    double value = std::clamp(m_adjustment->get_value(), 0.0, upper - page);
    double step = std::max(1.0, std::min(m_layout.cellHeight() + m_layout.metrics().spacing,
                                         std::pow(std::max(page, 1.0), 2.0 / 3.0)));
    m_scrolled.block();
    m_adjustment->configure(value, 0, upper, step, std::max(page * 0.9, 1.0), page);
    m_scrolled.unblock();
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
    auto [first, last] = m_visible;
    bool focusShown = firstLayout || (m_focus >= first && m_focus < last);
    if (width != m_width) {
        m_width = width;
        layoutFor(width, true);
        dropCache();
    }
    m_height = height;
    syncAdjustment();
    if (focusShown) {
        scrollToItem(m_focus);
    } else if (first < m_layout.count()) {
        setScrollPosition(m_layout.cellRect(first).y - m_layout.metrics().paddingY);
    }
    m_canvas.queue_draw();
    updateVisible();
}

bool VirtualView::onDraw(const Cairo::RefPtr<Cairo::Context>& cr) {
    if (!m_painter) {
        return false;
    }
    double top = scrollPosition();
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    cr->get_clip_extents(x1, y1, x2, y2);
    auto [first, last] = m_layout.visibleRange(top + y1, y2 - y1);

    // The cells are painted into a client-side image that reaches the window in one upload:
    // painting many small shapes straight into an X surface costs the server far more.
    int scale = m_canvas.get_scale_factor();
    int width = m_canvas.get_allocated_width() * scale;
    int height = m_canvas.get_allocated_height() * scale;
    if (!m_buffer || m_buffer->get_width() != width || m_buffer->get_height() != height) {
        m_buffer = Cairo::ImageSurface::create(Cairo::FORMAT_ARGB32, width, height);
        cairo_surface_set_device_scale(m_buffer->cobj(), scale, scale);
    }
    if (scale != m_cacheScale) {
        dropCache();
        m_cacheScale = scale;
    }
    auto buffer = Cairo::Context::create(m_buffer);
    buffer->rectangle(x1, y1, x2 - x1, y2 - y1);
    buffer->clip();
    buffer->set_operator(Cairo::OPERATOR_CLEAR);
    buffer->paint();
    buffer->set_operator(Cairo::OPERATOR_OVER);

    bool hasFocus = m_canvas.has_focus();
    const std::size_t columns = static_cast<std::size_t>(m_layout.columns());
    for (std::size_t row = first / columns; row * columns < last; ++row) {
        // Rows sit on whole pixels, so a row painted ahead matches one painted now.
        double y = std::round(m_layout.cellRect(row * columns).y - top);
        if (const CachedRow* cached = cachedRow(row)) {
            buffer->set_source(cached->surface, 0, y);
            buffer->rectangle(0, y, m_canvas.get_allocated_width(),
                              std::ceil(m_layout.cellHeight()));
            buffer->fill();
            paintRowCells(buffer, row, y, x1, x2, hasFocus, CellPass::Marked);
        } else {
            paintRowCells(buffer, row, y, x1, x2, hasFocus, CellPass::Live);
        }
    }
    m_buffer->flush();
    cr->set_source(m_buffer, 0, 0);
    cr->paint();
    schedulePaintAhead();
    return true;
}

bool VirtualView::paintedLive(std::size_t index) const {
    return index == m_focus || index == m_fadingOut || index == m_selected;
}

ItemState VirtualView::stateOf(std::size_t index, bool hasFocus) const {
    return {hasFocus && index == m_focus, index == m_selected, focusStrength(index)};
}

void VirtualView::paintRowCells(const Cairo::RefPtr<Cairo::Context>& cr, std::size_t row, double y,
                                double x1, double x2, bool hasFocus, CellPass pass) {
    const std::size_t columns = static_cast<std::size_t>(m_layout.columns());
    const std::size_t begin = row * columns;
    const std::size_t end = std::min(m_layout.count(), begin + columns);
    for (std::size_t i = begin; i < end; ++i) {
        CellRect cell = m_layout.cellRect(i);
        if (cell.x >= x2 || cell.x + cell.width <= x1) {
            continue;
        }
        if (pass == CellPass::Marked && !paintedLive(i)) {
            continue;
        }
        ItemState state = pass == CellPass::Plain ? ItemState{} : stateOf(i, hasFocus);
        cr->save();
        cr->translate(cell.x, y);
        cr->rectangle(0, 0, cell.width, cell.height);
        cr->clip();
        if (pass == CellPass::Marked) {
            cr->set_operator(Cairo::OPERATOR_CLEAR);
            cr->paint();
            cr->set_operator(Cairo::OPERATOR_OVER);
        }
        m_painter(cr, i, cell.width, cell.height, state);
        cr->restore();
    }
}

const VirtualView::CachedRow* VirtualView::cachedRow(std::size_t row) const {
    for (const CachedRow& cached : m_rowCache) {
        if (cached.row == row) {
            return &cached;
        }
    }
    return nullptr;
}

void VirtualView::dropCache() {
    m_rowCache.clear();
}

void VirtualView::dropCachedRow(std::size_t row) {
    std::erase_if(m_rowCache, [row](const CachedRow& cached) { return cached.row == row; });
}

void VirtualView::schedulePaintAhead() {
    if (m_paintAheadOn && !m_paintAhead.connected()) {
        m_paintAhead = Glib::signal_idle().connect(
            sigc::mem_fun(*this, &VirtualView::paintAheadStep), G_PRIORITY_LOW);
    }
}

// One row per call, so that a key arriving meanwhile waits for one row at most.
bool VirtualView::paintAheadStep() {
    auto [first, last] = m_visible;
    if (!m_paintAheadOn || !m_painter || first >= last || !m_canvas.get_mapped() ||
        m_layout.cellHeight() <= 0 || m_cacheScale <= 0) {
        return false;
    }
    const std::size_t columns = static_cast<std::size_t>(m_layout.columns());
    const std::size_t firstRow = first / columns;
    const std::size_t lastRow = (last - 1) / columns;
    const std::size_t page = m_layout.rowsPerPage(viewHeight()) + 1;
    // The rows a step in the direction of travel brings into view, and those on screen.
    std::size_t from = firstRow;
    std::size_t to = lastRow;
    if (m_direction > 0) {
        from = lastRow;
        to = std::min(m_layout.rows() - 1, lastRow + page);
    } else {
        from = firstRow > page ? firstRow - page : 0;
        to = firstRow;
    }
    const std::size_t keepFrom = std::min(from, firstRow);
    const std::size_t keepTo = std::max(to, lastRow);
    std::erase_if(m_rowCache, [&](const CachedRow& cached) {
        return cached.row < keepFrom || cached.row > keepTo;
    });

    for (std::size_t step = 0; step <= to - from; ++step) {
        std::size_t row = m_direction > 0 ? from + step : to - step;
        if (cachedRow(row)) {
            continue;
        }
        const int width = m_canvas.get_allocated_width();
        const int height = static_cast<int>(std::ceil(m_layout.cellHeight()));
        auto surface = Cairo::ImageSurface::create(Cairo::FORMAT_ARGB32, width * m_cacheScale,
                                                   height * m_cacheScale);
        cairo_surface_set_device_scale(surface->cobj(), m_cacheScale, m_cacheScale);
        auto cr = Cairo::Context::create(surface);
        paintRowCells(cr, row, 0, 0, width, false, CellPass::Plain);
        surface->flush();
        m_rowCache.push_back({row, surface});
        return true;
    }
    return false;
}

double VirtualView::focusStrength(std::size_t index) const {
    if (!m_canvas.has_focus()) {
        return 0;
    }
    if (index == m_focus) {
        return m_animation;
    }
    return index == m_fadingOut ? 1 - m_animation : 0;
}

void VirtualView::startFocusAnimation(std::size_t previous) {
    m_fadingOut = previous;
    if (!m_canvas.get_mapped()) {
        m_animation = 1;
        return;
    }
    m_animation = 0;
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
    m_animation = std::min(1.0, static_cast<double>(now - m_animationStart) / kFocusFadeUs);
    queueCell(m_focus);
    queueCell(m_fadingOut);
    if (m_animation < 1) {
        return true;
    }
    m_fadingOut = npos;
    m_tickId = 0;
    return false;
}

void VirtualView::setItemCount(std::size_t count) {
    m_layout.update(count, std::max(0.0, m_width), m_layout.metrics());
    m_focus = count == 0 ? 0 : std::min(m_focus, count - 1);
    if (m_selected != npos && m_selected >= count) {
        m_selected = npos;
    }
    m_fadingOut = npos;
    m_pressed = npos;
    dropCache();
    syncAdjustment();
    m_canvas.queue_draw();
    updateVisible();
    describeFocusedItem();
}

void VirtualView::showNewList(std::size_t count) {
    m_focus = 0;
    m_selected = npos;
    setItemCount(count);
    setScrollPosition(0);
}

void VirtualView::relayout() {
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
        dropCachedRow(index / static_cast<std::size_t>(m_layout.columns()));
    }
    queueCell(index);
}

void VirtualView::queueCell(std::size_t index) {
    if (index >= m_layout.count() || index < m_visible.first || index >= m_visible.second) {
        return;
    }
    CellRect cell = m_layout.cellRect(index);
    double y = cell.y - scrollPosition();
    m_canvas.queue_draw_area(static_cast<int>(std::floor(cell.x)), static_cast<int>(std::floor(y)),
                             static_cast<int>(std::ceil(cell.width)) + 2,
                             static_cast<int>(std::ceil(cell.height)) + 2);
}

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
    scrollToItem(index);
    queueCell(previous);
    queueCell(index);
    startFocusAnimation(previous);
    describeFocusedItem();
    m_focusMoved.emit(index);
}

void VirtualView::setSelectedIndex(std::size_t index) {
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
    double most = std::max(0.0, m_adjustment->get_upper() - m_adjustment->get_page_size());
    m_adjustment->set_value(std::clamp(top, 0.0, most));
}

double VirtualView::viewHeight() const {
    return std::max(0.0, m_height);
}

void VirtualView::updateVisible() {
    auto range = m_layout.visibleRange(scrollPosition(), viewHeight());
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
    if (m_keyHook && m_keyHook(m_focus, key)) {
        return true;
    }
    // Shortcuts with Ctrl or Alt belong to the window.
    if (key.isUp() || (key.modifiers & (GDK_CONTROL_MASK | GDK_MOD1_MASK))) {
        return false;
    }
    switch (key.action) {
        case KeyAction::Select:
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
    if (event->button != GDK_BUTTON_PRIMARY || event->type != GDK_BUTTON_PRESS) {
        return false;
    }
    m_pressed = m_layout.indexAt(event->x, event->y + scrollPosition());
    return m_pressed != npos;
}

bool VirtualView::onButtonRelease(GdkEventButton* event) {
    if (event->button != GDK_BUTTON_PRIMARY) {
        return false;
    }
    std::size_t pressed = m_pressed;
    m_pressed = npos;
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
            delta = event->delta_y * step;
            break;
        default:
            return false;
    }
    if (delta != 0) {
        m_direction = delta > 0 ? 1 : -1;
    }
    setScrollPosition(scrollPosition() + delta);
    return true;
}

bool VirtualView::onFocusChange(GdkEventFocus* event) {
    if (event->in) {
        startFocusAnimation(npos);
    } else {
        m_animation = 1;
        m_fadingOut = npos;
    }
    queueCell(m_focus);
    return false;
}

}  // namespace valdora::engine

// How a virtual view draws: rows kept as images near the view, composited at each draw, with
// the cells whose look depends on the moment painted live over them.
#include <algorithm>
#include <cmath>

#include "engine/virtual_list.h"

namespace valdora::engine {

namespace {

// The whole pixels that [x, x + width) touches, within [0, limit].
std::pair<int, int> pixelSpan(double x, double width, int limit) {
    // With x = 10.4 and width = 20.2 the span is {10, 31}: a pixel touched only in part counts
    // whole, so neighbouring cells can share one.
    const int from = std::clamp(static_cast<int>(std::floor(x)), 0, limit);
    // The lower bound is `from`, so a cell wholly past the limit gives an empty span rather than a
    // reversed one.
    const int to = std::clamp(static_cast<int>(std::ceil(x + width)), from, limit);
    return {from, to};
}

// Fills [x, x + width) × [y, y + height) from `image`, whose top-left corner lies at (left, y).
void fillFrom(const Cairo::RefPtr<Cairo::Context>& cr, const Cairo::RefPtr<Cairo::Surface>& image,
              double left, double x, double y, double width, double height) {
    if (width <= 0) {
        return;
    }
    cr->set_source(image, left, y);
    cr->rectangle(x, y, width, height);
    cr->fill();
}

// Set on an image once the X server has read all of it.
const cairo_user_data_key_t kMappedByServer{};

// The mark is user data on the surface itself, so it stays with the image when that is recycled,
// cleared and painted again.
bool mappedByServer(const Cairo::RefPtr<Cairo::Surface>& image) {
    return cairo_surface_get_user_data(image->cobj(), &kMappedByServer) != nullptr;
}

void markMappedByServer(const Cairo::RefPtr<Cairo::Surface>& image) {
    // Any address that is not null: the key's own.
    cairo_surface_set_user_data(image->cobj(), &kMappedByServer,
                                const_cast<cairo_user_data_key_t*>(&kMappedByServer), nullptr);
}

}  // namespace

// Draws the rows that the clip touches and then queues the idle work that readies the next ones.
// Without a painter nothing is drawn and the event goes on to other handlers.
bool VirtualView::onDraw(const Cairo::RefPtr<Cairo::Context>& cr) {
    if (!m_painter) {
        return false;
    }
    const int scale = m_canvas.get_scale_factor();
    // Images hold device pixels, so a change of scale makes the kept ones useless. The new scale
    // must be set before any row is painted, since rowImageSize() reads it.
    if (scale != m_cacheScale) {
        dropCache();
        m_cacheScale = scale;
    }
    dropRowsAwayFromView();
    // Raised before the first row, so that clearedLiveImage() can tell the images already used in
    // this draw from the free ones.
    ++m_drawSerial;
    const double top = scrollPosition();
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    cr->get_clip_extents(x1, y1, x2, y2);
    auto [first, last] = m_layout.visibleRange(top + y1, y2 - y1);
    const LiveCells cells = liveCellsNow();
    const std::size_t columns = static_cast<std::size_t>(m_layout.columns());
    // Begins at the row that holds `first`, even if that is not its first cell: with 4 columns and
    // the range 6 to 13, rows 1, 2 and 3 are drawn.
    for (std::size_t row = first / columns; row * columns < last; ++row) {
        // Rows sit on whole pixels, so a kept row matches one painted now.
        const double y = std::round(m_layout.cellRect(row * columns).y - top);
        drawRow(cr, row, y, x1, x2, cells);
    }
    dropStaleLiveImages();
    schedulePaintAhead();
    return true;
}

// Holds whether or not the canvas has the keyboard focus: the cell is then still painted live,
// only with another state.
bool VirtualView::LiveCells::contains(std::size_t index) const {
    return index == focus || index == fadingOut || index == selected;
}

// The two strengths of a fade add up to 1: at animation 0.25 the focused cell has 0.25 and the one
// fading out 0.75. Without keyboard focus both are 0, while the selection still shows.
ItemState VirtualView::LiveCells::stateOf(std::size_t index) const {
    double strength = 0;
    if (hasFocus && index == focus) {
        strength = animation;
    } else if (hasFocus && index == fadingOut) {
        strength = 1 - animation;
    }
    return {hasFocus && index == focus, index == selected, strength};
}

VirtualView::LiveCells VirtualView::liveCellsNow() const {
    return {m_focus, m_fadingOut, m_selected, m_animation, m_canvas.has_focus()};
}

// Guesses the live cells right after one more page step in the direction of travel. Gives nothing
// when the step would leave the focus where it is, as at an end of the list.
std::optional<VirtualView::LiveCells> VirtualView::liveCellsAfterPageStep() const {
    const KeyAction page = m_direction > 0 ? KeyAction::PageDown : KeyAction::PageUp;
    const std::optional<std::size_t> target = m_layout.move(m_focus, page, viewHeight());
    if (!target || *target == m_focus) {
        return std::nullopt;
    }
    // As setFocusedIndex() leaves them: the fade starts on a mapped canvas.
    return LiveCells{*target, m_focus, m_selected, 0, m_canvas.has_focus()};
}

// Paints the cells of one row that overlap [x1, x2), with the row's top at `y` instead of at its
// place in the layout. Images therefore pass 0. A cell that merely ends at x1 or begins at x2 is
// left out.
void VirtualView::paintRowCells(const Cairo::RefPtr<Cairo::Context>& cr, std::size_t row, double y,
                                double x1, double x2, const LiveCells& cells, CellPass pass) {
    const std::size_t columns = static_cast<std::size_t>(m_layout.columns());
    const std::size_t begin = row * columns;
    const std::size_t end = std::min(m_layout.count(), begin + columns);
    for (std::size_t i = begin; i < end; ++i) {
        CellRect cell = m_layout.cellRect(i);
        if (cell.x >= x2 || cell.x + cell.width <= x1) {
            continue;
        }
        // The plain pass ignores `cells`, which keeps the moment's look out of the kept images.
        ItemState state = pass == CellPass::Plain ? ItemState{} : cells.stateOf(i);
        // Each cell gets its own origin and clip, and the restore undoes whatever the painter
        // sets, so no cell affects the next.
        cr->save();
        cr->translate(cell.x, y);
        cr->rectangle(0, 0, cell.width, cell.height);
        cr->clip();
        m_painter(cr, i, cell.width, cell.height, state);
        cr->restore();
    }
}

// The pixel spans of the row's live cells, from left to right and never overlapping, which
// drawRow() needs to walk the gaps between them.
std::vector<std::pair<int, int>> VirtualView::liveSpans(std::size_t row,
                                                        const LiveCells& cells) const {
    const int width = m_canvas.get_allocated_width();
    std::vector<std::pair<int, int>> spans;
    const std::size_t columns = static_cast<std::size_t>(m_layout.columns());
    const std::size_t end = std::min(m_layout.count(), (row + 1) * columns);
    for (std::size_t i = row * columns; i < end; ++i) {
        if (!cells.contains(i)) {
            continue;
        }
        CellRect cell = m_layout.cellRect(i);
        auto span = pixelSpan(cell.x, cell.width, width);
        // Cells that touch or share a pixel become one span: {0, 101} and {100, 201} give {0,
        // 201}. Apart, the shared column would be composited twice.
        if (!spans.empty() && span.first <= spans.back().second) {
            spans.back().second = std::max(spans.back().second, span.second);
        } else {
            spans.push_back(span);
        }
    }
    return spans;
}

// Composites one row: the kept image in the gaps between the live spans, then the spans
// themselves. The plain cell is never laid under its live version, where it would show through
// translucent parts.
void VirtualView::drawRow(const Cairo::RefPtr<Cairo::Context>& cr, std::size_t row, double y,
                          double x1, double x2, const LiveCells& cells) {
    // A reference of its own, as keptRow() returns one into a vector that may change.
    const Cairo::RefPtr<Cairo::Surface> plain = keptRow(row);
    const int width = m_canvas.get_allocated_width();
    const int height = rowImageHeight();
    const std::vector<std::pair<int, int>> spans = liveSpans(row, cells);
    int from = 0;
    // A live cell at the left edge makes the first gap zero wide, which fillFrom() skips. After
    // the loop `from` is the end of the last span, or 0 without spans.
    for (auto [spanFrom, spanTo] : spans) {
        fillFrom(cr, plain, 0, from, y, spanFrom - from, height);
        from = spanTo;
    }
    fillFrom(cr, plain, 0, from, y, width - from, height);
    // Once marked, the image is passed over by mapForServer(), also after it has been recycled for
    // another row.
    if (x1 <= 0 && x2 >= width) {
        markMappedByServer(plain);
    }
    for (auto [spanFrom, spanTo] : spans) {
        if (spanFrom < x2 && spanTo > x1) {
            drawLiveSpan(cr, row, y, spanFrom, spanTo, cells);
        }
    }
}

// Uses an image painted ahead if its key matches exactly, else paints the span now. The prepared
// ones are made for animation 0, so they serve the first draw after a page step; as the fade moves
// on, the strengths differ and the span is painted afresh.
void VirtualView::drawLiveSpan(const Cairo::RefPtr<Cairo::Context>& cr, std::size_t row, double y,
                               int from, int to, const LiveCells& cells) {
    if (!m_preparedSpans.empty()) {
        const SpanKey key = spanKey(row, from, to, cells);
        for (const PreparedSpan& prepared : m_preparedSpans) {
            if (prepared.key == key) {
                fillFrom(cr, prepared.image, from, from, y, to - from, rowImageHeight());
                return;
            }
        }
    }
    const Cairo::RefPtr<Cairo::Surface> span = clearedLiveImage(to - from);
    auto spanCr = Cairo::Context::create(span);
    // Moves the canvas position `from` to the image's left edge: with from = 200, a cell at 200.5
    // is painted at 0.5. The fill below puts the image back at `from`.
    spanCr->translate(-from, 0);
    paintRowCells(spanCr, row, 0, from, to, cells, CellPass::Live);
    span->flush();
    fillFrom(cr, span, from, from, y, to - from, rowImageHeight());
}

// Identifies a span by its place and by the state of each cell in it. The overlap test matches
// that of paintRowCells(), so neighbours that only reach into the span count too. The items'
// contents are not part of the key, which is why dropCachedRow() also drops prepared spans.
VirtualView::SpanKey VirtualView::spanKey(std::size_t row, int from, int to,
                                          const LiveCells& cells) const {
    SpanKey key{row, from, to, {}};
    const std::size_t columns = static_cast<std::size_t>(m_layout.columns());
    const std::size_t end = std::min(m_layout.count(), (row + 1) * columns);
    for (std::size_t i = row * columns; i < end; ++i) {
        CellRect cell = m_layout.cellRect(i);
        if (cell.x < to && cell.x + cell.width > from) {
            key.states.push_back(cells.stateOf(i));
        }
    }
    return key;
}

// Paints at most one span for the expected page step and returns true if it did, so that the idle
// handler calls again. False means that no step is expected or that its spans are all ready.
bool VirtualView::prepareNextStepSpan() {
    const std::optional<LiveCells> next = liveCellsAfterPageStep();
    if (!next) {
        return false;
    }
    // The rows of the live cells that the step may bring into view.
    const std::size_t columns = static_cast<std::size_t>(m_layout.columns());
    const std::size_t focusRow = next->focus / columns;
    const std::size_t reach = m_layout.rowsPerPage(viewHeight()) + 1;
    std::vector<SpanKey> wanted;
    for (std::size_t index : {next->focus, next->fadingOut, next->selected}) {
        const std::size_t row = index == npos ? npos : index / columns;
        // Written as a sum because the indices are unsigned and a difference could wrap. With
        // reach 6 and focus row 10, rows 4 to 16 pass. A row already in `wanted` is skipped, since
        // liveSpans() gave all its spans the first time.
        if (row == npos || row + reach < focusRow || row > focusRow + reach ||
            std::any_of(wanted.begin(), wanted.end(),
                        [row](const SpanKey& key) { return key.row == row; })) {
            continue;
        }
        for (auto [from, to] : liveSpans(row, *next)) {
            wanted.push_back(spanKey(row, from, to, *next));
        }
    }
    // Spans of an earlier guess go first, so that their images can be taken as spares below.
    dropPreparedSpans([&](const PreparedSpan& prepared) {
        return std::find(wanted.begin(), wanted.end(), prepared.key) == wanted.end();
    });
    for (SpanKey& key : wanted) {
        const bool made =
            std::any_of(m_preparedSpans.begin(), m_preparedSpans.end(),
                        [&](const PreparedSpan& prepared) { return prepared.key == key; });
        if (made) {
            continue;
        }
        const RowImageSize size = liveImageSize(key.to - key.from);
        Cairo::RefPtr<Cairo::Surface> image;
        auto spare = std::find_if(m_sparePrepared.begin(), m_sparePrepared.end(),
                                  [&](const LiveImage& image) { return image.size == size; });
        if (spare != m_sparePrepared.end()) {
            image = std::move(spare->surface);
            m_sparePrepared.erase(spare);
            // A spare still holds its old span, while a new image starts out transparent.
            clearImage(image);
        } else {
            image = newImage(size);
        }
        auto cr = Cairo::Context::create(image);
        cr->translate(-key.from, 0);
        paintRowCells(cr, key.row, 0, key.from, key.to, *next, CellPass::Live);
        image->flush();
        mapForServer(image, size);
        // The key is moved out only here, after its last use, and the return keeps the loop from
        // looking at it again.
        m_preparedSpans.push_back({std::move(key), size, std::move(image)});
        return true;
    }
    return false;
}

void VirtualView::dropPreparedSpans(const std::function<bool(const PreparedSpan&)>& dropped) {
    auto kept = std::stable_partition(m_preparedSpans.begin(), m_preparedSpans.end(),
                                      [&](const PreparedSpan& span) { return !dropped(span); });
    for (auto it = kept; it != m_preparedSpans.end(); ++it) {
        // Those of one cell's width serve again.
        if (m_sparePrepared.size() < kLiveCells && it->size == liveImageSize(0)) {
            m_sparePrepared.push_back({it->size, std::move(it->image), 0});
        }
    }
    m_preparedSpans.erase(kept, m_preparedSpans.end());
}

VirtualView::RowImageSize VirtualView::rowImageSize() const {
    // Part pixels round up, so a cell 180.3 high gets an image 181 high. The scale is held at 1 or
    // more for calls made before a draw has set it.
    return {m_canvas.get_allocated_width(), static_cast<int>(std::ceil(m_layout.cellHeight())),
            std::max(1, m_cacheScale)};
}

int VirtualView::rowImageHeight() const {
    return rowImageSize().height;
}

// Makes a transparent image whose buffer is in device pixels but which is drawn in canvas units:
// 300 × 181 at scale 2 has 600 × 362 pixels. A side of 0 is raised to 1.
Cairo::RefPtr<Cairo::Surface> VirtualView::newImage(const RowImageSize& size) {
    cairo_surface_t* surface = nullptr;
    // The canvas of a collection not shown yet has no window of its own: its toplevel's is of
    // the same kind.
    Glib::RefPtr<Gdk::Window> window = m_canvas.get_window();
    // get_toplevel() returns the topmost widget even when that is no window, hence the second
    // test.
    if (!window && m_canvas.get_toplevel()->get_is_toplevel()) {
        window = m_canvas.get_toplevel()->get_window();
    }
    if (window) {
        surface = gdk_window_create_similar_image_surface(
            window->gobj(), CAIRO_FORMAT_ARGB32, std::max(1, size.width) * size.scale,
            std::max(1, size.height) * size.scale, size.scale);
    } else {
        surface =
            cairo_image_surface_create(CAIRO_FORMAT_ARGB32, std::max(1, size.width) * size.scale,
                                       std::max(1, size.height) * size.scale);
        cairo_surface_set_device_scale(surface, size.scale, size.scale);
    }
    // `true` hands over the reference that the create call returned; otherwise the surface would
    // leak.
    return Cairo::RefPtr<Cairo::Surface>(new Cairo::Surface(surface, true));
}

// Makes the server read the whole image in idle time, so that this first reading does not fall
// into a draw. Does nothing without a window or if the image is marked already.
void VirtualView::mapForServer(const Cairo::RefPtr<Cairo::Surface>& image,
                               const RowImageSize& size) {
    Glib::RefPtr<Gdk::Window> window = m_canvas.get_window();
    if (!window || mappedByServer(image)) {
        return;
    }
    // A band at a time into a small surface of the server's: the copy only has to be read.
    constexpr int kBandHeight = 8;
    auto band = Cairo::RefPtr<Cairo::Surface>(new Cairo::Surface(
        gdk_window_create_similar_surface(window->gobj(), CAIRO_CONTENT_COLOR_ALPHA,
                                          std::max(1, size.width), kBandHeight),
        true));
    auto cr = Cairo::Context::create(band);
    // Each band overwrites the one before without blending, and what lies past the image's last
    // line is read as transparent. A height of 181 takes 23 bands.
    cr->set_operator(Cairo::OPERATOR_SOURCE);
    for (int y = 0; y < size.height; y += kBandHeight) {
        cr->set_source(image, 0, -y);
        cr->paint();
    }
    band->flush();
    markMappedByServer(image);
}

Cairo::RefPtr<Cairo::Surface> VirtualView::clearedRowImage() {
    const RowImageSize size = rowImageSize();
    // Spares all share one size, so a new canvas width, row height or scale throws the whole stock
    // away.
    if (size != m_spareSize) {
        m_spareRows.clear();
        m_spareSize = size;
    }
    if (m_spareRows.empty()) {
        return newImage(size);
    }
    Cairo::RefPtr<Cairo::Surface> image = std::move(m_spareRows.back());
    m_spareRows.pop_back();
    clearImage(image);
    return image;
}

VirtualView::RowImageSize VirtualView::liveImageSize(int spanWidth) const {
    // The extra pixel is for a cell that starts between pixels: 100.5 wide at x = 0.75 it ends at
    // 101.25 and touches 102 pixels, which is 101 + 1. Single cells thus share one size and can
    // swap images; only merged spans may need more.
    const int cellWidth = static_cast<int>(std::ceil(m_layout.cellWidth())) + 1;
    return {std::max(spanWidth, cellWidth), rowImageHeight(), std::max(1, m_cacheScale)};
}

Cairo::RefPtr<Cairo::Surface> VirtualView::clearedLiveImage(int spanWidth) {
    const RowImageSize size = liveImageSize(spanWidth);
    for (LiveImage& live : m_liveImages) {
        // An image already used in this draw is not painted over, so each span of a draw has its
        // own.
        if (live.size == size && live.lastDraw != m_drawSerial) {
            live.lastDraw = m_drawSerial;
            clearImage(live.surface);
            return live.surface;
        }
    }
    m_liveImages.push_back({size, newImage(size), m_drawSerial});
    return m_liveImages.back().surface;
}

void VirtualView::dropStaleLiveImages() {
    // The most recently used first; those of another row height or scale are of no more use.
    std::stable_sort(
        m_liveImages.begin(), m_liveImages.end(),
        [](const LiveImage& a, const LiveImage& b) { return a.lastDraw > b.lastDraw; });
    const RowImageSize size = rowImageSize();
    // Width is not compared, as merged spans have wider images of their own. The resize then cuts
    // the least recently used.
    std::erase_if(m_liveImages, [&](const LiveImage& live) {
        return live.size.height != size.height || live.size.scale != size.scale;
    });
    if (m_liveImages.size() > kKeptLiveImages) {
        m_liveImages.resize(kKeptLiveImages);
    }
}

// Makes one spare image of single-cell size per call, until there are kLiveCells of them, and
// returns whether it made one.
bool VirtualView::prepareLiveImage() {
    const RowImageSize size = liveImageSize(0);
    const auto made = std::count_if(m_liveImages.begin(), m_liveImages.end(),
                                    [&](const LiveImage& live) { return live.size == size; });
    if (static_cast<std::size_t>(made) >= kLiveCells) {
        return false;
    }
    m_liveImages.push_back({size, newImage(size), 0});
    mapForServer(m_liveImages.back().surface, size);
    return true;
}

void VirtualView::clearImage(const Cairo::RefPtr<Cairo::Surface>& image) {
    auto cr = Cairo::Context::create(image);
    cr->set_operator(Cairo::OPERATOR_CLEAR);
    cr->paint();
}

void VirtualView::recycle(Cairo::RefPtr<Cairo::Surface> image) {
    // As many as a page step lets go of and asks for again.
    if (m_spareRows.size() < m_layout.rowsPerPage(viewHeight()) + 2) {
        m_spareRows.push_back(std::move(image));
    }
}

Cairo::RefPtr<Cairo::Surface> VirtualView::paintPlainRow(std::size_t row) {
    auto surface = clearedRowImage();
    auto cr = Cairo::Context::create(surface);
    paintRowCells(cr, row, 0, 0, m_canvas.get_allocated_width(), {}, CellPass::Plain);
    surface->flush();
    return surface;
}

// Paints the row on a miss. The reference points into m_rowCache and holds only until that vector
// next changes.
const Cairo::RefPtr<Cairo::Surface>& VirtualView::keptRow(std::size_t row) {
    if (const KeptRow* kept = findKeptRow(row)) {
        return kept->surface;
    }
    m_rowCache.push_back({row, paintPlainRow(row)});
    return m_rowCache.back().surface;
}

// Repaints one cell inside its row's kept image. False means nothing was painted, for instance
// because the row is not kept and will be painted whole when it is next needed.
bool VirtualView::repaintKeptCell(std::size_t index) {
    const std::size_t row = index / static_cast<std::size_t>(m_layout.columns());
    const KeptRow* kept = findKeptRow(row);
    // Outside the view only a painter that paints ahead may be asked for a cell.
    const bool inView = index >= m_visible.first && index < m_visible.second;
    if (!kept || !m_painter || !(inView || m_paintAheadOn)) {
        return false;
    }
    const CellRect cell = m_layout.cellRect(index);
    auto [from, to] = pixelSpan(cell.x, cell.width, m_canvas.get_allocated_width());
    auto cr = Cairo::Context::create(kept->surface);
    // Whole pixels are cleared, which can take the edge of a neighbour with them. paintRowCells()
    // gets the same range, so it paints that neighbour again too, clipped to these pixels.
    cr->rectangle(from, 0, to - from, rowImageHeight());
    cr->clip();
    cr->set_operator(Cairo::OPERATOR_CLEAR);
    cr->paint();
    cr->set_operator(Cairo::OPERATOR_OVER);
    paintRowCells(cr, row, 0, from, to, {}, CellPass::Plain);
    kept->surface->flush();
    return true;
}

// First and last row to keep, both included: the visible ones and about a page ahead. With 4
// columns, cells 8 to 23 visible and page = 4, that is rows 2 to 9 going down, if there are as
// many, and 0 to 5 going up. m_visible must not be empty, or `second - 1` would wrap.
std::pair<std::size_t, std::size_t> VirtualView::rowsNearView() const {
    const std::size_t columns = static_cast<std::size_t>(m_layout.columns());
    const std::size_t firstRow = m_visible.first / columns;
    const std::size_t lastRow = (m_visible.second - 1) / columns;
    const std::size_t page = m_layout.rowsPerPage(viewHeight()) + 1;
    if (m_direction > 0) {
        return {firstRow, std::min(m_layout.rows() - 1, lastRow + page)};
    }
    return {firstRow > page ? firstRow - page : 0, lastRow};
}

const VirtualView::KeptRow* VirtualView::findKeptRow(std::size_t row) const {
    for (const KeptRow& kept : m_rowCache) {
        if (kept.row == row) {
            return &kept;
        }
    }
    return nullptr;
}

void VirtualView::dropCache() {
    dropKeptRows([](const KeptRow&) { return true; });
    m_preparedSpans.clear();
    m_sparePrepared.clear();
}

void VirtualView::releaseImages() {
    // The kept rows' images go back to the spare page for the next show: making a page of new
    // images there filled the turn that shows the collection again.
    for (KeptRow& kept : m_rowCache) {
        recycle(std::move(kept.surface));
    }
    m_rowCache.clear();
    m_preparedSpans.clear();
    m_sparePrepared.clear();
}

int VirtualView::canvasWidthIn(int width) {
    int minimum = 0;
    int natural = 0;
    m_scrollbar.get_preferred_width(minimum, natural);
    return width - natural;
}

VirtualLayout VirtualView::pageLayout(double canvasWidth, double height) const {
    // Enough items to fill the page.
    VirtualLayout layout;
    // One item per pixel of height fills the page even in a single column, as long as a cell is at
    // least one pixel high.
    layout.update(static_cast<std::size_t>(height), canvasWidth, m_metricsFor(canvasWidth));
    return layout;
}

VirtualView::FirstPage VirtualView::firstPage(int width, int height) {
    // Once the canvas has its width, the real sizes count and the arguments are ignored. Before
    // that, the scrollbar's width is taken off the given one.
    const double canvasWidth = m_width >= 0 ? m_width : canvasWidthIn(width);
    const double viewHeight = m_width >= 0 ? this->viewHeight() : height;
    if (canvasWidth <= 0 || viewHeight <= 0) {
        return {};
    }
    const VirtualLayout layout = pageLayout(canvasWidth, viewHeight);
    return {layout.cellWidth(), layout.cellHeight(), layout.visibleRange(0, viewHeight).second};
}

Cairo::RefPtr<Cairo::Surface> VirtualView::newCellImage(int width, int height) {
    return newImage({width, height, std::max(1, m_canvas.get_scale_factor())});
}

// Sets up idle work that makes a page of images before the canvas has a size. The sizes must equal
// what rowImageSize() and liveImageSize(0) give later, or the images are thrown away unused.
void VirtualView::prepareImages(int width, int height) {
    const int canvasWidth = canvasWidthIn(width);
    if (m_width >= 0 || canvasWidth <= 0 || height <= 0) {
        return;
    }
    const VirtualLayout layout = pageLayout(canvasWidth, height);
    const int scale = std::max(1, m_canvas.get_scale_factor());
    const int rowHeight = static_cast<int>(std::ceil(layout.cellHeight()));
    m_spareRows.clear();
    m_spareSize = {canvasWidth, rowHeight, scale};
    m_preparedRows = layout.rowsPerPage(height) + 2;
    m_preparedLiveSize = {static_cast<int>(std::ceil(layout.cellWidth())) + 1, rowHeight, scale};
    // A second call replaces the running source, so there is one at most.
    m_prepare.disconnect();
    m_prepare = Glib::signal_idle().connect(sigc::mem_fun(*this, &VirtualView::prepareImage),
                                            G_PRIORITY_LOW);
}

// One image per call: each fills a buffer shared with the X server.
bool VirtualView::prepareImage() {
    // The canvas has its width now, so sizes come from the real layout. Returning false removes
    // the idle source.
    if (m_width >= 0) {
        return false;
    }
    if (m_spareRows.size() < m_preparedRows) {
        m_spareRows.push_back(newImage(m_spareSize));
        return true;
    }
    if (m_liveImages.size() < kLiveCells) {
        m_liveImages.push_back({m_preparedLiveSize, newImage(m_preparedLiveSize), 0});
        return true;
    }
    return false;
}

void VirtualView::dropCachedRow(std::size_t row) {
    dropKeptRows([row](const KeptRow& kept) { return kept.row == row; });
    dropPreparedSpans([row](const PreparedSpan& prepared) { return prepared.key.row == row; });
}

void VirtualView::dropRowsAwayFromView() {
    // Must come before rowsNearView(), which cannot take an empty range.
    if (m_visible.first >= m_visible.second) {
        dropCache();
        return;
    }
    auto [from, to] = rowsNearView();
    dropKeptRows([&](const KeptRow& kept) { return kept.row < from || kept.row > to; });
}

// Moves the dropped rows to the back, hands their images to recycle() and then erases the entries,
// which are empty by then.
void VirtualView::dropKeptRows(const std::function<bool(const KeptRow&)>& dropped) {
    auto kept = std::stable_partition(m_rowCache.begin(), m_rowCache.end(),
                                      [&](const KeptRow& row) { return !dropped(row); });
    for (auto it = kept; it != m_rowCache.end(); ++it) {
        recycle(std::move(it->surface));
    }
    m_rowCache.erase(kept, m_rowCache.end());
}

void VirtualView::schedulePaintAhead() {
    // The source stays connected until paintAheadStep() returns false, so repeated draws do not
    // add more.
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
    dropRowsAwayFromView();
    auto [from, to] = rowsNearView();
    // From the edge of the view onwards in the direction of travel.
    for (std::size_t step = 0; step <= to - from; ++step) {
        // Going down from rows 2 to 9 this starts at 2, going up at 9. Visible rows come first
        // either way, then those ahead.
        const std::size_t row = m_direction > 0 ? from + step : to - step;
        if (!findKeptRow(row)) {
            m_rowCache.push_back({row, paintPlainRow(row)});
            mapForServer(m_rowCache.back().surface, rowImageSize());
            return true;
        }
    }
    // Only when all rows near the view are kept do the live images get their turn, and the next
    // step's spans last. When both have nothing to do the source ends, and the next draw starts it
    // again.
    return prepareLiveImage() || prepareNextStepSpan();
}

}  // namespace valdora::engine

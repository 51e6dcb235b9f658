/*
 * Works out where equal cells lie in a scrolling grid and where a movement key takes the focus, by
 * arithmetic alone and without visiting the items. update() comes first: it turns the item count,
 * width and metrics into columns, rows and a cell size, and the queries derive their answers from
 * those stored values. Row positions rest on pitch(), the distance from the top of one row to the
 * top of the next.
 */
#include "engine/virtual_layout.h"

#include <algorithm>
#include <cmath>

namespace valdora::engine {

namespace {

// A non-negative double as an index, saturating instead of overflowing.
std::size_t toIndex(double value, std::size_t limit) {
    // Negated so that NaN, which fails every ordered comparison, gives 0 as well.
    if (!(value > 0)) {
        return 0;
    }
    // Must precede the cast: converting a double that the integer type cannot hold is undefined.
    if (value >= static_cast<double>(limit)) {
        return limit;
    }
    return static_cast<std::size_t>(value);
}

}  // namespace

void VirtualLayout::update(std::size_t count, double width, const CollectionMetrics& metrics) {
    m_metrics = metrics;
    m_count = count;
    // At least one column, since the queries divide by this value.
    m_columns = std::max(1, metrics.columns);
    // Rounds up so that a partly filled last row counts: 10 items in 3 columns give (10 + 2) / 3 =
    // 4 rows.
    m_rows = count == 0 ? 0 : (count + m_columns - 1) / m_columns;
    // For example, width 320, padding 10, spacing 6 and 3 columns leave 320 - 20 - 12 = 288, or 96
    // per cell.
    double usable = width - 2 * metrics.paddingX - (m_columns - 1) * metrics.spacing;
    m_cellWidth = std::isfinite(usable) ? std::max(0.0, usable / m_columns) : 0.0;
    m_cellHeight = metrics.aspectRatio > 0 ? m_cellWidth / metrics.aspectRatio
                                           : std::max(0.0, metrics.cellHeight);
    // No rows is a case of its own because m_rows is unsigned and m_rows - 1 would wrap around.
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
    // The first row whose bottom edge lies strictly below `top`. With cells 100 high, spacing 10,
    // padding 20 and top 120, this is floor(0 / 110) + 1 = 1: row 0 ends exactly at 120 and is
    // left out.
    double firstRow = std::floor((top - m_metrics.paddingY - m_cellHeight) / pitch()) + 1;
    double endRow = std::ceil((top + height - m_metrics.paddingY) / pitch());
    std::size_t first = toIndex(firstRow, m_rows);
    std::size_t end = toIndex(endRow, m_rows);
    // A band that lies wholly in spacing or padding meets no row.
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
    // What remains after whole pitches is the place inside one cell and its spacing; at or past
    // the cell's size, the point is in the gap.
    if (row >= static_cast<double>(m_rows) || column >= m_columns ||
        inY - row * pitch() >= m_cellHeight ||
        inX - column * (m_cellWidth + m_metrics.spacing) >= m_cellWidth) {
        return npos;
    }
    std::size_t index = static_cast<std::size_t>(row) * m_columns + static_cast<int>(column);
    // The last row may have fewer items than columns.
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
    // A cell taller than the view is aligned by its top; otherwise the view moves by the least
    // that shows it whole.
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
    // n rows need only n - 1 spacings, hence the one added: with cells of 100 and spacing 10, a
    // height of 320 gives 330 / 110 = 3.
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
    // Keeps the column, or takes the last item where the row is short: with 10 items in 3 columns,
    // Down from 8 aims at 11 and lands on 9.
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
        // Unlike the arrow keys, the page keys stop at the first or last row and still return an
        // index, even when it equals `from`.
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

}  // namespace valdora::engine

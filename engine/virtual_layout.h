// The geometry of a virtualised collection: equal cells in rows at one width, where items lie
// and where the focus goes, in O(1) whatever the item count.
#pragma once

#include <cstddef>
#include <optional>
#include <utility>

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

}  // namespace valdora::engine

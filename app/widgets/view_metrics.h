// Layout figures of the poster grids: column count, padding and spacing for a width, the height
// of a tile's title strip, and the font-size hook of the TV layouts.
#pragma once

namespace valdora::widgets {

struct VodGridMetrics {
    int columns = 2;
    double padding = 12;             // logical pixels on all four sides of the grid
    double childAspectRatio = 0.67;  // tile width divided by tile height
    double spacing = 12;             // between tiles, horizontally and vertically

    bool operator==(const VodGridMetrics&) const = default;
};

// The metrics for `availableWidth` logical pixels; `fixedColumns` of 1 or more is used as the
// column count unchanged, anything else lets the width choose.
[[nodiscard]] VodGridMetrics _vodGridMetrics(double availableWidth, int fixedColumns);

// As above with the stored column choice (vodGridColumns). Main loop only.
[[nodiscard]] VodGridMetrics _vodGridMetrics(double availableWidth);

// A font size of the TV layouts; returned unchanged.
[[nodiscard]] double _tvS(double size);

// Height of the title strip at the bottom of a poster tile: two lines of 12-point text at line
// height 1.25, plus padding.
[[nodiscard]] double _vodTitleOverlayHeight();

}  // namespace valdora::widgets

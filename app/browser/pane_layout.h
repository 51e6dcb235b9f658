// The widths of the content browser's three panes for a screen width, and the divider drags.
#pragma once

#include <string_view>

namespace valdora::browser {

inline constexpr double kDividerWidth = 6;
inline constexpr double kLeftPaneMin = 140;
inline constexpr double kLeftPaneMax = 400;
inline constexpr double kLeftPaneMaxShare = 0.35;
inline constexpr double kMidFractionMin = 0.18;
inline constexpr double kMidFractionMax = 0.68;
// Below this width the category pane's lower bound would pass its upper one.
inline constexpr int kMinScreenWidth = 400;
inline constexpr int kMinScreenHeight = 300;

struct PaneWidths {
    double left = 0;  // category pane
    double room = 0;  // right of the category pane and the two dividers
    double middle = 0;
    double right = 0;
};

// The middle pane's initial share of the room: 0.3 in "Live" mode, else 0.46.
[[nodiscard]] double _defaultMidFraction(std::string_view mode);

// Bounds of the category pane for `width`; in a window too narrow for both, the lower bound
// gives way to the upper one.
[[nodiscard]] double leftPaneUpperBound(double width);
[[nodiscard]] double leftPaneLowerBound(double width);

[[nodiscard]] PaneWidths paneWidths(double width, double leftPaneWidth, double midFraction);

// The new `_leftPaneWidth` after a drag of the left divider by `delta` pixels.
[[nodiscard]] double dragLeftDivider(double width, double leftPaneWidth, double delta);
// The new `_midFraction` after a drag of the right divider by `delta` pixels.
[[nodiscard]] double dragRightDivider(double width, double leftPaneWidth, double midFraction,
                                      double delta);

}  // namespace valdora::browser

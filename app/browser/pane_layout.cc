/*
 * Divides the screen width among the panes and turns divider drags into new settings. The left
 * pane is clamped first and the middle is a share of what remains, so moving the left divider also
 * resizes the other two.
 */
#include "app/browser/pane_layout.h"

#include <algorithm>

namespace valdora::browser {

double _defaultMidFraction(std::string_view mode) {
    return mode == "Live" ? 0.3 : 0.46;
}

double leftPaneUpperBound(double width) {
    return std::max(0.0, std::min(kLeftPaneMax, kLeftPaneMaxShare * width));
}

double leftPaneLowerBound(double width) {
    // Keeps the lower bound from passing the upper, as std::clamp requires: at width 300 both are
    // 105.
    return std::min(kLeftPaneMin, leftPaneUpperBound(width));
}

PaneWidths paneWidths(double width, double leftPaneWidth, double midFraction) {
    PaneWidths out;
    out.left = std::clamp(leftPaneWidth, leftPaneLowerBound(width), leftPaneUpperBound(width));
    out.room = std::max(0.0, width - out.left - 2 * kDividerWidth);
    out.middle =
        std::clamp(midFraction * out.room, kMidFractionMin * out.room, kMidFractionMax * out.room);
    out.right = out.room - out.middle;
    return out;
}

double dragLeftDivider(double width, double leftPaneWidth, double delta) {
    return std::clamp(leftPaneWidth + delta, leftPaneLowerBound(width), leftPaneUpperBound(width));
}

double dragRightDivider(double width, double leftPaneWidth, double midFraction, double delta) {
    const PaneWidths panes = paneWidths(width, leftPaneWidth, midFraction);
    // Without room the division below would be by zero. At width 1000 with left 300, room is 688;
    // fraction 0.3 dragged by 68.8 gives 0.4.
    if (panes.room <= 0) {
        return midFraction;
    }
    return std::clamp((panes.middle + delta) / panes.room, kMidFractionMin, kMidFractionMax);
}

}  // namespace valdora::browser

// The pane widths for a screen width, the divider drags and the narrow-window guard.
#include "app/browser/pane_layout.h"

#include <gtest/gtest.h>

namespace valdora::browser {
namespace {

TEST(PaneLayout, WidthsAtOneThousandPixels) {
    // The room is 12 less than what the left pane leaves: 1000 - 220 - 12 = 768. The middle takes
    // 0.46 of it, 353.28, and the right pane gets the rest.
    const PaneWidths movie = paneWidths(1000, 220, _defaultMidFraction("Movie"));
    EXPECT_DOUBLE_EQ(movie.left, 220);
    EXPECT_DOUBLE_EQ(movie.room, 768);
    EXPECT_DOUBLE_EQ(movie.middle, 353.28);
    EXPECT_DOUBLE_EQ(movie.right, 414.72);

    const PaneWidths live = paneWidths(1000, 220, _defaultMidFraction("Live"));
    EXPECT_DOUBLE_EQ(live.middle, 0.3 * 768);
}

TEST(PaneLayout, ClampsOfPanesAndDrags) {
    // The left pane stays between 140 and the smaller of 0.35 of the width and 400. At 2000 the
    // share would be 700, so 400 applies.
    EXPECT_DOUBLE_EQ(paneWidths(1000, 1000, 0.46).left, 350) << "0.35 of the width";
    EXPECT_DOUBLE_EQ(paneWidths(2000, 1000, 0.46).left, 400) << "never above 400";
    EXPECT_DOUBLE_EQ(paneWidths(1000, 10, 0.46).left, 140);
    EXPECT_DOUBLE_EQ(paneWidths(1000, 220, 0.9).middle, 0.68 * 768);
    EXPECT_DOUBLE_EQ(paneWidths(1000, 220, 0.0).middle, 0.18 * 768);

    EXPECT_DOUBLE_EQ(dragLeftDivider(1000, 220, 5000), 350);
    EXPECT_DOUBLE_EQ(dragLeftDivider(1000, 220, -5000), 140);
    EXPECT_DOUBLE_EQ(dragLeftDivider(1000, 220, 30), 250);
    // The left drag returns a width, this one a fraction of the room, held within 0.18 and 0.68. A
    // move of 76.8 over a room of 768 adds 0.1.
    EXPECT_DOUBLE_EQ(dragRightDivider(1000, 220, 0.46, 5000), 0.68);
    EXPECT_DOUBLE_EQ(dragRightDivider(1000, 220, 0.46, -5000), 0.18);
    EXPECT_NEAR(dragRightDivider(1000, 220, 0.46, 76.8), 0.56, 1e-9);
}

TEST(PaneLayout, NarrowWindowKeepsBoundsOrdered) {
    // Below 400 the share falls under the 140 minimum (300 gives 105), so the lower bound has to
    // give way. At 400 both are 140.
    for (double width : {0.0, 100.0, 300.0, 399.0, 400.0}) {
        EXPECT_LE(leftPaneLowerBound(width), leftPaneUpperBound(width)) << width;
        const PaneWidths panes = paneWidths(width, 220, 0.46);
        EXPECT_LE(panes.left, 0.35 * width + 1e-9) << width;
        EXPECT_GE(panes.room, 0) << width;
        EXPECT_GE(panes.middle, 0) << width;
        EXPECT_GE(panes.right, 0) << width;
    }
    EXPECT_DOUBLE_EQ(dragRightDivider(10, 220, 0.46, 50), 0.46) << "no room: the fraction stays";
}

}  // namespace
}  // namespace valdora::browser

#include "app/widgets/view_metrics.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <ostream>

#include "app/base/app_notifiers.h"

namespace valdora::widgets {

void PrintTo(const VodGridMetrics& m, std::ostream* os) {
    *os << "{columns " << m.columns << ", padding " << m.padding << ", ratio " << m.childAspectRatio
        << ", spacing " << m.spacing << "}";
}

namespace {

struct MetricsCase {
    double width;
    int fixedColumns;
    VodGridMetrics expected;
};

TEST(VodGridMetricsTest, WidthAndStoredColumnsGiveTheGrid) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const MetricsCase cases[] = {
        // Automatic columns: the worked values.
        {300, 0, {2, 8, 0.67, 8}},
        {1000, 0, {5, 12, 0.67, 12}},
        {2400, 0, {8, 12, 0.67, 12}},
        // The narrow threshold.
        {319.9, 0, {2, 8, 0.67, 8}},
        {320, 0, {2, 12, 0.67, 12}},
        // Usable width floors at 1.
        {0, 0, {2, 8, 0.67, 8}},
        {-50, 0, {2, 8, 0.67, 8}},
        // Exactly where a column is gained: (usable + 12) / 192.
        {24 + 3 * 192 - 12, 0, {3, 12, 0.67, 12}},
        {24 + 3 * 192 - 12.5, 0, {2, 12, 0.67, 12}},
        // Not a number is wide; unbounded widths stop at the cap.
        {nan, 0, {2, 12, 0.67, 12}},
        {inf, 0, {8, 12, 0.67, 12}},
        // A stored count wins whatever the width; padding still follows the threshold.
        {100, 3, {3, 8, 0.67, 8}},
        {5000, 3, {3, 12, 0.67, 12}},
        {1000, 1, {1, 12, 0.67, 12}},
        {1000, -1, {5, 12, 0.67, 12}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(_vodGridMetrics(c.width, c.fixedColumns), c.expected)
            << "width " << c.width << ", stored columns " << c.fixedColumns;
    }
}

TEST(VodGridMetricsTest, FollowsTheStoredColumnChoice) {
    auto& columns = base::vodGridColumns();
    const int before = columns.value();
    columns.set(4);
    EXPECT_EQ(_vodGridMetrics(2400).columns, 4);
    columns.set(0);
    EXPECT_EQ(_vodGridMetrics(2400).columns, 8);
    columns.set(before);
}

TEST(VodGridMetricsTest, TitleStripAndFontSizes) {
    EXPECT_DOUBLE_EQ(_vodTitleOverlayHeight(), 46);
    for (double size : {9.0, 12.0, 13.5}) {
        EXPECT_DOUBLE_EQ(_tvS(size), size);
    }
}

}  // namespace
}  // namespace valdora::widgets

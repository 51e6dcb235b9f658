#include "app/widgets/view_metrics.h"

#include <algorithm>
#include <cmath>

#include "app/base/app_notifiers.h"

namespace valdora::widgets {

namespace {
constexpr double kNarrowBelow = 320;
constexpr double kTargetTileWidth = 180;
constexpr double kMinColumns = 2;
constexpr double kMaxColumns = 8;
}  // namespace

VodGridMetrics _vodGridMetrics(double availableWidth, int fixedColumns) {
    // A width that is not a number fails the comparison and so counts as wide.
    const bool narrow = availableWidth < kNarrowBelow;
    const double padding = narrow ? 8 : 12;
    const double spacing = narrow ? 8 : 12;
    double usable = availableWidth - 2 * padding;
    if (!(usable >= 1)) {
        usable = 1;
    }
    int columns = fixedColumns;
    if (fixedColumns < 1) {
        // Clamped as a double first: an infinite width must not reach the integer conversion.
        double fit = std::floor((usable + spacing) / (kTargetTileWidth + spacing));
        columns = static_cast<int>(std::clamp(fit, kMinColumns, kMaxColumns));
    }
    return VodGridMetrics{columns, padding, 0.67, spacing};
}

VodGridMetrics _vodGridMetrics(double availableWidth) {
    return _vodGridMetrics(availableWidth, base::vodGridColumns().value());
}

double _tvS(double size) {
    return size;
}

double _vodTitleOverlayHeight() {
    return _tvS(12) * 1.25 * 2 + 16;
}

}  // namespace valdora::widgets

// The virtualised list of equal rows (channel and episode lists).
#pragma once

#include <functional>

#include "engine/virtual_list.h"

namespace valdora::engine {

struct RowMetrics {
    double rowHeight = 0;
    double paddingY = 0;  // above the first and below the last row
    double spacing = 0;   // between rows
};

class RowList : public VirtualView {
public:
    using RowMetricsFunction = std::function<RowMetrics(double width)>;
    // Called with the list's width whenever it changes, and on relayout().
    explicit RowList(RowMetricsFunction metrics);
};

}  // namespace valdora::engine

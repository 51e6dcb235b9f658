/*
 * Presents a list as a one-column grid: the caller's row metrics are translated, at each width
 * asked for, into the collection metrics that VirtualView takes.
 */
#include "engine/row_list.h"

namespace valdora::engine {

RowList::RowList(RowMetricsFunction metrics)
    : VirtualView([metrics = std::move(metrics)](double width) {
          RowMetrics row = metrics(width);
          CollectionMetrics grid;
          grid.columns = 1;
          grid.paddingY = row.paddingY;
          grid.spacing = row.spacing;
          grid.cellHeight = row.rowHeight;
          return grid;
      }) {
    get_style_context()->add_class("row-list");
}

}  // namespace valdora::engine

/*
 * Passes the metrics function unchanged to VirtualView and adds a style class.
 */
#include "engine/tile_grid.h"

namespace valdora::engine {

TileGrid::TileGrid(MetricsFunction metrics) : VirtualView(std::move(metrics)) {
    get_style_context()->add_class("tile-grid");
}

}  // namespace valdora::engine

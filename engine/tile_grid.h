// The virtualised grid of equal tiles (poster grids): column count, padding, spacing and tile
// shape follow the width through a metrics function.
#pragma once

#include "engine/virtual_list.h"

namespace valdora::engine {

class TileGrid : public VirtualView {
public:
    // Called with the grid's width whenever it changes, and on relayout().
    explicit TileGrid(MetricsFunction metrics);
};

}  // namespace valdora::engine

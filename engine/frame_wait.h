// Waiting for the frame being drawn to reach the screen.
#pragma once

#include "platform/task.h"

namespace valdora::engine {

// Completes from an idle source just below the redraw priority, once the loop's redraw sources
// have run. Main loop only.
platform::Task<void> afterRedraw();

}  // namespace valdora::engine

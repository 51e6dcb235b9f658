// The vertical wheel movement of a scroll event, in steps.
#pragma once

#include <gdk/gdk.h>

namespace valdora::engine {

// Up is -1 and down +1 a notch; a smooth scroll gives its own fraction; sideways scrolls give 0.
[[nodiscard]] inline double verticalScrollSteps(const GdkEventScroll& event) {
    switch (event.direction) {
        case GDK_SCROLL_UP:
            return -1;
        case GDK_SCROLL_DOWN:
            return 1;
        case GDK_SCROLL_SMOOTH:
            return event.delta_y;
        default:
            return 0;
    }
}

}  // namespace valdora::engine

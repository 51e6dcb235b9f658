/*
 * Traces the outline as four quarter arcs, clockwise from the top right corner; cairo adds the
 * straight sides between them.
 */
#include "app/widgets/rounded_rect.h"

#include <algorithm>
#include <cmath>

namespace valdora::widgets {

void roundedRect(const Cairo::RefPtr<Cairo::Context>& cr, double x, double y, double w, double h,
                 double r) {
    r = std::max(0.0, std::min({r, w / 2, h / 2}));
    // Without a new sub-path, a line would run from the current point to the first arc.
    cr->begin_new_sub_path();
    cr->arc(x + w - r, y + r, r, -M_PI / 2, 0);
    cr->arc(x + w - r, y + h - r, r, 0, M_PI / 2);
    cr->arc(x + r, y + h - r, r, M_PI / 2, M_PI);
    cr->arc(x + r, y + r, r, M_PI, 3 * M_PI / 2);
    cr->close_path();
}

}  // namespace valdora::widgets

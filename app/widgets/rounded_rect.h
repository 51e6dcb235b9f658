// The rounded-rectangle path the painted lists and grids draw their cells and badges with.
#pragma once

#include <cairomm/context.h>

namespace valdora::widgets {

// Adds a closed rounded rectangle to `cr`'s path; the radius is capped at half the shorter side
// and never below 0.
void roundedRect(const Cairo::RefPtr<Cairo::Context>& cr, double x, double y, double w, double h,
                 double r);

}  // namespace valdora::widgets

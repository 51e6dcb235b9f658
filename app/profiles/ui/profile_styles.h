// Style helpers the profile screens share: a widget's own style sheet and a profile colour as
// a GDK colour or a CSS colour.
#pragma once

#include <gtkmm.h>

#include <string>

#include "app/core/profile_appearance.h"
#include "app/widgets/page_bar.h"

namespace valdora::profiles {

using widgets::addCss;

// The profile colour, opaque.
[[nodiscard]] Gdk::RGBA rgba(core::ProfileColor colour);

// "rgba(r,g,b,a)" of the profile colour with `alpha` (two decimals).
[[nodiscard]] std::string cssColour(core::ProfileColor colour, double alpha);

}  // namespace valdora::profiles

// Style helpers the profile screens share: a profile colour as a GDK colour or a CSS colour, and
// the rules of a widget drawn in one.
#pragma once

#include <gtkmm.h>

#include <string>

#include "app/core/profile_appearance.h"

namespace valdora::profiles {

// Styles `widget` with `css`, rules naming a profile's own colour: a stored colour may lie outside
// the palette, so no class of the theme can name it.
void addProfileColourStyle(Gtk::Widget& widget, const std::string& css);

// The profile colour with `alpha` (opaque unless told).
[[nodiscard]] Gdk::RGBA rgba(core::ProfileColor colour, double alpha = 1.0);

// "rgba(r,g,b,a)" of the profile colour with `alpha` (two decimals).
[[nodiscard]] std::string cssColour(core::ProfileColor colour, double alpha);

}  // namespace valdora::profiles

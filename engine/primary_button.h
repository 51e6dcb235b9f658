// The one style of the primary (amber) buttons of every screen.
#pragma once

#include <gtkmm.h>

namespace valdora::engine {

// Style class of the theme's primary button: amber fill, dark label, white focus ring.
inline constexpr const char* kPrimaryButtonClass = "valdora-primary-button";

void makePrimaryButton(Gtk::Button& button);

}  // namespace valdora::engine

// The colours both panels of the right and middle panes share, and the switch of a style class.
#pragma once

#include <gtkmm.h>

#include "app/widgets/palette.h"

namespace valdora::widgets {

// What both panels draw alike.
inline constexpr const char* kPanelAmber = palette::kAmberHex;
// Artwork hosts refuse requests without a browser's User-Agent.
inline constexpr const char* kArtworkAgent = "Mozilla/5.0";

// Adds or removes `cssClass`.
void setStyleClass(Gtk::Widget& widget, const char* cssClass, bool on);

}  // namespace valdora::widgets

// The drawing and text helpers the multi-view's screen, channel picker and tiles share.
#pragma once

#include <gtkmm.h>

#include <string>

#include "app/widgets/rounded_rect.h"

namespace valdora::multiview {

// Sets the text of `label` when it differs: GTK 3 lays the label out and redraws it at every
// setting, and the screen's texts are set again at each position change of the active slot.
void setLabelText(Gtk::Label& label, const std::string& text);

using widgets::roundedRect;

}  // namespace valdora::multiview

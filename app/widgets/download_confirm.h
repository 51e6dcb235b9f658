// The yes-or-no dialogs of the downloads screen and the season download, and their shared look:
// red actions, the coloured icons and the style of the download layers.
#pragma once

#include <gtkmm.h>

#include <optional>
#include <string>

#include "platform/task.h"

namespace valdora::widgets {

struct ChoiceDialog {
    std::string title;
    std::string body;
    std::string noText;
    std::string yesText;
    bool yesInRed = false;
    bool yesFocused = false;
};

// Answers true for the yes button, false for the no button, nothing when dismissed.
platform::Task<std::optional<bool>> askChoice(Gtk::Widget& from, ChoiceDialog dialog);

// Marks a button (and its label) as a destructive action, shown in red.
void markRed(Gtk::Widget& widget);

}  // namespace valdora::widgets

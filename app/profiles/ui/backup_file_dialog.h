// Restore from a backup file: the file-open dialog in front of the headless backup apply.
#pragma once

#include <gtkmm.h>

#include <string>

#include "platform/task.h"

namespace valdora::profiles {

// Asks the file picker for one ".json" file in a dialog titled `title` (the text of the action
// that opened it); true when a backup was chosen and applied, false when the dialog was
// cancelled. Read, JSON and format errors of the file reach the caller.
platform::Task<bool> _pickAndApplyBackupFile(Gtk::Window* parent, std::string title);

}  // namespace valdora::profiles

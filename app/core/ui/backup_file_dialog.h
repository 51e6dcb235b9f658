// Restore from a backup file: the file-open dialog in front of the headless backup apply.
#pragma once

#include <gtkmm.h>

#include "platform/task.h"

namespace valdora::core {

// Asks the file picker for one ".json" file; true when a backup was chosen and applied, false
// when the dialog was cancelled. Read, JSON and format errors of the file reach the caller.
platform::Task<bool> _pickAndApplyBackupFile(Gtk::Window* parent);

}  // namespace valdora::core

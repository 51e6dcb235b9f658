/*
 * Waits for the JSON file picker and hands the chosen path to the backup apply; an empty path
 * counts as cancelled and returns before anything is applied.
 */
#include "app/profiles/ui/backup_file_dialog.h"

#include <string>
#include <utility>

#include "app/core/backup_payload.h"
#include "app/profiles/ui/file_picker.h"

namespace valdora::profiles {

platform::Task<bool> _pickAndApplyBackupFile(Gtk::Window* parent, std::string title) {
    auto picked = filePicker().pickJsonToOpen(parent, std::move(title));
    std::string path = co_await picked;
    if (path.empty()) {
        co_return false;
    }
    core::applyBackupFile(path);
    co_return true;
}

}  // namespace valdora::profiles

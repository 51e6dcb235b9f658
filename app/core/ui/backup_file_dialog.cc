/*
 * Awaits the picker's path, takes an empty one as a cancelled dialog, and otherwise applies the
 * backup before answering true; errors pass through uncaught.
 */
#include "app/core/ui/backup_file_dialog.h"

#include <string>
#include <utility>

#include "app/core/backup_payload.h"
#include "app/core/ui/file_picker.h"

namespace valdora::core {

platform::Task<bool> _pickAndApplyBackupFile(Gtk::Window* parent, std::string title) {
    auto picked = filePicker().pickJsonToOpen(parent, std::move(title));
    std::string path = co_await picked;
    if (path.empty()) {
        co_return false;
    }
    applyBackupFile(path);
    co_return true;
}

}  // namespace valdora::core

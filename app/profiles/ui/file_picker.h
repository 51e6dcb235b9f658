// File open and save dialogs behind one interface, so tests can answer them without a dialog.
#pragma once

#include <gtkmm.h>

#include <memory>
#include <string>

#include "platform/task.h"

namespace valdora::profiles {

class FilePicker {
public:
    virtual ~FilePicker() = default;
    // One ".json" file to open, in a dialog titled `title`; "" when the dialog was cancelled.
    virtual platform::Task<std::string> pickJsonToOpen(Gtk::Window* parent, std::string title) = 0;
    // One file of any type to open, in a dialog titled `title`; "" when the dialog was cancelled
    // or the file has no local path.
    virtual platform::Task<std::string> pickFileToOpen(Gtk::Window* parent, std::string title) = 0;
    // A path to save to, offering `suggestedName`, in a dialog titled `title`; the dialog asks
    // before it names an existing file. "" when cancelled.
    virtual platform::Task<std::string> pickSavePath(Gtk::Window* parent, std::string suggestedName,
                                                     std::string title) = 0;
};

// The picker in use: the native dialogs unless a test put another one in place.
FilePicker& filePicker();
// Puts `picker` in place; none restores the native dialogs.
void useFilePicker(std::unique_ptr<FilePicker> picker);

}  // namespace valdora::profiles

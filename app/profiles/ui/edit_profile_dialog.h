// The profile manager's edit dialog: name and address (or the three panel fields) and the
// personalisation tile. It stores nothing: the caller checks and stores what it returns.
#pragma once

#include <gtkmm.h>

#include <optional>

#include "app/profiles/profile_manager.h"
#include "platform/task.h"

namespace valdora::profiles {

// Completes with the fields as they stand when Save is pressed; nothing when the dialog was
// closed otherwise (Cancel, back, a tap outside).
platform::Task<std::optional<ProfileEdit>> showEditProfileDialog(Gtk::Widget& from,
                                                                 ProfileEdit start);

}  // namespace valdora::profiles

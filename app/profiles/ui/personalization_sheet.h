// The editor of a profile's icon, colour and PIN. It stores nothing: the caller stores what it
// returns.
#pragma once

#include <gtkmm.h>

#include <optional>
#include <string>

#include "platform/task.h"

namespace valdora::profiles {

struct PersonalizationResult {
    int iconIndex = 0;   // in core::kProfileIcons
    int colorIndex = 0;  // in core::kProfilePalette
    // Empty for no PIN; else four digits typed in the sheet, or the caller's value unchanged.
    std::string pin;
    // True only when `pin` is the caller's hash passed through unchanged.
    bool pinIsHashed = false;

    bool operator==(const PersonalizationResult&) const = default;
};

// Completes with the choices when Save was pressed, nothing when the sheet was closed otherwise.
// Note the order: colour index before icon index.
platform::Task<std::optional<PersonalizationResult>> _showPersonalizationSheet(
    Gtk::Widget& context, int colorIndex, int iconIndex, std::string pin, bool pinIsHashed);

}  // namespace valdora::profiles

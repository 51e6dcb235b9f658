// What the quick-setup screen does with a received profile, without its widgets: the PIN it
// shows, and storing the profile as the new active one.
#pragma once

#include <string>

#include "app/quicksetup/qr_setup_handler.h"
#include "platform/settings_store.h"

namespace valdora::quicksetup {

// Four digits from 1000 to 9999, drawn uniformly from the system's secure random source.
[[nodiscard]] std::string drawSetupPin();

// Appends {"name", "url" scrambled} to the stored profiles and makes it the active profile, in
// one transaction. A stored list that cannot be read is never replaced: throws
// core::ProfileListUnreadable (nothing written) or core::ProfileListNotSaved (nothing
// written either).
void storeReceivedProfile(const QrProfile& profile,
                          platform::SettingsStore& store = platform::settings());

}  // namespace valdora::quicksetup

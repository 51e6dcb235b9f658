// The profile manager: every stored profile as a card with its account status; switching (with
// the PIN card), reordering by handle or arrows, editing, deleting, adding one or many, and the
// active panel account's connections and expiry.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/core/active_profile.h"
#include "app/core/profile_status.h"
#include "engine/navigator.h"
#include "platform/task.h"

namespace valdora::profiles {

class AccountScreen : public engine::Screen {
public:
    AccountScreen();
    ~AccountScreen() override;

    void rebuild() override;
    // As the first route (it replaced the dashboard or the editor), back opens the active
    // profile's dashboard, or the start-up choice when no listed profile is active.
    engine::BackAnswer onBack() override;

    // The cards' profiles in order, each "url" plain.
    const std::vector<core::ProfileRecord>& profiles() const;
    const std::optional<std::string>& activeUrl() const;
    // Plain address to the status its cards show; an address without one shows "Checking…".
    const std::map<std::string, core::ProfileStatus>& statuses() const;
    bool checking() const;
    bool reorderMode() const;

    platform::Task<void> _checkProfileStatuses(bool force = false);
    void _moveProfile(int index, int delta);
    // A card dragged from `oldIndex` and dropped at gap `newIndex` (0 to count).
    void dropProfile(int oldIndex, int newIndex);
    platform::Task<void> _switchToProfile(int index);
    platform::Task<void> _deleteProfile(int index);
    platform::Task<void> _showEditProfileSheet(int index);
    platform::Task<void> _openBulkAdd();

    struct Impl;

private:
    std::unique_ptr<Impl> m_impl;
};

}  // namespace valdora::profiles

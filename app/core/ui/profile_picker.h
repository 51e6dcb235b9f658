// The picker of the first screen: a lock, a title and one round tile per stored profile.
#pragma once

#include <gtkmm.h>

#include <functional>
#include <string>
#include <vector>

#include "app/core/active_profile.h"

namespace valdora::core {

class ProfilePicker : public Gtk::ScrolledWindow {
public:
    // `highlightedUrl` gets the strong ring; `onSelect` runs for the tile tapped or activated.
    ProfilePicker(const std::vector<ProfileRecord>& profiles, std::string highlightedUrl,
                  std::function<void(const ProfileRecord&)> onSelect);

private:
    Gtk::Button* _buildStartupProfileTile(const ProfileRecord& profile);

    std::string m_highlightedUrl;
    std::function<void(const ProfileRecord&)> m_onSelect;
};

}  // namespace valdora::core

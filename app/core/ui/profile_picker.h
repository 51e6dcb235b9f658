// The picker of the first screen: a lock, a title and one round tile per stored profile.
#pragma once

#include <gtkmm.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/core/active_profile.h"

namespace valdora::core {

class ProfilePicker : public Gtk::ScrolledWindow {
public:
    // `highlightedUrl` gets the strong ring; `onSelect` runs for the tile tapped or activated.
    ProfilePicker(const std::vector<ProfileRecord>& profiles, std::string highlightedUrl,
                  std::function<void(const ProfileRecord&)> onSelect);
    ~ProfilePicker() override;

private:
    Gtk::Button* _buildStartupProfileTile(const ProfileRecord& profile);
    // Puts the tiles into centred rows of as many as the width `width` holds.
    void layOutRows(int width);

    std::string m_highlightedUrl;
    std::function<void(const ProfileRecord&)> m_onSelect;
    Gtk::Box m_rows{Gtk::ORIENTATION_VERTICAL, 22};
    std::vector<std::unique_ptr<Gtk::Button>> m_tiles;
    std::size_t m_perRow = 0;
    sigc::connection m_relayout;
};

}  // namespace valdora::core

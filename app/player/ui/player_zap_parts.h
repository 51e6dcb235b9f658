// Pieces of the full-screen player for changing the entry and its playback rate: the zap arrows
// at the right edge, the strip of nearby live channels at the bottom, and the fast-forward
// badge in the middle.
#pragma once

#include <gtkmm.h>

#include <functional>
#include <memory>
#include <vector>

#include "app/catalogue/channel_record.h"
#include "engine/material_icon.h"
#include "engine/net_image.h"

namespace valdora::player {

// Gives `widget` the style sheet of these pieces and of the panels, and `cssClass`.
void addZapStyle(Gtk::Widget& widget, const char* cssClass);

// An up arrow (the previous entry) above a down arrow (the next entry).
class ZapArrows : public Gtk::Box {
public:
    // `step` runs with -1 for the up arrow and +1 for the down arrow.
    explicit ZapArrows(std::function<void(int step)> step);
    Gtk::Button& up() { return m_up; }
    Gtk::Button& down() { return m_down; }

private:
    Gtk::Button m_up;
    Gtk::Button m_down;
    engine::MaterialIcon m_upIcon;
    engine::MaterialIcon m_downIcon;
};

// One tile per neighbour of the live channel being played (two before, two after).
class NearbyChannelStrip : public Gtk::Box {
public:
    // `jump` runs with the list index of a tapped tile.
    explicit NearbyChannelStrip(std::function<void(int index)> jump);
    // Tiles for `candidates` of `list` around `current`; none leaves the strip empty.
    void update(const std::vector<catalogue::ChannelRecord>& list, int current,
                const std::vector<int>& candidates);
    // The list indexes the tiles stand for, in their order.
    const std::vector<int>& shownIndexes() const { return m_indexes; }
    Gtk::Button& tile(std::size_t position) { return *m_tiles.at(position); }

private:
    std::function<void(int)> m_jump;
    std::vector<int> m_indexes;
    // The channels the tiles show, in their order.
    std::vector<catalogue::ChannelRecord> m_entries;
    std::vector<std::unique_ptr<Gtk::Button>> m_tiles;
};

// The multiplier of fast-forward or rewind: its icon and "2x" … "16x".
class RateBadge : public Gtk::Box {
public:
    RateBadge();
    void update(double rate, bool rewinding);
    std::string text() const { return m_text.get_text(); }
    bool rewinding() const { return m_rewinding; }

private:
    engine::MaterialIcon m_icon;
    Gtk::Label m_text;
    bool m_rewinding = false;
};

}  // namespace valdora::player

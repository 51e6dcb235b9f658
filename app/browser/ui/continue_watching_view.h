// The continue-watching tiles of the content browser: the strip above the poster grid and the
// whole middle pane while "__continue__" is selected. A tile plays its item on a tap, Enter or
// Select, and asks to remove it on a long press or Delete.
#pragma once

#include <gtkmm.h>

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/browser/browser_state.h"
#include "engine/material_icon.h"
#include "engine/net_image.h"

namespace valdora::browser {

struct ContinueWatchingActions {
    std::function<void(std::size_t index)> open;
    std::function<void(std::size_t index)> remove;
    std::function<void()> clearAll;
};

class ContinueWatchingTile : public Gtk::Button {
public:
    ContinueWatchingTile(const ContinueWatchingItem& item, int width, int height, bool large,
                         std::function<void()> onOpen, std::function<void()> onRemove);

protected:
    bool on_key_press_event(GdkEventKey* event) override;

private:
    std::function<void()> m_onOpen;
    std::function<void()> m_onRemove;
    Gtk::Overlay m_overlay;
    Gtk::Box m_shade{Gtk::ORIENTATION_VERTICAL, 3};
    std::unique_ptr<engine::NetImage> m_picture;
    std::unique_ptr<engine::MaterialIcon> m_placeholder;
    engine::MaterialIcon m_play;
    Gtk::Label m_title;
    Gtk::ProgressBar m_progress;
    Glib::RefPtr<Gtk::GestureLongPress> m_longPress;
};

// The strip: a header with "Clear All", a row of small tiles 95 px high and a divider; it takes
// no room while the list is empty.
class ContinueWatchingStrip : public Gtk::Box {
public:
    explicit ContinueWatchingStrip(ContinueWatchingActions actions);

    void update(const std::vector<ContinueWatchingItem>& items);
    std::size_t tileCount() const { return m_tiles.size(); }
    ContinueWatchingTile& tile(std::size_t index) { return *m_tiles.at(index); }

private:
    ContinueWatchingActions m_actions;
    Gtk::Box m_header{Gtk::ORIENTATION_HORIZONTAL, 8};
    Gtk::Label m_heading;
    Gtk::Button m_clear;
    Gtk::ScrolledWindow m_scroller;
    Gtk::Box m_row{Gtk::ORIENTATION_HORIZONTAL, 8};
    Gtk::Separator m_divider{Gtk::ORIENTATION_HORIZONTAL};
    std::vector<std::unique_ptr<ContinueWatchingTile>> m_tiles;
    std::string m_shownKey;
};

// The whole middle pane: a grid on the poster-grid metrics.
class ContinueWatchingGrid : public Gtk::ScrolledWindow {
public:
    explicit ContinueWatchingGrid(ContinueWatchingActions actions);

    void update(const std::vector<ContinueWatchingItem>& items);
    void focusFirst();

private:
    void layoutFor(int width);

    ContinueWatchingActions m_actions;
    Gtk::Grid m_grid;
    std::vector<ContinueWatchingItem> m_items;
    std::vector<std::unique_ptr<ContinueWatchingTile>> m_tiles;
    std::string m_shownKey;
    int m_width = 0;
};

}  // namespace valdora::browser

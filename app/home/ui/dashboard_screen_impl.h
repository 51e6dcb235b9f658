// The dashboard's inside, shared by its files: the screen's state and the parts of the shown
// view (dashboard_screen.cc wires the data and the ways out, dashboard_views.cc builds the
// loading, error and home views).
#pragma once

#include <gtkmm.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/home/dashboard_state.h"
#include "app/home/ui/dashboard_parts.h"
#include "app/home/ui/dashboard_screen.h"
#include "app/home/watch_history.h"
#include "platform/task.h"

namespace valdora::home {

struct DashboardScreen::Impl {
    DashboardScreen& self;
    std::string url;
    bool showImportSuccess;
    std::unique_ptr<DashboardScreenState> state;
    std::vector<WatchHistoryEntry> watchHistory;
    std::optional<Shown> built;

    // Loading view parts updated in place on each change.
    ProgressRing* ring = nullptr;
    Gtk::Label* percent = nullptr;
    Gtk::Label* total = nullptr;
    Gtk::Widget* validNote = nullptr;
    Gtk::Label* chipCounts[3] = {nullptr, nullptr, nullptr};
    sigc::connection fade;

    // Home view parts resized with the tile area.
    std::vector<BigTile*> tiles;
    BigTileSize tileSize;
    sigc::connection resizeIdle;

    Impl(DashboardScreen& owner, std::string address, bool importNote);
    ~Impl();

    Shown current() const;
    void changed();
    void clear();
    void build();

    // The views (dashboard_views.cc).
    Gtk::Widget* buildLoadChip(const engine::MaterialGlyph& icon, const char* colour,
                               const char* lookClass, const std::string& text, Gtk::Label*& count);
    Gtk::Widget* buildLoading();
    // The top-left back arrow of the loading and error views: the profile editor for this
    // profile.
    Gtk::Widget* backArrow(const char* name);
    void updateLoading();
    Gtk::Widget* buildError();
    // Favourites, Multi-View, Downloads, Search, Settings, and the profile action at the end.
    Gtk::Widget* buildAppBarActions();
    Gtk::Widget* buildHome();

    // The ways out.
    // The profile editor for this profile, in the dashboard's place.
    void openEditor();
    // The way back of the loading and error views: a load still running is abandoned first.
    void leaveForEditor();
    // The profile manager, in the dashboard's place.
    void openProfileManager();
    void replaceWith(std::unique_ptr<engine::Screen> screen);
    void push(std::unique_ptr<engine::Screen> screen);
    void openBrowser(const char* mode);
    void openPlayer(PlayerHandoff handoff);
    // The Live tile: the player at the start channel when one is set and live, else the browser.
    void openLive();
    void openHistoryEntry(const WatchHistoryEntry& entry);
    void openMultiView();
    void openDownloads();
    void openSearch();
    void openSettings();

    void loadWatchHistory();
    void clearHistory();
    platform::Task<void> confirmExit();
    // "Yes" holds the focus when the exit dialog opens.
    void focusLastDialogButton();
};

}  // namespace valdora::home

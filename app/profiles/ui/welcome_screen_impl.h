// The welcome screen's state and widgets, shared by its files: welcome_screen.cc (layout and
// keys), welcome_screen_actions.cc (filling, saving, restoring and the screens it opens) and
// welcome_single_stream_sheet.cc (playing one stream without saving).
#pragma once

#include <gtkmm.h>

#include <exception>
#include <memory>
#include <optional>
#include <string>

#include "app/profiles/profile_form.h"
#include "app/profiles/ui/personalization_sheet.h"
#include "app/profiles/ui/welcome_form_parts.h"
#include "app/profiles/ui/welcome_screen.h"
#include "app/widgets/app_logo.h"
#include "app/widgets/icon_glyphs.h"
#include "app/widgets/tv_back_button.h"
#include "engine/material_icon.h"

namespace valdora::profiles {

// Keeps the widgets and the choices of one screen in plain members, so its methods read and change
// shared state directly instead of passing it around. An address given at construction puts the
// object in edit mode; without one it starts as a new profile. The two tab chips call back into
// selectTab, with true for Xtream and false for the playlist tab. The methods that return
// platform::Task are coroutines and can resume after the screen has gone, so a member used after a
// wait needs a liveness check first.
struct WelcomeScreen::Impl {
    // The parameter hides the member of the same name and has been moved from by the time isEdit
    // is set, so the test has to ask this->editUrl. It also relies on editUrl being declared
    // before isEdit: members are initialised in declaration order, not in the order of this list.
    explicit Impl(WelcomeScreen& screen, std::optional<std::string> editUrl)
        : self(screen), editUrl(std::move(editUrl)), isEdit(this->editUrl.has_value()) {}

    WelcomeScreen& self;
    // An empty string still counts as editing, because the constructor tests presence and not
    // content.
    std::optional<std::string> editUrl;
    bool isXtream = false;
    bool obscurePassword = true;
    // Set once from editUrl in the constructor, which overrides this default; changing editUrl
    // later does not update it.
    bool isEdit = false;
    int iconIndex = 0;
    int colorIndex = 0;
    std::string pin;
    bool pinIsHashed = false;

    Gtk::ScrolledWindow scroller;
    Gtk::Box column{Gtk::ORIENTATION_VERTICAL, 16};
    Gtk::Box corner{Gtk::ORIENTATION_HORIZONTAL, 8};
    std::unique_ptr<widgets::TvBackButton> back;
    widgets::AppLogo logo{24};
    Gtk::Label title;
    Gtk::Box tabs{Gtk::ORIENTATION_HORIZONTAL, 8};
    // Both chips capture this, so an Impl has to stay where it was built; a copied or moved one
    // would have chips that still call the old object.
    TabChip m3uTab{[this] { selectTab(false); }};
    TabChip xtreamTab{[this] { selectTab(true); }};
    Gtk::Box actions{Gtk::ORIENTATION_HORIZONTAL, 8};
    Gtk::Button restore;
    Gtk::Button quickSetup;
    Field name{"welcome-name", "avatar-default-symbolic"};
    Field m3u{"welcome-m3u", "insert-link-symbolic"};
    Gtk::Box m3uLine{Gtk::ORIENTATION_HORIZONTAL, 8};
    Gtk::Button pickFile;
    Gtk::Image pickIcon;
    Field server{"welcome-server", "network-server-symbolic"};
    Field username{"welcome-username", "system-users-symbolic"};
    Field password{"welcome-password", "changes-prevent-symbolic"};
    Gtk::Box m3uRows{Gtk::ORIENTATION_VERTICAL, 12};
    Gtk::Box xtreamRows{Gtk::ORIENTATION_VERTICAL, 12};
    Gtk::Box firstXtreamRow{Gtk::ORIENTATION_HORIZONTAL, 12};
    Gtk::Box secondXtreamRow{Gtk::ORIENTATION_HORIZONTAL, 12};
    Gtk::Button personalize;
    Gtk::Box tileRow{Gtk::ORIENTATION_HORIZONTAL, 12};
    engine::MaterialIcon tileIcon{{"tv", 0}, 28};
    Gtk::Label tileText;
    engine::MaterialIcon tileLock{widgets::icons::kLock, 18};
    engine::MaterialIcon tileChevron{widgets::icons::kChevronRight, 22};
    Glib::RefPtr<Gtk::CssProvider> tileStyle = Gtk::CssProvider::create();
    Gtk::Box saveRow{Gtk::ORIENTATION_HORIZONTAL, 12};
    Gtk::Button saveButton;
    Gtk::Button play;
    engine::MaterialIcon playIcon{widgets::icons::kPlay, 26};

    // --- layout and keys (welcome_screen.cc) ---
    // Still in a window: a route inside another route outlives its screen only in memory.
    bool shown() const;
    Gtk::Window* window() const;
    void build();
    void buildHeader();
    void buildFields();
    void connectFieldKeys();
    void buildSaveRows();
    void placeCorner();
    void applyTexts();
    void selectTab(bool xtream);
    void showPassword();
    void refreshTile();
    ProfileForm form() const;

    // --- data and the screens it opens (welcome_screen_actions.cc) ---
    void openQuickSetup();
    void openProfileManager();
    void showError(const std::string& key);
    void refuseUnreadableList(const std::exception& error);
    platform::Task<void> _fillForm();
    void apply(const profiles::PersonalizationResult& chosen);
    platform::Task<void> _personalize();
    platform::Task<void> _save();
    platform::Task<void> _pickM3uFile();
    platform::Task<void> _usePlaylistFile(std::string path);
    platform::Task<void> _restoreFromBackup();

    // --- the single-stream sheet (welcome_single_stream_sheet.cc) ---
    std::unique_ptr<Gtk::Widget> singleStreamSheet();
    platform::Task<void> _showSingleStreamDialog();
};

}  // namespace valdora::profiles

// The profile manager's state and widgets, shared by its files: account_screen.cc (layout,
// loading and redrawing), account_screen_cards.cc (the bar and the cards) and
// account_screen_actions.cc (switching, moving, editing, deleting and adding profiles).
#pragma once

#include <gtkmm.h>

#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/core/profile_list.h"
#include "app/profiles/profile_status_check.h"
#include "app/profiles/ui/account_card_parts.h"
#include "app/profiles/ui/account_screen.h"
#include "app/widgets/pin_prompt_sheet.h"
#include "app/widgets/tv_back_button.h"

namespace valdora::profiles {

struct AccountScreen::Impl {
    explicit Impl(AccountScreen& screen) : self(screen) {}
    // The screen's own signal outlives this state by a moment.
    ~Impl() { mapped.disconnect(); }

    AccountScreen& self;
    std::vector<core::ProfileRecord> profiles;
    std::optional<std::string> activeUrl;
    std::string maxConnections;
    std::string activeConnections;
    std::string expDate;
    std::map<std::string, core::ProfileStatus> statuses;
    bool reorderMode = false;
    bool accountInfoRead = false;
    ProfileStatusCheck check{_profileStatusCache()};
    widgets::ProfilePinCheck pinCheck;

    Gtk::Overlay layer;
    Gtk::Box page{Gtk::ORIENTATION_VERTICAL, 0};
    Gtk::Box bar{Gtk::ORIENTATION_HORIZONTAL, 8};
    widgets::TvBackButton back{Gdk::RGBA("white")};
    Gtk::Label title;
    Gtk::Box actions{Gtk::ORIENTATION_HORIZONTAL, 4};
    Gtk::ScrolledWindow scroller;
    Gtk::Box body{Gtk::ORIENTATION_VERTICAL, 10};
    Gtk::Button addButton;
    Gtk::Box addRow{Gtk::ORIENTATION_HORIZONTAL, 8};
    engine::MaterialIcon addIcon{widgets::icons::kAdd, 22};
    Gtk::Label addText;

    // The status lines and the focusable controls of the cards drawn now, by card key and part,
    // so that a redraw can give the focus back to the control that had it.
    std::multimap<std::string, std::pair<StatusRow*, Gtk::Button*>> statusRows;
    std::map<std::string, Gtk::Widget*> focusables;
    std::vector<std::string> focusOrder;
    sigc::connection mapped;

    // --- layout and loading (account_screen.cc) ---
    void build();
    void applyTexts();
    void onShown();
    void loadXtreamAccountInfo();
    void loadProfiles();
    platform::Task<void> checkStatuses(bool force);
    std::optional<core::ProfileStatus> statusOf(const std::string& url) const;
    std::string cardDescription(const std::string& url) const;
    void refreshStatus(const std::string& url);
    std::string focusedId() const;
    void keepFocusable(const std::string& id, Gtk::Widget* widget);
    void restoreFocus(const std::string& id, const std::vector<std::string>& before);
    void redraw();

    // --- the bar and the cards (account_screen_cards.cc) ---
    void buildActions();
    Gtk::Widget* reorderHint();
    Gtk::Widget* buildXtreamAccountInfoCard();
    Gtk::Widget* buildCard(int index);
    void addReorderControls(Gtk::Box& card, int index, const std::string& key,
                            const std::string& name);
    void acceptDrops(Gtk::Box& card, int index);

    // --- actions (account_screen_actions.cc) ---
    struct Unlocked {
        core::ProfileRecord profile;
        core::ProfileRef ref;
    };
    void soon(std::function<void()> action);
    void toggleReorder();
    void openWelcome();
    void openQuickSetup();
    void notSaved(const std::exception& error);
    bool applyWrite(const std::function<std::optional<core::StoredProfiles>()>& write);
    void moveProfileAt(int index, int delta);
    void replaceStackWith(std::unique_ptr<engine::Screen> screen);
    void openDashboard(const std::string& url);
    engine::BackAnswer leave();
    void _setActiveProfile(const std::string& url);
    platform::Task<bool> _askProfilePin(const core::ProfileRecord& profile);
    platform::Task<std::optional<Unlocked>> unlockAt(int index);
    platform::Task<void> switchTo(int index);
    platform::Task<void> deleteAt(int index);
    platform::Task<void> editAt(int index);
    platform::Task<void> openBulkAdd();
};

}  // namespace valdora::profiles

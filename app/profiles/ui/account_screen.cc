// The profile manager's layout, its loading of the stored list and account figures, and the
// redraw that keeps the keyboard focus on its control.
#include "app/profiles/ui/account_screen.h"

#include <memory>
#include <utility>

#include "app/base/http_overrides_native.h"
#include "app/base/localisation.h"
#include "app/catalogue/panel_account.h"
#include "app/profiles/profile_manager.h"
#include "app/profiles/ui/account_screen_impl.h"
#include "app/profiles/ui/profile_styles.h"
#include "engine/focus_successor.h"
#include "engine/overlays.h"
#include "engine/primary_button.h"
#include "platform/log.h"
#include "platform/settings_store.h"

namespace valdora::profiles {

using base::t;
using core::ProfileRecord;
using core::ProfileStatus;

// Runs once, from the constructor. It sets up the fixed frame only; the cards are made by redraw,
// which first runs when the screen is mapped.
void AccountScreen::Impl::build() {
    self.set_name("account-screen");
    back.set_name("account-back");
    bar.set_margin_start(12);
    bar.set_margin_end(12);
    bar.set_margin_top(8);
    bar.set_margin_bottom(4);
    bar.pack_start(back, false, false);
    title.get_style_context()->add_class("valdora-profiles-title");
    bar.pack_start(title, false, false);
    bar.pack_end(actions, false, false);
    page.pack_start(bar, false, false);

    scroller.set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
    scroller.set_vexpand(true);
    body.set_margin_start(24);
    body.set_margin_end(24);
    body.set_margin_top(8);
    // The add button floats over the page and takes up the lowest 48 + 20 = 68 pixels; this margin
    // lets the last card scroll clear of it.
    body.set_margin_bottom(100);
    scroller.add(body);
    page.pack_start(scroller, true, true);
    layer.add(page);

    addButton.set_name("account-add");
    addButton.set_halign(Gtk::ALIGN_CENTER);
    addButton.set_valign(Gtk::ALIGN_END);
    addButton.set_margin_bottom(20);
    addButton.set_size_request(280, 48);
    engine::keepClearOfSnackBars(addButton);
    engine::makePrimaryButton(addButton);
    addButton.get_style_context()->add_class("valdora-account-add");
    addIcon.setColor(Gdk::RGBA("#0F172A"));
    addRow.set_halign(Gtk::ALIGN_CENTER);
    addRow.pack_start(addIcon, false, false);
    addRow.pack_start(addText, false, false);
    addButton.add(addRow);
    addButton.signal_clicked().connect([this] { openWelcome(); });
    layer.add_overlay(addButton);
    self.pack_start(layer, true, true);
    // Connected before show_all, so that the first mapping is not missed.
    mapped = self.signal_map().connect([this] { onShown(); });
    applyTexts();
    self.show_all();
}

// Covers the texts that redraw leaves alone; rebuild calls both. The button's child is a box and
// not a plain label, so its accessible name is set by hand.
void AccountScreen::Impl::applyTexts() {
    title.set_text(t("my_profiles"));
    addText.set_text(t("add_new"));
    addButton.get_accessible()->set_name(t("add_new"));
}

// First shown, and shown again after a screen above it closed: the stored list may have
// changed meanwhile (a profile added through the welcome screen or quick setup).
void AccountScreen::Impl::onShown() {
    // The account figures are read once per screen, the profile list at each showing. The figures
    // come first because the redraw in loadProfiles builds the account card.
    if (!accountInfoRead) {
        accountInfoRead = true;
        loadXtreamAccountInfo();
    }
    loadProfiles();
}

void AccountScreen::Impl::loadXtreamAccountInfo() {
    platform::SettingsStore& store = platform::settings();
    // An absent key becomes an empty text, and xtreamAccountCard gives no card when maxConnections
    // is empty.
    maxConnections = store.getString(catalogue::kXtreamMaxConnectionsKey).value_or("");
    activeConnections = store.getString(catalogue::kXtreamActiveConsKey).value_or("");
    expDate = store.getString(catalogue::kXtreamExpDateKey).value_or("");
}

void AccountScreen::Impl::loadProfiles() {
    activeUrl = core::storedActiveUrl();
    // An absent list is a normal state and is drawn as the empty page, with nothing logged.
    if (!core::profileListStored()) {
        profiles.clear();
        redraw();
        return;
    }
    try {
        profiles = core::plainProfiles(core::readProfileList());
    } catch (const core::ProfileListUnreadable& error) {
        // The unreadable list is logged and the page drawn empty; the stored text is not touched
        // here.
        platform::log(std::string("[Profil] Profil listesi okunamadı: ") + error.what());
        profiles.clear();
        redraw();
        return;
    }
    // The cards are redrawn before the check starts, as its hooks update rows that must already be
    // in statusRows. Cached results can arrive as soon as it runs.
    redraw();
    core::_syncAllowedHosts(profiles);
    // Detached, so the screen does not wait for the probes. If a check is already running, this
    // one ends without probing.
    checkStatuses(false).detach();
}

platform::Task<void> AccountScreen::Impl::checkStatuses(bool force) {
    // The addresses are copied, so the check does not depend on `profiles` staying unchanged while
    // it waits.
    std::vector<std::string> urls;
    for (const ProfileRecord& profile : profiles) {
        urls.push_back(core::profileField(profile, "url"));
    }
    platform::Lifetime::Watch watch = self.watch();
    // The other two hooks use `this`, which is valid only while the screen lives; runCheck asks
    // this one before each call to them.
    ProfileStatusCheck::Hooks hooks{[watch] { return watch.alive(); },
                                    [this](const std::vector<std::string>& cleared) {
                                        for (const std::string& url : cleared) {
                                            // With its entry erased, statusOf finds nothing for
                                            // the address and the row goes back to the checking
                                            // ring.
                                            statuses.erase(url);
                                            refreshStatus(url);
                                        }
                                    },
                                    [this](const std::string& url, const ProfileStatus& status) {
                                        statuses[url] = status;
                                        refreshStatus(url);
                                    }};
    return check.run(std::move(urls), force, std::move(hooks));
}

std::optional<core::ProfileStatus> AccountScreen::Impl::statusOf(const std::string& url) const {
    auto found = statuses.find(url);
    return found == statuses.end() ? std::nullopt : std::optional(found->second);
}

// What a screen reader hears for a card: whether it is the active one or can be switched to, then
// the same words as its status line.
std::string AccountScreen::Impl::cardDescription(const std::string& url) const {
    const bool active = activeUrl && *activeUrl == url;
    return t(active ? "active_profile" : "tap_to_switch") + ", " + statusText(statusOf(url));
}

void AccountScreen::Impl::refreshStatus(const std::string& url) {
    // Two profiles may share an address, so each row filed under it is updated; an address with no
    // card gives an empty range and nothing happens.
    auto [first, last] = statusRows.equal_range(url);
    for (auto it = first; it != last; ++it) {
        it->second.first->showStatus(statusOf(url));
        it->second.second->get_accessible()->set_description(cardDescription(url));
    }
}

// Finds the focused widget among those registered by keepFocusable. Focus on anything else gives
// an empty id, which makes restoreFocus leave the focus alone.
std::string AccountScreen::Impl::focusedId() const {
    auto* window = dynamic_cast<const Gtk::Window*>(self.get_toplevel());
    const Gtk::Widget* focused = window ? window->get_focus() : nullptr;
    for (const auto& [id, widget] : focusables) {
        if (widget == focused) {
            return id;
        }
    }
    return {};
}

// The map finds a widget by its id, while the vector keeps the order of registration, which the
// map loses and nearestControl needs.
void AccountScreen::Impl::keepFocusable(const std::string& id, Gtk::Widget* widget) {
    focusables[id] = widget;
    focusOrder.push_back(id);
}

// The focus goes back to the control that had it, else to another control of its card,
// else (its card is gone) to the nearest control around it that deletes nothing.
void AccountScreen::Impl::restoreFocus(const std::string& id,
                                       const std::vector<std::string>& before) {
    if (id.empty()) {
        return;
    }
    auto takes = [this](const std::string& candidate) {
        auto found = focusables.find(candidate);
        return found != focusables.end() && found->second->is_sensitive() &&
               !candidate.ends_with("#delete");
    };
    // The part before the last '#' names the card: "bar#refresh" gives "bar". Any earlier '#'
    // stays in the name.
    const std::string card = id.substr(0, id.rfind('#'));
    for (const std::string& candidate : {id, card + "#down", card + "#up", card + "#body"}) {
        // The old id is tested without `takes`, so a delete button that had the focus itself may
        // have it back. An up button that comes back insensitive passes the focus to the down
        // button of the same card.
        if (candidate == id ? focusables.contains(id) && focusables[id]->is_sensitive()
                            : takes(candidate)) {
            focusables[candidate]->grab_focus();
            return;
        }
    }
    // The search walks the order from before the redraw, where the lost control still has its
    // place, but `takes` accepts only what exists now.
    std::string next = engine::nearestControl(before, id, takes);
    if (next.empty() && takes("bar#refresh")) {
        next = "bar#refresh";
    }
    if (!next.empty()) {
        focusables[next]->grab_focus();
    }
}

void AccountScreen::Impl::redraw() {
    // The focused id has to be read first: the next steps empty the table it is looked up in and
    // destroy the widgets.
    const std::string focus = focusedId();
    const std::vector<std::string> before = std::move(focusOrder);
    // A moved-from vector has no promised content, so it is cleared before new ids are added. The
    // two maps are emptied before the cards go, so no pointer to a destroyed widget remains in
    // them.
    focusOrder.clear();
    focusables.clear();
    statusRows.clear();
    buildActions();
    // get_children returns its own list of pointers, so destroying a child does not disturb the
    // loop.
    for (Gtk::Widget* child : body.get_children()) {
        gtk_widget_destroy(child->gobj());
    }
    if (profiles.empty()) {
        auto* empty = Gtk::manage(new Gtk::Label(t("no_account")));
        empty->set_name("account-empty");
        empty->set_vexpand(true);
        empty->set_margin_top(120);
        empty->get_style_context()->add_class("valdora-account-empty");
        body.pack_start(*empty, true, true);
    } else {
        if (Gtk::Widget* card = buildXtreamAccountInfoCard()) {
            body.pack_start(*card, false, false);
        }
        if (reorderMode) {
            body.pack_start(*reorderHint(), false, false);
        }
        for (int i = 0; i < static_cast<int>(profiles.size()); ++i) {
            // A card is built for a position, so it fits the list only as it stands during this
            // redraw.
            body.pack_start(*buildCard(i), false, false);
        }
    }
    body.show_all();
    // Statuses outlive the rows, so known results reappear without a new probe. This follows
    // show_all, which leaves the ring and the dot hidden.
    for (const auto& [url, row] : statusRows) {
        row.first->showStatus(statusOf(url));
    }
    // Comes last, since a control can take the focus only once it has been made and shown.
    restoreFocus(focus, before);
}

AccountScreen::AccountScreen() : m_impl(std::make_unique<Impl>(*this)) {
    m_impl->build();
}

// Defined here, where Impl is a complete type, as the unique_ptr needs that to delete it.
AccountScreen::~AccountScreen() = default;

// Redraws from the list already held; the store is not read again and no check is started.
void AccountScreen::rebuild() {
    m_impl->applyTexts();
    m_impl->redraw();
}

engine::BackAnswer AccountScreen::onBack() {
    return m_impl->leave();
}

// The reference stays valid for the life of the screen, but the list behind it changes when
// loadProfiles runs.
const std::vector<core::ProfileRecord>& AccountScreen::profiles() const {
    return m_impl->profiles;
}

const std::optional<std::string>& AccountScreen::activeUrl() const {
    return m_impl->activeUrl;
}

const std::map<std::string, core::ProfileStatus>& AccountScreen::statuses() const {
    return m_impl->statuses;
}

bool AccountScreen::checking() const {
    return m_impl->check.checking();
}

bool AccountScreen::reorderMode() const {
    return m_impl->reorderMode;
}

platform::Task<void> AccountScreen::_checkProfileStatuses(bool force) {
    return m_impl->checkStatuses(force);
}

void AccountScreen::_moveProfile(int index, int delta) {
    m_impl->moveProfileAt(index, delta);
}

// `newIndex` is a gap, not a position: card 0 dropped at gap 2 moves by 1. A drop right beside its
// old place still calls moveProfileAt, with a delta of 0.
void AccountScreen::dropProfile(int oldIndex, int newIndex) {
    m_impl->moveProfileAt(oldIndex, dragMoveDelta(oldIndex, newIndex));
}

// Like the methods below, it hands back the task of Impl, for the caller to await or detach.
platform::Task<void> AccountScreen::_switchToProfile(int index) {
    return m_impl->switchTo(index);
}

platform::Task<void> AccountScreen::_deleteProfile(int index) {
    return m_impl->deleteAt(index);
}

platform::Task<void> AccountScreen::_showEditProfileSheet(int index) {
    return m_impl->editAt(index);
}

platform::Task<void> AccountScreen::_openBulkAdd() {
    return m_impl->openBulkAdd();
}

}  // namespace valdora::profiles

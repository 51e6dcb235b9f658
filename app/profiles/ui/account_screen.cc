#include "app/profiles/ui/account_screen.h"

#include <charconv>
#include <chrono>
#include <memory>
#include <set>
#include <utility>

#include "app/core/http_overrides_native.h"
#include "app/core/localisation.h"
#include "app/core/profile_appearance.h"
#include "app/core/stored_url.h"
#include "app/core/ui/pin_prompt_sheet.h"
#include "app/profiles/profile_list.h"
#include "app/profiles/profile_manager.h"
#include "app/profiles/profile_status_check.h"
#include "app/profiles/ui/edit_profile_dialog.h"
#include "app/routes.h"
#include "app/widgets/tv_app_bar_icon_button.h"
#include "app/widgets/tv_back_button.h"
#include "engine/focus.h"
#include "engine/focus_successor.h"
#include "engine/material_icon.h"
#include "engine/overlays.h"
#include "engine/primary_button.h"
#include "platform/clock.h"
#include "platform/log.h"
#include "platform/settings_store.h"

namespace valdora::profiles {
namespace {

using core::ProfileRecord;
using core::ProfileStatus;
using core::t;

constexpr engine::MaterialGlyph kReorderIcon{"swap_vert", 0xE8D5};
constexpr engine::MaterialGlyph kDoneIcon{"check", 0xE5CA};
constexpr engine::MaterialGlyph kRefreshIcon{"refresh", 0xE5D5};
constexpr engine::MaterialGlyph kBulkIcon{"playlist_add", 0xE03B};
constexpr engine::MaterialGlyph kAddIcon{"add", 0xE145};
constexpr engine::MaterialGlyph kQuickSetupIcon{"qr_code", 0xEF6B};
constexpr engine::MaterialGlyph kEditIcon{"edit", 0xE3C9};
constexpr engine::MaterialGlyph kDeleteIcon{"delete", 0xE872};
constexpr engine::MaterialGlyph kLockIcon{"lock", 0xE897};
constexpr engine::MaterialGlyph kHandleIcon{"drag_handle", 0xE25D};
constexpr engine::MaterialGlyph kUpIcon{"arrow_upward", 0xE5D8};
constexpr engine::MaterialGlyph kDownIcon{"arrow_downward", 0xE5DB};

constexpr const char* kAmber = "#FFC107";
constexpr const char* kGrey = "#94A3B8";
constexpr const char* kRed = "#EF5350";
constexpr const char* kCardTarget = "valdora/profile-card";

void addCss(Gtk::Widget& widget, const std::string& css) {
    auto provider = Gtk::CssProvider::create();
    provider->load_from_data(css);
    widget.get_style_context()->add_provider(provider, GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
}

std::string cssColour(core::ProfileColor colour, double alpha) {
    char text[16];
    auto written = std::to_chars(text, text + sizeof text, alpha, std::chars_format::fixed, 2);
    return "rgba(" + std::to_string(colour.red()) + "," + std::to_string(colour.green()) + "," +
           std::to_string(colour.blue()) + "," + std::string(text, written.ptr) + ")";
}

Gdk::RGBA rgba(core::ProfileColor colour) {
    Gdk::RGBA value;
    value.set_rgba(colour.red() / 255.0, colour.green() / 255.0, colour.blue() / 255.0, 1.0);
    return value;
}

struct StatusLook {
    const char* key;
    const char* colour;
};

StatusLook statusLook(const std::optional<ProfileStatus>& status) {
    if (!status) {
        return {"profile_status_checking", kGrey};
    }
    if (status->kind == core::kStatusOk) {
        return {"profile_status_ok", "#4CAF50"};
    }
    if (status->kind == core::kStatusExpired) {
        return {"profile_status_expired", "#F44336"};
    }
    if (status->kind == core::kStatusInvalid) {
        return {"profile_status_invalid", "#FF9800"};
    }
    return {"profile_status_error", "#9E9E9E"};
}

std::string statusText(const std::optional<ProfileStatus>& status) {
    std::string text = t(statusLook(status).key);
    if (status && status->expiry) {
        text += " · " +
                core::fill(t("profile_status_until"), {{"d", localProfileDate(*status->expiry)}});
    }
    return text;
}

// The status line of a card: a grey ring while checking, else a dot and the text in its colour.
class StatusRow : public Gtk::Box {
public:
    StatusRow() : Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 6) {
        set_name("profile-status");
        m_ring.set_size_request(12, 12);
        m_ring.set_no_show_all(true);
        m_dot.set_size_request(10, 10);
        m_dot.set_valign(Gtk::ALIGN_CENTER);
        m_dot.set_no_show_all(true);
        m_dot.signal_draw().connect([this](const Cairo::RefPtr<Cairo::Context>& cr) {
            Gdk::Cairo::set_source_rgba(cr, m_colour);
            cr->arc(5, 5, 4, 0, 2 * G_PI);
            cr->fill();
            return true;
        });
        m_text.set_ellipsize(Pango::ELLIPSIZE_END);
        m_text.set_xalign(0);
        m_text.get_style_context()->add_provider(m_style, GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
        pack_start(m_ring, false, false);
        pack_start(m_dot, false, false);
        pack_start(m_text, true, true);
    }

    void showStatus(const std::optional<ProfileStatus>& status) {
        StatusLook look = statusLook(status);
        m_colour = Gdk::RGBA(look.colour);
        m_ring.set_visible(!status);
        m_dot.set_visible(status.has_value());
        if (status) {
            m_ring.stop();
        } else {
            m_ring.start();
        }
        m_text.set_text(statusText(status));
        m_style->load_from_data(std::string("label { font-size: 12px; color: ") + look.colour +
                                "; }");
        m_dot.queue_draw();
    }

private:
    Gtk::Spinner m_ring;
    Gtk::DrawingArea m_dot;
    Gtk::Label m_text;
    Gdk::RGBA m_colour;
    Glib::RefPtr<Gtk::CssProvider> m_style = Gtk::CssProvider::create();
};

// The round icon buttons of a card: the app bar's button, with a faint white fill on focus.
home::TvAppBarIconButton* cardIconButton(const engine::MaterialGlyph& glyph, const char* colour,
                                         const std::string& name, std::function<void()> onPressed) {
    auto* button = Gtk::manage(
        new home::TvAppBarIconButton(glyph, Gdk::RGBA(colour), 22, name, std::move(onPressed)));
    static const Glib::RefPtr<Gtk::CssProvider> fill = [] {
        auto provider = Gtk::CssProvider::create();
        provider->load_from_data(
            "button.valdora-app-bar-button:focus { background-color: alpha(white, 0.1); }");
        return provider;
    }();
    button->get_style_context()->add_provider(fill, GTK_STYLE_PROVIDER_PRIORITY_APPLICATION + 2);
    return button;
}

// A button made under a resting pointer (the screen opened over the spot where the previous
// screen's button was pressed, or the bar was redrawn) would pop its tooltip over the first
// card's buttons; the tooltip waits until the pointer moves.
void holdTooltipUntilPointerMoves(Gtk::Widget& button) {
    button.set_has_tooltip(false);
    button.add_events(Gdk::POINTER_MOTION_MASK);
    auto moved = std::make_shared<sigc::connection>();
    *moved = button.signal_motion_notify_event().connect(
        [&button, moved](GdkEventMotion*) {
            moved->disconnect();
            button.set_has_tooltip(true);
            button.trigger_tooltip_query();
            return false;
        },
        false);
}

// The profile's icon in its colour on a faint tint of it.
Gtk::Widget* profileBadge(const ProfileRecord& profile) {
    auto* badge = Gtk::manage(new Gtk::DrawingArea());
    badge->set_size_request(48, 48);
    badge->set_valign(Gtk::ALIGN_CENTER);
    const core::ProfileColor colour = core::_profileColor(profile);
    const core::ProfileIcon icon = core::_profileIcon(profile);
    badge->signal_draw().connect([badge, colour, icon](const Cairo::RefPtr<Cairo::Context>& cr) {
        cr->set_source_rgba(colour.red() / 255.0, colour.green() / 255.0, colour.blue() / 255.0,
                            0.15);
        cr->arc(24, 24, 24, 0, 2 * G_PI);
        cr->fill();
        engine::drawMaterialIcon(cr, *badge, {icon.glyph, icon.codePoint}, 26, rgba(colour), 11,
                                 11);
        return true;
    });
    return badge;
}

}  // namespace

struct AccountScreen::Impl {
    explicit Impl(AccountScreen& screen) : self(screen) {}

    AccountScreen& self;
    std::vector<ProfileRecord> profiles;
    std::optional<std::string> activeUrl;
    std::string maxConnections;
    std::string activeConnections;
    std::string expDate;
    std::map<std::string, ProfileStatus> statuses;
    bool reorderMode = false;
    bool accountInfoRead = false;
    ProfileStatusCheck check{_profileStatusCache()};
    core::ProfilePinCheck pinCheck;

    Gtk::Overlay layer;
    Gtk::Box page{Gtk::ORIENTATION_VERTICAL, 0};
    Gtk::Box bar{Gtk::ORIENTATION_HORIZONTAL, 8};
    home::TvBackButton back{Gdk::RGBA("white")};
    Gtk::Label title;
    Gtk::Box actions{Gtk::ORIENTATION_HORIZONTAL, 4};
    Gtk::ScrolledWindow scroller;
    Gtk::Box body{Gtk::ORIENTATION_VERTICAL, 10};
    Gtk::Button addButton;
    Gtk::Box addRow{Gtk::ORIENTATION_HORIZONTAL, 8};
    engine::MaterialIcon addIcon{kAddIcon, 22};
    Gtk::Label addText;

    // The status lines and the focusable controls of the cards drawn now, by card key and part,
    // so that a redraw can give the focus back to the control that had it.
    std::multimap<std::string, std::pair<StatusRow*, Gtk::Button*>> statusRows;
    std::map<std::string, Gtk::Widget*> focusables;
    std::vector<std::string> focusOrder;
    // The screen's own signal outlives this state by a moment.
    sigc::connection mapped;

    ~Impl() { mapped.disconnect(); }

    void build() {
        self.set_name("account-screen");
        back.set_name("account-back");
        bar.set_margin_start(12);
        bar.set_margin_end(12);
        bar.set_margin_top(8);
        bar.set_margin_bottom(4);
        bar.pack_start(back, false, false);
        addCss(title, "label { font-size: 20px; font-weight: bold; }");
        bar.pack_start(title, false, false);
        bar.pack_end(actions, false, false);
        page.pack_start(bar, false, false);

        scroller.set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
        scroller.set_vexpand(true);
        body.set_margin_start(24);
        body.set_margin_end(24);
        body.set_margin_top(8);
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
        addCss(addButton, "button { border-radius: 24px; }");
        addIcon.setColor(Gdk::RGBA("#0F172A"));
        addRow.set_halign(Gtk::ALIGN_CENTER);
        addRow.pack_start(addIcon, false, false);
        addRow.pack_start(addText, false, false);
        addButton.add(addRow);
        addButton.signal_clicked().connect([this] { openWelcome(); });
        layer.add_overlay(addButton);
        self.pack_start(layer, true, true);
        mapped = self.signal_map().connect([this] { onShown(); });
        applyTexts();
        self.show_all();
    }

    void applyTexts() {
        title.set_text(t("my_profiles"));
        addText.set_text(t("add_new"));
        addButton.get_accessible()->set_name(t("add_new"));
    }

    // First shown, and shown again after a screen above it closed: the stored list may have
    // changed meanwhile (a profile added through the welcome screen or quick setup).
    void onShown() {
        if (!accountInfoRead) {
            accountInfoRead = true;
            loadXtreamAccountInfo();
        }
        loadProfiles();
    }

    void loadXtreamAccountInfo() {
        platform::SettingsStore& store = platform::settings();
        maxConnections = store.getString(core::kXtreamMaxConnectionsKey).value_or("");
        activeConnections = store.getString(core::kXtreamActiveConsKey).value_or("");
        expDate = store.getString(core::kXtreamExpDateKey).value_or("");
    }

    void readActiveUrl() {
        std::string stored =
            platform::settings().getString(core::kActiveProfileUrlKey).value_or("");
        activeUrl = stored.empty() ? std::nullopt : std::optional(core::_decodeUrl(stored));
    }

    void loadProfiles() {
        readActiveUrl();
        if (!platform::settings().contains(core::kProfilesKey)) {
            profiles.clear();
            redraw();
            return;
        }
        try {
            profiles = plainProfiles(readProfileList());
        } catch (const ProfileListUnreadable& error) {
            platform::log(std::string("[Profil] Profil listesi okunamadı: ") + error.what());
            profiles.clear();
            redraw();
            return;
        }
        redraw();
        core::_syncAllowedHosts(profiles);
        checkStatuses(false).detach();
    }

    platform::Task<void> checkStatuses(bool force) {
        std::vector<std::string> urls;
        for (const ProfileRecord& profile : profiles) {
            urls.push_back(profileField(profile, "url"));
        }
        platform::Lifetime::Watch watch = self.watch();
        ProfileStatusCheck::Hooks hooks{
            [watch] { return watch.alive(); },
            [this](const std::vector<std::string>& cleared) {
                for (const std::string& url : cleared) {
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

    std::optional<ProfileStatus> statusOf(const std::string& url) const {
        auto found = statuses.find(url);
        return found == statuses.end() ? std::nullopt : std::optional(found->second);
    }

    std::string cardDescription(const std::string& url) const {
        const bool active = activeUrl && *activeUrl == url;
        return t(active ? "active_profile" : "tap_to_switch") + ", " + statusText(statusOf(url));
    }

    void refreshStatus(const std::string& url) {
        auto [first, last] = statusRows.equal_range(url);
        for (auto it = first; it != last; ++it) {
            it->second.first->showStatus(statusOf(url));
            it->second.second->get_accessible()->set_description(cardDescription(url));
        }
    }

    // --- drawing ---

    std::string focusedId() const {
        auto* window = dynamic_cast<const Gtk::Window*>(self.get_toplevel());
        const Gtk::Widget* focused = window ? window->get_focus() : nullptr;
        for (const auto& [id, widget] : focusables) {
            if (widget == focused) {
                return id;
            }
        }
        return {};
    }

    void keepFocusable(const std::string& id, Gtk::Widget* widget) {
        focusables[id] = widget;
        focusOrder.push_back(id);
    }

    // The focus goes back to the control that had it, else to another control of its card,
    // else (its card is gone) to the nearest control around it that deletes nothing.
    void restoreFocus(const std::string& id, const std::vector<std::string>& before) {
        if (id.empty()) {
            return;
        }
        auto takes = [this](const std::string& candidate) {
            auto found = focusables.find(candidate);
            return found != focusables.end() && found->second->is_sensitive() &&
                   !candidate.ends_with("#delete");
        };
        const std::string card = id.substr(0, id.rfind('#'));
        for (const std::string& candidate : {id, card + "#down", card + "#up", card + "#body"}) {
            if (candidate == id ? focusables.contains(id) && focusables[id]->is_sensitive()
                                : takes(candidate)) {
                focusables[candidate]->grab_focus();
                return;
            }
        }
        std::string next = engine::nearestControl(before, id, takes);
        if (next.empty() && takes("bar#refresh")) {
            next = "bar#refresh";
        }
        if (!next.empty()) {
            focusables[next]->grab_focus();
        }
    }

    void redraw() {
        const std::string focus = focusedId();
        const std::vector<std::string> before = std::move(focusOrder);
        focusOrder.clear();
        focusables.clear();
        statusRows.clear();
        buildActions();
        for (Gtk::Widget* child : body.get_children()) {
            gtk_widget_destroy(child->gobj());
        }
        if (profiles.empty()) {
            auto* empty = Gtk::manage(new Gtk::Label(t("no_account")));
            empty->set_name("account-empty");
            empty->set_vexpand(true);
            empty->set_margin_top(120);
            addCss(*empty, std::string("label { color: ") + kGrey + "; font-size: 16px; }");
            body.pack_start(*empty, true, true);
        } else {
            if (Gtk::Widget* card = buildXtreamAccountInfoCard()) {
                body.pack_start(*card, false, false);
            }
            if (reorderMode) {
                body.pack_start(*reorderHint(), false, false);
            }
            for (int i = 0; i < static_cast<int>(profiles.size()); ++i) {
                body.pack_start(*buildCard(i), false, false);
            }
        }
        body.show_all();
        for (const auto& [url, row] : statusRows) {
            row.first->showStatus(statusOf(url));
        }
        restoreFocus(focus, before);
    }

    void buildActions() {
        for (Gtk::Widget* child : actions.get_children()) {
            gtk_widget_destroy(child->gobj());
        }
        auto add = [this](const engine::MaterialGlyph& glyph, const char* colour,
                          const std::string& tooltip, const char* id,
                          std::function<void()> onPressed) {
            auto* button = Gtk::manage(new home::TvAppBarIconButton(glyph, Gdk::RGBA(colour), 26,
                                                                    tooltip, std::move(onPressed)));
            button->set_name(std::string("account-") + id);
            holdTooltipUntilPointerMoves(*button);
            actions.pack_start(*button, false, false);
            keepFocusable(std::string("bar#") + id, button);
        };
        if (profiles.size() >= 2) {
            add(reorderMode ? kDoneIcon : kReorderIcon, reorderMode ? kAmber : "#E2E8F0",
                t(reorderMode ? "ok" : "profile_reorder"), "reorder",
                [this] { soon([this] { toggleReorder(); }); });
        }
        add(kRefreshIcon, "#E2E8F0", t("profile_status_refresh"), "refresh",
            [this] { checkStatuses(true).detach(); });
        add(kBulkIcon, "#E2E8F0", t("bulk_add"), "bulk", [this] { self._openBulkAdd().detach(); });
        add(kQuickSetupIcon, "#E2E8F0", t("qr_title"), "quick-setup", [this] {
            if (engine::Navigator* navigator = engine::Navigator::of(self)) {
                navigator->push(routes::qrSetup());
            }
        });
        actions.show_all();
    }

    Gtk::Widget* reorderHint() {
        auto* row = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 8));
        row->set_name("account-reorder-hint");
        auto* icon = Gtk::manage(new engine::MaterialIcon(kReorderIcon, 20));
        icon->setColor(Gdk::RGBA(kAmber));
        auto* text = Gtk::manage(new Gtk::Label(t("profile_reorder_hint")));
        text->set_line_wrap(true);
        text->set_xalign(0);
        addCss(*text, std::string("label { color: ") + kGrey + "; }");
        row->pack_start(*icon, false, false);
        row->pack_start(*text, true, true);
        return row;
    }

    Gtk::Widget* buildXtreamAccountInfoCard() {
        std::optional<XtreamAccountCard> info = xtreamAccountCard(
            activeUrl, maxConnections, activeConnections, expDate, platform::wallNow());
        if (!info) {
            return nullptr;
        }
        auto* card = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 4));
        card->set_name("account-xtream-card");
        addCss(*card, "box { background-color: #1E293B; border-radius: 14px; padding: 14px; }");
        auto* connections = Gtk::manage(new Gtk::Label(info->connections));
        connections->set_name("account-connections");
        connections->set_xalign(0);
        addCss(*connections, "label { font-weight: bold; }");
        card->pack_start(*connections, false, false);
        if (info->expiry) {
            auto* expiry = Gtk::manage(new Gtk::Label(*info->expiry));
            expiry->set_name(info->expiryWarns ? "account-expiry-warning" : "account-expiry");
            expiry->set_xalign(0);
            addCss(*expiry, info->expiryWarns ? "label { color: #FF9800; font-weight: bold; }"
                                              : "label { color: #94A3B8; }");
            card->pack_start(*expiry, false, false);
        }
        return card;
    }

    Gtk::Widget* buildCard(int index) {
        const ProfileRecord& profile = profiles[static_cast<std::size_t>(index)];
        const std::string name = profileField(profile, "name");
        const std::string url = profileField(profile, "url");
        const std::string key = name + "|" + url;
        const core::ProfileColor colour = core::_profileColor(profile);
        const bool active = activeUrl && *activeUrl == url;

        auto* card = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 8));
        card->set_name(active ? "profile-card-active" : "profile-card");
        addCss(*card, "box { border-radius: 14px; padding: 6px 10px; background-color: " +
                          (active ? cssColour(colour, 0.12) : std::string("#1E293B")) +
                          "; border: 2px solid " +
                          (active ? cssColour(colour, 1) : std::string("transparent")) + "; }");

        auto* main = Gtk::manage(new Gtk::Button());
        main->set_name("profile-card-body");
        main->set_relief(Gtk::RELIEF_NONE);
        main->set_hexpand(true);
        const std::string colourText = cssColour(colour, 1);
        addCss(*main,
               "button { border-radius: 10px; border: 1.5px solid transparent;"
               " background-image: none; transition: all 150ms ease; }"
               " button:focus { background-color: rgba(255,255,255,0.08);"
               " border-color: rgba(255,255,255,0.55); }"
               " button:focus label.profile-card-name { color: " +
                   colourText + "; }");
        auto* content = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 12));
        content->pack_start(*profileBadge(profile), false, false);
        auto* texts = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 2));
        auto* nameRow = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 6));
        auto* nameLabel = Gtk::manage(new Gtk::Label(name));
        nameLabel->get_style_context()->add_class("profile-card-name");
        nameLabel->set_ellipsize(Pango::ELLIPSIZE_END);
        addCss(*nameLabel, "label { font-weight: bold; font-size: 16px; }");
        nameRow->pack_start(*nameLabel, false, false);
        if (!profileField(profile, "pin").empty()) {
            auto* lock = Gtk::manage(new engine::MaterialIcon(kLockIcon, 14));
            lock->set_name("profile-card-lock");
            lock->setColor(rgba(colour));
            nameRow->pack_start(*lock, false, false);
        }
        if (url.starts_with(core::kXtreamScheme)) {
            auto* badge = Gtk::manage(new Gtk::Label("XTREAM"));
            badge->set_name("profile-card-xtream");
            addCss(*badge,
                   "label { background-color: rgba(156,39,176,0.3); color: #CE93D8;"
                   " font-size: 9px; font-weight: bold; padding: 1px 6px;"
                   " border-radius: 6px; }");
            nameRow->pack_start(*badge, false, false);
        }
        texts->pack_start(*nameRow, false, false);
        auto* role = Gtk::manage(new Gtk::Label(t(active ? "active_profile" : "tap_to_switch")));
        role->set_xalign(0);
        addCss(*role, "label { font-size: 12px; color: " +
                          (active ? colourText : std::string(kGrey)) + "; }");
        texts->pack_start(*role, false, false);
        auto* status = Gtk::manage(new StatusRow());
        texts->pack_start(*status, false, false);
        content->pack_start(*texts, true, true);
        main->add(*content);
        main->get_accessible()->set_name(name);
        main->get_accessible()->set_description(cardDescription(url));
        main->signal_clicked().connect([this, index] { self._switchToProfile(index).detach(); });
        card->pack_start(*main, true, true);
        statusRows.emplace(url, std::make_pair(status, main));
        keepFocusable(key + "#body", main);

        if (reorderMode) {
            addReorderControls(*card, index, key, name);
        } else {
            auto* edit = cardIconButton(kEditIcon, kGrey, t("edit"), [this, index] {
                self._showEditProfileSheet(index).detach();
            });
            edit->get_accessible()->set_description(name);
            auto* remove = cardIconButton(kDeleteIcon, kRed, t("delete"),
                                          [this, index] { self._deleteProfile(index).detach(); });
            remove->get_accessible()->set_description(name);
            card->pack_start(*edit, false, false);
            card->pack_start(*remove, false, false);
            keepFocusable(key + "#edit", edit);
            keepFocusable(key + "#delete", remove);
        }
        acceptDrops(*card, index);
        return card;
    }

    void addReorderControls(Gtk::Box& card, int index, const std::string& key,
                            const std::string& name) {
        auto* handle = Gtk::manage(new Gtk::EventBox());
        handle->set_name("profile-card-handle");
        handle->add(*Gtk::manage(new engine::MaterialIcon(kHandleIcon, 24)));
        handle->signal_realize().connect([handle] {
            handle->get_window()->set_cursor(Gdk::Cursor::create(handle->get_display(), "grab"));
        });
        handle->drag_source_set({Gtk::TargetEntry(kCardTarget, Gtk::TARGET_SAME_APP, 0)},
                                Gdk::BUTTON1_MASK, Gdk::ACTION_MOVE);
        handle->signal_drag_data_get().connect(
            [index](const Glib::RefPtr<Gdk::DragContext>&, Gtk::SelectionData& data, guint, guint) {
                data.set(kCardTarget, std::to_string(index));
            });
        card.pack_start(*handle, false, false);
        const int count = static_cast<int>(profiles.size());
        struct Arrow {
            engine::MaterialGlyph glyph;
            int delta;
            const char* part;
            const char* textKey;
        };
        for (const Arrow& arrow : {Arrow{kUpIcon, -1, "up", "profile_move_up"},
                                   Arrow{kDownIcon, +1, "down", "profile_move_down"}}) {
            const bool possible = index + arrow.delta >= 0 && index + arrow.delta < count;
            const int delta = arrow.delta;
            auto* button = cardIconButton(
                arrow.glyph, possible ? kAmber : "#475569", t(arrow.textKey), [this, index, delta] {
                    soon([this, index, delta] { self._moveProfile(index, delta); });
                });
            button->set_name(std::string("profile-card-") + arrow.part);
            button->get_accessible()->set_description(name);
            button->set_sensitive(possible);
            card.pack_start(*button, false, false);
            keepFocusable(key + "#" + arrow.part, button);
        }
    }

    // A card dropped on the upper half of this card lands before it, else after it.
    void acceptDrops(Gtk::Box& card, int index) {
        if (!reorderMode) {
            return;
        }
        card.drag_dest_set({Gtk::TargetEntry(kCardTarget, Gtk::TARGET_SAME_APP, 0)},
                           Gtk::DEST_DEFAULT_ALL, Gdk::ACTION_MOVE);
        Gtk::Box* target = &card;
        card.signal_drag_data_received().connect(
            [this, index, target](const Glib::RefPtr<Gdk::DragContext>& context, int, int y,
                                  const Gtk::SelectionData& data, guint, guint time) {
                const int from = std::atoi(data.get_data_as_string().c_str());
                const int gap = y < target->get_allocated_height() / 2 ? index : index + 1;
                context->drag_finish(true, false, time);
                // The cards are drawn again by the move; not from inside their own handler.
                soon([this, from, gap] { self.dropProfile(from, gap); });
            });
    }

    // --- actions ---

    // Runs `action` from an idle while the screen is still shown: a control must not be
    // destroyed by a redraw inside its own click.
    void soon(std::function<void()> action) {
        platform::Lifetime::Watch watch = self.watch();
        Glib::signal_idle().connect_once([watch, action = std::move(action)] {
            if (watch.alive()) {
                action();
            }
        });
    }

    void toggleReorder() {
        reorderMode = !reorderMode;
        redraw();
    }

    void openWelcome() {
        if (engine::Navigator* navigator = engine::Navigator::of(self)) {
            navigator->push(routes::welcome());
        }
    }

    void notSaved(const std::exception& error) {
        platform::log(std::string("[Profil] Profil listesi kaydedilmedi: ") + error.what());
        engine::showSnackBar(self, t("profile_not_saved"), engine::SnackColour::Red);
    }

    // Takes the list a store write returns; false when nothing was written (the record is gone:
    // the list is read again) or the write failed (the user is told).
    template <typename Write>
    bool applyWrite(Write write) {
        try {
            std::optional<std::vector<ProfileRecord>> written = write();
            if (!written) {
                loadProfiles();
                return false;
            }
            profiles = std::move(*written);
            return true;
        } catch (const std::exception& error) {
            notSaved(error);
            return false;
        }
    }

    void moveProfileAt(int index, int delta) {
        const int target = index + delta;
        if (index < 0 || target < 0 || target >= static_cast<int>(profiles.size())) {
            return;
        }
        const ProfileRef ref = profileRefAt(profiles, index);
        if (applyWrite([&] { return storeMove(ref, delta); })) {
            redraw();
        }
    }

    void replaceStackWith(std::unique_ptr<engine::Screen> screen) {
        if (engine::Navigator* navigator = engine::Navigator::of(self)) {
            navigator->pushAndRemoveAll(std::move(screen));
        }
    }

    void _setActiveProfile(const std::string& url) {
        if (!platform::settings().setString(core::kActiveProfileUrlKey, core::_encodeUrl(url))) {
            platform::log("[Profil] Etkin profil kaydedilemedi");
        }
        if (self.alive()) {
            replaceStackWith(routes::dashboard(url));
        }
    }

    platform::Task<bool> _askProfilePin(const ProfileRecord& profile) {
        return pinCheck.passes(self, profileField(profile, "pin"));
    }

    struct Unlocked {
        ProfileRecord profile;
        ProfileRef ref;
    };

    // The card's profile once its PIN, when it has one, was typed right while the screen is
    // still shown.
    platform::Task<std::optional<Unlocked>> unlockAt(int index) {
        if (index < 0 || index >= static_cast<int>(profiles.size())) {
            co_return std::nullopt;
        }
        platform::Lifetime::Watch watch = self.watch();
        Unlocked card{profiles[static_cast<std::size_t>(index)], profileRefAt(profiles, index)};
        auto asked = _askProfilePin(card.profile);
        const bool unlocked = co_await asked;
        if (!unlocked || !watch.alive()) {
            co_return std::nullopt;
        }
        co_return card;
    }

    platform::Task<void> switchTo(int index) {
        if (reorderMode) {
            co_return;
        }
        auto unlocking = unlockAt(index);
        std::optional<Unlocked> card = co_await unlocking;
        if (card) {
            _setActiveProfile(profileField(card->profile, "url"));
        }
    }

    platform::Task<void> deleteAt(int index) {
        auto unlocking = unlockAt(index);
        std::optional<Unlocked> card = co_await unlocking;
        if (!card) {
            co_return;
        }
        platform::Lifetime::Watch watch = self.watch();
        auto confirm = engine::showDialog(self, t("delete"), profileField(card->profile, "name"),
                                          {t("cancel"), t("delete")});
        std::optional<std::size_t> answer = co_await confirm;
        if (!watch.alive() || answer != std::size_t{1} ||
            !applyWrite([&] { return storeDelete(card->ref); })) {
            co_return;
        }
        core::_syncAllowedHosts(profiles);
        readActiveUrl();
        if (profiles.empty()) {
            replaceStackWith(routes::startup());
            co_return;
        }
        redraw();
    }

    platform::Task<void> editAt(int index) {
        auto unlocking = unlockAt(index);
        std::optional<Unlocked> card = co_await unlocking;
        if (!card) {
            co_return;
        }
        platform::Lifetime::Watch watch = self.watch();
        auto dialog = showEditProfileDialog(self, editFromProfile(card->profile));
        std::optional<ProfileEdit> edited = co_await dialog;
        if (!edited || !watch.alive()) {
            co_return;
        }
        ProfileEditCheck checked = checkProfileEdit(*edited);
        if (checked.outcome == ProfileEditCheck::Outcome::InvalidServer) {
            engine::showSnackBar(self, t("invalid_server_url"), engine::SnackColour::Red);
            co_return;
        }
        if (checked.outcome != ProfileEditCheck::Outcome::Ready) {
            co_return;
        }
        if (!applyWrite([&] { return storeEdit(card->ref, checked.record); })) {
            co_return;
        }
        redraw();
        core::_syncAllowedHosts(profiles);
        if (activeUrl && *activeUrl == card->ref.url) {
            _setActiveProfile(profileField(checked.record, "url"));
        }
    }

    platform::Task<void> openBulkAdd() {
        engine::Navigator* navigator = engine::Navigator::of(self);
        if (navigator == nullptr) {
            co_return;
        }
        std::set<std::string> urls;
        std::set<std::string> names;
        for (const ProfileRecord& profile : profiles) {
            urls.insert(profileField(profile, "url"));
            names.insert(profileField(profile, "name"));
        }
        platform::Lifetime::Watch watch = self.watch();
        auto pushed = navigator->pushForResult<bool>(
            routes::bulkAddProfiles(std::move(urls), std::move(names)));
        std::optional<bool> saved = co_await pushed;
        if (saved.value_or(false) && watch.alive()) {
            loadProfiles();
        }
    }
};

AccountScreen::AccountScreen() : m_impl(std::make_unique<Impl>(*this)) {
    m_impl->build();
}

AccountScreen::~AccountScreen() = default;

void AccountScreen::rebuild() {
    m_impl->applyTexts();
    m_impl->redraw();
}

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

void AccountScreen::dropProfile(int oldIndex, int newIndex) {
    m_impl->moveProfileAt(oldIndex, dragMoveDelta(oldIndex, newIndex));
}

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

std::unique_ptr<engine::Screen> accountScreenRoute() {
    return std::make_unique<AccountScreen>();
}

}  // namespace valdora::profiles

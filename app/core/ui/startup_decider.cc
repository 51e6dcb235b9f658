/*
 * Starts with a loading ring, reads the stored profiles from the main loop, then replaces the ring
 * with the welcome page, the dashboard or the picker. What stands on screen follows from m_shown,
 * m_loading and m_choice, so these are set before rebuild runs. A tapped tile leads through the
 * PIN check to storing the active profile and then to a fresh dashboard route. Tasks that use the
 * screen after waiting hold a lifetime watch, because the screen may be destroyed meanwhile.
 */
#include "app/core/ui/startup_decider.h"

#include <any>
#include <memory>

#include "app/base/localisation.h"
#include "app/core/profile_appearance.h"
#include "app/core/profile_list.h"
#include "app/core/ui/profile_picker.h"
#include "app/routes.h"
#include "engine/focus.h"
#include "engine/overlays.h"
#include "platform/log.h"
#include "platform/settings_store.h"

namespace valdora::core {
namespace {}  // namespace

StartupDecider::StartupDecider() {
    set_name("startup-decider");
    set_hexpand(true);
    set_vexpand(true);
    // m_loading is still true, so this puts up the ring. The check is detached because a
    // constructor cannot wait for it.
    rebuild();
    _checkProfiles().detach();
}

platform::Task<void> StartupDecider::_checkProfiles() {
    platform::Lifetime::Watch watch = this->watch();
    // The loading ring is drawn first; the choice follows from the main loop.
    auto settle = platform::sleepFor(0);
    co_await settle;
    // After the wait no member may be touched unless the screen still exists.
    if (!watch.alive()) {
        co_return;
    }
    m_choice = decideStartup(platform::settings());
    m_loading = false;
    showChoice();
    if (!platform::settings().savesKept()) {
        engine::showSnackBar(*this, base::t("settings_not_saved"), engine::SnackColour::Red, 8000);
    }
}

void StartupDecider::showChoice() {
    switch (m_choice.screen()) {
        case FirstScreen::Welcome:
            m_shown = routes::welcome();
            break;
        case FirstScreen::Dashboard:
            m_shown = routes::dashboard(m_choice.dashboardUrl());
            break;
        // m_shown stays empty, which makes rebuild fall through to the picker.
        case FirstScreen::Picker:
            break;
    }
    rebuild();
}

void StartupDecider::rebuild() {
    // The old content leaves the box before m_view is reset, which may destroy it. An embedded
    // screen is kept and rebuilds itself, whereas the ring and the picker are created anew.
    if (m_content) {
        remove(*m_content);
    }
    m_view.reset();
    if (m_shown) {
        m_shown->rebuild();
        m_content = m_shown.get();
    } else if (m_loading) {
        auto ring = std::make_unique<Gtk::Spinner>();
        ring->set_size_request(48, 48);
        ring->set_halign(Gtk::ALIGN_CENTER);
        ring->set_valign(Gtk::ALIGN_CENTER);
        ring->get_style_context()->add_class("valdora-primary");
        ring->start();
        m_view = std::move(ring);
        m_content = m_view.get();
    } else {
        m_view = std::make_unique<ProfilePicker>(
            m_choice.profiles, m_choice.highlightedUrl(),
            [this](const ProfileRecord& profile) { _selectStartupProfile(profile).detach(); });
        m_content = m_view.get();
    }
    pack_start(*m_content, true, true);
    m_content->show_all();
}

engine::BackAnswer StartupDecider::onBack() {
    // An embedded screen decides for itself what going back means.
    if (m_shown) {
        return m_shown->onBack();
    }
    if (m_loading || m_choice.screen() != FirstScreen::Picker) {
        return engine::BackAnswer::Leave;
    }
    // The decider is a parameter, not a capture: parameters are stored in the coroutine's frame,
    // while captures would vanish with the temporary lambda at the first suspension. Stay is
    // returned straight away; the window closes later, if the user agrees.
    [](StartupDecider& decider) -> platform::Task<void> {
        platform::Lifetime::Watch watch = decider.watch();
        auto asked = decider._confirmExitApp();
        bool leave = co_await asked;
        if (leave && watch.alive()) {
            if (auto* window = dynamic_cast<Gtk::Window*>(decider.get_toplevel())) {
                window->close();
            }
        }
    }(*this)
                                       .detach();
    return engine::BackAnswer::Stay;
}

// Takes the profile by value, since a reference could dangle while the PIN check waits.
platform::Task<void> StartupDecider::_selectStartupProfile(ProfileRecord profile) {
    platform::Lifetime::Watch watch = this->watch();
    auto checked = m_pinCheck.passes(*this, profileField(profile, "pin"));
    const bool unlocked = co_await checked;
    if (!unlocked || !watch.alive()) {
        co_return;
    }
    auto switched = _switchToProfile(profileField(profile, "url"));
    co_await switched;
}

platform::Task<void> StartupDecider::_switchToProfile(std::string url) {
    platform::Lifetime::Watch watch = this->watch();
    // A failed save is only logged; the chosen dashboard still opens.
    if (!core::storeActiveProfile(url)) {
        platform::log("[Profil] Etkin profil kaydedilemedi");
    }
    if (!watch.alive()) {
        co_return;
    }
    if (engine::Navigator* navigator = engine::Navigator::of(*this)) {
        // Comes last: neither this task nor the one awaiting it touches the screen afterwards.
        navigator->pushAndRemoveAll(routes::dashboard(url));
    }
}

platform::Task<bool> StartupDecider::_confirmExitApp() {
    auto content = std::make_unique<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 12);
    content->set_name("exit-confirm");
    auto* title = Gtk::manage(new Gtk::Label());
    title->set_text(base::t("exit_app"));
    title->set_xalign(0);
    title->get_style_context()->add_class("valdora-dialog-title");
    auto* body = Gtk::manage(new Gtk::Label());
    body->set_text(base::t("exit_app_confirm"));
    body->set_xalign(0);
    body->set_line_wrap(true);
    body->get_style_context()->add_class("valdora-dialog-body");
    auto* row = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 8));
    row->set_halign(Gtk::ALIGN_END);
    auto* no = Gtk::manage(new Gtk::Button(base::t("no")));
    no->set_name("exit-no");
    no->set_relief(Gtk::RELIEF_NONE);
    // The answer travels as a bool through closeOverlay to the await below.
    no->signal_clicked().connect([no] { engine::closeOverlay(*no, false); });
    auto* yes = Gtk::manage(new Gtk::Button(base::t("yes")));
    yes->set_name("exit-yes");
    yes->get_style_context()->add_class("valdora-danger-button");
    yes->signal_clicked().connect([yes] { engine::closeOverlay(*yes, true); });
    for (Gtk::Button* button : {no, yes}) {
        engine::addFocusStyles(*button, engine::FocusRing);
        row->pack_start(*button, false, false);
    }
    content->pack_start(*title, false, false);
    content->pack_start(*body, false, false);
    content->pack_start(*row, false, false);
    content->show_all();
    auto opened = engine::detail::openLayer(*this, engine::detail::LayerKind::Dialog,
                                            std::move(content), nullptr);
    std::optional<std::any> result = co_await opened;
    // Only the Yes button yields true. A dialog closed without a result, or with one of another
    // type, counts as No; the pointer form of any_cast gives null instead of throwing.
    if (result) {
        if (auto* leave = std::any_cast<bool>(&*result)) {
            co_return *leave;
        }
    }
    co_return false;
}

}  // namespace valdora::core

/*
 * Builds the small widgets a profile card is made of and words its status line. statusLook picks
 * both the text key and the colour for a status, and statusText and StatusRow::showStatus both go
 * through it, so wording and colour stay in step. A StatusRow shows neither ring nor dot until
 * showStatus is called. The icon button and the badge are made with Gtk::manage, so the container
 * they are added to owns them.
 */
#include "app/profiles/ui/account_card_parts.h"

#include <memory>
#include <utility>

#include "app/base/localisation.h"
#include "app/core/profile_appearance.h"
#include "app/profiles/profile_manager.h"
#include "app/profiles/ui/profile_styles.h"

namespace valdora::profiles {
namespace {

using base::t;
using core::ProfileStatus;

struct StatusLook {
    const char* key;
    const char* colour;
};

// No status means the check is still going on. A kind that matches none of the three compared here
// gets the error look.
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

}  // namespace

std::string statusText(const std::optional<ProfileStatus>& status) {
    std::string text = t(statusLook(status).key);
    // The date is added for whichever kind carries one, so an expired account shows it as well.
    if (status && status->expiry) {
        text += " · " +
                base::fill(t("profile_status_until"), {{"d", localProfileDate(*status->expiry)}});
    }
    return text;
}

StatusRow::StatusRow() : Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 6) {
    set_name("profile-status");
    m_ring.set_size_request(12, 12);
    // The ring and the dot are left out of show_all, which would otherwise show both at once;
    // showStatus makes exactly one of them visible.
    m_ring.set_no_show_all(true);
    m_dot.set_size_request(10, 10);
    m_dot.set_valign(Gtk::ALIGN_CENTER);
    m_dot.set_no_show_all(true);
    // The handler reads m_colour at each draw, so a new colour needs only a queue_draw.
    m_dot.signal_draw().connect([this](const Cairo::RefPtr<Cairo::Context>& cr) {
        Gdk::Cairo::set_source_rgba(cr, m_colour);
        cr->arc(5, 5, 4, 0, 2 * G_PI);
        cr->fill();
        return true;
    });
    m_text.set_ellipsize(Pango::ELLIPSIZE_END);
    m_text.set_xalign(0);
    // The provider is attached to this label once; showStatus then only reloads its text.
    m_text.get_style_context()->add_provider(m_style, GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
    pack_start(m_ring, false, false);
    pack_start(m_dot, false, false);
    pack_start(m_text, true, true);
}

void StatusRow::showStatus(const std::optional<ProfileStatus>& status) {
    StatusLook look = statusLook(status);
    m_colour = Gdk::RGBA(look.colour);
    m_ring.set_visible(!status);
    m_dot.set_visible(status.has_value());
    // The spinner is stopped as well as hidden, so it does not go on animating unseen.
    if (status) {
        m_ring.stop();
    } else {
        m_ring.start();
    }
    m_text.set_text(statusText(status));
    // Loading replaces the provider's earlier rule, so colours do not pile up from one status to
    // the next.
    m_style->load_from_data(std::string("label { font-size: 12px; color: ") + look.colour + "; }");
    m_dot.queue_draw();
}

widgets::TvAppBarIconButton* cardIconButton(const engine::MaterialGlyph& glyph, const char* colour,
                                            const std::string& name,
                                            std::function<void()> onPressed) {
    auto* button = Gtk::manage(
        new widgets::TvAppBarIconButton(glyph, Gdk::RGBA(colour), 22, name, std::move(onPressed)));
    button->get_style_context()->add_class("valdora-round-white-fill");
    return button;
}

void holdTooltipUntilPointerMoves(Gtk::Widget& button) {
    button.set_has_tooltip(false);
    // Without this mask GTK need not deliver motion events to the button, and its tooltip would
    // stay off.
    button.add_events(Gdk::POINTER_MOTION_MASK);
    // The connection sits in a shared pointer because the handler needs it to disconnect itself,
    // yet it exists only once the handler has been connected. Only the first movement is acted on.
    auto moved = std::make_shared<sigc::connection>();
    *moved = button.signal_motion_notify_event().connect(
        [&button, moved](GdkEventMotion*) {
            moved->disconnect();
            button.set_has_tooltip(true);
            // Asks GTK to look for a tooltip under the pointer again, now that the button has one.
            // Returning false lets the event go on to the button's other handlers.
            button.trigger_tooltip_query();
            return false;
        },
        false);
}

Gtk::Widget* profileBadge(const core::ProfileRecord& profile) {
    auto* badge = Gtk::manage(new Gtk::DrawingArea());
    badge->set_size_request(48, 48);
    badge->set_valign(Gtk::ALIGN_CENTER);
    // The drawing handler keeps copies of colour and icon, so the badge does not depend on
    // `profile` after this call.
    const core::ProfileColor colour = core::_profileColor(profile);
    const core::ProfileIcon icon = core::_profileIcon(profile);
    badge->signal_draw().connect([badge, colour, icon](const Cairo::RefPtr<Cairo::Context>& cr) {
        // Cairo takes channels from 0 to 1, hence the division by 255.
        cr->set_source_rgba(colour.red() / 255.0, colour.green() / 255.0, colour.blue() / 255.0,
                            0.15);
        cr->arc(24, 24, 24, 0, 2 * G_PI);
        cr->fill();
        // The 26-pixel icon is centred in the 48-pixel badge: (48 - 26) / 2 = 11.
        engine::drawMaterialIcon(cr, *badge, {icon.glyph, icon.codePoint}, 26, rgba(colour), 11,
                                 11);
        return true;
    });
    return badge;
}

}  // namespace valdora::profiles

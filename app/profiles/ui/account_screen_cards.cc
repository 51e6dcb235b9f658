// The profile manager's bar of actions and its cards: a card per stored profile with its badge,
// status and buttons, the reorder controls and drop targets, and the panel account's card.
#include <cstdlib>
#include <memory>
#include <utility>

#include "app/base/localisation.h"
#include "app/catalogue/panel_account.h"
#include "app/core/profile_appearance.h"
#include "app/profiles/profile_manager.h"
#include "app/profiles/ui/account_screen_impl.h"
#include "app/profiles/ui/profile_styles.h"
#include "app/widgets/icon_glyphs.h"
#include "platform/clock.h"

namespace valdora::profiles {
namespace {

using base::t;
using core::ProfileRecord;

// The drag source and the drop target must offer the same name, or GTK does not match them.
// TARGET_SAME_APP also keeps drags from other applications out.
constexpr const char* kCardTarget = "valdora/profile-card";

}  // namespace

// Empties and refills the bar, so it can be called again whenever the mode or the number of
// profiles changes.
void AccountScreen::Impl::buildActions() {
    // get_children returns a separate list, so destroying the buttons while looping does not
    // disturb the loop.
    for (Gtk::Widget* child : actions.get_children()) {
        gtk_widget_destroy(child->gobj());
    }
    auto add = [this](const engine::MaterialGlyph& glyph, const char* colour,
                      const std::string& tooltip, const char* id, std::function<void()> onPressed) {
        auto* button = Gtk::manage(new widgets::TvAppBarIconButton(glyph, Gdk::RGBA(colour), 26,
                                                                   tooltip, std::move(onPressed)));
        button->set_name(std::string("account-") + id);
        holdTooltipUntilPointerMoves(*button);
        actions.pack_start(*button, false, false);
        // The id depends on the button's role and not on its glyph or text: "bar#reorder" names
        // the same control before and after the mode changes, so a redraw can find it again.
        keepFocusable(std::string("bar#") + id, button);
    };
    // One profile cannot be reordered, so the button appears from two profiles on. In reorder mode
    // the same button becomes the amber check mark that ends the mode.
    if (profiles.size() >= 2) {
        add(reorderMode ? widgets::icons::kCheck : widgets::icons::kSwapVert,
            reorderMode ? kAmber : "#E2E8F0", t(reorderMode ? "ok" : "profile_reorder"), "reorder",
            [this] { soon([this] { toggleReorder(); }); });
    }
    add(widgets::icons::kRefresh, "#E2E8F0", t("profile_status_refresh"), "refresh",
        [this] { checkStatuses(true).detach(); });
    add(widgets::icons::kPlaylistAdd, "#E2E8F0", t("bulk_add"), "bulk",
        [this] { self._openBulkAdd().detach(); });
    add(widgets::icons::kQrCode, "#E2E8F0", t("qr_title"), "quick-setup",
        [this] { openQuickSetup(); });
    // GTK 3 widgets start hidden, so buttons added to a bar that is already on screen need this
    // call to appear.
    actions.show_all();
}

Gtk::Widget* AccountScreen::Impl::reorderHint() {
    auto* row = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 8));
    row->set_name("account-reorder-hint");
    auto* icon = Gtk::manage(new engine::MaterialIcon(widgets::icons::kSwapVert, 20));
    icon->setColor(Gdk::RGBA(kAmber));
    auto* text = Gtk::manage(new Gtk::Label(t("profile_reorder_hint")));
    text->set_line_wrap(true);
    text->set_xalign(0);
    text->get_style_context()->add_class("valdora-muted-text");
    row->pack_start(*icon, false, false);
    row->pack_start(*text, true, true);
    return row;
}

// Returns null when there is nothing to tell about the active account, so the caller has to check
// before packing the result. The expiry line is optional on its own, and its widget name and style
// class change together when the date calls for a warning.
Gtk::Widget* AccountScreen::Impl::buildXtreamAccountInfoCard() {
    std::optional<XtreamAccountCard> info = xtreamAccountCard(
        activeUrl, maxConnections, activeConnections, expDate, platform::wallNow());
    if (!info) {
        return nullptr;
    }
    auto* card = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 4));
    card->set_name("account-xtream-card");
    card->get_style_context()->add_class("valdora-account-xtream-card");
    auto* connections = Gtk::manage(new Gtk::Label(info->connections));
    connections->set_name("account-connections");
    connections->set_xalign(0);
    connections->get_style_context()->add_class("valdora-bold-text");
    card->pack_start(*connections, false, false);
    if (info->expiry) {
        auto* expiry = Gtk::manage(new Gtk::Label(*info->expiry));
        expiry->set_name(info->expiryWarns ? "account-expiry-warning" : "account-expiry");
        expiry->set_xalign(0);
        expiry->get_style_context()->add_class(info->expiryWarns ? "valdora-account-expiry-warning"
                                                                 : "valdora-muted-text");
        card->pack_start(*expiry, false, false);
    }
    return card;
}

// Builds the card for one position in the current list and registers its status row and controls
// for later updates and focus. The card's handlers keep `index`, not the profile, so cards must be
// built again whenever the list changes; an old card would act on whichever profile now has its
// position.
Gtk::Widget* AccountScreen::Impl::buildCard(int index) {
    const ProfileRecord& profile = profiles[static_cast<std::size_t>(index)];
    const std::string name = core::profileField(profile, "name");
    const std::string url = core::profileField(profile, "url");
    // Name and address together identify the card's controls across redraws: name "Kids" with
    // address U gives "Kids|U#body" and "Kids|U#edit". Two profiles that share an address still
    // get different ids if their names differ.
    const std::string key = name + "|" + url;
    const core::ProfileColor colour = core::_profileColor(profile);
    const bool active = activeUrl && *activeUrl == url;

    auto* card = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 8));
    card->set_name(active ? "profile-card-active" : "profile-card");
    card->get_style_context()->add_class("valdora-profile-card");
    if (active) {
        // The active card is tinted with its profile's own colour, at 12% opacity for the
        // background and full strength for the border.
        addProfileColourStyle(*card, "box { background-color: " + cssColour(colour, 0.12) +
                                         "; border-color: " + cssColour(colour, 1) + "; }");
    }

    // Only this body is the switch button. The edit, delete and reorder controls are packed beside
    // it in the card, not inside it, so that their clicks do not also switch the profile.
    auto* main = Gtk::manage(new Gtk::Button());
    main->set_name("profile-card-body");
    main->set_relief(Gtk::RELIEF_NONE);
    main->set_hexpand(true);
    main->get_style_context()->add_class("valdora-profile-card-body");
    auto* content = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 12));
    content->pack_start(*profileBadge(profile), false, false);
    auto* texts = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 2));
    auto* nameRow = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 6));
    auto* nameLabel = Gtk::manage(new Gtk::Label(name));
    nameLabel->get_style_context()->add_class("profile-card-name");
    nameLabel->set_ellipsize(Pango::ELLIPSIZE_END);
    nameLabel->get_style_context()->add_class("valdora-profile-card-title");
    nameRow->pack_start(*nameLabel, false, false);
    // The PIN is only tested for being present, to show the lock; the PIN itself is asked for when
    // a control is used.
    if (!core::profileField(profile, "pin").empty()) {
        auto* lock = Gtk::manage(new engine::MaterialIcon(widgets::icons::kLock, 14));
        lock->set_name("profile-card-lock");
        lock->setColor(rgba(colour));
        nameRow->pack_start(*lock, false, false);
    }
    if (url.starts_with(catalogue::kXtreamScheme)) {
        auto* badge = Gtk::manage(new Gtk::Label("XTREAM"));
        badge->set_name("profile-card-xtream");
        badge->get_style_context()->add_class("valdora-xtream-badge");
        nameRow->pack_start(*badge, false, false);
    }
    texts->pack_start(*nameRow, false, false);
    auto* role = Gtk::manage(new Gtk::Label(t(active ? "active_profile" : "tap_to_switch")));
    role->set_xalign(0);
    role->get_style_context()->add_class("valdora-profile-card-role");
    if (active) {
        addProfileColourStyle(*role, "label { color: " + cssColour(colour, 1) + "; }");
    }
    texts->pack_start(*role, false, false);
    auto* status = Gtk::manage(new StatusRow());
    texts->pack_start(*status, false, false);
    content->pack_start(*texts, true, true);
    main->add(*content);
    main->get_accessible()->set_name(name);
    main->get_accessible()->set_description(cardDescription(url));
    main->signal_clicked().connect([this, index] { self._switchToProfile(index).detach(); });
    card->pack_start(*main, true, true);
    // Rows are filed by plain address, which is also the key of the statuses. The map allows
    // duplicates because profiles may share an address, and each of their cards must keep its own
    // row. The button is stored along with the row because its accessible description carries the
    // status too.
    statusRows.emplace(url, std::make_pair(status, main));
    keepFocusable(key + "#body", main);

    if (reorderMode) {
        addReorderControls(*card, index, key, name);
    } else {
        auto* edit = cardIconButton(widgets::icons::kEdit, kGrey, t("edit"),
                                    [this, index] { self._showEditProfileSheet(index).detach(); });
        // The button shows an icon alone and every card has the same one, so the description adds
        // which profile it belongs to.
        edit->get_accessible()->set_description(name);
        auto* remove = cardIconButton(widgets::icons::kDelete, kRed, t("delete"),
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

// Adds both ways of moving a card: the handle starts a drag whose payload acceptDrops reads, while
// the arrows move by one position through _moveProfile and so work without a pointer.
void AccountScreen::Impl::addReorderControls(Gtk::Box& card, int index, const std::string& key,
                                             const std::string& name) {
    // An EventBox has a window of its own, which a plain icon lacks; the cursor and the drag
    // source both need one.
    auto* handle = Gtk::manage(new Gtk::EventBox());
    handle->set_name("profile-card-handle");
    handle->add(*Gtk::manage(new engine::MaterialIcon(widgets::icons::kDragHandle, 24)));
    // The handle's window exists only once the widget is realised, so the cursor cannot be set
    // while the card is being built.
    handle->signal_realize().connect([handle] {
        handle->get_window()->set_cursor(Gdk::Cursor::create(handle->get_display(), "grab"));
    });
    handle->drag_source_set({Gtk::TargetEntry(kCardTarget, Gtk::TARGET_SAME_APP, 0)},
                            Gdk::BUTTON1_MASK, Gdk::ACTION_MOVE);
    handle->signal_drag_data_get().connect(
        [index](const Glib::RefPtr<Gdk::DragContext>&, Gtk::SelectionData& data, guint, guint) {
            // The payload is the card's position as text, for example "2" for the third card.
            // acceptDrops turns it back into a number, so both sides must keep the same format.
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
    for (const Arrow& arrow :
         {Arrow{widgets::icons::kArrowUpward, -1, "up", "profile_move_up"},
          Arrow{widgets::icons::kArrowDownward, +1, "down", "profile_move_down"}}) {
        // With three profiles, "up" at index 0 would give -1 and "down" at index 2 would give 3,
        // so those arrows are greyed and insensitive but keep their place in the row.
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
        // The id holds the name and address but no position, so after a move it still names the
        // same arrow of the same profile, and the focus can follow the card to its new place.
        keepFocusable(key + "#" + arrow.part, button);
    }
}

// A card dropped on the upper half of this card lands before it, else after it.
void AccountScreen::Impl::acceptDrops(Gtk::Box& card, int index) {
    if (!reorderMode) {
        return;
    }
    card.drag_dest_set({Gtk::TargetEntry(kCardTarget, Gtk::TARGET_SAME_APP, 0)},
                       Gtk::DEST_DEFAULT_ALL, Gdk::ACTION_MOVE);
    // The handler outlives this call, so it keeps a pointer to the card. That pointer stays valid
    // as long as it is needed, because the handler belongs to the card's own signal.
    Gtk::Box* target = &card;
    card.signal_drag_data_received().connect(
        [this, index, target](const Glib::RefPtr<Gdk::DragContext>& context, int, int y,
                              const Gtk::SelectionData& data, guint, guint time) {
            const int from = std::atoi(data.get_data_as_string().c_str());
            // The result is a gap between cards, not a card position. On a card 80 pixels high at
            // index 2, a drop at y 30 gives gap 2 and one at y 50 gives gap 3; the lower half of
            // the last card gives the gap after the whole list.
            const int gap = y < target->get_allocated_height() / 2 ? index : index + 1;
            context->drag_finish(true, false, time);
            // The cards are drawn again by the move; not from inside their own handler.
            soon([this, from, gap] { self.dropProfile(from, gap); });
        });
}

}  // namespace valdora::profiles

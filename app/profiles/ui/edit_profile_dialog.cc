/*
 * Lets the user change one profile and hands back an edited copy. The card keeps a working
 * ProfileEdit: the texts stay in the entries until Save, while icon, colour and PIN are written
 * into it as soon as the personalisation sheet returns them. Save merges both and closes the layer
 * with the copy; Cancel closes it without one. The waiting function turns the layer's untyped
 * answer into an optional.
 */
#include "app/profiles/ui/edit_profile_dialog.h"

#include <any>
#include <memory>
#include <string>
#include <utility>

#include "app/base/localisation.h"
#include "app/core/profile_appearance.h"
#include "app/profiles/ui/personalization_sheet.h"
#include "app/profiles/ui/profile_styles.h"
#include "app/widgets/icon_glyphs.h"
#include "engine/focus.h"
#include "engine/material_icon.h"
#include "engine/overlays.h"
#include "platform/lifetime.h"

namespace valdora::profiles {
namespace {

using base::t;

constexpr int kDialogWidth = 460;

// A caption above its one-line field; the field is named by the caption for screen readers.
struct LabelledEntry {
    Gtk::Box box{Gtk::ORIENTATION_VERTICAL, 4};
    Gtk::Label caption;
    Gtk::Entry entry;

    LabelledEntry(const char* name, const std::string& text, const std::string& value) {
        caption.set_text(text);
        caption.set_xalign(0);
        entry.set_name(name);
        entry.set_text(value);
        // The caption is a separate label that assistive tools would not connect with the field by
        // themselves.
        entry.get_accessible()->set_name(text);
        box.pack_start(caption, false, false);
        box.pack_start(entry, false, false);
    }
};

// Owns its fields and the tile as members; the heading and the buttons are managed by their
// containers. Handlers and the personalisation task refer back to the card.
class EditProfileCard : public Gtk::Box {
public:
    explicit EditProfileCard(ProfileEdit start)
        : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 12),
          m_edit(std::move(start)),
          m_name("edit-profile-name", t("profile_name_hint"), m_edit.name),
          m_url("edit-profile-url", "URL", m_edit.url),
          m_server("edit-profile-server", t("xtream_server"), m_edit.server),
          m_username("edit-profile-username", t("xtream_username"), m_edit.username),
          m_password("edit-profile-password", t("xtream_password"), m_edit.password) {
        set_name("edit-profile");
        set_size_request(kDialogWidth, -1);
        auto* heading = Gtk::manage(new Gtk::Label(t("edit")));
        heading->set_xalign(0);
        heading->get_style_context()->add_class("valdora-dialog-title");
        pack_start(*heading, false, false);
        pack_start(m_name.box, false, false);
        // All the entries exist, but only those for this kind of profile are packed. The others
        // keep their starting values, so fields() returns them unchanged: a profile with a plain
        // address keeps its server, username and password texts.
        if (m_edit.isXtream) {
            m_server.entry.set_input_purpose(Gtk::INPUT_PURPOSE_URL);
            m_password.entry.set_invisible_char(U'\u2022');
            m_password.entry.signal_icon_press().connect(
                [this](Gtk::EntryIconPosition, const GdkEventButton*) {
                    m_passwordShown = !m_passwordShown;
                    showPassword();
                });
            // Called once at the start too, so the password is hidden and has its icon before the
            // first press.
            showPassword();
            pack_start(m_server.box, false, false);
            pack_start(m_username.box, false, false);
            pack_start(m_password.box, false, false);
        } else {
            m_url.entry.set_input_purpose(Gtk::INPUT_PURPOSE_URL);
            pack_start(m_url.box, false, false);
        }
        buildTile();
        pack_start(m_tile, false, false);
        pack_start(*buttons(), false, false);
        show_all();
        // Must come after show_all(), which would otherwise leave the lock visible on a profile
        // without a PIN.
        refreshTile();
    }

private:
    // The icon shows the present state, not what a press will do: the open eye appears while the
    // password is readable.
    void showPassword() {
        m_password.entry.set_visibility(m_passwordShown);
        m_password.entry.set_icon_from_icon_name(
            m_passwordShown ? "view-reveal-symbolic" : "view-conceal-symbolic",
            Gtk::ENTRY_ICON_SECONDARY);
    }

    void buildTile() {
        m_tile.set_name("edit-profile-personalize");
        m_tile.set_relief(Gtk::RELIEF_NONE);
        engine::addFocusStyles(m_tile, engine::FocusRing);
        m_tileText.set_text(t("personalize_profile"));
        m_tileText.set_xalign(0);
        m_tileRow.pack_start(m_tileIcon, false, false);
        m_tileRow.pack_start(m_tileText, true, true);
        m_tileRow.pack_start(m_tileLock, false, false);
        m_tileRow.pack_start(m_tileChevron, false, false);
        m_tileChevron.setColor(Gdk::RGBA("#94A3B8"));
        m_tile.add(m_tileRow);
        m_tile.get_accessible()->set_name(t("personalize_profile"));
        m_tile.signal_clicked().connect([this] { personalize().detach(); });
    }

    // Both indexes are used as subscripts directly, so they must lie within their tables. Those
    // coming back from the sheet do, because it only returns positions of choices it built from
    // the same tables.
    void refreshTile() {
        const auto& icon = core::kProfileIcons[static_cast<std::size_t>(m_edit.iconIndex)];
        const core::ProfileColor colour =
            core::kProfilePalette[static_cast<std::size_t>(m_edit.colorIndex)];
        m_tileIcon.setGlyph({icon.glyph, icon.codePoint});
        m_tileIcon.setColor(rgba(colour));
        m_tileLock.setColor(rgba(colour));
        // An empty PIN means that there is none.
        m_tileLock.set_visible(!m_edit.pin.empty());
    }

    // Opens the sheet with the values held now, so opening it a second time starts from the last
    // choice and not from the stored profile.
    platform::Task<void> personalize() {
        // The card may be closed while the sheet is open. The watch outlives it and is tested
        // first on resuming.
        platform::Lifetime::Watch watch = m_lifetime.watch();
        auto sheet = profiles::_showPersonalizationSheet(*this, m_edit.colorIndex, m_edit.iconIndex,
                                                         m_edit.pin, m_edit.pinIsHashed);
        std::optional<profiles::PersonalizationResult> chosen = co_await sheet;
        // A sheet closed without saving gives nothing, and the earlier choice stands.
        if (!watch.alive() || !chosen) {
            co_return;
        }
        m_edit.iconIndex = chosen->iconIndex;
        m_edit.colorIndex = chosen->colorIndex;
        // The PIN and its flag are replaced together: the flag tells whether the text is a hash or
        // the PIN itself, and a mix of old and new would misread it.
        m_edit.pin = chosen->pin;
        m_edit.pinIsHashed = chosen->pinIsHashed;
        refreshTile();
    }

    // The row is managed, so the card that packs it becomes its owner.
    Gtk::Widget* buttons() {
        auto* row = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 8));
        row->set_halign(Gtk::ALIGN_END);
        auto* cancel = Gtk::manage(new Gtk::Button(t("cancel")));
        cancel->set_name("edit-profile-cancel");
        cancel->set_relief(Gtk::RELIEF_NONE);
        engine::addFocusStyles(*cancel, engine::FocusRing | engine::FocusText);
        cancel->signal_clicked().connect([this] { engine::dismissOverlay(*this); });
        auto* save = Gtk::manage(new Gtk::Button(t("save")));
        save->set_name("edit-profile-save");
        engine::addFocusStyles(*save, engine::FocusRing | engine::FocusFill);
        // fields() is evaluated before closeOverlay() is entered, so the entries are read while
        // the card still exists.
        save->signal_clicked().connect([this] { engine::closeOverlay(*this, fields()); });
        row->pack_start(*cancel, false, false);
        row->pack_start(*save, false, false);
        return row;
    }

    // Starts from the working copy so that everything without an entry is carried along, such as
    // the icon, the colour, the PIN and the kind of profile. The texts are taken exactly as typed,
    // with no trimming or checking.
    ProfileEdit fields() const {
        ProfileEdit edit = m_edit;
        edit.name = m_name.entry.get_text();
        edit.url = m_url.entry.get_text();
        edit.server = m_server.entry.get_text();
        edit.username = m_username.entry.get_text();
        edit.password = m_password.entry.get_text();
        return edit;
    }

    // Declared before the entries because members are initialised in this order, and the entries
    // read their starting texts from it. By then the constructor's argument has been moved from.
    ProfileEdit m_edit;
    bool m_passwordShown = false;
    LabelledEntry m_name;
    LabelledEntry m_url;
    LabelledEntry m_server;
    LabelledEntry m_username;
    LabelledEntry m_password;
    Gtk::Button m_tile;
    Gtk::Box m_tileRow{Gtk::ORIENTATION_HORIZONTAL, 12};
    // The glyph given here is replaced by refreshTile() before the constructor ends.
    engine::MaterialIcon m_tileIcon{{"tv", 0}, 26};
    Gtk::Label m_tileText;
    engine::MaterialIcon m_tileLock{widgets::icons::kLock, 18};
    engine::MaterialIcon m_tileChevron{widgets::icons::kChevronRight, 22};
    // Source of the watches with which personalize() learns whether the card still exists.
    platform::Lifetime m_lifetime;
};

}  // namespace

platform::Task<std::optional<ProfileEdit>> showEditProfileDialog(Gtk::Widget& from,
                                                                 ProfileEdit start) {
    // The card is handed over to the layer, so nothing here may touch it afterwards.
    auto opened =
        engine::detail::openLayer(from, engine::detail::LayerKind::Dialog,
                                  std::make_unique<EditProfileCard>(std::move(start)), nullptr);
    std::optional<std::any> result = co_await opened;
    if (result) {
        // Given a pointer, any_cast returns null for another type instead of throwing. An answer
        // that is not a ProfileEdit therefore counts as cancelled.
        if (auto* edit = std::any_cast<ProfileEdit>(&*result)) {
            co_return std::move(*edit);
        }
    }
    co_return std::nullopt;
}

}  // namespace valdora::profiles

// The welcome screen's layout: the corner, the tabs, the M3U and Xtream fields and how Enter
// moves between them, the personalisation tile and the save row.
#include "app/profiles/ui/welcome_screen.h"

#include <memory>
#include <utility>

#include "app/base/localisation.h"
#include "app/core/profile_appearance.h"
#include "app/profiles/ui/profile_styles.h"
#include "app/profiles/ui/welcome_screen_impl.h"
#include "app/widgets/palette.h"
#include "engine/focus.h"
#include "engine/primary_button.h"

namespace valdora::profiles {

using base::t;

bool WelcomeScreen::Impl::shown() const {
    return self.alive() && dynamic_cast<const Gtk::Window*>(self.get_toplevel()) != nullptr;
}
Gtk::Window* WelcomeScreen::Impl::window() const {
    return dynamic_cast<Gtk::Window*>(self.get_toplevel());
}

void WelcomeScreen::Impl::build() {
    self.set_name("welcome-screen");
    // The page paints its own background: shown inside the first route or pushed over
    // another screen, it looks the same.
    self.get_style_context()->add_class("valdora-welcome-page");
    scroller.set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
    scroller.set_vexpand(true);
    column.set_size_request(kWelcomeColumnWidth, -1);
    column.set_halign(Gtk::ALIGN_CENTER);
    column.set_margin_top(24);
    column.set_margin_bottom(24);

    buildHeader();
    buildFields();
    connectFieldKeys();
    buildSaveRows();
    scroller.add(column);
    self.pack_start(scroller, true, true);
    self.signal_map().connect([this] { placeCorner(); });
    // The page opens on its first field, however it was reached.
    engine::focusWhenShown(name.entry, name.entry);
    selectTab(false);
    refreshTile();
    applyTexts();
}

// The logo and title, the two tabs, and the quick-setup and restore buttons.
void WelcomeScreen::Impl::buildHeader() {
    corner.set_halign(Gtk::ALIGN_START);
    logo.set_name("welcome-logo");
    logo.set_no_show_all(true);
    corner.pack_start(logo, false, false);
    title.set_text("VALDORA IPTV");
    title.get_style_context()->add_class("valdora-welcome-title");
    corner.pack_end(title, false, false);
    column.pack_start(corner, false, false);

    m3uTab.set_name("welcome-tab-m3u");
    xtreamTab.set_name("welcome-tab-xtream");
    tabs.set_halign(Gtk::ALIGN_CENTER);
    tabs.pack_start(m3uTab, false, false);
    tabs.pack_start(xtreamTab, false, false);
    column.pack_start(tabs, false, false);

    restore.set_name("welcome-restore");
    restore.set_relief(Gtk::RELIEF_NONE);
    restore.get_style_context()->add_class("valdora-welcome-outline");
    restore.signal_clicked().connect([this] { _restoreFromBackup().detach(); });
    quickSetup.set_name("welcome-quick-setup");
    quickSetup.set_relief(Gtk::RELIEF_NONE);
    quickSetup.get_style_context()->add_class("valdora-welcome-outline");
    quickSetup.signal_clicked().connect([this] { openQuickSetup(); });
    actions.set_homogeneous(true);
    actions.pack_start(quickSetup, true, true);
    if (!isEdit) {
        actions.pack_start(restore, true, true);
    }
    column.pack_start(actions, false, false);
}

// The M3U and Xtream rows; only the selected tab's rows are shown.
void WelcomeScreen::Impl::buildFields() {
    m3u.entry.set_input_purpose(Gtk::INPUT_PURPOSE_URL);
    // The file picker is a button of its own beside the link, so that Tab reaches it.
    pickFile.set_name("welcome-pick-m3u");
    pickFile.set_relief(Gtk::RELIEF_NONE);
    pickIcon.set_from_icon_name("folder-open-symbolic", Gtk::ICON_SIZE_BUTTON);
    pickFile.add(pickIcon);
    pickFile.get_style_context()->add_class("valdora-welcome-pick-file");
    m3u.box.remove(m3u.entry);
    m3uLine.pack_start(m3u.entry, true, true);
    m3uLine.pack_start(pickFile, false, false);
    m3u.box.pack_start(m3uLine, false, false);
    server.entry.set_input_purpose(Gtk::INPUT_PURPOSE_URL);
    password.entry.set_invisible_char(U'\u2022');
    showPassword();
    firstXtreamRow.set_homogeneous(true);
    firstXtreamRow.pack_end(server.box, true, true);
    secondXtreamRow.set_homogeneous(true);
    secondXtreamRow.pack_start(username.box, true, true);
    secondXtreamRow.pack_start(password.box, true, true);
    xtreamRows.pack_start(firstXtreamRow, false, false);
    xtreamRows.pack_start(secondXtreamRow, false, false);
    m3uRows.pack_start(name.box, false, false);
    m3uRows.pack_start(m3u.box, false, false);
    column.pack_start(m3uRows, false, false);
    column.pack_start(xtreamRows, false, false);
    // The tab rows are shown and hidden by selectTab alone: a later show_all of the screen
    // leaves them as they are, and what lies inside them is shown here once.
    for (Gtk::Box* rows : {&m3uRows, &xtreamRows}) {
        rows->set_no_show_all(true);
        for (Gtk::Widget* row : rows->get_children()) {
            row->show_all();
        }
    }
}

// Enter moves on to the next field of the tab and saves from its last one; the folder button
// picks a playlist file and the password's icon shows or hides the password.
void WelcomeScreen::Impl::connectFieldKeys() {
    name.entry.signal_activate().connect(
        [this] { (isXtream ? server.entry : m3u.entry).grab_focus(); });
    server.entry.signal_activate().connect([this] { username.entry.grab_focus(); });
    username.entry.signal_activate().connect([this] { password.entry.grab_focus(); });
    for (Gtk::Entry* last : {&m3u.entry, &password.entry}) {
        last->signal_activate().connect([this] {
            if (Gtk::Window* w = window()) {
                w->unset_focus();
            }
            self.save().detach();
        });
    }
    pickFile.signal_clicked().connect([this] { _pickM3uFile().detach(); });
    password.entry.signal_icon_press().connect(
        [this](Gtk::EntryIconPosition position, const GdkEventButton*) {
            if (position == Gtk::ENTRY_ICON_SECONDARY) {
                obscurePassword = !obscurePassword;
                showPassword();
            }
        });
}

// The personalisation tile, the save button and the single-stream button.
void WelcomeScreen::Impl::buildSaveRows() {
    personalize.set_name("welcome-personalize");
    personalize.set_relief(Gtk::RELIEF_NONE);
    personalize.get_style_context()->add_class("valdora-welcome-personalize");
    personalize.get_style_context()->add_provider(tileStyle,
                                                  GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
    tileText.set_xalign(0);
    tileRow.pack_start(tileIcon, false, false);
    tileRow.pack_start(tileText, true, true);
    tileRow.pack_start(tileLock, false, false);
    tileRow.pack_start(tileChevron, false, false);
    tileChevron.setColor(Gdk::RGBA("#94A3B8"));
    tileLock.set_no_show_all(true);
    personalize.add(tileRow);
    personalize.signal_clicked().connect([this] { _personalize().detach(); });
    column.pack_start(personalize, false, false);

    saveButton.set_name("welcome-save");
    engine::makePrimaryButton(saveButton);
    saveButton.get_style_context()->add_class("valdora-tall-button");
    saveButton.signal_clicked().connect([this] { self.save().detach(); });
    play.set_name("welcome-play");
    play.set_size_request(48, 48);
    play.add(playIcon);
    playIcon.setColor(widgets::palette::amber());
    play.get_style_context()->add_class("valdora-welcome-play");
    play.signal_clicked().connect([this] { _showSingleStreamDialog().detach(); });
    saveRow.pack_start(saveButton, true, true);
    saveRow.pack_start(play, false, false);
    column.pack_start(saveRow, false, false);
}

// The corner: a back arrow while editing or while the page lies on top of another route,
// otherwise the logo beside the title. The arrow asks the navigator, so it does what Escape
// does.
void WelcomeScreen::Impl::placeCorner() {
    engine::Navigator* navigator = engine::Navigator::of(self);
    bool onTop = navigator && navigator->depth() > 1 && navigator->top() == &self;
    bool wantsBack = isEdit || onTop;
    logo.set_visible(!wantsBack);
    if (wantsBack == static_cast<bool>(back)) {
        return;
    }
    if (wantsBack) {
        back = std::make_unique<widgets::TvBackButton>(Gdk::RGBA("white"));
        back->set_name("welcome-back");
        corner.pack_start(*back, false, false);
        corner.reorder_child(*back, 0);
        back->show_all();
    } else {
        corner.remove(*back);
        back.reset();
    }
}

void WelcomeScreen::Impl::applyTexts() {
    m3uTab.set_label(t("m3u_tab"));
    xtreamTab.set_label(t("xtream_tab"));
    restore.set_label(t("restore_from_backup"));
    quickSetup.set_label(t("qr_quick_setup_button"));
    name.label.set_text(t("profile_name_hint"));
    m3u.label.set_text(t("m3u_link"));
    pickFile.set_tooltip_text(t("pick_m3u_file"));
    pickFile.get_accessible()->set_name(t("pick_m3u_file"));
    server.label.set_text(t("xtream_server"));
    server.entry.set_placeholder_text(t("xtream_server_hint"));
    username.label.set_text(t("xtream_username"));
    password.label.set_text(t("xtream_password"));
    tileText.set_text(t("personalize_profile"));
    saveButton.set_label(t("save_and_start"));
    play.set_tooltip_text(t("play_single_stream"));
    play.get_accessible()->set_name(t("play_single_stream"));
    for (Field* field : {&name, &m3u, &server, &username, &password}) {
        field->entry.get_accessible()->set_name(field->label.get_text());
    }
}

void WelcomeScreen::Impl::selectTab(bool xtream) {
    isXtream = xtream;
    m3uTab.setSelected(!xtream);
    xtreamTab.setSelected(xtream);
    // The name field sits in the first row of whichever tab is shown.
    if (Gtk::Container* parent = name.box.get_parent()) {
        parent->remove(name.box);
    }
    if (xtream) {
        firstXtreamRow.pack_start(name.box, true, true);
        firstXtreamRow.reorder_child(name.box, 0);
    } else {
        m3uRows.pack_start(name.box, false, false);
        m3uRows.reorder_child(name.box, 0);
    }
    name.box.show_all();
    m3uRows.set_visible(!xtream);
    xtreamRows.set_visible(xtream);
}

void WelcomeScreen::Impl::showPassword() {
    password.entry.set_visibility(!obscurePassword);
    password.entry.set_icon_from_icon_name(
        obscurePassword ? "view-conceal-symbolic" : "view-reveal-symbolic",
        Gtk::ENTRY_ICON_SECONDARY);
}

void WelcomeScreen::Impl::refreshTile() {
    const core::ProfileIcon& icon = core::kProfileIcons[static_cast<std::size_t>(iconIndex)];
    core::ProfileColor colour = core::kProfilePalette[static_cast<std::size_t>(colorIndex)];
    tileIcon.setGlyph({icon.glyph, icon.codePoint});
    tileIcon.setColor(rgba(colour));
    tileLock.setColor(rgba(colour));
    tileLock.set_visible(!pin.empty());
    tileStyle->load_from_data("button { background-color: " + cssColour(colour, 0.14) +
                              "; border-color: " + cssColour(colour, 1) + "; }");
}

ProfileForm WelcomeScreen::Impl::form() const {
    return ProfileForm{isXtream,
                       name.entry.get_text(),
                       m3u.entry.get_text(),
                       server.entry.get_text(),
                       username.entry.get_text(),
                       password.entry.get_text()};
}

WelcomeScreen::WelcomeScreen(std::optional<std::string> editUrl)
    : m_impl(std::make_unique<Impl>(*this, std::move(editUrl))) {
    m_impl->build();
    show_all();
    if (m_impl->isEdit) {
        m_impl->_fillForm().detach();
    }
}

WelcomeScreen::~WelcomeScreen() = default;

void WelcomeScreen::rebuild() {
    m_impl->applyTexts();
}

engine::BackAnswer WelcomeScreen::onBack() {
    if (!m_impl->isEdit) {
        return engine::BackAnswer::Leave;
    }
    m_impl->openProfileManager();
    return engine::BackAnswer::Stay;
}

const std::optional<std::string>& WelcomeScreen::editUrl() const {
    return m_impl->editUrl;
}

bool WelcomeScreen::isXtream() const {
    return m_impl->isXtream;
}

platform::Task<void> WelcomeScreen::save() {
    return m_impl->_save();
}

platform::Task<void> WelcomeScreen::usePlaylistFile(std::string path) {
    return m_impl->_usePlaylistFile(std::move(path));
}

}  // namespace valdora::profiles

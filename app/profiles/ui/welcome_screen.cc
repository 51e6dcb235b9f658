#include "app/profiles/ui/welcome_screen.h"

#include <exception>
#include <utility>
#include <vector>

#include "app/core/http_overrides_native.h"
#include "app/core/localisation.h"
#include "app/core/profile_appearance.h"
#include "app/core/stored_url.h"
#include "app/core/ui/app_logo.h"
#include "app/core/ui/backup_file_dialog.h"
#include "app/core/ui/file_picker.h"
#include "app/core/ui/personalization_sheet.h"
#include "app/profiles/playlist_file.h"
#include "app/profiles/profile_form.h"
#include "app/profiles/profile_list.h"
#include "app/profiles/single_stream.h"
#include "app/routes.h"
#include "app/widgets/tv_back_button.h"
#include "engine/focus.h"
#include "engine/material_icon.h"
#include "engine/overlays.h"
#include "engine/primary_button.h"
#include "platform/log.h"
#include "platform/settings_store.h"
#include "platform/text.h"

namespace valdora::profiles {
namespace {

using core::t;

constexpr int kColumnWidth = 600;

void addCss(Gtk::Widget& widget, const std::string& css) {
    auto provider = Gtk::CssProvider::create();
    provider->load_from_data(css);
    widget.get_style_context()->add_provider(provider, GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
}

std::string rgbaText(core::ProfileColor colour, const char* alpha) {
    return "rgba(" + std::to_string(colour.red()) + "," + std::to_string(colour.green()) + "," +
           std::to_string(colour.blue()) + "," + alpha + ")";
}

Gdk::RGBA rgba(core::ProfileColor colour) {
    Gdk::RGBA value;
    value.set_rgba(colour.red() / 255.0, colour.green() / 255.0, colour.blue() / 255.0, 1.0);
    return value;
}

constexpr const char* kFieldCss =
    "entry { background-image: none; background-color: #1E293B; color: #F1F5F9;"
    " border: 1.5px solid transparent; border-radius: 10px; padding: 8px; box-shadow: none; }"
    " entry:focus { border-color: #FFC107; }"
    " entry image { color: #94A3B8; }";
constexpr const char* kButtonFocusCss = "button:focus { box-shadow: 0 0 0 3px white; }";

// One of the two tabs: amber with a black bold label when selected, dimmed otherwise.
class TabChip : public Gtk::Button {
public:
    explicit TabChip(std::function<void()> onTap) : m_onTap(std::move(onTap)) {
        set_relief(Gtk::RELIEF_NONE);
        set_can_focus(true);
        addCss(*this,
               "button { border-radius: 18px; padding: 6px 18px; background-image: none;"
               " background-color: transparent; color: rgba(241,245,249,0.6); border: none;"
               " box-shadow: none; transition: all 200ms ease-out; }"
               " button label { font-size: 12px; }"
               " button.selected { background-color: #FFC107; color: black; }"
               " button.selected label { font-weight: bold; }"
               " button:focus { box-shadow: 0 0 0 2px white; }");
    }
    void setSelected(bool selected) {
        if (selected) {
            get_style_context()->add_class("selected");
        } else {
            get_style_context()->remove_class("selected");
        }
    }

protected:
    void on_clicked() override { m_onTap(); }

private:
    std::function<void()> m_onTap;
};

// A labelled one-line field with a small grey icon before its text.
struct Field {
    Gtk::Box box{Gtk::ORIENTATION_VERTICAL, 4};
    Gtk::Label label;
    Gtk::Entry entry;

    Field(const char* name, const char* iconName) {
        entry.set_name(name);
        entry.set_icon_from_icon_name(iconName, Gtk::ENTRY_ICON_PRIMARY);
        entry.set_activates_default(false);
        addCss(entry, kFieldCss);
        label.set_xalign(0);
        addCss(label, "label { color: #94A3B8; font-size: 12px; }");
        box.pack_start(label, false, false);
        box.pack_start(entry, false, false);
    }
};

}  // namespace

struct WelcomeScreen::Impl {
    explicit Impl(WelcomeScreen& screen, std::optional<std::string> editUrl)
        : self(screen), editUrl(std::move(editUrl)), isEdit(this->editUrl.has_value()) {}

    WelcomeScreen& self;
    std::optional<std::string> editUrl;
    bool isXtream = false;
    bool obscurePassword = true;
    bool isEdit = false;
    int iconIndex = 0;
    int colorIndex = 0;
    std::string pin;
    bool pinIsHashed = false;

    Gtk::ScrolledWindow scroller;
    Gtk::Box column{Gtk::ORIENTATION_VERTICAL, 16};
    Gtk::Box corner{Gtk::ORIENTATION_HORIZONTAL, 8};
    std::unique_ptr<home::TvBackButton> back;
    core::AppLogo logo{24};
    Gtk::Label title;
    Gtk::Box tabs{Gtk::ORIENTATION_HORIZONTAL, 8};
    TabChip m3uTab{[this] { selectTab(false); }};
    TabChip xtreamTab{[this] { selectTab(true); }};
    Gtk::Box actions{Gtk::ORIENTATION_HORIZONTAL, 8};
    Gtk::Button restore;
    Gtk::Button quickSetup;
    Field name{"welcome-name", "avatar-default-symbolic"};
    Field m3u{"welcome-m3u", "insert-link-symbolic"};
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
    engine::MaterialIcon tileLock{{"lock", 0xE897}, 18};
    engine::MaterialIcon tileChevron{{"chevron_right", 0xE5CC}, 22};
    Glib::RefPtr<Gtk::CssProvider> tileStyle = Gtk::CssProvider::create();
    Gtk::Box saveRow{Gtk::ORIENTATION_HORIZONTAL, 12};
    Gtk::Button saveButton;
    Gtk::Button play;
    engine::MaterialIcon playIcon{{"play_arrow", 0xE037}, 26};

    // Still in a window: a route inside another route outlives its screen only in memory.
    bool shown() const {
        return self.alive() && dynamic_cast<const Gtk::Window*>(self.get_toplevel()) != nullptr;
    }
    Gtk::Window* window() const { return dynamic_cast<Gtk::Window*>(self.get_toplevel()); }

    void build() {
        self.set_name("welcome-screen");
        // The page paints its own background: shown inside the first route or pushed over
        // another screen, it looks the same.
        addCss(self, "box { background-color: #0F172A; }");
        scroller.set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
        scroller.set_vexpand(true);
        column.set_size_request(kColumnWidth, -1);
        column.set_halign(Gtk::ALIGN_CENTER);
        column.set_margin_top(24);
        column.set_margin_bottom(24);

        corner.set_halign(Gtk::ALIGN_START);
        logo.set_name("welcome-logo");
        logo.set_no_show_all(true);
        corner.pack_start(logo, false, false);
        title.set_text("VALDORA IPTV");
        addCss(title, "label { font-weight: bold; font-size: 18px; color: #FFC107; }");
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
        addCss(restore, std::string("button { border: 1px solid #475569; border-radius: 10px; }") +
                            kButtonFocusCss);
        restore.signal_clicked().connect([this] { _restoreFromBackup().detach(); });
        quickSetup.set_name("welcome-quick-setup");
        quickSetup.set_relief(Gtk::RELIEF_NONE);
        addCss(quickSetup,
               std::string("button { border: 1px solid #475569; border-radius: 10px; }") +
                   kButtonFocusCss);
        quickSetup.signal_clicked().connect([this] {
            if (engine::Navigator* navigator = engine::Navigator::of(self)) {
                navigator->push(routes::qrSetup());
            }
        });
        actions.set_homogeneous(true);
        actions.pack_start(quickSetup, true, true);
        if (!isEdit) {
            actions.pack_start(restore, true, true);
        }
        column.pack_start(actions, false, false);

        m3u.entry.set_input_purpose(Gtk::INPUT_PURPOSE_URL);
        m3u.entry.set_icon_from_icon_name("folder-open-symbolic", Gtk::ENTRY_ICON_SECONDARY);
        m3u.entry.signal_icon_press().connect(
            [this](Gtk::EntryIconPosition position, const GdkEventButton*) {
                if (position == Gtk::ENTRY_ICON_SECONDARY) {
                    _pickM3uFile().detach();
                }
            });
        server.entry.set_input_purpose(Gtk::INPUT_PURPOSE_URL);
        password.entry.set_invisible_char(U'\u2022');
        password.entry.signal_icon_press().connect(
            [this](Gtk::EntryIconPosition position, const GdkEventButton*) {
                if (position == Gtk::ENTRY_ICON_SECONDARY) {
                    obscurePassword = !obscurePassword;
                    showPassword();
                }
            });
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

        personalize.set_name("welcome-personalize");
        personalize.set_relief(Gtk::RELIEF_NONE);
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
        addCss(saveButton, "button { padding: 12px; }");
        saveButton.signal_clicked().connect([this] { self.save().detach(); });
        play.set_name("welcome-play");
        play.set_size_request(48, 48);
        play.add(playIcon);
        playIcon.setColor(Gdk::RGBA("#FFC107"));
        addCss(play, std::string("button { border: 1px solid #FFC107; border-radius: 10px; }") +
                         kButtonFocusCss);
        play.signal_clicked().connect([this] { _showSingleStreamDialog().detach(); });
        saveRow.pack_start(saveButton, true, true);
        saveRow.pack_start(play, false, false);
        column.pack_start(saveRow, false, false);

        scroller.add(column);
        self.pack_start(scroller, true, true);
        self.signal_map().connect([this] { placeCorner(); });
        selectTab(false);
        refreshTile();
        applyTexts();
    }

    // The corner: a back arrow while editing or while the page lies on top of another route,
    // otherwise the logo beside the title. The arrow asks the navigator, so it does what Escape
    // does.
    void placeCorner() {
        engine::Navigator* navigator = engine::Navigator::of(self);
        bool onTop = navigator && navigator->depth() > 1 && navigator->top() == &self;
        bool wantsBack = isEdit || onTop;
        logo.set_visible(!wantsBack);
        if (wantsBack == static_cast<bool>(back)) {
            return;
        }
        if (wantsBack) {
            back = std::make_unique<home::TvBackButton>(Gdk::RGBA("white"));
            back->set_name("welcome-back");
            corner.pack_start(*back, false, false);
            corner.reorder_child(*back, 0);
            back->show_all();
        } else {
            corner.remove(*back);
            back.reset();
        }
    }

    // Leaving the editor: the profile manager takes its place, where the user edits, switches
    // or adds profiles, and from which any profile's dashboard opens again.
    void openProfileManager() {
        if (engine::Navigator* navigator = engine::Navigator::of(self)) {
            navigator->replace(routes::profileManager());
        }
    }

    void applyTexts() {
        m3uTab.set_label(t("m3u_tab"));
        xtreamTab.set_label(t("xtream_tab"));
        restore.set_label(t("restore_from_backup"));
        quickSetup.set_label(t("qr_quick_setup_button"));
        name.label.set_text(t("profile_name_hint"));
        m3u.label.set_text(t("m3u_link"));
        m3u.entry.set_icon_tooltip_text(t("pick_m3u_file"), Gtk::ENTRY_ICON_SECONDARY);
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

    void selectTab(bool xtream) {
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

    void showPassword() {
        password.entry.set_visibility(!obscurePassword);
        password.entry.set_icon_from_icon_name(
            obscurePassword ? "view-conceal-symbolic" : "view-reveal-symbolic",
            Gtk::ENTRY_ICON_SECONDARY);
    }

    void refreshTile() {
        const core::ProfileIcon& icon = core::kProfileIcons[static_cast<std::size_t>(iconIndex)];
        core::ProfileColor colour = core::kProfilePalette[static_cast<std::size_t>(colorIndex)];
        tileIcon.setGlyph({icon.glyph, icon.codePoint});
        tileIcon.setColor(rgba(colour));
        tileLock.setColor(rgba(colour));
        tileLock.set_visible(!pin.empty());
        tileStyle->load_from_data(
            "button { background-image: none; background-color: " + rgbaText(colour, "0.14") +
            "; border: 1.5px solid " + rgbaText(colour, "1") +
            "; border-radius: 12px; padding: 12px; } " + kButtonFocusCss);
    }

    ProfileForm form() const {
        return ProfileForm{isXtream,
                           name.entry.get_text(),
                           m3u.entry.get_text(),
                           server.entry.get_text(),
                           username.entry.get_text(),
                           password.entry.get_text()};
    }

    void showError(const std::string& key) {
        engine::showSnackBar(self, t(key), engine::SnackColour::Red);
    }

    // A stored list that cannot be read is never written over; the user is told why nothing
    // was saved.
    void refuseUnreadableList(const std::exception& error) {
        platform::log(std::string("[Profil] Profil listesi okunamadı, kaydedilmedi: ") +
                      error.what());
        showError("profile_list_unreadable");
    }

    platform::Task<void> _fillForm() {
        platform::Lifetime::Watch watch = self.watch();
        auto firstFrame = platform::sleepFor(0);
        co_await firstFrame;
        if (!watch.alive() || !shown()) {
            co_return;
        }
        std::vector<core::ProfileRecord> profiles;
        try {
            profiles = readProfileList();
        } catch (const ProfileListUnreadable& error) {
            platform::log(std::string("[Profil] Profil listesi okunamadı: ") + error.what());
            co_return;
        }
        EditFill fill = fillFromProfile(profiles, *editUrl);
        if (fill.found) {
            name.entry.set_text(fill.name);
            iconIndex = fill.iconIndex;
            colorIndex = fill.colorIndex.value_or(colorIndex);
            if (!fill.pinHash.empty()) {
                pin = fill.pinHash;
                pinIsHashed = true;
            }
            refreshTile();
        }
        if (fill.isXtream) {
            server.entry.set_text(fill.server);
            username.entry.set_text(fill.username);
            password.entry.set_text(fill.password);
        } else {
            m3u.entry.set_text(fill.m3uUrl);
        }
        selectTab(fill.isXtream);
    }

    void apply(const core::PersonalizationResult& chosen) {
        iconIndex = chosen.iconIndex;
        colorIndex = chosen.colorIndex;
        pin = chosen.pin;
        pinIsHashed = chosen.pinIsHashed;
        refreshTile();
    }

    platform::Task<void> _personalize() {
        platform::Lifetime::Watch watch = self.watch();
        auto sheet = core::_showPersonalizationSheet(self, colorIndex, iconIndex, pin, pinIsHashed);
        std::optional<core::PersonalizationResult> chosen = co_await sheet;
        if (watch.alive() && shown() && chosen) {
            apply(*chosen);
        }
    }

    platform::Task<void> _save() {
        platform::Lifetime::Watch watch = self.watch();
        FormCheck check = checkProfileForm(form());
        if (check.outcome == FormCheck::Outcome::Refused) {
            showError(check.messageKey);
            co_return;
        }
        if (check.outcome == FormCheck::Outcome::Incomplete) {
            co_return;
        }
        try {
            (void)profileListToUpdate();
        } catch (const ProfileListUnreadable& error) {
            refuseUnreadableList(error);
            co_return;
        }
        if (!isEdit) {
            auto sheet =
                core::_showPersonalizationSheet(self, colorIndex, iconIndex, pin, pinIsHashed);
            std::optional<core::PersonalizationResult> chosen = co_await sheet;
            if (!watch.alive() || !shown()) {
                co_return;
            }
            if (chosen) {
                apply(*chosen);
            }
        }
        core::ProfileRecord record = buildProfileRecord(check.name, check.profileUrl, iconIndex,
                                                        colorIndex, storedPin(pin, pinIsHashed));
        const std::string scrambled = record["url"];
        std::vector<core::ProfileRecord> written;
        try {
            written = updateProfileListAndActive(
                [&](std::vector<core::ProfileRecord>& profiles) {
                    placeProfile(profiles, record, editUrl);
                },
                scrambled);
        } catch (const ProfileListUnreadable& error) {
            refuseUnreadableList(error);
            co_return;
        } catch (const ProfileListNotSaved& error) {
            platform::log(std::string("[Profil] ") + error.what());
            showError("profile_not_saved");
            co_return;
        }
        core::_syncAllowedHosts(written);
        if (!shown()) {
            co_return;
        }
        if (engine::Navigator* navigator = engine::Navigator::of(self)) {
            navigator->replace(routes::dashboard(check.profileUrl));
        }
    }

    platform::Task<void> _pickM3uFile() {
        platform::Lifetime::Watch watch = self.watch();
        std::string path;
        std::string failure;
        try {
            auto dialog = core::filePicker().pickFileToOpen(window(), t("pick_m3u_file"));
            path = co_await dialog;
        } catch (const std::exception& error) {
            failure = error.what();
        }
        if (!failure.empty()) {
            platform::log("[FilePicker] hata: " + failure);
        }
        if (!watch.alive() || !shown()) {
            co_return;
        }
        if (!failure.empty()) {
            engine::showSnackBar(self, t("file_pick_error"), engine::SnackColour::Red);
            co_return;
        }
        if (path.empty()) {
            co_return;
        }
        auto taken = self.usePlaylistFile(std::move(path));
        co_await taken;
    }

    platform::Task<void> _usePlaylistFile(std::string path) {
        platform::Lifetime::Watch watch = self.watch();
        auto check = platform::onWorker([path] { return playlistFileAccepted(path); });
        bool accepted = co_await check;
        if (!watch.alive() || !shown()) {
            co_return;
        }
        if (!accepted) {
            engine::showSnackBar(self, t("file_not_m3u"), engine::SnackColour::Orange);
            co_return;
        }
        std::string uri = fileUriOfPath(path);
        if (!uri.empty()) {
            m3u.entry.set_text(uri);
        }
    }

    std::unique_ptr<Gtk::Widget> singleStreamSheet() {
        auto content = std::make_unique<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 12);
        content->set_name("single-stream");
        content->set_size_request(kColumnWidth, -1);
        auto* handle = Gtk::manage(new Gtk::Box());
        handle->set_size_request(40, 4);
        handle->set_halign(Gtk::ALIGN_CENTER);
        addCss(*handle, "box { background-color: #475569; border-radius: 2px; }");
        auto* titleRow = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 8));
        auto* icon = Gtk::manage(new engine::MaterialIcon(engine::kPlayCircle, 22));
        icon->setColor(Gdk::RGBA("#FFC107"));
        auto* heading = Gtk::manage(new Gtk::Label(t("play_single_stream")));
        heading->get_style_context()->add_class("valdora-dialog-title");
        titleRow->pack_start(*icon, false, false);
        titleRow->pack_start(*heading, false, false);
        auto* inputRow = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 8));
        auto* address = Gtk::manage(new Gtk::Entry());
        address->set_name("single-stream-url");
        address->set_placeholder_text("https://.../stream.m3u8");
        address->set_input_purpose(Gtk::INPUT_PURPOSE_URL);
        addCss(*address, kFieldCss);
        auto submit = [address] {
            engine::closeOverlay(*address, platform::text::trim(std::string(address->get_text())));
        };
        address->signal_activate().connect(submit);
        address->signal_map().connect([address] { address->grab_focus(); });
        auto* go = Gtk::manage(new Gtk::Button(t("play")));
        go->set_name("single-stream-play");
        engine::makePrimaryButton(*go);
        go->signal_clicked().connect(submit);
        inputRow->pack_start(*address, true, true);
        inputRow->pack_start(*go, false, false);
        auto* cancel = Gtk::manage(new Gtk::Button(t("cancel")));
        cancel->set_name("single-stream-cancel");
        cancel->set_relief(Gtk::RELIEF_NONE);
        cancel->set_halign(Gtk::ALIGN_END);
        engine::addFocusStyles(*cancel, engine::FocusRing | engine::FocusText);
        cancel->signal_clicked().connect([cancel] { engine::dismissOverlay(*cancel); });
        content->pack_start(*handle, false, false);
        content->pack_start(*titleRow, false, false);
        content->pack_start(*inputRow, false, false);
        content->pack_start(*cancel, false, false);
        content->show_all();
        return content;
    }

    platform::Task<void> _showSingleStreamDialog() {
        platform::Lifetime::Watch watch = self.watch();
        auto sheet = engine::showBottomSheet<std::string>(self, singleStreamSheet());
        std::optional<std::string> typed = co_await sheet;
        if (!watch.alive() || !shown() || !typed || typed->empty()) {
            co_return;
        }
        if (!isHttpAddress(*typed)) {
            showError("invalid_m3u_url");
            co_return;
        }
        std::string host = addressHost(*typed);
        core::updateAllowedHosts(host.empty() ? std::vector<std::string>{}
                                              : std::vector<std::string>{host});
        if (engine::Navigator* navigator = engine::Navigator::of(self)) {
            std::vector<catalogue::ChannelRecord> entries{
                singleStreamRecord(*typed, t("single_stream_label"))};
            navigator->push(routes::player(std::move(entries), 0));
        }
    }

    platform::Task<void> _restoreFromBackup() {
        platform::Lifetime::Watch watch = self.watch();
        bool failed = false;
        std::string target;
        try {
            auto picked = core::_pickAndApplyBackupFile(window(), t("restore_from_backup"));
            bool applied = co_await picked;
            if (!applied || !watch.alive() || !shown()) {
                co_return;
            }
            target = restoredProfileUrl();
        } catch (const std::exception& error) {
            platform::log(std::string("[Backup] WelcomeScreen import hatası: ") + error.what());
            failed = true;
        }
        if (!watch.alive() || !shown()) {
            co_return;
        }
        if (failed) {
            showError("import_error");
            co_return;
        }
        if (target.empty()) {
            co_return;
        }
        if (engine::Navigator* navigator = engine::Navigator::of(self)) {
            navigator->pushAndRemoveAll(routes::dashboard(target, true));
        }
    }
};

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

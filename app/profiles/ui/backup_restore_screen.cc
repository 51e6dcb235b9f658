/*
 * Shows two cards, one that exports the settings to a file and one that imports them, each with a
 * button that runs a coroutine. Both operations share one busy flag, which disables both buttons
 * and swaps their labels for spinners, so one cannot start while the other is marked as running.
 * After each wait the coroutines check that the screen is still alive before touching its widgets.
 * Errors are logged and end in a red message; a cancelled dialog ends without one.
 */
#include "app/profiles/ui/backup_restore_screen.h"

#include <exception>
#include <string>

#include "app/base/localisation.h"
#include "app/catalogue/channel_cache.h"
#include "app/core/backup_payload.h"
#include "app/profiles/backup_file.h"
#include "app/profiles/ui/backup_file_dialog.h"
#include "app/profiles/ui/file_picker.h"
#include "app/widgets/page_bar.h"
#include "app/widgets/palette.h"
#include "engine/focus.h"
#include "engine/material_icon.h"
#include "engine/overlays.h"
#include "engine/primary_button.h"
#include "platform/log.h"

namespace valdora::profiles {

using base::t;

namespace {

// Gives null when the widget is not inside a window, because get_toplevel then returns some other
// widget and the cast fails.
Gtk::Window* windowOf(Gtk::Widget& widget) {
    return dynamic_cast<Gtk::Window*>(widget.get_toplevel());
}

}  // namespace

BackupRestoreScreen::BackupRestoreScreen() {
    set_name("backup-restore-screen");
    build();
}

BackupRestoreScreen::~BackupRestoreScreen() = default;

void BackupRestoreScreen::rebuild() {
    build();
}

// Builds one card and stores its button, label and spinner in `parts`, which setBusy uses later.
// The title text serves as heading, button label and accessible name alike.
Gtk::Widget* BackupRestoreScreen::card(const char* icon, unsigned codePoint, const char* titleKey,
                                       const char* descriptionKey, CardButton& parts) {
    auto* box = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 10));
    box->get_style_context()->add_class("valdora-backup-card");
    auto* head = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 12));
    auto* glyph = Gtk::manage(new engine::MaterialIcon({icon, codePoint}, 28));
    glyph->setColor(widgets::palette::amber());
    head->pack_start(*glyph, false, false);
    auto* title = Gtk::manage(new Gtk::Label(base::t(titleKey)));
    title->set_xalign(0);
    title->get_style_context()->add_class("valdora-backup-card-title");
    head->pack_start(*title, true, true);
    box->pack_start(*head, false, false);
    auto* text = Gtk::manage(new Gtk::Label(t(descriptionKey)));
    text->set_xalign(0);
    text->set_line_wrap(true);
    text->get_style_context()->add_class("valdora-backup-card-text");
    box->pack_start(*text, false, false);

    parts.button = Gtk::manage(new Gtk::Button());
    parts.button->get_accessible()->set_name(t(titleKey));
    engine::makePrimaryButton(*parts.button);
    parts.button->get_style_context()->add_class("valdora-card-button");
    auto* inside = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 0));
    inside->set_halign(Gtk::ALIGN_CENTER);
    parts.label = Gtk::manage(new Gtk::Label(t(titleKey)));
    parts.spinner = Gtk::manage(new Gtk::Spinner());
    // Keeps the show_all in build from revealing the spinner; only setBusy decides when it is
    // visible.
    parts.spinner->set_no_show_all(true);
    inside->pack_start(*parts.label, false, false);
    inside->pack_start(*parts.spinner, false, false);
    parts.button->add(*inside);
    box->pack_start(*parts.button, false, false);
    return box;
}

void BackupRestoreScreen::build() {
    // Destroying the old children leaves the pointers in m_export and m_import dangling until the
    // two card calls below fill them again, so nothing may call setBusy in between.
    for (Gtk::Widget* child : get_children()) {
        gtk_widget_destroy(child->gobj());
    }
    pack_start(*widgets::pageBar(*widgets::pageTitle(base::t("backup_restore"))), false, false);
    auto* scroller = Gtk::manage(new Gtk::ScrolledWindow());
    scroller->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
    scroller->set_vexpand(true);
    auto* list = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 16));
    list->set_margin_start(20);
    list->set_margin_end(20);
    list->set_margin_top(12);
    list->set_margin_bottom(20);
    list->pack_start(*card("upload", 0xF09B, "export_settings", "export_settings_desc", m_export),
                     false, false);
    list->pack_start(*card("download", 0xF090, "import_settings", "import_settings_desc", m_import),
                     false, false);
    m_export.button->set_name("backup-export");
    m_import.button->set_name("backup-import");
    m_export.button->signal_clicked().connect([this] { exportSettings().detach(); });
    m_import.button->signal_clicked().connect([this] { importSettings().detach(); });
    scroller->add(*list);
    pack_start(*scroller, true, true);
    show_all();
    // A rebuild can happen while an export or import is waiting. The new buttons start out
    // enabled, so the current busy state is applied to them again, after show_all has made the
    // labels visible.
    setBusy(m_busy);
}

void BackupRestoreScreen::setBusy(bool busy) {
    m_busy = busy;
    for (CardButton* parts : {&m_export, &m_import}) {
        parts->button->set_sensitive(!busy);
        parts->label->set_visible(!busy);
        parts->spinner->set_visible(busy);
        if (busy) {
            parts->spinner->start();
        } else {
            parts->spinner->stop();
        }
    }
}

platform::Task<void> BackupRestoreScreen::exportSettings() {
    if (m_busy) {
        co_return;
    }
    platform::Lifetime::Watch watch = this->watch();
    setBusy(true);
    bool failed = false;
    try {
        // The backup text is made before the picker opens, so the file holds the settings as they
        // were at the click, and a failure here is reported without asking for a path first.
        const std::string text = backupFileText(core::_buildBackupPayload());
        auto picked = profiles::filePicker().pickSavePath(
            windowOf(*this), suggestedBackupFileName(catalogue::nowEpochMs()),
            base::t("export_settings"));
        const std::string path = co_await picked;
        // An empty path means the picker was cancelled: nothing is written and no message appears,
        // but the busy state is still cleared below.
        if (!path.empty()) {
            // The file is written even if the screen was closed while the picker was open; only
            // the message needs a live screen.
            writeBackupFile(path, text);
            if (watch.alive()) {
                engine::showSnackBar(*this, t("export_success"), engine::SnackColour::Green);
            }
        }
    } catch (const std::exception& error) {
        platform::log(std::string("[Backup] export hatası: ") + error.what());
        // The failure is only noted here, because the screen may be gone by now; the message waits
        // until the watch has been checked.
        failed = true;
    }
    if (!watch.alive()) {
        co_return;
    }
    if (failed) {
        engine::showSnackBar(*this, base::t("export_error"), engine::SnackColour::Red);
    }
    setBusy(false);
}

platform::Task<void> BackupRestoreScreen::importSettings() {
    if (m_busy) {
        co_return;
    }
    platform::Lifetime::Watch watch = this->watch();
    auto asked =
        engine::showDialog(*this, base::t("import_confirm_title"), base::t("import_confirm_body"),
                           {t("cancel"), t("import_settings")});
    std::optional<std::size_t> answer = co_await asked;
    // Answer 1 is the second label, the import itself. Cancel or no answer ends here, before the
    // busy state is set, so there is nothing to undo.
    if (answer != std::size_t{1} || !watch.alive()) {
        co_return;
    }
    setBusy(true);
    bool failed = false;
    bool applied = false;
    try {
        auto picked = profiles::_pickAndApplyBackupFile(windowOf(*this), t("import_settings"));
        // False means the file dialog was cancelled, while a file that cannot be read or applied
        // throws. The three endings stay apart this way: red message, green message, or none.
        applied = co_await picked;
    } catch (const std::exception& error) {
        platform::log(std::string("[Backup] import hatası: ") + error.what());
        failed = true;
    }
    if (!watch.alive()) {
        co_return;
    }
    if (failed) {
        engine::showSnackBar(*this, t("import_error"), engine::SnackColour::Red);
    } else if (applied) {
        engine::showSnackBar(*this, t("import_success"), engine::SnackColour::Green);
    }
    setBusy(false);
}

}  // namespace valdora::profiles

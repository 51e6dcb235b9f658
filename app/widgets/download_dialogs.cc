/*
 * Turns a screen into the set of hooks through which a download shows itself: one dialog follows
 * the transfer, another names the finished file, and failures go to a snack bar. The hooks share a
 * watch on the screen and a slot that holds the open progress dialog, so they can tell whether
 * their target still exists. Each dialog's content is built first and then moved into an overlay
 * layer. Apart from that, one process-wide hold keeps the screen awake between a start hook and an
 * end hook.
 */
#include "app/widgets/download_dialogs.h"

#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "app/base/localisation.h"
#include "app/media/download_wake_lock.h"
#include "app/widgets/download_progress_bar.h"
#include "app/widgets/icon_glyphs.h"
#include "engine/material_icon.h"
#include "engine/overlays.h"
#include "engine/screen_awake.h"

namespace valdora::widgets {

namespace {

using icons::kCheckCircle;
using icons::kClose;

// Not a static object: a hold still taken when the program ends is not withdrawn from static
// destructors, after the application is gone.
engine::ScreenAwake* g_downloadHold = nullptr;

// The modal progress dialog's content: the transfer's title, a bar and a status line that follow
// its progress and attempt, and the background and cancel buttons.
class ProgressContent : public ProgressDialogBox {
public:
    // The base class comes first and puts this box into the shared slot. The transfer is held by
    // shared pointer, so its title, progress and attempt stay readable as long as the dialog
    // lives, its destructor included.
    ProgressContent(std::shared_ptr<media::DownloadTransfer> transfer, std::function<void()> cancel,
                    std::shared_ptr<Gtk::Widget*> shown)
        : ProgressDialogBox(std::move(shown)),
          m_transfer(std::move(transfer)),
          m_cancel(std::move(cancel)) {
        set_name("download-progress");
        m_heading.set_text(base::t("downloading"));
        m_heading.set_xalign(0);
        m_heading.get_style_context()->add_class("valdora-dialog-title");
        m_title.set_text(m_transfer->title);
        m_title.set_xalign(0);
        // A long title is cut with an ellipsis on its single line, at about 40 characters, instead
        // of widening the dialog.
        m_title.set_ellipsize(Pango::ELLIPSIZE_END);
        m_title.set_single_line_mode(true);
        m_title.set_max_width_chars(40);
        m_status.set_name("download-status");
        m_status.set_xalign(0);

        m_backgroundButton.set_label(base::t("download_hide_background"));
        m_cancelButton.set_label(base::t("cancel"));
        m_cancelButton.get_style_context()->add_class("valdora-download-cancel");
        m_backgroundButton.signal_clicked().connect([this] {
            m_transfer->background = true;
            engine::dismissOverlay(*this);
        });
        m_cancelButton.signal_clicked().connect([this] {
            // Calling an empty std::function throws, so a dialog opened without a cancel action
            // just closes.
            if (m_cancel) {
                m_cancel();
            }
            engine::dismissOverlay(*this);
        });
        m_buttons.set_halign(Gtk::ALIGN_END);
        m_buttons.pack_start(m_backgroundButton, false, false);
        m_buttons.pack_start(m_cancelButton, false, false);

        pack_start(m_heading, false, false);
        pack_start(m_title, false, false);
        pack_start(m_bar, false, false);
        pack_start(m_status, false, false);
        pack_start(m_buttons, false, false);

        // Both listeners ignore the value they are handed and read progress and attempt afresh,
        // since the status text depends on the two together.
        m_progressListener =
            m_transfer->progress->listen([this](const media::DownloadProgress&) { showState(); });
        m_attemptListener = m_transfer->attempt.listen([this](const int&) { showState(); });
        // Shows the current state at once, without waiting for the next change of progress or
        // attempt.
        showState();
        show_all();
    }

    // However the dialog went, the engine has nothing left to close.
    ~ProgressContent() override { m_transfer->background = true; }

private:
    void showState() {
        media::DownloadProgress progress = m_transfer->progress->value();
        int attempt = m_transfer->attempt.value();
        m_bar.showProgress(progress);
        m_status.set_text(media::downloadStatusText(attempt, progress));
        auto style = m_status.get_style_context();
        // Attempt 0 shows the plain style and any retry the reconnecting one: going 0, 1, 2, 0
        // adds the class, leaves it as it is, then removes it. Adding a class twice or removing a
        // missing one does nothing in GTK.
        if (attempt >= 1) {
            style->add_class("valdora-download-reconnecting");
        } else {
            style->remove_class("valdora-download-reconnecting");
        }
    }

    std::shared_ptr<media::DownloadTransfer> m_transfer;
    std::function<void()> m_cancel;
    Gtk::Label m_heading;
    Gtk::Label m_title;
    DownloadProgressBar m_bar;
    Gtk::Label m_status;
    Gtk::Box m_buttons{Gtk::ORIENTATION_HORIZONTAL, 8};
    Gtk::Button m_backgroundButton;
    Gtk::Button m_cancelButton;
    // The two connections are declared last and so destroyed first, before the labels, the bar and
    // the transfer that showState() uses.
    media::ProgressNotifier::Connection m_progressListener;
    platform::Notifier<int>::Connection m_attemptListener;
};

// The completion dialog's content: a green check with the message, a close cross, and the
// name of the file written.
std::unique_ptr<Gtk::Widget> buildCompletion(const std::string& fileName) {
    auto box = std::make_unique<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 12);
    box->set_name("download-complete");
    auto* header = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 8));
    auto* check = Gtk::manage(new engine::MaterialIcon(kCheckCircle, 28));
    check->setColor(Gdk::RGBA("#43A047"));
    auto* message = Gtk::manage(new Gtk::Label(base::t("download_complete")));
    message->set_xalign(0);
    message->get_style_context()->add_class("valdora-dialog-title");
    auto* close = Gtk::manage(new Gtk::Button());
    close->set_relief(Gtk::RELIEF_NONE);
    close->add(*Gtk::manage(new engine::MaterialIcon(kClose, 20)));
    // The button holds only an icon, so screen readers need a name given to it.
    close->get_accessible()->set_name(base::t("close"));
    close->set_tooltip_text(base::t("close"));
    // The raw pointer is valid here because the handler belongs to the button's own signal and
    // cannot run after the button is gone.
    close->signal_clicked().connect([close] { engine::dismissOverlay(*close); });
    header->pack_start(*check, false, false);
    header->pack_start(*message, true, true);
    header->pack_start(*close, false, false);
    auto* file = Gtk::manage(new Gtk::Label(fileName));
    file->set_xalign(0);
    // Breaking inside words is allowed as well, because a file name may be long and have no
    // spaces.
    file->set_line_wrap(true);
    file->set_line_wrap_mode(Pango::WRAP_WORD_CHAR);
    file->set_max_width_chars(45);
    box->pack_start(*header, false, false);
    box->pack_start(*file, false, false);
    box->show_all();
    return box;
}

void openDialog(Gtk::Widget& from, std::unique_ptr<Gtk::Widget> content) {
    engine::detail::openLayer(from, engine::detail::LayerKind::Dialog, std::move(content), nullptr)
        .detach();
}

}  // namespace

media::DownloadContext downloadContextFor(engine::Screen& screen) {
    // The screen is only touched while its lifetime says it is still in the stack.
    auto watch = std::make_shared<platform::Lifetime::Watch>(screen.watch());
    engine::Screen* target = &screen;
    // One slot for each context, shared by the hooks and the dialog boxes. A box clears it on
    // destruction only if it still points at that box, so an older dialog going away does not hide
    // a newer one.
    auto shown = std::make_shared<Gtk::Widget*>(nullptr);

    media::DownloadContext context;
    context.mounted = [watch] { return watch->alive(); };
    context.openProgress = [watch, target, shown](std::shared_ptr<media::DownloadTransfer> transfer,
                                                  std::function<void()> cancel) {
        // With the screen gone no dialog opens, and the transfer pointer and the cancel action are
        // simply dropped.
        if (!watch->alive()) {
            return;
        }
        openDialog(*target, std::make_unique<ProgressContent>(std::move(transfer),
                                                              std::move(cancel), shown));
    };
    // Needs no look at the screen's lifetime: it depends on the slot alone, which is null once the
    // box has been destroyed.
    context.closeProgress = [shown] { closeShownProgress(shown); };
    context.showComplete = [watch, target](const std::string& fileName) {
        if (watch->alive()) {
            openDialog(*target, buildCompletion(fileName));
        }
    };
    context.showError = [watch, target](const std::string& message) {
        if (watch->alive()) {
            engine::showSnackBar(*target, message, engine::SnackColour::Red);
        }
    };
    return context;
}

void installDownloadWakeLock() {
    media::setWakeLockHooks({[] {
                                 // A second call while a hold exists takes no other one, so a
                                 // single release is enough. The label is looked up when the hold
                                 // is taken, not when the hooks are installed.
                                 if (!g_downloadHold) {
                                     g_downloadHold =
                                         new engine::ScreenAwake(base::t("downloading"));
                                 }
                             },
                             [] { delete std::exchange(g_downloadHold, nullptr); }});
}

}  // namespace valdora::widgets

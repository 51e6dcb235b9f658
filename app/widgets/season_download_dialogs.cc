/*
 * Builds the hooks through which a season download asks for confirmation, shows its progress and
 * reports its outcome over one screen. The hooks that open something there share a lifetime watch
 * and check it before they use the raw screen pointer. While the progress dialog is open, the
 * season's position and progress notifiers refresh it, and its buttons act on the season before
 * they dismiss the overlay. The summary is a separate dialog, built from the finished result and
 * awaited until it closes.
 */
#include "app/widgets/season_download_dialogs.h"

#include <memory>
#include <utility>

#include "app/base/localisation.h"
#include "app/widgets/download_confirm.h"
#include "app/widgets/download_dialogs.h"
#include "app/widgets/download_progress_bar.h"
#include "app/widgets/icon_glyphs.h"
#include "engine/material_icon.h"
#include "engine/overlays.h"

namespace valdora::widgets {

namespace {

using icons::kCheckCircle;

// Makes a left-aligned label that the container it is packed into will own; without `name` the
// widget keeps its default name.
Gtk::Label* line(const std::string& text, const char* name = nullptr) {
    auto* label = Gtk::manage(new Gtk::Label(text));
    label->set_xalign(0);
    if (name) {
        label->set_name(name);
    }
    return label;
}

// The season's progress dialog: the label, which episode of how many, the current episode's
// bar and percentage, and the background and cancel buttons.
class SeasonProgressContent : public ProgressDialogBox {
public:
    // Holds a share of the season, so the notifiers and the label stay valid for as long as the
    // dialog exists.
    SeasonProgressContent(std::shared_ptr<media::SeasonDownload> season,
                          std::shared_ptr<Gtk::Widget*> shown)
        : ProgressDialogBox(std::move(shown)), m_season(std::move(season)) {
        set_name("season-download-progress");
        auto* heading = line(base::t("downloading"));
        heading->get_style_context()->add_class("valdora-dialog-title");
        auto* label = line(m_season->label);
        label->set_ellipsize(Pango::ELLIPSIZE_END);
        label->set_single_line_mode(true);
        // With the ellipsis and single-line mode, this keeps a long label from widening the
        // dialog: beyond about 40 characters the end is cut.
        label->set_max_width_chars(40);
        m_episode.set_xalign(0);
        m_episode.set_name("season-download-episode");
        m_status.set_xalign(0);
        m_status.set_name("season-download-status");
        m_bar.get_accessible()->set_name(m_season->label);

        auto* buttons = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 8));
        buttons->set_halign(Gtk::ALIGN_END);
        auto* background = Gtk::manage(new Gtk::Button(base::t("download_hide_background")));
        auto* cancel = Gtk::manage(new Gtk::Button(base::t("cancel")));
        markRed(*cancel);
        // The season is told first in both handlers: dismissing the overlay may destroy this
        // dialog, and `m_season` with it.
        background->signal_clicked().connect([this] {
            media::hideSeasonDownload(*m_season);
            engine::dismissOverlay(*this);
        });
        cancel->signal_clicked().connect([this] {
            media::cancelSeasonDownload(*m_season);
            engine::dismissOverlay(*this);
        });
        buttons->pack_start(*background, false, false);
        buttons->pack_start(*cancel, false, false);

        pack_start(*heading, false, false);
        pack_start(*label, false, false);
        pack_start(m_episode, false, false);
        pack_start(m_bar, false, false);
        pack_start(m_status, false, false);
        pack_start(*buttons, false, false);

        // The position changes from episode to episode and the progress within one, so both are
        // listened to; either change refreshes the whole dialog.
        m_positionListener = m_season->position.listen([this](const int&) { showState(); });
        m_progressListener =
            m_season->progress->listen([this](const media::DownloadProgress&) { showState(); });
        // Fills the texts from the current values, as a dialog opened midway must not wait for the
        // next change.
        showState();
        show_all();
    }

    // Clears the flag however the dialog is closed: by a button, by the close hook or together
    // with its layer.
    ~SeasonProgressContent() override { m_season->dialogShown = false; }

private:
    // Reads everything afresh from the season, so it can run after any change and in any order. At
    // position 3 of 10, "i" is filled with 3 and "n" with 10.
    void showState() {
        m_episode.set_text(base::fill(base::t("season_download_progress"),
                                      {{"i", std::to_string(m_season->position.value())},
                                       {"n", std::to_string(m_season->total)}}));
        // The progress may hold no value; the status then falls back to the plain "downloading"
        // text instead of a percentage.
        media::DownloadProgress progress = m_season->progress->value();
        m_bar.showProgress(progress);
        m_status.set_text(progress ? media::_pctText(*progress) : base::t("downloading"));
        // The bar's accessible name is the season's label, so the changing status goes into its
        // description.
        m_bar.get_accessible()->set_description(m_status.get_text());
    }

    std::shared_ptr<media::SeasonDownload> m_season;
    Gtk::Label m_episode;
    DownloadProgressBar m_bar;
    Gtk::Label m_status;
    // Declared after the labels and the bar, the connections are destroyed before the widgets that
    // their callbacks update.
    platform::Notifier<int>::Connection m_positionListener;
    media::ProgressNotifier::Connection m_progressListener;
};

// The summary: a check (or a warning when an episode failed), the label, the text, and OK.
std::unique_ptr<Gtk::Widget> buildSummary(const media::SeasonSummary& summary, Gtk::Button** ok) {
    // `ok` receives the button so that the caller can focus it once the dialog is open. The box
    // owns the button, so the pointer is good only while the box lives.
    auto box = std::make_unique<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 12);
    box->set_name("season-download-summary");
    auto* header = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 8));
    auto* icon = Gtk::manage(
        new engine::MaterialIcon(summary.anyFailed ? icons::kWarning : kCheckCircle, 28));
    icon->set_name(summary.anyFailed ? "season-download-warning" : "season-download-check");
    icon->setColor(Gdk::RGBA(summary.anyFailed ? "#FB8C00" : "#43A047"));
    auto* label = line(summary.label);
    label->set_ellipsize(Pango::ELLIPSIZE_END);
    label->set_single_line_mode(true);
    label->set_max_width_chars(40);
    label->get_style_context()->add_class("valdora-dialog-title");
    header->pack_start(*icon, false, false);
    header->pack_start(*label, true, true);
    auto* text = line(summary.text, "season-download-summary-text");
    text->set_line_wrap(true);
    text->set_line_wrap_mode(Pango::WRAP_WORD_CHAR);
    text->set_max_width_chars(50);
    *ok = Gtk::manage(new Gtk::Button(base::t("ok")));
    Gtk::Button* button = *ok;
    button->set_halign(Gtk::ALIGN_END);
    button->signal_clicked().connect([button] { engine::dismissOverlay(*button); });
    box->pack_start(*header, false, false);
    box->pack_start(*text, false, false);
    box->pack_start(*button, false, false);
    box->show_all();
    return box;
}

}  // namespace

// The hooks may outlive the screen, so each lambda copies the shared watch and none keeps a
// reference to `screen`.
media::SeasonDownloadHooks seasonDownloadHooksFor(engine::Screen& screen) {
    auto watch = std::make_shared<platform::Lifetime::Watch>(screen.watch());
    engine::Screen* target = &screen;
    // One slot shared by the progress dialogs opened from these hooks and by closeProgress, which
    // finds the open dialog through it.
    auto shown = std::make_shared<Gtk::Widget*>(nullptr);

    media::SeasonDownloadHooks hooks;
    hooks.mounted = [watch] { return watch->alive(); };
    hooks.showNothingLeft = [watch, target](const std::string& text) {
        if (watch->alive()) {
            engine::showSnackBar(*target, text);
        }
    };
    hooks.confirm = [watch, target](const std::string& title, const std::string& text) {
        // The coroutine lambda captures nothing and takes its data as parameters: those are kept
        // in the coroutine's frame, while captures would be gone once this temporary lambda is
        // destroyed at the end of the statement.
        return [](std::shared_ptr<platform::Lifetime::Watch> alive, engine::Screen* from,
                  ChoiceDialog dialog) -> platform::Task<std::optional<bool>> {
            if (!alive->alive()) {
                // No value means that the question was never asked, which differs from a false
                // answer.
                co_return std::nullopt;
            }
            auto asked = askChoice(*from, std::move(dialog));
            co_return co_await asked;
        }(watch, target,
                                       ChoiceDialog{title, text, base::t("cancel"),
                                                    base::t("download_vod"), false, true});
    };
    hooks.openProgress = [watch, target, shown](std::shared_ptr<media::SeasonDownload> season) {
        if (!watch->alive()) {
            return;
        }
        // The task is detached because the download must go on while the dialog is open; nobody
        // waits here for it to close.
        engine::detail::openLayer(*target, engine::detail::LayerKind::Dialog,
                                  std::make_unique<SeasonProgressContent>(std::move(season), shown),
                                  nullptr)
            .detach();
    };
    // Needs no check of the watch, as it uses the shared slot and not the screen.
    hooks.closeProgress = [shown] { closeShownProgress(shown); };
    hooks.showSummary = [watch, target](media::SeasonSummary summary) {
        // Parameters instead of captures, for the same reason as in `confirm`.
        return [](std::shared_ptr<platform::Lifetime::Watch> alive, engine::Screen* from,
                  media::SeasonSummary summary) -> platform::Task<void> {
            if (!alive->alive()) {
                co_return;
            }
            Gtk::Button* ok = nullptr;
            auto open = engine::detail::openLayer(*from, engine::detail::LayerKind::Dialog,
                                                  buildSummary(summary, &ok), nullptr);
            // If the layer has already finished, the button may be gone with its box, so it is
            // focused only while the dialog is open.
            if (ok && !open.done()) {
                ok->grab_focus();
            }
            co_await open;
        }(watch, target, std::move(summary));
    };
    hooks.engineContext = downloadContextFor(screen);
    return hooks;
}

// Not a coroutine itself: it builds the hooks at once and returns the task of the overload that
// takes hooks, so `screen` is not kept as a reference in a frame here.
platform::Task<void> _downloadSeasonToDisk(engine::Screen& screen,
                                           std::vector<catalogue::ChannelRecord> episodes,
                                           std::string season, std::string showTitle) {
    return _downloadSeasonToDisk(widgets::seasonDownloadHooksFor(screen), std::move(episodes),
                                 std::move(season), std::move(showTitle));
}

}  // namespace valdora::widgets

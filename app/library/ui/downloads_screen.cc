/*
 * Draws the downloads page from the active transfers, read afresh at each build, and from the
 * resumable and finished lists that _load() takes from a scan. A change is not patched into the
 * page: the lists are altered and buildBody() destroys the body and makes it again. Widgets in the
 * body, pointers to them and progress listeners therefore last only until the next build, and the
 * focus is carried across by control names. Operations that wait are coroutines; they take a
 * lifetime watch before the first wait and touch the screen afterwards only while it is alive.
 */
#include "app/library/ui/downloads_screen.h"

#include <algorithm>
#include <exception>
#include <functional>
#include <utility>

#include "app/base/localisation.h"
#include "app/media/download_engine.h"
#include "app/routes.h"
#include "app/widgets/download_confirm.h"
#include "app/widgets/download_dialogs.h"
#include "app/widgets/download_progress_bar.h"
#include "app/widgets/icon_glyphs.h"
#include "app/widgets/tv_back_button.h"
#include "engine/focus.h"
#include "engine/focus_successor.h"
#include "engine/material_icon.h"
#include "platform/log.h"

namespace valdora::library {

namespace {

using widgets::icons::kClose;
using widgets::icons::kPauseCircleFilled;
using widgets::icons::kPlay;
constexpr const char* kOrange = "#FFA726";
constexpr const char* kRed = "#E53935";
constexpr const char* kGrey = "#94A3B8";
// The theme's classes for texts in those colours.
constexpr const char* kOrangeText = "valdora-download-orange-text";
constexpr const char* kGreyText = "valdora-download-grey-text";

// A label of `content`, drawn by the theme's `cssClass` where one is given.
Gtk::Label* text(const std::string& content, const char* cssClass = nullptr) {
    auto* label = Gtk::manage(new Gtk::Label());
    label->set_text(content);
    label->set_xalign(0);
    if (cssClass) {
        label->get_style_context()->add_class(cssClass);
    }
    return label;
}

// A one-line label that takes the free width and ends in an ellipsis when too long. The list never
// scrolls sideways, so a long title without the ellipsis would widen the page instead.
Gtk::Label* oneLine(const std::string& content) {
    auto* label = text(content);
    label->set_ellipsize(Pango::ELLIPSIZE_END);
    label->set_single_line_mode(true);
    label->set_hexpand(true);
    return label;
}

// A null `colour` leaves the icon with the colour it has by default.
engine::MaterialIcon* icon(const engine::MaterialGlyph& glyph, int size, const char* colour) {
    auto* drawn = Gtk::manage(new engine::MaterialIcon(glyph, size));
    if (colour) {
        drawn->setColor(Gdk::RGBA(colour));
    }
    return drawn;
}

// A round icon button with a tooltip; `about` (the entry's title) tells a screen reader which
// entry it acts on.
Gtk::Button* iconButton(const engine::MaterialGlyph& glyph, const char* colour,
                        const std::string& tooltip, const std::string& about,
                        const std::string& name, std::function<void()> onPressed) {
    auto* button = Gtk::manage(new Gtk::Button());
    button->set_relief(Gtk::RELIEF_NONE);
    button->add(*icon(glyph, 22, colour));
    button->set_tooltip_text(tooltip);
    button->set_name(name);
    // The button holds only a drawn glyph and no text, so the tooltip also serves as its
    // accessible name.
    button->get_accessible()->set_name(tooltip);
    button->get_accessible()->set_description(about);
    engine::addFocusStyles(*button, engine::FocusRing);
    button->signal_clicked().connect(std::move(onPressed));
    return button;
}

Gtk::Button* textButton(const std::string& label, const std::string& name,
                        std::function<void()> onPressed) {
    auto* button = Gtk::manage(new Gtk::Button(label));
    button->set_relief(Gtk::RELIEF_NONE);
    button->set_name(name);
    widgets::markRed(*button);
    engine::addFocusStyles(*button, engine::FocusRing);
    button->signal_clicked().connect(std::move(onPressed));
    return button;
}

// The label takes the spare width, which pushes the optional `action` to the far end of the row.
Gtk::Box* sectionHeader(Gtk::Label* label, Gtk::Widget* action = nullptr) {
    auto* row = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 8));
    row->set_margin_top(12);
    label->get_style_context()->add_class("valdora-dialog-title");
    row->pack_start(*label, true, true);
    if (action) {
        row->pack_end(*action, false, false);
    }
    return row;
}

Gtk::Box* card() {
    auto* box = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 12));
    box->get_style_context()->add_class("valdora-surface");
    box->set_margin_top(4);
    box->set_margin_bottom(4);
    return box;
}

// The name of the focused widget inside `root`, "" when the focus is elsewhere.
std::string focusedNameIn(Gtk::Widget& root) {
    // get_toplevel() returns the topmost ancestor even when that is no window, so the cast gives
    // null for a body not yet placed in one and the result is "".
    auto* window = dynamic_cast<Gtk::Window*>(root.get_toplevel());
    Gtk::Widget* focus = window ? window->get_focus() : nullptr;
    // Climbs from the focused widget to its ancestors, because the focus counts as inside when
    // `root` is any of them. The name returned is that of the focused widget itself, not of the
    // ancestor reached.
    for (Gtk::Widget* at = focus; at; at = at->get_parent()) {
        if (at == &root) {
            return focus->get_name();
        }
    }
    return {};
}

// The controls that cancel or delete something: the focus never lands on one by itself.
bool destroysSomething(const std::string& name) {
    // Prefixes cover both the section buttons and the row buttons: "downloads-cancel" matches
    // "downloads-cancel-all" as well as "downloads-cancel:" followed by an id. A new destructive
    // control needs a name with one of these prefixes, or refocus() may choose it.
    for (const char* prefix : {"downloads-cancel", "downloads-delete", "downloads-discard"}) {
        if (name.starts_with(prefix)) {
            return true;
        }
    }
    return false;
}

}  // namespace

DownloadsScreen::DownloadsScreen() {
    set_name("downloads-screen");
    set_hexpand(true);
    set_vexpand(true);
    auto* back = Gtk::manage(new widgets::TvBackButton(Gdk::RGBA("#FFFFFF")));
    // The back button sits in the app bar, outside m_body, so this pointer survives the rebuilds
    // and can be the last resort of refocus().
    m_back = back;
    m_appBar.set_margin_start(12);
    m_appBar.set_margin_end(20);
    m_appBar.set_margin_top(8);
    m_appBar.pack_start(*back, false, false);
    m_title.get_style_context()->add_class("valdora-dialog-title");
    m_appBar.pack_start(m_title, false, false);
    pack_start(m_appBar, false, false);
    m_body.set_margin_start(20);
    m_body.set_margin_end(20);
    pack_start(m_body, true, true);
    // m_loaded is still false here, so this first build shows the spinner until _load() ends.
    rebuild();
    show_all();
    // When the set of active transfers changes, the page is redrawn at once with the lists already
    // held, then scanned again, since a transfer that ended may now belong to the finished or the
    // incomplete files.
    m_listening = media::activeDownloads().listen([this](const media::ActiveDownloadList&) {
        buildBody();
        _load().detach();
    });
    _load().detach();
}

DownloadsScreen::~DownloadsScreen() {
    // The listener captures `this` and must not be called once the screen is gone. The progress
    // listeners hold bare pointers to bars and are dropped while those bars still exist.
    m_listening.disconnect();
    m_progressListeners.clear();
}

void DownloadsScreen::rebuild() {
    m_title.set_text(base::t("downloads_screen_title"));
    buildBody();
}

// Scans for downloads and replaces both lists together, then redraws. It runs at construction,
// after each change of the active transfers and after a resume.
platform::Task<void> DownloadsScreen::_load() {
    platform::Lifetime::Watch watch = this->watch();
    media::DownloadScan scan;
    try {
        auto loading = media::loadDownloadLists();
        scan = co_await loading;
    } catch (const std::exception& error) {
        platform::log(std::string("[Download] hata: ") + error.what());
        if (!watch.alive()) {
            co_return;
        }
        // A failed scan also counts as loaded, or the spinner would turn for ever. The lists keep
        // what they held, so after a first scan that fails the page shows only running transfers,
        // or the empty message when there are none.
        m_loaded = true;
        buildBody();
        co_return;
    }
    if (!watch.alive()) {
        co_return;
    }
    m_finished = std::move(scan.finished);
    m_resumable = std::move(scan.resumable);
    m_loaded = true;
    buildBody();
}

// Plays the entry as a playlist of one record, hence the start index 0. Without a navigator above
// this screen nothing happens.
void DownloadsScreen::_play(const media::DownloadEntry& entry) {
    engine::Navigator* navigator = engine::Navigator::of(*this);
    if (!navigator) {
        return;
    }
    navigator->push(
        routes::player(std::vector<catalogue::ChannelRecord>{media::playRecordFor(entry)}, 0));
}

// `entry` is taken by value so that the coroutine owns its copy: the page may be rebuilt while the
// dialog is open, which destroys the button and the entry captured in its handler.
platform::Task<void> DownloadsScreen::_confirmDelete(media::DownloadEntry entry) {
    platform::Lifetime::Watch watch = this->watch();
    auto asked = widgets::askChoice(
        *this,
        widgets::ChoiceDialog{base::t("delete_download_title"), media::entryText(entry, "title"),
                              base::t("cancel"), base::t("delete"), true, false});
    std::optional<bool> yes = co_await asked;
    // An optional without a value does not equal true, so a dialog that gives no answer deletes
    // nothing, the same as a refusal.
    if (yes == true && watch.alive()) {
        _delete(entry);
    }
}

void DownloadsScreen::_delete(const media::DownloadEntry& entry) {
    try {
        media::deleteFinished(entry);
    } catch (const std::exception& error) {
        platform::log(std::string("[Download] hata: ") + error.what());
    }
    const std::string path = media::entryText(entry, "path");
    // Entries are matched by path, not by position or title: the list may have been replaced by a
    // scan since the row was drawn, and two downloads can share a title.
    std::erase_if(m_finished, [&](const media::DownloadEntry& e) {
        return media::entryText(e, "path") == path;
    });
    buildBody();
}

platform::Task<void> DownloadsScreen::_confirmDeleteAll() {
    platform::Lifetime::Watch watch = this->watch();
    auto asked = widgets::askChoice(
        *this, widgets::ChoiceDialog{base::t("delete_all_downloads_title"),
                                     base::t("delete_all_downloads_msg"), base::t("cancel"),
                                     base::t("delete_all"), true, false});
    std::optional<bool> yes = co_await asked;
    if (yes == true && watch.alive()) {
        _deleteAll();
    }
}

void DownloadsScreen::_deleteAll() {
    const std::vector<media::DownloadEntry> listed = m_finished;
    try {
        media::deleteAllFinished(listed);
    } catch (const std::exception& error) {
        platform::log(std::string("[Download] hata: ") + error.what());
    }
    m_finished.clear();
    buildBody();
}

// Runs straight from the row's button, without a question first. The entry is a copy, as in
// _confirmDelete(), because the row can vanish during the wait.
platform::Task<void> DownloadsScreen::_discardPending(media::DownloadEntry entry) {
    platform::Lifetime::Watch watch = this->watch();
    try {
        auto discarding = media::discardPending(entry);
        co_await discarding;
    } catch (const std::exception& error) {
        platform::log(std::string("[Download] hata: ") + error.what());
    }
    // The wait may outlast the screen, so the watch is checked before m_resumable is touched, on
    // the path after an error as well.
    if (!watch.alive()) {
        co_return;
    }
    const std::string path = media::entryText(entry, "path");
    std::erase_if(m_resumable, [&](const media::DownloadEntry& e) {
        return media::entryText(e, "path") == path;
    });
    buildBody();
}

platform::Task<void> DownloadsScreen::_resumePending(media::DownloadEntry entry) {
    platform::Lifetime::Watch watch = this->watch();
    // An entry whose "type" is missing or is not a string is resumed as "Movie". Checking
    // is_string() first matters because get<std::string>() throws on another JSON type.
    std::string type = "Movie";
    if (auto it = entry.find("type"); it != entry.end() && it->is_string()) {
        type = it->get<std::string>();
    }
    auto resuming = media::_downloadVodToDisk(widgets::downloadContextFor(*this),
                                              media::entryText(entry, "title"), std::move(type),
                                              media::entryText(entry, "url"));
    co_await resuming;
    // Scans again rather than editing m_resumable, so the page follows what the download left on
    // disk.
    if (watch.alive()) {
        auto reload = _load();
        co_await reload;
    }
}

// Cancels the transfers in `running`, the list captured when the section was built, and does not
// read the active list again after the question. A transfer that started while the dialog was open
// is therefore not in it.
platform::Task<void> DownloadsScreen::_confirmCancelAll(media::ActiveDownloadList running) {
    platform::Lifetime::Watch watch = this->watch();
    auto asked = widgets::askChoice(
        *this, widgets::ChoiceDialog{base::t("cancel_all_downloads_title"),
                                     base::t("cancel_all_downloads_msg"), base::t("cancel"),
                                     base::t("cancel_all"), true, false});
    std::optional<bool> yes = co_await asked;
    if (yes != true || !watch.alive()) {
        co_return;
    }
    for (const auto& download : *running) {
        // Calling an empty std::function throws, which would leave the remaining transfers
        // running, so an entry without a cancel action is passed over.
        if (download->cancel) {
            download->cancel();
        }
    }
}

// Makes the whole body again from the current state. The order of the steps matters: the focus and
// the old control order are saved first, then listeners and pointers are dropped, then the widgets
// are destroyed, and the focus is given back once the new ones are shown.
void DownloadsScreen::buildBody() {
    const std::string focused = focusedNameIn(m_body);
    const std::vector<std::string> before = std::move(m_controlOrder);
    // Each progress listener writes to a bar in the old body, so the listeners must go before the
    // bars are destroyed.
    m_progressListeners.clear();
    m_controls.clear();
    // A moved-from vector has no promised content, so it is cleared before control() fills it
    // again.
    m_controlOrder.clear();
    // get_children() returns a separate vector, so destroying the children does not disturb the
    // loop.
    for (Gtk::Widget* child : m_body.get_children()) {
        gtk_widget_destroy(child->gobj());
    }
    const media::ActiveDownloadList running = media::activeDownloads().value();
    // This test comes first: until the first scan ends, even running transfers wait behind the
    // spinner, and the empty message cannot flash up too early.
    if (!m_loaded) {
        auto* spinner = Gtk::manage(new Gtk::Spinner());
        spinner->set_name("downloads-spinner");
        spinner->set_size_request(40, 40);
        spinner->set_halign(Gtk::ALIGN_CENTER);
        spinner->set_valign(Gtk::ALIGN_CENTER);
        spinner->start();
        m_body.pack_start(*spinner, true, true);
    } else if (running->empty() && m_resumable.empty() && m_finished.empty()) {
        auto* empty = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 12));
        empty->set_name("downloads-empty");
        empty->set_halign(Gtk::ALIGN_CENTER);
        empty->set_valign(Gtk::ALIGN_CENTER);
        empty->pack_start(*icon(widgets::icons::kDownloadDone, 64, kGrey), false, false);
        auto* message = text(base::t("no_downloads"), kGreyText);
        message->set_xalign(0.5);
        empty->pack_start(*message, false, false);
        m_body.pack_start(*empty, true, true);
    } else {
        m_body.pack_start(*buildList(), true, true);
    }
    m_body.show_all();
    // An empty name means the focus was outside the body, for instance on the back button, and it
    // must not be pulled away from there.
    if (!focused.empty()) {
        refocus(focused, before);
    }
}

// Adds a section only when it has entries, so no heading stands over nothing. buildBody() calls
// this when at least one of the three lists is filled.
Gtk::Widget* DownloadsScreen::buildList() {
    auto* scroller = Gtk::manage(new Gtk::ScrolledWindow());
    scroller->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
    auto* list = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 4));
    list->set_name("downloads-list");
    list->set_margin_bottom(20);
    const media::ActiveDownloadList running = media::activeDownloads().value();
    if (!running->empty()) {
        addRunningSection(*list, running);
    }
    if (!m_resumable.empty()) {
        addResumableSection(*list);
    }
    if (!m_finished.empty()) {
        addFinishedSection(*list);
    }
    scroller->add(*list);
    return scroller;
}

void DownloadsScreen::addRunningSection(Gtk::Box& list, const media::ActiveDownloadList& running) {
    list.pack_start(*sectionHeader(text(base::t("currently_downloading")),
                                   control(textButton(
                                       base::t("cancel_all"), "downloads-cancel-all",
                                       [this, running] { _confirmCancelAll(running).detach(); }))),
                    false, false);
    for (const auto& download : *running) {
        auto* row = card();
        row->set_name("downloads-running");
        auto* column = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 6));
        column->pack_start(*oneLine(download->title), false, false);
        auto* bar = Gtk::manage(new widgets::DownloadProgressBar());
        bar->set_name("downloads-running-bar");
        bar->get_accessible()->set_name(download->title);
        // The bar is captured as a bare pointer, valid because buildBody() drops the listeners
        // before the bars. `progress` may hold no value yet; the screen reader then hears the
        // general "downloading" text instead of a percentage.
        auto show = [bar](const media::DownloadProgress& progress) {
            bar->showProgress(progress);
            bar->get_accessible()->set_description(progress ? media::_pctText(*progress)
                                                            : base::t("downloading"));
        };
        if (download->progress) {
            // Shows the present value first, so the bar is right from the start and does not
            // depend on a later change to be filled.
            show(download->progress->value());
            m_progressListeners.push_back(download->progress->listen(show));
        }
        column->pack_start(*bar, false, false);
        row->pack_start(*column, true, true);
        // The handler keeps its own copy of the action and needs neither the screen nor the list
        // entry. The copy may be empty, hence the test before the call.
        std::function<void()> cancel = download->cancel;
        row->pack_end(*control(iconButton(kClose, nullptr, base::t("cancel"), download->title,
                                          "downloads-cancel:" + download->id,
                                          [cancel] {
                                              if (cancel) {
                                                  cancel();
                                              }
                                          })),
                      false, false);
        list.pack_start(*row, false, false);
    }
    list.pack_start(*Gtk::manage(new Gtk::Separator()), false, false);
}

void DownloadsScreen::addResumableSection(Gtk::Box& list) {
    list.pack_start(*sectionHeader(text(base::t("incomplete_downloads"), kOrangeText)), false,
                    false);
    for (const media::DownloadEntry& entry : m_resumable) {
        const std::string title = media::entryText(entry, "title");
        const std::string path = media::entryText(entry, "path");
        auto* row = card();
        row->set_name("downloads-resumable");
        row->pack_start(*icon(kPauseCircleFilled, 28, kOrange), false, false);
        auto* column = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 4));
        column->pack_start(*oneLine(title), false, false);
        column->pack_start(*text(base::t("incomplete_download_hint"), kGreyText), false, false);
        row->pack_start(*column, true, true);
        // The path makes the name unique among the rows and stable across rebuilds, which
        // refocus() relies on; a row number would point to another entry once one above it had
        // gone.
        row->pack_start(*control(iconButton(kPlay, nullptr, base::t("resume_download"), title,
                                            "downloads-resume:" + path,
                                            [this, entry] { _resumePending(entry).detach(); })),
                        false, false);
        row->pack_start(*control(iconButton(widgets::icons::kDelete, kRed, base::t("delete"), title,
                                            "downloads-discard:" + path,
                                            [this, entry] { _discardPending(entry).detach(); })),
                        false, false);
        list.pack_start(*row, false, false);
    }
    list.pack_start(*Gtk::manage(new Gtk::Separator()), false, false);
}

void DownloadsScreen::addFinishedSection(Gtk::Box& list) {
    list.pack_start(*sectionHeader(text(base::t("downloads_screen_title")),
                                   control(textButton(base::t("delete_all"), "downloads-delete-all",
                                                      [this] { _confirmDeleteAll().detach(); }))),
                    false, false);
    for (const media::DownloadEntry& entry : m_finished) {
        const std::string title = media::entryText(entry, "title");
        const std::string path = media::entryText(entry, "path");
        // The size is looked up from the path at every build and is not kept in the entry.
        const std::string size = media::_formatSize(media::downloadFileSize(path));
        auto* row = card();
        row->set_name("downloads-finished");
        // One button wraps the icon, title and size, so the whole row plays the file. The delete
        // button stands beside it, not inside, to keep a separate focus stop. With a box as its
        // content the play button has no label of its own, so its accessible name is set by hand.
        auto* play = Gtk::manage(new Gtk::Button());
        play->set_relief(Gtk::RELIEF_NONE);
        play->set_name("downloads-play:" + path);
        play->get_accessible()->set_name(title);
        play->get_accessible()->set_description(size);
        engine::addFocusStyles(*play, engine::FocusRing);
        auto* content = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 12));
        content->pack_start(
            *icon(media::entryText(entry, "type") == "Series" ? widgets::icons::kVideoLibrary
                                                              : widgets::icons::kMovie,
                  28, nullptr),
            false, false);
        auto* column = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 4));
        column->pack_start(*oneLine(title), false, false);
        column->pack_start(*text(size, kGreyText), false, false);
        content->pack_start(*column, true, true);
        play->add(*content);
        play->signal_clicked().connect([this, entry] { _play(entry); });
        row->pack_start(*control(play), true, true);
        row->pack_start(*control(iconButton(widgets::icons::kDelete, kRed, base::t("delete"), title,
                                            "downloads-delete:" + path,
                                            [this, entry] { _confirmDelete(entry).detach(); })),
                        false, false);
        list.pack_start(*row, false, false);
    }
}

// Registers a body control under its widget name, so the name must be set before this call. Names
// must be unique within a build: a second control of the same name would replace the first in
// m_controls. The calls are made in screen order, which is what m_controlOrder records.
Gtk::Widget* DownloadsScreen::control(Gtk::Widget* widget) {
    m_controls[widget->get_name()] = widget;
    m_controlOrder.push_back(widget->get_name());
    return widget;
}

// Gives the focus back after a rebuild; `before` is the control order of the old body. A control
// that still exists gets it back even when it deletes something, since the user had put the focus
// there. Example: of the files /a and /b, /a is deleted with the focus on "downloads-delete:/a".
// That name is gone, and of the remaining "downloads-delete-all", "downloads-play:/b" and
// "downloads-delete:/b" only the play button is accepted.
void DownloadsScreen::refocus(const std::string& name, const std::vector<std::string>& before) {
    if (auto same = m_controls.find(name); same != m_controls.end()) {
        same->second->grab_focus();
        return;
    }
    // The focused control went with its entry: its nearest neighbour that is still there takes
    // the focus, else the first control of the page, but never one that cancels or deletes (a
    // second Enter would go on destroying); the back button when nothing else is left.
    auto takes = [this](const std::string& candidate) {
        return m_controls.contains(candidate) && !destroysSomething(candidate);
    };
    std::string next = engine::nearestControl(before, name, takes);
    if (next.empty()) {
        auto first = std::find_if(m_controlOrder.begin(), m_controlOrder.end(), takes);
        next = first == m_controlOrder.end() ? std::string() : *first;
    }
    if (!next.empty()) {
        m_controls[next]->grab_focus();
    } else if (m_back) {
        m_back->grab_focus();
    }
}

}  // namespace valdora::library

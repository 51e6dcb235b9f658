// The dashboard's life and data wiring: which view the state asks for, the recently watched
// row, the exit question, and the routes its tiles and buttons open.
#include "app/home/ui/dashboard_screen.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/base/localisation.h"
#include "app/home/ui/dashboard_screen_impl.h"
#include "app/routes.h"
#include "engine/overlays.h"
#include "platform/settings_store.h"

namespace valdora::home {

// An infinite extent means there is no bound to fit into, and that side then keeps the default of
// BigTileSize.
BigTileSize bigTileSize(double availableWidth, double availableHeight) {
    BigTileSize size;
    if (std::isfinite(availableHeight)) {
        size.height = static_cast<int>(std::lround(std::clamp(availableHeight, 0.0, 210.0)));
    }
    if (std::isfinite(availableWidth)) {
        // A third of what is left after the two deductions, held to 110 to 220: a width of 600
        // gives 168, while 300 gives 68 and is raised to 110, and 1000 gives about 301 and is cut
        // to 220.
        double width = (availableWidth - 48 - 48) / 3;
        size.width = static_cast<int>(std::lround(std::clamp(width, 110.0, 220.0)));
    }
    return size;
}

// Upper-cases one code point at a time, so "é" becomes "É". Each character maps to a single one,
// so a letter whose capital is a longer sequence is not expanded.
std::string tileTitle(const std::string& label) {
    std::string out;
    const char* p = label.c_str();
    const char* end = p + label.size();
    while (p < end) {
        // Passing the remaining length keeps the decoder from reading past the end. It answers -1
        // for an invalid sequence and -2 for one cut short.
        gunichar c = g_utf8_get_char_validated(p, end - p);
        if (c == static_cast<gunichar>(-1) || c == static_cast<gunichar>(-2)) {
            // A byte that cannot be decoded is copied as it is and decoding resumes at the next
            // one, so the loop always advances and no text is lost.
            out.push_back(*p++);
            continue;
        }
        char buf[6];
        out.append(buf, g_unichar_to_utf8(g_unichar_toupper(c), buf));
        p = g_utf8_next_char(p);
    }
    return out;
}

// The state is not created here. The screen's constructor must set it before anything calls
// current(), which dereferences it.
DashboardScreen::Impl::Impl(DashboardScreen& owner, std::string address, bool importNote)
    : self(owner), url(std::move(address)), showImportSuccess(importNote) {}

DashboardScreen::Impl::~Impl() {
    fade.disconnect();
    resizeIdle.disconnect();
}

// Loading is tested first, so an error text counts only once the load has ended.
DashboardScreen::Shown DashboardScreen::Impl::current() const {
    const catalogue::LoadState& f = state->fields();
    if (f.isLoading) {
        return Shown::Loading;
    }
    return f.errorText ? Shown::Error : Shown::Home;
}

// Runs on each change the load reports. The view is rebuilt only when another kind is due;
// progress within the loading view just updates its widgets, so they are not recreated at each
// step.
void DashboardScreen::Impl::changed() {
    if (built != current()) {
        build();
    } else if (built == Shown::Loading) {
        updateLoading();
    }
}

// Leaves no route to the old widgets: pending callbacks are disconnected and the raw pointers
// dropped before the children they refer to are destroyed. Destroying a child, unlike removing it,
// also ends it when something else still holds a reference.
void DashboardScreen::Impl::clear() {
    fade.disconnect();
    resizeIdle.disconnect();
    ring = nullptr;
    percent = total = nullptr;
    validNote = nullptr;
    tiles.clear();
    for (Gtk::Widget* child : self.get_children()) {
        gtk_widget_destroy(child->gobj());
    }
}

// Replaces the whole view, so focus and any other state kept in the old widgets is lost.
void DashboardScreen::Impl::build() {
    clear();
    built = current();
    Gtk::Widget* view = nullptr;
    switch (*built) {
        case Shown::Loading:
            view = buildLoading();
            break;
        case Shown::Error:
            view = buildError();
            break;
        case Shown::Home:
            view = buildHome();
            break;
    }
    self.pack_start(*view, true, true);
    self.show_all();
    if (built == Shown::Loading) {
        // A rebuild in the middle of a load starts with fresh widgets, which need the progress
        // reached so far.
        updateLoading();
    }
}

void DashboardScreen::Impl::openEditor() {
    replaceWith(routes::welcome(url));
}

void DashboardScreen::Impl::leaveForEditor() {
    // Abandoning comes first, so that the load can no longer call changed() while the screen is
    // being replaced.
    state->abandon();
    openEditor();
}

void DashboardScreen::Impl::openProfileManager() {
    replaceWith(routes::profileManager());
}

// Outside a navigator this does nothing, and the new screen is simply discarded; push() behaves
// the same.
void DashboardScreen::Impl::replaceWith(std::unique_ptr<engine::Screen> screen) {
    if (engine::Navigator* navigator = engine::Navigator::of(self)) {
        navigator->replace(std::move(screen));
    }
}

void DashboardScreen::Impl::push(std::unique_ptr<engine::Screen> screen) {
    if (engine::Navigator* navigator = engine::Navigator::of(self)) {
        navigator->push(std::move(screen));
    }
}

void DashboardScreen::Impl::openBrowser(const char* mode) {
    push(routes::browser(state->fields().channels, mode, url));
}

void DashboardScreen::Impl::openPlayer(PlayerHandoff handoff) {
    std::optional<std::chrono::milliseconds> start;
    // A missing position stays missing, which the player route receives as no start; 90 s becomes
    // 90000 ms.
    if (handoff.startPosition) {
        start = std::chrono::duration_cast<std::chrono::milliseconds>(*handoff.startPosition);
    }
    push(routes::player(std::move(handoff.channels), handoff.initialIndex, start));
}

void DashboardScreen::Impl::openLive() {
    std::optional<PlayerHandoff> handoff =
        startChannelHandoff(state->fields().channels, platform::settings());
    if (!self.alive()) {
        return;
    }
    if (handoff) {
        openPlayer(std::move(*handoff));
    } else {
        openBrowser("Live");
    }
}

void DashboardScreen::Impl::openHistoryEntry(const WatchHistoryEntry& entry) {
    PlayerHandoff handoff = historyHandoff(state->fields().channels, entry, platform::settings());
    if (self.alive()) {
        openPlayer(std::move(handoff));
    }
}

void DashboardScreen::Impl::openMultiView() {
    push(routes::multiView(state->fields().channels));
}

void DashboardScreen::Impl::openDownloads() {
    push(routes::downloads());
}

void DashboardScreen::Impl::openSearch() {
    push(routes::search(state->fields().channels, url));
}

void DashboardScreen::Impl::openSettings() {
    push(routes::settings());
}

// When nothing could be loaded the row keeps what it had. Outside the home view the entries are
// only stored, ready for a later build.
void DashboardScreen::Impl::loadWatchHistory() {
    if (auto entries = home::_loadWatchHistory()) {
        watchHistory = std::move(*entries);
        if (built == Shown::Home) {
            build();
        }
    }
}

void DashboardScreen::Impl::clearHistory() {
    // The row is emptied only after the stored history has been cleared, so a failure leaves both
    // as they were.
    if (!clearWatchHistory() || !self.alive()) {
        return;
    }
    watchHistory.clear();
    if (built == Shown::Home) {
        build();
    }
}

platform::Task<void> DashboardScreen::Impl::confirmExit() {
    // Taken before the coroutine suspends, because the screen may be destroyed while the question
    // is open. After the await, nothing of this object may be touched until the watch has been
    // asked.
    auto watch = self.watch();
    auto answer = engine::showDialog(self, base::t("exit_app"), base::t("exit_app_confirm"),
                                     {base::t("no"), base::t("yes")});
    // Has to run between opening the dialog and awaiting it, since it looks for the button in the
    // topmost open overlay.
    focusLastDialogButton();
    std::optional<std::size_t> chosen = co_await answer;
    // The answer is an index into the labels: 0 is "no", 1 is "yes". An empty optional is unequal
    // to 1 as well, so a question closed without an answer counts as "no".
    if (!watch.alive() || chosen != std::size_t{1}) {
        co_return;
    }
    if (auto* window = dynamic_cast<Gtk::Window*>(self.get_toplevel())) {
        window->close();
    }
}

void DashboardScreen::Impl::focusLastDialogButton() {
    std::vector<Gtk::Widget*> layers = engine::openOverlays(self);
    if (layers.empty()) {
        return;
    }
    Gtk::Button* last = nullptr;
    // Walks the tree depth first and overwrites the result at each button, so the last one in
    // child order remains. It does not descend into a button.
    std::function<void(Gtk::Widget&)> find = [&](Gtk::Widget& widget) {
        if (auto* button = dynamic_cast<Gtk::Button*>(&widget)) {
            last = button;
            return;
        }
        if (auto* container = dynamic_cast<Gtk::Container*>(&widget)) {
            for (Gtk::Widget* child : container->get_children()) {
                find(*child);
            }
        }
    };
    find(*layers.back());
    if (last) {
        last->grab_focus();
    }
}

DashboardScreen::DashboardScreen(std::string url, bool showImportSuccess)
    : m_impl(std::make_unique<Impl>(*this, std::move(url), showImportSuccess)) {
    set_hexpand(true);
    set_vexpand(true);
    get_style_context()->add_class("valdora-surface");
    // The order matters: the first build reads the state, and the load starts only once there is a
    // view for its reports to update. The callback holds a plain pointer to the Impl, which is
    // sound because the Impl owns the state and so outlives it.
    m_impl->state = std::make_unique<DashboardScreenState>(
        m_impl->url, [impl = m_impl.get()] { impl->changed(); });
    m_impl->build();
    m_impl->state->initState();
    m_impl->loadWatchHistory();
}

DashboardScreen::~DashboardScreen() {
    // Destroys the view while the Impl still exists. Left to the base class, the children would go
    // after it, as members are destroyed before bases.
    m_impl->clear();
}

const std::string& DashboardScreen::url() const {
    return m_impl->url;
}
bool DashboardScreen::showImportSuccess() const {
    return m_impl->showImportSuccess;
}
DashboardScreen::Shown DashboardScreen::shown() const {
    return m_impl->current();
}
const DashboardScreenState& DashboardScreen::state() const {
    return *m_impl->state;
}

// Builds again even when the kind of view is unchanged, which changed() would not do.
void DashboardScreen::rebuild() {
    m_impl->build();
}

// Stay means the key has been dealt with here: a load is left for the address editor, and the home
// view asks before closing the window. Only the error view lets the navigator leave. The exit
// question is detached because its answer comes long after this call has returned.
engine::BackAnswer DashboardScreen::onBack() {
    if (m_impl->current() == Shown::Loading) {
        m_impl->leaveForEditor();
        return engine::BackAnswer::Stay;
    }
    if (m_impl->current() != Shown::Home) {
        return engine::BackAnswer::Leave;
    }
    m_impl->confirmExit().detach();
    return engine::BackAnswer::Stay;
}

}  // namespace valdora::home

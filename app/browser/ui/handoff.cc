/*
 * Links the hand-off flow to the browser screen by answering the flow's requests from the middle
 * pane's host, the live preview and the route stack. Full-screen and title requests go straight to
 * m_flow, which calls back through the private overrides for state, preview control and the
 * player. Opening a show by its title bypasses the flow: the entries are resolved here and the
 * host is given the choice. Title lookups go through titles(), which brings the shared index up to
 * date first.
 */
#include "app/browser/ui/handoff.h"

#include <memory>
#include <utility>

#include "app/browser/middle_view.h"
#include "app/browser/ui/live_preview.h"
#include "app/routes.h"
#include "engine/navigator.h"

namespace valdora::browser {

using catalogue::ChannelRecord;

namespace {

// Takes the inputs by value so that the coroutine owns them while suspended; the navigator is only
// referenced and must outlive the call.
platform::Task<void> pushPlayer(engine::Navigator& navigator, HandoffInputs inputs) {
    auto screen = routes::player(std::move(inputs.channels), inputs.initialIndex,
                                 inputs.startPosition, std::move(inputs.categoryChannels));
    co_await navigator.pushForResult<bool>(std::move(screen));
}

}  // namespace

// m_flow receives this object before m_opener and m_lifetime are constructed, so its constructor
// must not call back into the overrides.
Handoff::Handoff(MiddlePaneHost& host, LivePreview& preview, Gtk::Widget& anchor)
    : m_host(host), m_preview(preview), m_anchor(anchor), m_flow(*this) {}

Handoff::~Handoff() = default;

const TitleIndex& Handoff::titles() {
    m_titles.use(m_host.grouped(), m_host.groupedGeneration());
    return m_titles;
}

platform::Task<void> Handoff::_openFullscreen(ChannelRecord entry) {
    return m_flow._openFullscreen(std::move(entry));
}

platform::Task<void> Handoff::openTitle(std::string title, std::vector<ChannelRecord> entries) {
    return m_flow.openTitle(std::move(title), std::move(entries));
}

void Handoff::_openShowByTitle(std::string title) {
    openShow(std::move(title)).detach();
}

platform::Task<void> Handoff::openShow(std::string title) {
    // Taken before the first suspension, so the code after the await can tell whether this object
    // still exists.
    auto watch = m_lifetime.watch();
    const TitleIndex& index = titles();
    std::vector<std::size_t> categories = index.categoriesOf(title);
    if (categories.empty()) {
        co_return;  // no category holds it: its entries would be none
    }
    const auto& category = m_host.grouped().categories[categories.front()];
    std::vector<ChannelRecord> entries = index.entriesFor(title, category.name);
    if (entries.empty()) {
        co_return;
    }
    if (category.name != m_host.selectedCategory()) {
        m_host.selectCategory(category.name);
    }
    std::vector<ChannelRecord> resolved =
        co_await m_host.resolveSeriesEpisodes(title, std::move(entries));
    // The lifetime test must come first, because m_host is reached through this object.
    if (!watch.alive() || !m_host.shown() || resolved.empty()) {
        co_return;
    }
    // Both are taken before resolved is moved into the host; front() relies on the empty check
    // above.
    std::string season = firstSeasonOf(resolved);
    ChannelRecord first = resolved.front();
    m_host.choose(std::move(title), std::move(resolved), std::move(first), std::move(season));
}

bool Handoff::shown() const {
    return m_host.shown();
}

bool Handoff::closing() const {
    return m_host.closing();
}

HandoffSelection Handoff::selection() {
    const TitleIndex& index = titles();
    return HandoffSelection{m_host.grouped(),         index,
                            m_host.selectedEntries(), m_host.selectedCategory(),
                            m_host.searchQuery(),     m_host.allTitles()};
}

std::optional<ChannelRecord> Handoff::selectedItem() const {
    return m_host.selectedItem();
}

std::optional<double> Handoff::previewPosition() {
    // No player gives nullopt, which stays distinct from a player standing at position 0.
    const auto& player = m_preview.controller()._previewPlayer;
    if (!player) {
        return std::nullopt;
    }
    return player->position();
}

platform::Task<bool> Handoff::releasePreview() {
    return m_preview.controller().releaseForHandoff();
}

platform::Task<void> Handoff::sleep(unsigned ms) {
    co_await platform::sleepFor(ms);
}

platform::Task<std::vector<ChannelRecord>> Handoff::resolveEntries(
    std::string title, std::vector<ChannelRecord> entries) {
    return m_host.resolveSeriesEpisodes(std::move(title), std::move(entries));
}

platform::Task<void> Handoff::openPlayer(HandoffInputs inputs) {
    if (m_opener) {
        return m_opener(std::move(inputs));
    }
    engine::Navigator* navigator = engine::Navigator::of(m_anchor);
    if (!navigator) {
        // This function is not a coroutine and must return a task, so without a navigator a
        // zero-length sleep completes with nothing opened.
        return sleep(0);
    }
    return pushPlayer(*navigator, std::move(inputs));
}

void Handoff::playPreview(const ChannelRecord& entry) {
    m_preview._playPreview(entry);
}

void Handoff::resumePreview() {
    m_preview.controller().resumeAfterHandoff();
}

void Handoff::playerClosed() {
    m_host.playerClosed();
    m_preview.refresh();
}

}  // namespace valdora::browser

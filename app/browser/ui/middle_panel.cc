/*
 * Shows one child of a stack at a time and turns taps and Enter on an item index into a selection,
 * a preview or full-screen play. update() picks the view from the host's state, prepares the
 * titles through m_titles and leaves m_shown pointing at the list on screen. The item callbacks
 * run later and resolve their index against m_shown, so they depend on the last update(). A tap
 * goes to the host's choose() and then to the preview, while Enter goes to the handoff and leaves
 * the selection alone.
 */
#include "app/browser/ui/middle_panel.h"

#include <chrono>
#include <utility>

#include "app/browser/key_rule.h"
#include "app/browser/ui/handoff.h"
#include "app/browser/ui/live_preview.h"

namespace valdora::browser {

using catalogue::ChannelRecord;

namespace {

// Milliseconds on the system clock, in the same 64-bit type as the host's enterDownAt() value that
// tileKey() passes along with it.
std::int64_t nowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

}  // namespace

// The vector is a function-local static, so the returned reference stays valid however long a
// caller holds it.
const std::vector<std::string>& noTitles() {
    static const std::vector<std::string> none;
    return none;
}

// The callbacks capture this and carry only an index, so entries are looked up when an item is
// drawn or used, not when the list is built. The "continue" and "entries" children are not added
// here; until their setters run, update() falls back to the empty "other" box.
MiddlePanel::MiddlePanel(MiddlePaneHost& host, LivePreview& preview, Handoff& handoff)
    : m_host(host),
      m_preview(preview),
      m_handoff(handoff),
      m_grid([this](std::size_t i) { return firstEntryOf(i); },
             [this](std::size_t i) { tapTile(i); },
             [this](std::size_t i, EnterPhase phase) { return tileKey(i, phase); }),
      m_live([this](std::size_t i) { return firstEntryOf(i); },
             [this](std::size_t i) { tapRow(i); },
             [this](std::size_t i, EnterPhase phase) { return rowKey(i, phase); }) {
    set_transition_type(Gtk::STACK_TRANSITION_TYPE_NONE);
    set_hexpand(true);
    set_vexpand(true);
    add(m_grid, "grid");
    add(m_live, "live");
    add(m_other, "other");
    show_all();
}

MiddlePanel::~MiddlePanel() = default;

// Null m_shown means that neither the grid nor the list is on screen; callers then get an empty
// list instead of a null pointer.
const std::vector<std::string>& MiddlePanel::shownTitles() const {
    return m_shown ? *m_shown : noTitles();
}

// m_shown borrows a prepared list and is replaced on every path through the switch, so it never
// outlasts the update that set it. Whichever of the grid and the list is not on screen is handed a
// null list, so it is not left with titles from an earlier update.
void MiddlePanel::update(const std::vector<std::string>& titles) {
    m_view = decideMiddleView(m_host.selectedCategory(), m_host.selectedEntries(), m_host.mode());
    const TitleIndex& index = m_handoff.titles();
    const MiddleTitles::Inputs inputs{titles, m_host.selectedCategory(), m_host.searchQuery(),
                                      m_host.sortMode(), m_host.groupedGeneration()};
    auto sort = [this](const std::vector<std::string>& list) -> const std::vector<std::string>& {
        return m_host.applyTitleSort(list);
    };
    auto search = [this](const std::vector<std::string>& list) {
        return m_host.searchFilter(list);
    };
    // Another category or search text is a new list, which starts at its top; a re-sort or a
    // changed catalogue keeps the place.
    std::string listKey =
        std::string(m_host.selectedCategory()) + '\n' + std::string(m_host.searchQuery());
    // With category "News" and no search the key is "News\n"; typing "b" makes it "News\nb", so
    // newList is true. Changing only the sort mode leaves the key equal and newList false.
    const bool newList = listKey != m_listKey;
    m_listKey = std::move(listKey);
    switch (m_view) {
        case MiddleView::LiveList:
            // The titles must be prepared before the next statement reads computeCount(), so that
            // the count handed over belongs to this list.
            m_shown = &m_titles.liveTitles(inputs, sort, search);
            m_live.show(m_shown, m_titles.computeCount(), m_host.selectedTitle(), newList);
            m_grid.show(nullptr, 0, {}, {});
            set_visible_child("live");
            break;
        case MiddleView::PosterGrid: {
            const std::string category(m_host.selectedCategory());
            // Besides the shared inputs, the grid needs a test for titles that have entries in
            // this category, and it works with the filter key and cache kept in the host, which
            // therefore outlive a single update.
            m_shown = &m_titles.gridTitles(
                inputs, sort, search,
                [&](const std::string& title) { return index.hasEntries(title, category); },
                m_host.filteredTitlesKey(), m_host.filteredTitlesCache());
            m_grid.show(m_shown, m_titles.computeCount(), m_host.selectedTitle(),
                        std::string(m_host.resolvingSeries()), newList);
            m_live.show(nullptr, 0, {});
            set_visible_child("grid");
            break;
        }
        case MiddleView::ContinueWatching:
            // Without a continue view this case falls through and, as m_view is not EntriesPanel,
            // ends on "other".
            if (m_continue) {
                m_shown = nullptr;
                m_grid.show(nullptr, 0, {}, {});
                m_live.show(nullptr, 0, {});
                set_visible_child("continue");
                break;
            }
            [[fallthrough]];
        case MiddleView::EntriesPanel:
            m_shown = nullptr;
            m_grid.show(nullptr, 0, {}, {});
            m_live.show(nullptr, 0, {});
            // The child is looked up by name because "entries" exists only after setEntriesView();
            // naming an absent child would not switch the stack.
            set_visible_child(m_view == MiddleView::EntriesPanel && get_child_by_name("entries")
                                  ? "entries"
                                  : "other");
            break;
    }
}

// Only registers the widget. It appears at the next update() that decides on ContinueWatching.
void MiddlePanel::setContinueView(Gtk::Widget& view) {
    m_continue = &view;
    add(view, "continue");
    view.show();
}

// Does nothing in the other views, whose widgets are not managed here.
void MiddlePanel::focusContent() {
    if (m_view == MiddleView::LiveList) {
        m_live.list().focusItems();
    } else if (m_view == MiddleView::PosterGrid) {
        m_grid.grid().focusItems();
    }
}

// Covers a null list and an index past the end, which a late callback can bring after the list
// shrank. The result is a reference into the title index or to a static empty vector, so callers
// copy it before anything that may change the catalogue.
const std::vector<ChannelRecord>& MiddlePanel::entriesAt(std::size_t index) const {
    static const std::vector<ChannelRecord> none;
    if (!m_shown || index >= m_shown->size()) {
        return none;
    }
    return m_handoff.titles().entriesFor((*m_shown)[index], m_host.selectedCategory());
}

void MiddlePanel::setEntriesView(Gtk::Widget& view) {
    add(view, "entries");
    view.show();
}

const ChannelRecord* MiddlePanel::firstEntryOf(std::size_t index) const {
    const auto& entries = entriesAt(index);
    return entries.empty() ? nullptr : &entries.front();
}

// The title and entries are copied into the coroutine's parameters, so it can outlive this call
// and the lists it read from.
void MiddlePanel::tapTile(std::size_t index) {
    const auto& entries = entriesAt(index);
    if (entries.empty()) {
        return;
    }
    chooseTile((*m_shown)[index], entries).detach();
}

platform::Task<void> MiddlePanel::chooseTile(std::string title,
                                             std::vector<ChannelRecord> entries) {
    // Taken before the first suspension, since the pane may be destroyed while the episodes load.
    // alive() is tested first afterwards because m_host is itself a member.
    auto watch = m_lifetime.watch();
    std::vector<ChannelRecord> resolved =
        co_await m_host.resolveSeriesEpisodes(title, std::move(entries));
    // A resolution that yields nothing leaves the selection as it is.
    if (!watch.alive() || !m_host.shown() || resolved.empty()) {
        co_return;
    }
    // Season and first entry are read out before resolved is moved into choose().
    std::string season = firstSeasonOf(resolved);
    ChannelRecord first = resolved.front();
    m_host.choose(std::move(title), std::move(resolved), first, std::move(season));
    m_preview._playPreview(std::move(first));
}

// Returns consumed even when the title has no entries, so the key is handled the same way whether
// or not something opens.
bool MiddlePanel::tileKey(std::size_t index, EnterPhase phase) {
    const EnterDecision decision = posterEnterKey(phase, nowMs(), m_host.enterDownAt());
    if (decision.open) {
        const auto& entries = entriesAt(index);
        if (!entries.empty()) {
            m_handoff.openTitle((*m_shown)[index], entries).detach();
        }
    }
    return decision.consumed;
}

void MiddlePanel::tapRow(std::size_t index) {
    const auto& entries = entriesAt(index);
    if (entries.empty()) {
        return;
    }
    // Title and entries are copied before choose(), which takes ownership and may lead the host to
    // rebuild the lists they came from.
    std::string title = (*m_shown)[index];
    std::vector<ChannelRecord> chosen = entries;
    ChannelRecord first = chosen.front();
    m_host.choose(std::move(title), std::move(chosen), first, std::nullopt);
    m_preview._playPreview(std::move(first));
}

// Unlike a tile, a row needs no press time and plays its first entry directly.
bool MiddlePanel::rowKey(std::size_t index, EnterPhase phase) {
    const EnterDecision decision = liveRowEnterKey(phase);
    if (decision.open) {
        const auto& entries = entriesAt(index);
        if (!entries.empty()) {
            m_handoff._openFullscreen(entries.front()).detach();
        }
    }
    return decision.consumed;
}

}  // namespace valdora::browser

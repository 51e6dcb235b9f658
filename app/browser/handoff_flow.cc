/*
 * Runs a hand-off as one coroutine: it notes the start position, releases the preview, opens the
 * player and, once that has closed, brings the preview back. openTitle only resolves the entries
 * first and then joins the same path. The flow can be destroyed during a wait, so the watch is
 * asked before members are used again.
 */
#include "app/browser/handoff_flow.h"

#include <utility>

namespace valdora::browser {

using catalogue::ChannelRecord;

namespace {

// Clears the running flag however the hand-off ends, unless its owner has gone.
class RunningScope {
public:
    RunningScope(bool& flag, platform::Lifetime::Watch watch)
        : m_flag(flag), m_watch(std::move(watch)) {
        m_flag = true;
    }
    ~RunningScope() {
        if (m_watch.alive()) {
            m_flag = false;
        }
    }
    RunningScope(const RunningScope&) = delete;
    RunningScope& operator=(const RunningScope&) = delete;

private:
    bool& m_flag;
    platform::Lifetime::Watch m_watch;
};

}  // namespace

platform::Task<void> HandoffFlow::_openFullscreen(ChannelRecord entry) {
    if (m_running || m_env.closing()) {
        co_return;
    }
    auto watch = m_lifetime.watch();
    RunningScope scope(m_running, watch);

    // Taken before the release, since afterwards no preview player is left to give a position.
    std::optional<std::chrono::milliseconds> start =
        startPositionFor(entry, m_env.selectedItem(), m_env.previewPosition());
    const bool hadPreview = co_await m_env.releasePreview();
    if (!watch.alive()) {
        co_return;
    }
    if (hadPreview) {
        co_await m_env.sleep(kHandoffReleasePauseMs);
        if (!watch.alive()) {
            co_return;
        }
    }
    // The browser can be hidden or start closing during the waits above, so the entry check alone
    // is not enough.
    if (!m_env.shown() || m_env.closing()) {
        co_return;
    }
    // Nothing waits between selection() and the end of this build, because the selection's
    // references hold only until the next wait.
    HandoffInputs inputs = buildHandoffInputs(m_env.selection(), entry);
    inputs.startPosition = start;
    ++m_opened;
    co_await m_env.openPlayer(std::move(inputs));
    if (!watch.alive() || !m_env.shown()) {
        co_return;
    }
    // A released preview needs a new player; otherwise one may have appeared from a start that was
    // still running, and it only has to be told to play.
    if (hadPreview) {
        m_env.playPreview(entry);
    } else {
        m_env.resumePreview();
    }
    m_env.playerClosed();
}

platform::Task<void> HandoffFlow::openTitle(std::string title, std::vector<ChannelRecord> entries) {
    auto watch = m_lifetime.watch();
    std::vector<ChannelRecord> resolved =
        co_await m_env.resolveEntries(std::move(title), std::move(entries));
    if (!watch.alive() || !m_env.shown() || resolved.empty()) {
        co_return;
    }
    co_await _openFullscreen(resolved.front());
}

}  // namespace valdora::browser

#include "engine/idle_turn.h"

#include <utility>

namespace valdora::engine {

IdleTurn::IdleTurn(unsigned overdueMs, unsigned longestDelayMs)
    : m_overdueUs(gint64{overdueMs} * 1000), m_longestDelayMs(longestDelayMs) {}

IdleTurn::~IdleTurn() {
    if (m_turn) {
        g_source_remove(m_turn);
    }
    if (m_deadline) {
        g_source_remove(m_deadline);
    }
}

IdleTurn& IdleTurn::shared() {
    // Never destroyed: a video view may ask for a frame until the process ends.
    static IdleTurn* turn = new IdleTurn();
    return *turn;
}

void IdleTurn::run(std::function<void()> work) {
    if (m_waiting.empty()) {
        if (!m_turn) {
            askForTurn();
        }
        if (g_get_monotonic_time() - m_askedAt < m_overdueUs) {
            work();
            return;
        }
    }
    m_waiting.push_back(std::move(work));
    if (!m_deadline) {
        // Above the redraw priority, so it fires however busy the loop is.
        m_deadline = g_timeout_add_full(G_PRIORITY_DEFAULT, m_longestDelayMs,
                                        &IdleTurn::fired<&IdleTurn::m_deadline>, this, nullptr);
    }
}

// An idle source of its own at idle priority: when it runs, the idle sources queued before it
// have had their turn.
void IdleTurn::askForTurn() {
    m_askedAt = g_get_monotonic_time();
    m_turn = g_idle_add_full(G_PRIORITY_DEFAULT_IDLE, &IdleTurn::fired<&IdleTurn::m_turn>, this,
                             nullptr);
}

template <guint IdleTurn::*source>
gboolean IdleTurn::fired(gpointer self) {
    auto* turn = static_cast<IdleTurn*>(self);
    turn->*source = 0;
    turn->runWaiting();
    return G_SOURCE_REMOVE;
}

void IdleTurn::runWaiting() {
    if (m_deadline) {
        g_source_remove(m_deadline);
        m_deadline = 0;
    }
    // The work may ask for more, which then finds an empty list.
    std::vector<std::function<void()>> waiting = std::exchange(m_waiting, {});
    for (auto& work : waiting) {
        work();
    }
}

}  // namespace valdora::engine

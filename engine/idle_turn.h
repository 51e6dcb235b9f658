// Gives the main loop's idle sources their turn while work above idle priority keeps coming.
#pragma once

#include <glib.h>

#include <functional>
#include <vector>

namespace valdora::engine {

// A video view asks for a new frame after each frame. On a machine too slow for the frame rate
// the renders then keep the main loop busy above idle priority without a pause, and the idle
// sources never run: the toolkit's accessibility focus bookkeeping (a screen reader hears of
// the focus but never sees it on the focused control) and the deferred deletes of closed
// screens. Work passed through IdleTurn runs at once while the idle sources get their turns;
// once one has waited `overdueMs`, the work waits until they have run, or `longestDelayMs` at
// the latest, so the picture goes on at a lower rate instead of stopping.
class IdleTurn {
public:
    explicit IdleTurn(unsigned overdueMs = 100, unsigned longestDelayMs = 500);
    ~IdleTurn();
    IdleTurn(const IdleTurn&) = delete;
    IdleTurn& operator=(const IdleTurn&) = delete;

    // Main loop only.
    void run(std::function<void()> work);

    // How many pieces of work wait for the idle sources' turn now.
    std::size_t waiting() const { return m_waiting.size(); }

    // The one instance the video views share.
    static IdleTurn& shared();

private:
    void askForTurn();
    void runWaiting();
    // The callback of the turn's idle and of the deadline: `source` has fired.
    template <guint IdleTurn::*source>
    static gboolean fired(gpointer self);

    const gint64 m_overdueUs;
    const unsigned m_longestDelayMs;
    guint m_turn = 0;
    gint64 m_askedAt = 0;
    guint m_deadline = 0;
    std::vector<std::function<void()>> m_waiting;
};

}  // namespace valdora::engine

/*
 * Keeps at most one GLib timeout per object: start() drops the pending one first, and the
 * destructor removes it because the source holds a raw `this`.
 */
#include "app/base/debounce.h"

#include <glib.h>

#include <utility>

#include "platform/callback_guard.h"

namespace valdora::base {

Debounce::~Debounce() {
    cancel();
}

void Debounce::start(unsigned ms, std::function<void()> action) {
    cancel();
    m_action = std::move(action);
    m_source = g_timeout_add_full(G_PRIORITY_DEFAULT, ms, &fire, this, nullptr);
}

void Debounce::cancel() {
    if (m_source != 0) {
        g_source_remove(m_source);
        m_source = 0;
    }
    m_action = nullptr;
}

int Debounce::fire(void* self) {
    auto* debounce = static_cast<Debounce*>(self);
    // Cleared before the action runs, so that a start() or cancel() inside it does not remove the
    // source that is just ending.
    debounce->m_source = 0;
    // Moved to a local so that the action may restart or even destroy this object while it runs;
    // the object is not touched afterwards.
    auto action = std::exchange(debounce->m_action, nullptr);
    if (action) {
        platform::guarded("debounce", action);
    }
    return G_SOURCE_REMOVE;
}

}  // namespace valdora::base

/*
 * Suspends a coroutine until a frame clock reports a paint or a timer runs out. await_suspend()
 * arms both callbacks, and each holds its own shared pointer to one state. The first to fire calls
 * finish(), which cancels the other and queues an idle callback to resume the waiter. The state
 * has no lock, so everything has to run on the main loop's thread.
 */
#include "engine/frame_wait.h"

#include <coroutine>
#include <memory>

namespace valdora::engine {
namespace {

// One wait: whichever of the painted frame and the time-out comes first resumes the waiter
// and removes the other. The state is shared by both callbacks and freed by the last one.
struct FrameWaitState {
    std::coroutine_handle<> waiter;
    GdkFrameClock* clock = nullptr;
    gulong paintHandler = 0;
    guint timeout = 0;
    bool resumed = false;

    ~FrameWaitState() {
        // The reference is held until the state goes, so the clock is still valid when finish()
        // disconnects from it.
        if (clock) {
            g_object_unref(clock);
        }
    }
};

void finish(const std::shared_ptr<FrameWaitState>& state) {
    if (state->resumed) {
        return;
    }
    // Set before anything is removed, so a second call returns at once and the coroutine is
    // resumed only once.
    state->resumed = true;
    if (state->paintHandler != 0) {
        g_signal_handler_disconnect(state->clock, state->paintHandler);
        state->paintHandler = 0;
    }
    if (state->timeout != 0) {
        g_source_remove(state->timeout);
        state->timeout = 0;
    }
    // Resumed from the loop, not from inside the frame clock's phase or the timer.
    g_idle_add_full(
        G_PRIORITY_DEFAULT,
        [](gpointer data) -> gboolean {
            (*static_cast<std::shared_ptr<FrameWaitState>*>(data))->waiter.resume();
            return G_SOURCE_REMOVE;
        },
        new std::shared_ptr<FrameWaitState>(state),
        [](gpointer data) { delete static_cast<std::shared_ptr<FrameWaitState>*>(data); });
}

using StateBox = std::shared_ptr<FrameWaitState>;

void deleteBox(gpointer data, GClosure*) {
    delete static_cast<StateBox*>(data);
}

struct AfterNextFrame {
    GdkFrameClock* clock;
    unsigned timeoutMs;

    // Reports not ready, so the coroutine suspends even with a time-out of 0.
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> handle) const {
        auto state = std::make_shared<FrameWaitState>();
        state->waiter = handle;
        state->timeout = g_timeout_add_full(
            G_PRIORITY_DEFAULT, timeoutMs,
            [](gpointer data) -> gboolean {
                // A copy of the pointer keeps the state alive in this callback independently of
                // the box GLib owns.
                StateBox state = *static_cast<StateBox*>(data);
                // This source is already running and ends through its return value. Clearing the
                // id stops finish() from removing it as well.
                state->timeout = 0;
                finish(state);
                return G_SOURCE_REMOVE;
            },
            new StateBox(state), [](gpointer data) { delete static_cast<StateBox*>(data); });
        // Without a clock only the timer is armed, and it alone ends the wait.
        if (clock) {
            state->clock = GDK_FRAME_CLOCK(g_object_ref(clock));
            state->paintHandler = g_signal_connect_data(
                clock, "after-paint", G_CALLBACK(+[](GdkFrameClock*, gpointer data) {
                    StateBox state = *static_cast<StateBox*>(data);
                    finish(state);
                }),
                new StateBox(state), &deleteBox, GConnectFlags(0));
            // Asks for a frame even when nothing needs redrawing; otherwise an idle window might
            // leave the wait to the timer.
            gdk_frame_clock_request_phase(clock, GDK_FRAME_CLOCK_PHASE_AFTER_PAINT);
        }
    }
    void await_resume() const noexcept {}
};

}  // namespace

platform::Task<void> afterNextFrame(Gtk::Widget& widget, unsigned timeoutMs) {
    GdkFrameClock* clock = gtk_widget_get_frame_clock(widget.gobj());
    co_await AfterNextFrame{clock, timeoutMs};
}

}  // namespace valdora::engine

#include "engine/frame_wait.h"

#include <gdk/gdk.h>

#include <coroutine>

namespace valdora::engine {
namespace {

struct AfterRedraw {
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> handle) const {
        g_idle_add_full(
            GDK_PRIORITY_REDRAW + 1,
            [](gpointer data) -> gboolean {
                std::coroutine_handle<>::from_address(data).resume();
                return G_SOURCE_REMOVE;
            },
            handle.address(), nullptr);
    }
    void await_resume() const noexcept {}
};

}  // namespace

platform::Task<void> afterRedraw() {
    AfterRedraw awaiter;
    co_await awaiter;
}

}  // namespace valdora::engine

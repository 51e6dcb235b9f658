// Waiting for the frame being drawn to reach the screen.
#pragma once

#include <gtkmm.h>

#include "platform/task.h"

namespace valdora::engine {

// How long a frame wait lasts at most when no frame is painted (a hidden window, a stalled
// compositor): the wait always completes.
inline constexpr unsigned kFrameWaitTimeoutMs = 250;

// Completes once the frame clock of `widget` has painted a frame after the call (its
// "after-paint" phase), or after `timeoutMs` when no frame comes or the widget is not
// realised. Resumes from a default-priority idle, never inside the paint. Main loop only.
platform::Task<void> afterNextFrame(Gtk::Widget& widget, unsigned timeoutMs = kFrameWaitTimeoutMs);

}  // namespace valdora::engine

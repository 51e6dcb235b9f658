// Puts a player's video view into the box that shows it, realised in time for libmpv.
#pragma once

#include <gtkmm.h>

#include <functional>

namespace valdora::engine {

// Leaves `view` (or nothing, when it is null) the only child of `box`, expanding and shown.
// libmpv's video output needs the render context, made when the view is realised, before a file
// is loaded: once the window is realised the view is realised at once, after `beforeRealize`
// has run (a screen that keeps the video page hidden meanwhile shows it there).
void placeVideoView(Gtk::Box& box, Gtk::Widget* view,
                    const std::function<void()>& beforeRealize = nullptr);

}  // namespace valdora::engine

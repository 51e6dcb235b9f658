// The screens' side of a download: the progress dialog, the completion dialog and the error
// snack bar, shown in the window of the screen that started it.
#pragma once

#include "app/media/download_engine.h"
#include "engine/navigator.h"

namespace valdora::widgets {

// Hooks that open the download dialogs over `screen`'s window while the screen is still in
// its navigator's stack.
[[nodiscard]] media::DownloadContext downloadContextFor(engine::Screen& screen);

// Makes the download wake lock keep the desktop awake: the first running transfer takes a
// screen-awake hold, the last one to end lets it go. Called once at start-up.
void installDownloadWakeLock();

}  // namespace valdora::widgets

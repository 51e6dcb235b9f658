// The keyboard's and the remote's keys as the full-screen player's logical keys.
#pragma once

#include "app/player/player_keys.h"

namespace valdora::player {

// Letters in either case (modifiers play no part). Channel Up and Down have no keysym of their
// own in GTK 3: the page keys stand for them.
[[nodiscard]] PlayerKey playerKeyOf(unsigned keyval);

// Enter and Select, which run the control holding the keyboard focus.
[[nodiscard]] bool activatesFocusedControl(unsigned keyval);

}  // namespace valdora::player

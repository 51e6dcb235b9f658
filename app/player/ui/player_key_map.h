// The kit's key actions as the full-screen player's logical keys.
#pragma once

#include "app/player/player_keys.h"
#include "engine/key_actions.h"

namespace valdora::player {

// From the kit's action; the player's own letters (S, L, J), Space, F1 and Tab from the raw key,
// in either case (modifiers play no part). Channel Up and Down have no keysym of their own in
// GTK 3: the page keys stand for them.
[[nodiscard]] PlayerKey playerKeyOf(const engine::KeyInput& input);

}  // namespace valdora::player

// The Enter rules of the content browser's middle pane: a poster opens on the key-down and again
// on a key-up that comes long after it (or alone); a live row opens on the key-down only. Only
// the main Enter key and Select take part; the keypad's Enter does not.
#pragma once

#include <cstdint>

namespace valdora::browser {

// A held key reaches the program as further presses: the first is Down, the others Repeat.
enum class EnterPhase { Down, Repeat, Up };

struct EnterDecision {
    bool open = false;      // hand the focused item to the full-screen player
    bool consumed = false;  // the key event stops here
};

// A key-up later than this after the key-down (or with no key-down seen) opens the item.
inline constexpr std::int64_t kEnterKeyUpOpensAfterMs = 1200;

// The poster rule. `enterDownAt` is the time of the last key-down in milliseconds since the
// epoch, 0 for none; the rule updates it.
[[nodiscard]] EnterDecision posterEnterKey(EnterPhase phase, std::int64_t nowMs,
                                           std::int64_t& enterDownAt);

// The live-row rule: the key-down opens; key-ups and repeats pass on.
[[nodiscard]] EnterDecision liveRowEnterKey(EnterPhase phase);

}  // namespace valdora::browser

/*
 * Maps Enter events to open-or-pass decisions; the poster rule keeps its key-down time with the
 * caller.
 */
#include "app/browser/key_rule.h"

namespace valdora::browser {

EnterDecision posterEnterKey(EnterPhase phase, std::int64_t nowMs, std::int64_t& enterDownAt) {
    switch (phase) {
        case EnterPhase::Down:
            enterDownAt = nowMs;
            return {true, true};
        case EnterPhase::Up: {
            // Down at 1000 and up at 2200 makes 1200, which does not open; 2201 does. With 0
            // stored, the elapsed time is the whole epoch time, so a lone key-up opens.
            const std::int64_t elapsed = nowMs - enterDownAt;
            enterDownAt = 0;
            if (elapsed > kEnterKeyUpOpensAfterMs) {
                return {true, true};
            }
            return {};
        }
        case EnterPhase::Repeat:
            break;
    }
    return {};
}

EnterDecision liveRowEnterKey(EnterPhase phase) {
    if (phase == EnterPhase::Down) {
        return {true, true};
    }
    return {};
}

}  // namespace valdora::browser

// The seek steps of the full-screen player's Left and Right arrows: quick presses of one arrow
// form a run whose step grows by 30 s a press, up to 300 s.
#pragma once

#include <chrono>
#include <optional>

namespace valdora::player {

class ArrowSeekRun {
public:
    using Clock = std::chrono::steady_clock;

    // The step in seconds of a press of the right (`forward`) or left arrow at `now`: a press of
    // the same arrow less than 500 ms after the previous one continues its run.
    [[nodiscard]] int press(bool forward, Clock::time_point now);

private:
    std::optional<Clock::time_point> m_lastPress;
    bool m_lastForward = false;
    int m_count = 1;
};

// Where an arrow seek of `step` seconds from `position` lands: never below 0, and never beyond
// the duration once it is known (above 0).
[[nodiscard]] double arrowSeekTarget(bool forward, int step, double position, double duration);

}  // namespace valdora::player

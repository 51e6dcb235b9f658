// The four-digit PIN card with its on-screen keypad. It only collects the digits; comparing
// them with a stored hash is the caller's business.
#pragma once

#include <gtkmm.h>

#include <chrono>
#include <optional>
#include <string>

#include "app/base/pin_rule.h"
#include "engine/navigator.h"
#include "platform/task.h"

namespace valdora::widgets {

// Completes with exactly four digits, or nothing when the card was closed without them.
// With `waitBeforeInput` the keypad stays locked for that long first, counting down.
platform::Task<std::optional<std::string>> _showPinPromptSheet(
    Gtk::Widget& context, const std::string& title,
    std::chrono::milliseconds waitBeforeInput = std::chrono::milliseconds{0});

// The PIN check of a profile chosen in a picker: the card with the wait that wrong tries have
// earned, the comparison with the stored hash and the red note on a wrong PIN. Keep one per
// picker, so the wait carries over from one try to the next.
class ProfilePinCheck {
public:
    // True when `pinHash` is empty or the right PIN was entered while `host` is still shown.
    // `host` owns this check.
    platform::Task<bool> passes(engine::Screen& host, std::string pinHash);

private:
    base::PinBackoff m_backoff;
    std::chrono::steady_clock::time_point m_acceptFrom{};
};

}  // namespace valdora::widgets

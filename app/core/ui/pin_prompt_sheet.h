// The four-digit PIN card with its on-screen keypad. It only collects the digits; comparing
// them with a stored hash is the caller's business.
#pragma once

#include <gtkmm.h>

#include <chrono>
#include <optional>
#include <string>

#include "platform/task.h"

namespace valdora::core {

// Completes with exactly four digits, or nothing when the card was closed without them.
// With `waitBeforeInput` the keypad stays locked for that long first, counting down.
platform::Task<std::optional<std::string>> _showPinPromptSheet(
    Gtk::Widget& context, const std::string& title,
    std::chrono::milliseconds waitBeforeInput = std::chrono::milliseconds{0});

}  // namespace valdora::core

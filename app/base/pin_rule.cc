/*
 * Hashes a PIN for storage and turns the number of consecutive wrong tries into a wait. Nothing
 * here blocks: the caller has to enforce the returned delay.
 */
#include "app/base/pin_rule.h"

#include <algorithm>

#include "platform/encoding.h"

namespace valdora::base {

std::string _hashPin(std::string_view pin) {
    return platform::encoding::sha256Hex(pin);
}

std::chrono::milliseconds PinBackoff::recordWrong() {
    ++m_wrongInRow;
    return delayAfter(m_wrongInRow);
}

std::chrono::milliseconds PinBackoff::delayAfter(int wrongInRow) {
    constexpr int kFreeTries = 3;
    constexpr std::chrono::milliseconds kLongest{30000};
    if (wrongInRow < kFreeTries) {
        return std::chrono::milliseconds{0};
    }
    // The third wrong try has 0 doublings and waits 1000 ms, the seventh has 4 and waits 16000 ms.
    // The eighth would reach 32000 ms, so it gets the limit; returning early also keeps the shift
    // small for long runs.
    int doublings = wrongInRow - kFreeTries;
    if (doublings >= 5) {
        return kLongest;
    }
    return std::min(kLongest, std::chrono::milliseconds{1000} * (1 << doublings));
}

}  // namespace valdora::base

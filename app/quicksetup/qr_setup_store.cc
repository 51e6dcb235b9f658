/*
 * Draws the PIN by rejection sampling and hands a received profile to the shared profile list;
 * both can throw.
 */
#include "app/quicksetup/qr_setup_store.h"

#include <sys/random.h>

#include <cstdint>
#include <stdexcept>

#include "app/core/profile_list.h"

namespace valdora::quicksetup {

std::string drawSetupPin() {
    constexpr std::uint32_t kCount = 9000;
    // The largest multiple of the count below 2^32: values above it would favour low PINs.
    constexpr std::uint32_t kLimit = UINT32_MAX - (UINT32_MAX % kCount);
    for (;;) {
        std::uint32_t value = 0;
        if (getrandom(&value, sizeof value, 0) != static_cast<ssize_t>(sizeof value)) {
            throw std::runtime_error("no secure random numbers");
        }
        // kLimit is 4294962000, so each of the 9000 remainders has exactly 477218 values. A draw
        // of 4294962000 or more is dropped and the loop draws again.
        if (value < kLimit) {
            return std::to_string(1000 + value % kCount);
        }
    }
}

void storeReceivedProfile(const QrProfile& profile, platform::SettingsStore& store) {
    (void)core::storeAddedProfiles({{{"name", profile.name}, {"url", profile.url}}}, true, store);
}

}  // namespace valdora::quicksetup

// Account status probe of one profile: is its panel account valid, expired or refused, or does
// its playlist answer with playlist text.
#pragma once

#include <chrono>
#include <optional>
#include <string>

#include "platform/task.h"

namespace valdora::core {

inline constexpr std::string_view kStatusOk = "ok";
inline constexpr std::string_view kStatusExpired = "expired";
inline constexpr std::string_view kStatusInvalid = "invalid";
inline constexpr std::string_view kStatusError = "error";

struct ProfileStatus {
    // "ok", "expired", "invalid" (wrong credentials, address or content) or "error" (no usable
    // answer).
    std::string kind;
    // The account's expiry as the panel reported it; only with "ok" and "expired" from a panel.
    std::optional<std::chrono::sys_seconds> expiry;

    bool operator==(const ProfileStatus&) const = default;
};

// Probes the plain profile address with one short request (two for a get.php playlist whose
// panel answer settles nothing). Never fails: every failure becomes a kind. Keeps no state
// between calls, so several probes may run at once.
[[nodiscard]] platform::Task<ProfileStatus> _probeProfile(std::string url);

}  // namespace valdora::core

// The account statuses of the profile manager's cards: a cache for the whole run, reused for
// ten minutes, and the check that probes the profiles three at a time.
#pragma once

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/core/profile_status.h"
#include "platform/clock.h"
#include "platform/task.h"

namespace valdora::profiles {

struct CachedProfileStatus {
    core::ProfileStatus status;
    std::chrono::system_clock::time_point checkedAt;
};

// Plain address to its last probe result; shared by every opening of the manager, never
// stored, never pruned. Main loop only.
using ProfileStatusCache = std::map<std::string, CachedProfileStatus>;
[[nodiscard]] ProfileStatusCache& _profileStatusCache();

inline constexpr std::size_t kProbeGroupSize = 3;
inline constexpr int kStatusReuseMinutes = 10;

// One manager's check. What it probes, what time it is and whether its screen is still shown
// are handed in, so the rules can be driven by a fake probe and clock.
class ProfileStatusCheck {
public:
    using Probe = std::function<platform::Task<core::ProfileStatus>(std::string url)>;
    using Clock = std::function<std::chrono::system_clock::time_point()>;

    struct Hooks {
        // Whether the screen that shows the statuses is still there.
        std::function<bool()> shown;
        // The addresses about to be probed: their cards show the checking line.
        std::function<void(const std::vector<std::string>& urls)> cleared;
        // One result to show at once (also a cached one).
        std::function<void(const std::string& url, const core::ProfileStatus& status)> arrived;
    };

    explicit ProfileStatusCheck(ProfileStatusCache& cache, Probe probe = core::_probeProfile,
                                Clock clock = platform::wallNow);

    // Checks the plain addresses in order (an empty one is skipped). Returns at once when a
    // check is running: the request is dropped, not queued. Unless `force`, a result younger
    // than ten whole minutes is reused. After a group, a screen no longer shown ends it.
    platform::Task<void> run(std::vector<std::string> urls, bool force, Hooks hooks);

    bool checking() const { return m_state->checking; }

    // What a running check needs; it outlives the object, as probes finish after a screen
    // has gone.
    struct State {
        ProfileStatusCache& cache;
        Probe probe;
        Clock clock;
        bool checking = false;
    };

private:
    std::shared_ptr<State> m_state;
};

}  // namespace valdora::profiles

/*
 * Decides which profile addresses need a new probe, runs those in groups and reports each result
 * through the caller's hooks. ProfileStatusCheck::run passes its shared State to runCheck, which
 * answers from the cache where it can and leaves the rest to probeOne. The coroutines hold that
 * State by shared_ptr, so they can finish and fill the cache after the check object is gone. Each
 * call to `cleared` or `arrived` comes after asking `shown`.
 */
#include "app/profiles/profile_status_check.h"

#include <exception>
#include <utility>

namespace valdora::profiles {

using core::ProfileStatus;

ProfileStatusCache& _profileStatusCache() {
    static ProfileStatusCache cache;
    return cache;
}

ProfileStatusCheck::ProfileStatusCheck(ProfileStatusCache& cache, Probe probe, Clock clock)
    : m_state(std::make_shared<State>(State{cache, std::move(probe), std::move(clock)})) {}

namespace {

using State = ProfileStatusCheck::State;
using Hooks = ProfileStatusCheck::Hooks;

// One probe; its result goes into the cache whatever happens to the screen, and to the screen
// at once while it is shown.
platform::Task<void> probeOne(std::shared_ptr<State> state, std::string url, const Hooks& hooks) {
    ProfileStatus status{std::string(core::kStatusError), std::nullopt};
    try {
        auto probe = state->probe(url);
        // A std::exception from the probe becomes an error status here, so one failed address is
        // cached and shown like any other result and does not end the rest of the check.
        status = co_await probe;
    } catch (const std::exception&) {
        status = ProfileStatus{std::string(core::kStatusError), std::nullopt};
    }
    // The age counts from the moment the probe ended, not from the start of the check.
    state->cache[url] = CachedProfileStatus{status, state->clock()};
    if (hooks.shown()) {
        hooks.arrived(url, status);
    }
}

bool stillFresh(const CachedProfileStatus& cached, std::chrono::system_clock::time_point now) {
    // The cast drops the seconds: at 9 min 59 s the count is 9 and the result is reused, at 10 min
    // it is probed again.
    return std::chrono::duration_cast<std::chrono::minutes>(now - cached.checkedAt).count() <
           kStatusReuseMinutes;
}

platform::Task<void> runCheck(std::shared_ptr<State> state, std::vector<std::string> urls,
                              bool force, Hooks hooks) {
    if (state->checking) {
        co_return;
    }
    state->checking = true;
    // The destructor clears the flag however the coroutine ends, an exception included; otherwise
    // each later request would be dropped.
    struct ClearOnExit {
        State& state;
        ~ClearOnExit() { state.checking = false; }
    } clearOnExit{*state};
    const auto now = state->clock();
    std::vector<std::string> toProbe;
    for (const std::string& url : urls) {
        if (url.empty()) {
            continue;
        }
        auto cached = state->cache.find(url);
        if (!force && cached != state->cache.end() && stillFresh(cached->second, now)) {
            // Cached results reach the screen in this loop, before any probe is started.
            if (hooks.shown()) {
                hooks.arrived(url, cached->second.status);
            }
            continue;
        }
        toProbe.push_back(url);
    }
    if (hooks.shown()) {
        hooks.cleared(toProbe);
    }
    for (std::size_t first = 0; first < toProbe.size(); first += kProbeGroupSize) {
        std::vector<platform::Task<void>> group;
        for (std::size_t i = first; i < toProbe.size() && i < first + kProbeGroupSize; ++i) {
            // Each probe refers to this coroutine's own `hooks`, which is why the group is awaited
            // here before the frame ends.
            group.push_back(probeOne(state, toProbe[i], hooks));
        }
        for (platform::Task<void>& probe : group) {
            co_await probe;
        }
        if (!hooks.shown()) {
            break;
        }
    }
}

}  // namespace

platform::Task<void> ProfileStatusCheck::run(std::vector<std::string> urls, bool force,
                                             Hooks hooks) {
    return runCheck(m_state, std::move(urls), force, std::move(hooks));
}

}  // namespace valdora::profiles

/*
 * Searches outwards from a lost control's old position and returns the first name the caller's
 * predicate accepts.
 */
#include "engine/focus_successor.h"

#include <algorithm>
#include <cstddef>

namespace valdora::engine {

std::string nearestControl(const std::vector<std::string>& before, const std::string& lost,
                           const std::function<bool(const std::string&)>& takes) {
    auto at = std::find(before.begin(), before.end(), lost);
    if (at == before.end()) {
        return {};
    }
    const auto index = static_cast<std::ptrdiff_t>(at - before.begin());
    const auto count = static_cast<std::ptrdiff_t>(before.size());
    // With {A, B, C, D, E} and B lost, the order is C, A, D, E: positions outside the list are
    // skipped. The largest step, count - 1, reaches one end from the other.
    for (std::ptrdiff_t step = 1; step < count; ++step) {
        for (std::ptrdiff_t candidate : {index + step, index - step}) {
            if (candidate >= 0 && candidate < count &&
                takes(before[static_cast<std::size_t>(candidate)])) {
                return before[static_cast<std::size_t>(candidate)];
            }
        }
    }
    return {};
}

}  // namespace valdora::engine

// Where the keyboard focus goes when a screen rebuilt its controls.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace valdora::engine {

// When a rebuild took away the control that had the focus: the nearest of the controls that
// stood around it (`before`, in focus order, `lost` among them) that `takes` accepts (still
// there, and safe to land on), looking one step after it, then one before it, then two after,
// and so on. Empty when none qualifies.
[[nodiscard]] std::string nearestControl(const std::vector<std::string>& before,
                                         const std::string& lost,
                                         const std::function<bool(const std::string&)>& takes);

}  // namespace valdora::engine

// One stream address played without a profile: the entry handed to the full-screen player.
#pragma once

#include <string>

#include "app/catalogue/channel_record.h"

namespace valdora::profiles {

// {"url", "name", "category", "type" = "Live", "logo", "tvgId", "tvgName"} in this order;
// `label` names both the entry and its category, the last three are empty.
[[nodiscard]] catalogue::ChannelRecord singleStreamRecord(const std::string& url,
                                                          const std::string& label);

}  // namespace valdora::profiles

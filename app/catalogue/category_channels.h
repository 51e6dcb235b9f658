// Every category with its entries, as the content browser hands them to the player.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "app/catalogue/channel_record.h"

namespace valdora::catalogue {

// In the order the user sees the categories (not sorted by name).
using CategoryChannels = std::vector<std::pair<std::string, std::vector<ChannelRecord>>>;

}  // namespace valdora::catalogue

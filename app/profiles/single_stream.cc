/*
 * Fills the player's record for a lone stream from its two arguments, copied as given, with
 * neither trimmed nor checked.
 */
#include "app/profiles/single_stream.h"

namespace valdora::profiles {

catalogue::ChannelRecord singleStreamRecord(const std::string& url, const std::string& label) {
    return catalogue::ChannelRecord{{"url", url},     {"name", label}, {"category", label},
                                    {"type", "Live"}, {"logo", ""},    {"tvgId", ""},
                                    {"tvgName", ""}};
}

}  // namespace valdora::profiles

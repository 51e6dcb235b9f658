// Fuzz target: the M3U playlist parser, then the grouping of what it read in every mode (with
// favourites and a category type override taken from the playlist itself).
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

#include "app/catalogue/grouping.h"
#include "app/catalogue/m3u_parser.h"

using namespace valdora::catalogue;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    PlaylistParseResult parsed = _parseM3UIsolate(text);

    GroupingRequest request;
    request.allChannels =
        std::make_shared<const std::vector<ChannelRecord>>(std::move(parsed.channels));
    const std::vector<ChannelRecord>& channels = *request.allChannels;
    for (std::size_t i = 0; i < channels.size() && i < 3; ++i) {
        request.favorites.push_back(channels[i]);
    }
    if (!channels.empty()) {
        request.categoryTypeOverrides.emplace_back(
            std::string(channels.front().get(Field::Category)), "Series");
    }
    for (const char* mode : {"Live", "Movie", "Series", "Favs"}) {
        request.mode = mode;
        GroupedCatalogue grouped = _groupChannelsIsolate(request);
        (void)grouped.titleCount();
    }
    return 0;
}

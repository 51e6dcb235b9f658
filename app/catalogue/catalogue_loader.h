// Loads a profile's catalogue from the channel cache, an Xtream-codes panel or an M3U playlist,
// and keeps the load's progress, counts and outcome in plain fields that an observer reads when
// it is told of a change. Headless; main loop only.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/catalogue/channel_record.h"
#include "platform/lifetime.h"
#include "platform/task.h"

namespace valdora::catalogue {

// What an observer sees of a load. Every outcome of a load ends in these fields.
struct LoadState {
    bool isLoading = true;
    // Set together with isLoading = false when the load failed: the message to show.
    std::optional<std::string> errorText;
    // The loaded catalogue, in load order; never null.
    Catalogue channels = std::make_shared<const std::vector<ChannelRecord>>();
    // Guide address of the playlist header or of the cache file.
    std::string epgUrl;
    // 0..1, the loading view's progress ring.
    double loadProgress = 0;
    int liveCount = 0;
    int movieCount = 0;
    int seriesCount = 0;
    // A load ended with a non-empty catalogue.
    bool listValid = false;
};

// Waits of a load; the defaults are the product's, tests shorten them.
struct LoaderTimings {
    // Playlist download: wait for the response head.
    std::chrono::milliseconds playlistHead{45'000};
    // Playlist answered with a status other than 200: wait for its body (the error detail).
    std::chrono::milliseconds errorBody{5'000};
    // Panel account check and each category list, whole response.
    std::chrono::milliseconds panelShort{15'000};
    // Each panel stream list, whole response.
    std::chrono::milliseconds panelList{60'000};
    // After a successful load: before and after the orientation request.
    unsigned settleBefore = 400;
    unsigned settleAfter = 300;
};

// Largest playlist accepted, declared or received (a file: its size). Real playlists stay far
// below; a larger body would only exhaust memory.
inline constexpr std::int64_t kMaxPlaylistBytes = std::int64_t{512} << 20;

class CatalogueLoader {
public:
    // Starts the programme guide from an address, not awaited.
    using GuideStarter = std::function<void(const std::string& address)>;

    struct Options {
        LoaderTimings timings;
        // Called once a load has succeeded, with the guide address to load; empty: no guide.
        GuideStarter startGuide;
        // Tests lower it.
        std::int64_t maxPlaylistBytes = kMaxPlaylistBytes;
    };

    // `url` is the plain profile address ("xtream://...", "file://..." or http(s)). `onChange`
    // is called after each change of isLoading, errorText, loadProgress or listValid, and only
    // while this loader exists and has not been abandoned.
    CatalogueLoader(std::string url, std::function<void()> onChange, Options options);
    // A load still running goes on (it may still write the cache) but touches no field, calls
    // no listener and starts no guide.
    ~CatalogueLoader();
    CatalogueLoader(const CatalogueLoader&) = delete;
    CatalogueLoader& operator=(const CatalogueLoader&) = delete;

    [[nodiscard]] const std::string& url() const;
    [[nodiscard]] const LoadState& fields() const;

    // Starts _fetchM3UOnce without awaiting it.
    void start();
    // The observer leaves the load: its running request ends, and the load touches no field,
    // calls no listener and starts no guide from now on.
    void abandon();
    // Back to the loading state, then a new load, not awaited.
    void retry();

    // Loads the catalogue: cache, else panel, else playlist. Never fails: every outcome ends in
    // the fields. The task may outlive this loader.
    [[nodiscard]] platform::Task<void> _fetchM3UOnce();
    // The panel half of a load, for an "xtream://" profile address.
    [[nodiscard]] platform::Task<void> _fetchXtream();

    // Recounts liveCount, movieCount and seriesCount from channels.
    void _recomputeTypeCounts();

    // Asks for the landscape orientations; a desktop window has none to choose.
    static void _switchToLandscape();

    struct Shared;

private:
    std::shared_ptr<Shared> m_shared;
    platform::Lifetime m_lifetime;
};

}  // namespace valdora::catalogue

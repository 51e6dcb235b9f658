// The home dashboard's loading half: loads the active profile's catalogue from the channel cache,
// an Xtream-codes panel or an M3U playlist, and leaves progress, counts and outcome in plain
// fields that the dashboard view reads. Headless; main loop only.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/catalogue/channel_record.h"
#include "app/home/watch_history.h"
#include "platform/http_client.h"
#include "platform/lifetime.h"
#include "platform/settings_store.h"
#include "platform/task.h"

namespace valdora::home {

// What the view shows of a load. Every outcome of a load ends in these fields.
struct DashboardFields {
    bool isLoading = true;
    // Set together with isLoading = false when the load failed: the message to show.
    std::optional<std::string> errorText;
    // The loaded catalogue, in load order; never null.
    catalogue::Catalogue channels = std::make_shared<const std::vector<catalogue::ChannelRecord>>();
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

class DashboardScreenState {
public:
    // Starts the programme guide from an address, not awaited.
    using GuideStarter = std::function<void(const std::string& address)>;

    struct Options {
        LoaderTimings timings;
        // Empty: the process's guide service.
        GuideStarter startGuide;
        // Tests lower it.
        std::int64_t maxPlaylistBytes = kMaxPlaylistBytes;
    };

    // `url` is the plain profile address ("xtream://...", "file://..." or http(s)). `onChange`
    // is called after each change of isLoading, errorText, loadProgress or listValid, and only
    // while this state exists.
    DashboardScreenState(std::string url, std::function<void()> onChange, Options options);
    DashboardScreenState(std::string url, std::function<void()> onChange);
    // A load still running goes on (it may still write the cache) but touches no field, calls
    // no listener and starts no guide.
    ~DashboardScreenState();
    DashboardScreenState(const DashboardScreenState&) = delete;
    DashboardScreenState& operator=(const DashboardScreenState&) = delete;

    [[nodiscard]] const std::string& url() const;
    [[nodiscard]] const DashboardFields& fields() const;

    // Starts _fetchM3UOnce without awaiting it.
    void initState();
    // The user leaves a load: its running request ends, and the load touches no field, calls no
    // listener and starts no guide from now on.
    void abandon();
    // The error view's retry: back to the loading state, then a new load, not awaited.
    void retry();

    // Loads the catalogue: cache, else panel, else playlist. Never fails: every outcome ends in
    // the fields. The task may outlive this state.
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

// The localised message for a failed load, chosen by the error's kind; a kind without a message
// of its own gives the connection error with the first line of the error text.
[[nodiscard]] std::string _buildErrorMsg(const platform::HttpError& error);

// The detail shown under an HTTP status error: the body without tags and with single spaces,
// trimmed, at most 160 characters and "…". Credentials in addresses are masked.
[[nodiscard]] std::string serverErrorDetail(std::string_view body);

// What the full-screen player is opened with from the dashboard.
struct PlayerHandoff {
    std::vector<catalogue::ChannelRecord> channels;
    int initialIndex = 0;
    std::optional<std::chrono::seconds> startPosition;
};

// The Live tile with the start channel stored under "start_channel_url": the live records of
// `channels` in catalogue order at the first one with exactly that "url". Nothing when no start
// channel is set or no live record has it (the content browser opens instead).
[[nodiscard]] std::optional<PlayerHandoff> startChannelHandoff(
    const catalogue::Catalogue& channels, const platform::SettingsStore& store);

// A recently watched entry: the whole catalogue at the first record with the entry's plain
// address, else a one-record list built from the entry; the start position is the stored resume
// position of the entry's hash (0 s when none).
[[nodiscard]] PlayerHandoff historyHandoff(const catalogue::Catalogue& channels,
                                           const WatchHistoryEntry& entry,
                                           const platform::SettingsStore& store);

}  // namespace valdora::home

// The home dashboard's headless half: starts the active profile's catalogue load and exposes its
// progress and outcome to the view, and builds what the player is opened with. Main loop only.
#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/catalogue/catalogue_loader.h"
#include "app/catalogue/channel_record.h"
#include "app/home/watch_history.h"
#include "platform/settings_store.h"

namespace valdora::home {

class DashboardScreenState {
public:
    using Options = catalogue::CatalogueLoader::Options;

    // `url` is the plain profile address. `onChange` is called after each change of the load's
    // isLoading, errorText, loadProgress or listValid, and only while this state exists. Without
    // a guide starter of its own the load starts the process's guide service.
    DashboardScreenState(std::string url, std::function<void()> onChange, Options options);
    DashboardScreenState(std::string url, std::function<void()> onChange);

    [[nodiscard]] const std::string& url() const;
    [[nodiscard]] const catalogue::LoadState& fields() const;

    // Starts the catalogue load without awaiting it.
    void initState();
    // The user leaves a load: it touches no field, calls no listener and starts no guide from
    // now on.
    void abandon();
    // The error view's retry: back to the loading state, then a new load, not awaited.
    void retry();

private:
    catalogue::CatalogueLoader m_loader;
};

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

/*
 * Connects the dashboard to a catalogue load and prepares what the player opens with. The state
 * object keeps nothing but the loader: its constructor adds a default guide starter, and its
 * methods pass straight through, so address, progress and outcome have a single owner. The two
 * handoff builders stand apart from it. They read a catalogue and the settings store, change
 * neither, and copy the records they return.
 */
#include "app/home/dashboard_state.h"

#include <algorithm>
#include <utility>

#include "app/base/stored_url.h"
#include "app/guide/epg_service.h"

namespace valdora::home {

namespace {

// The dashboard's load starts the process's guide service unless told otherwise.
DashboardScreenState::Options withGuideService(DashboardScreenState::Options options) {
    // A starter given by the caller is kept; only an empty one is filled in. The guide load is
    // detached, so the catalogue load does not wait for it.
    if (!options.startGuide) {
        options.startGuide = [](const std::string& address) {
            guide::EpgService::instance().loadEpg(address).detach();
        };
    }
    return options;
}

}  // namespace

DashboardScreenState::DashboardScreenState(std::string url, std::function<void()> onChange,
                                           Options options)
    : m_loader(std::move(url), std::move(onChange), withGuideService(std::move(options))) {}

DashboardScreenState::DashboardScreenState(std::string url, std::function<void()> onChange)
    : DashboardScreenState(std::move(url), std::move(onChange), Options{}) {}

const std::string& DashboardScreenState::url() const {
    return m_loader.url();
}

const catalogue::LoadState& DashboardScreenState::fields() const {
    return m_loader.fields();
}

void DashboardScreenState::initState() {
    m_loader.start();
}

void DashboardScreenState::abandon() {
    m_loader.abandon();
}

void DashboardScreenState::retry() {
    m_loader.retry();
}

namespace {

// Written by the player when the user marks the playing entry as start channel.
constexpr std::string_view kStartChannelUrlKey = "start_channel_url";

}  // namespace

std::optional<PlayerHandoff> startChannelHandoff(const catalogue::Catalogue& channels,
                                                 const platform::SettingsStore& store) {
    std::optional<std::string> startUrl = store.getString(kStartChannelUrlKey);
    if (!startUrl) {
        return std::nullopt;
    }
    PlayerHandoff handoff;
    // Doubles as the "not found yet" mark, which also makes the first of several records with the
    // same address win.
    int index = -1;
    for (const catalogue::ChannelRecord& record : *channels) {
        if (record.get(catalogue::Field::Type) != "Live") {
            continue;
        }
        if (index < 0 && record.get(catalogue::Field::Url) == *startUrl) {
            // The position among the live records taken so far, not in the catalogue: for Movie,
            // Live A, Live B with B stored, B is third in the catalogue but gets index 1. It is
            // read before the push, so it names the record about to be added.
            index = static_cast<int>(handoff.channels.size());
        }
        handoff.channels.push_back(record);
    }
    if (index < 0) {
        return std::nullopt;
    }
    handoff.initialIndex = index;
    return handoff;
}

PlayerHandoff historyHandoff(const catalogue::Catalogue& channels, const WatchHistoryEntry& entry,
                             const platform::SettingsStore& store) {
    const std::string url = watchHistoryUrl(entry);
    PlayerHandoff handoff;
    auto found = std::find_if(channels->begin(), channels->end(), [&](const auto& record) {
        return record.get(catalogue::Field::Url) == url;
    });
    if (found != channels->end()) {
        handoff.channels = *channels;
        // The list is copied unfiltered, so the catalogue position is also the position in the
        // handoff.
        handoff.initialIndex = static_cast<int>(found - channels->begin());
    } else {
        catalogue::ChannelRecord::Builder record;
        for (const auto& [key, value] : entry.members) {
            record.set(key, value);
        }
        // Set after the entry's own members, so that the plain address is the one written last.
        record.set(catalogue::Field::Url, url);
        handoff.channels.push_back(record.build());
    }
    std::optional<std::string_view> hash = entry.find("urlHash");
    // An entry without a stored hash gets it computed from its plain address. A hash of "123"
    // reads the setting "pos_123".
    const std::string key =
        "pos_" + (hash ? std::string(*hash) : std::to_string(base::urlHashCode(url)));
    handoff.startPosition = std::chrono::seconds(store.getInt(key).value_or(0));
    return handoff;
}

}  // namespace valdora::home

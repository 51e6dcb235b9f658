// The programme-guide service: downloads one XMLTV guide and answers now, next and today per
// channel id.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "app/guide/xmltv_parser.h"
#include "platform/clock.h"
#include "platform/notifier.h"
#include "platform/task.h"

namespace valdora::guide {

using TimePoint = std::chrono::system_clock::time_point;

// One programme of the loaded guide. `start` and `end` are instants shown in local time.
struct EpgProgram {
    std::string title;
    TimePoint start;
    TimePoint end;
    std::string desc;

    // Elapsed share 0..1 in whole seconds; 0 outside the programme or for one under a second.
    [[nodiscard]] double progress(TimePoint now = platform::wallNow()) const;
    // "HH:mm - HH:mm" in local time.
    [[nodiscard]] std::string timeRange() const;

    bool operator==(const EpgProgram&) const = default;
};

// The whole response of a guide load must arrive within this time.
inline constexpr std::chrono::milliseconds kEpgLoadTimeout{60'000};
// Largest guide body accepted, counted as received (before any gzip inflation).
inline constexpr std::int64_t kEpgMaxBodyBytes = 52'428'800;

class EpgService {
public:
    // The one service of the run, created on first use.
    static EpgService& instance();

    // The application uses instance(); tests make their own, with a shorter time-out.
    explicit EpgService(std::chrono::milliseconds timeout = kEpgLoadTimeout);
    EpgService(const EpgService&) = delete;
    EpgService& operator=(const EpgService&) = delete;

    // A guide with at least one programme is loaded.
    platform::Notifier<bool> loadedNotifier{false};
    // A load is running.
    platform::Notifier<bool> loadingNotifier{false};
    // Turkish message of the last failed load; emptied when a load starts.
    platform::Notifier<std::string> errorNotifier{std::string()};

    // Loads the guide at `address`. Does nothing for an empty address, the address already
    // loaded, or the address of the load running; a load of another address supersedes the
    // running one. Never fails: the outcome is in the notifiers. A load that `reset` or a newer
    // load superseded drops its result and leaves the flags alone.
    platform::Task<void> loadEpg(std::string address);

    // Forgets the guide and the loaded address, loaded and loading off; the error text stays.
    void reset();

    [[nodiscard]] bool isLoaded() const { return loadedNotifier.value(); }
    [[nodiscard]] bool isLoading() const { return loadingNotifier.value(); }
    [[nodiscard]] bool hasData(const std::string& channelId) const;

    // The first programme of the channel that started strictly before `now` and ends strictly
    // after it.
    [[nodiscard]] std::optional<EpgProgram> getCurrentProgram(
        const std::string& channelId, TimePoint now = platform::wallNow()) const;
    // The first programme of the channel that starts strictly after `now`.
    [[nodiscard]] std::optional<EpgProgram> getNextProgram(
        const std::string& channelId, TimePoint now = platform::wallNow()) const;
    // The channel's programmes that overlap local midnight of `now`'s day to 24 hours later.
    [[nodiscard]] std::vector<EpgProgram> getTodayPrograms(
        const std::string& channelId, TimePoint now = platform::wallNow()) const;

    // The loaded guide's programmes per channel id.
    [[nodiscard]] const ProgrammeTable& programs() const { return m_programs; }
    [[nodiscard]] const std::string& loadedUrl() const { return m_loadedUrl; }

private:
    struct Outcome;
    platform::Task<Outcome> fetchAndParse(std::string address, std::uint64_t generation);
    const ProgrammeList* listFor(const std::string& channelId) const;

    ProgrammeTable m_programs;
    std::string m_loadedUrl;
    // The address of the running load; empty while none runs.
    std::string m_loadingUrl;
    std::chrono::milliseconds m_timeout;
    // Raised by every load and by reset; a load whose number is no longer current is stale.
    std::uint64_t m_generation = 0;
};

}  // namespace valdora::guide

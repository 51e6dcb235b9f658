// The programme-guide pages' logic: the user's guide address, its save and reload, the status
// card, and how one channel's programmes of today are marked against the clock.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "app/guide/epg_service.h"
#include "platform/settings_store.h"
#include "platform/task.h"

namespace valdora::library {

inline constexpr std::string_view kEpgUrlOverrideKey = "epg_url_override";

// The stored address, "" when absent.
[[nodiscard]] std::string storedEpgUrl(const platform::SettingsStore& store);

// Stores the trimmed `fieldText` (also when empty). A non-empty address resets the guide and
// loads it; the result is the status text of that load. Nothing for an empty address: the
// loaded guide stays.
[[nodiscard]] platform::Task<std::optional<std::string>> saveEpgUrl(platform::SettingsStore& store,
                                                                    guide::EpgService& service,
                                                                    std::string fieldText);

// Resets and loads the stored address again; nothing when none is stored.
[[nodiscard]] platform::Task<std::optional<std::string>> reloadEpg(platform::SettingsStore& store,
                                                                   guide::EpgService& service);

// After a load: t("epg_loaded"), else the service's error text, else t("epg_load_error").
[[nodiscard]] std::string statusAfterLoad(const guide::EpgService& service);

enum class EpgCardKind { Loading, Loaded, Error, Info };
struct EpgCard {
    EpgCardKind kind;
    std::string text;
    bool operator==(const EpgCard&) const = default;
};

// The status card, in order of precedence: loading, loaded, an error text, then the screen's
// status text or t("no_epg_data").
[[nodiscard]] EpgCard epgStatusCard(bool loading, bool loaded, const std::string& errorText,
                                    const std::string& statusText);

enum class ProgramTime { Past, Current, Later };
// Current when it started strictly before `now` and ends strictly after it; past when it ended
// strictly before.
[[nodiscard]] ProgramTime classifyProgram(const guide::EpgProgram& program, guide::TimePoint now);

// The start time of `timeRange` ("09:05").
[[nodiscard]] std::string startTimeText(const guide::EpgProgram& program);

}  // namespace valdora::library

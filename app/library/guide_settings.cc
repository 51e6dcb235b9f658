/*
 * Stores the user's guide address, has the EpgService load it and turns the outcome into texts for
 * the guide pages. saveEpgUrl and reloadEpg both go through loadAgain, and both stop before
 * touching the service when the address is empty. The service is read again after the wait, so it
 * must outlive the returned task. The functions for the card and the programmes work only from
 * their arguments and the localised texts.
 */
#include "app/library/guide_settings.h"

#include <utility>

#include "app/base/localisation.h"
#include "platform/text.h"

namespace valdora::library {

namespace {

// Resets the guide so the same address is fetched again, and waits for the load.
platform::Task<std::string> loadAgain(guide::EpgService& service, std::string address) {
    service.reset();
    auto load = service.loadEpg(std::move(address));
    co_await load;
    // Read only after the wait, when the service holds the outcome of this load.
    co_return statusAfterLoad(service);
}

}  // namespace

std::string storedEpgUrl(const platform::SettingsStore& store) {
    return store.getString(kEpgUrlOverrideKey).value_or("");
}

platform::Task<std::optional<std::string>> saveEpgUrl(platform::SettingsStore& store,
                                                      guide::EpgService& service,
                                                      std::string fieldText) {
    std::string address = platform::text::trim(fieldText);
    // Stored before the load starts, so the address is kept even when loading it fails.
    store.setString(kEpgUrlOverrideKey, address);
    if (address.empty()) {
        co_return std::nullopt;
    }
    auto load = loadAgain(service, std::move(address));
    std::string status = co_await load;
    co_return status;
}

platform::Task<std::optional<std::string>> reloadEpg(platform::SettingsStore& store,
                                                     guide::EpgService& service) {
    std::string address = storedEpgUrl(store);
    if (address.empty()) {
        co_return std::nullopt;
    }
    auto load = loadAgain(service, std::move(address));
    std::string status = co_await load;
    co_return status;
}

std::string statusAfterLoad(const guide::EpgService& service) {
    // Asked first, so an error text counts only when no guide is loaded.
    if (service.isLoaded()) {
        return base::t("epg_loaded");
    }
    const std::string& error = service.errorNotifier.value();
    return error.empty() ? base::t("epg_load_error") : error;
}

EpgCard epgStatusCard(bool loading, bool loaded, const std::string& errorText,
                      const std::string& statusText) {
    if (loading) {
        return {EpgCardKind::Loading, base::t("epg_loading")};
    }
    if (loaded) {
        return {EpgCardKind::Loaded, base::t("epg_loaded")};
    }
    if (!errorText.empty()) {
        return {EpgCardKind::Error, errorText};
    }
    return {EpgCardKind::Info, statusText.empty() ? base::t("no_epg_data") : statusText};
}

ProgramTime classifyProgram(const guide::EpgProgram& program, guide::TimePoint now) {
    // Both comparisons are strict. A programme from 09:00 to 10:00 is Current at 09:30 and Past at
    // 10:01.
    if (program.start < now && program.end > now) {
        return ProgramTime::Current;
    }
    return program.end < now ? ProgramTime::Past : ProgramTime::Later;
}

std::string startTimeText(const guide::EpgProgram& program) {
    const std::string range = program.timeRange();
    const std::size_t cut = range.find(" - ");
    // "09:05 - 10:00" is cut to "09:05"; a text without the separator is returned whole.
    return cut == std::string::npos ? range : range.substr(0, cut);
}

}  // namespace valdora::library

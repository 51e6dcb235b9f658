// What the middle pane, the preview and the hand-off need of the content browser screen: its
// state (read and the selection written in one change), its title sort, the episode resolution
// and its rebuild. The screen implements it; tests use a small fake.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/catalogue/channel_record.h"
#include "app/catalogue/grouping.h"
#include "platform/task.h"

namespace valdora::browser {

class MiddlePaneHost {
public:
    virtual ~MiddlePaneHost() = default;

    // Whether the screen is still shown.
    virtual bool shown() const = 0;
    // Whether the screen has started closing.
    virtual bool closing() const = 0;
    // "Live", "Movie", "Series" or "Favs".
    virtual std::string_view mode() const = 0;
    // `_grouped`, in display order, and a number raised whenever it is replaced.
    virtual const catalogue::GroupedCatalogue& grouped() const = 0;
    virtual std::uint64_t groupedGeneration() const = 0;
    virtual std::string_view selectedCategory() const = 0;
    virtual std::string_view searchQuery() const = 0;
    virtual std::string_view sortMode() const = 0;
    // `_resolvingSeries`: the title whose episodes are being fetched, or empty.
    virtual std::string_view resolvingSeries() const = 0;
    // `_applyTitleSort` (the list itself or a kept sorted copy) and `_allTitles`.
    virtual const std::vector<std::string>& applyTitleSort(
        const std::vector<std::string>& titles) = 0;
    virtual const std::vector<std::string>& allTitles() = 0;
    // The titles, in order, whose lower-case form contains the lower-case search text.
    virtual std::vector<std::string> searchFilter(const std::vector<std::string>& titles) = 0;

    virtual const std::string& selectedTitle() const = 0;
    virtual const std::optional<std::vector<catalogue::ChannelRecord>>& selectedEntries() const = 0;
    virtual const std::optional<catalogue::ChannelRecord>& selectedItem() const = 0;
    // One state change: `_selectedTitle`, `_selectedEntries`, `_selectedItem` and, when given,
    // `_selectedSeason`; then the screen rebuilds.
    virtual void choose(std::string title, std::vector<catalogue::ChannelRecord> entries,
                        catalogue::ChannelRecord item, std::optional<std::string> season) = 0;
    // One state change: `_selectedCategory`; then the screen rebuilds.
    virtual void selectCategory(std::string category) = 0;

    // The grid's memo (`_filteredTitlesKey`, `_filteredTitlesCache`) and `_enterDownAt`.
    virtual std::optional<std::string>& filteredTitlesKey() = 0;
    virtual std::vector<std::string>& filteredTitlesCache() = 0;
    virtual std::int64_t& enterDownAt() = 0;

    // `_tmdbBackdropCache` and `_tmdbPosterCache` values for an artwork key, none when absent.
    virtual std::optional<std::string> tmdbBackdrop(std::string_view key) const = 0;
    virtual std::optional<std::string> tmdbPoster(std::string_view key) const = 0;

    // `_resolveSeriesEpisodes`: the entries to play for a title.
    virtual platform::Task<std::vector<catalogue::ChannelRecord>> resolveSeriesEpisodes(
        std::string title, std::vector<catalogue::ChannelRecord> entries) = 0;

    // The full-screen player opened by the browser has closed (after the preview was started
    // again): reload what the player may have changed, then rebuild.
    virtual void playerClosed() = 0;
    // The state changed: rebuild.
    virtual void changed() = 0;
};

}  // namespace valdora::browser

/*
 * Builds what the full-screen player receives from the browser's current selection. The playlist
 * comes from the first source that applies: the entries of a selected series, the search results,
 * all titles, or the selected category; the entry is then located in it. Start positions are
 * worked out separately, from the running preview or else from the resume point in the settings.
 * Nothing is kept between calls.
 */
#include "app/browser/handoff_inputs.h"

#include <cmath>
#include <exception>
#include <unordered_set>

#include "app/media/playback_history.h"
#include "platform/settings_store.h"
#include "platform/text.h"

namespace valdora::browser {

using catalogue::ChannelRecord;
using catalogue::Field;

namespace {

constexpr std::string_view kAllKey = "__all__";

// Every title of every category, each once, in order of first occurrence, whose lower-case
// form contains the lower-case query.
std::vector<std::string_view> searchedTitles(const catalogue::GroupedCatalogue& grouped,
                                             std::string_view query) {
    // The duplicate test comes before the match, so a title found in several categories is
    // lower-cased once. The views returned point into `grouped` and are valid only as long as it
    // is.
    const std::string needle = platform::text::toLower(query);
    std::unordered_set<std::string_view> seen;
    std::vector<std::string_view> out;
    for (const auto& category : grouped.categories) {
        for (const auto& title : category.titles) {
            if (!seen.insert(title.title).second) {
                continue;
            }
            if (platform::text::toLower(title.title).find(needle) != std::string::npos) {
                out.push_back(title.title);
            }
        }
    }
    return out;
}

}  // namespace

// Two records without fields count as the same. The size check comes first, so valueAt(0) is
// reached only when both records have a field.
bool sameRecord(const ChannelRecord& a, const ChannelRecord& b) {
    if (a.size() != b.size()) {
        return false;
    }
    // Copies of a record share one block: the same record has its texts at the same place.
    return a.empty() || a.valueAt(0).data() == b.valueAt(0).data();
}

HandoffInputs buildHandoffInputs(const HandoffSelection& selection, const ChannelRecord& entry) {
    HandoffInputs inputs;
    const auto& entries = selection.selectedEntries;
    // Only the first entry's type is looked at. A selected series supplies its own entries as the
    // playlist, whatever the search text or category.
    if (entries && !entries->empty() && entries->front().get(Field::Type) == "Series") {
        inputs.channels = *entries;
    } else {
        auto append = [&](std::string_view title) {
            const auto& found = selection.titles.entriesFor(title, selection.selectedCategory);
            inputs.channels.insert(inputs.channels.end(), found.begin(), found.end());
        };
        // A search text wins over the category when titles are gathered, but append() still passes
        // the selected category to the title index.
        if (!selection.searchQuery.empty()) {
            for (std::string_view title :
                 searchedTitles(selection.grouped, selection.searchQuery)) {
                append(title);
            }
        } else if (selection.selectedCategory == kAllKey) {
            for (const auto& title : selection.allTitles) {
                append(title);
            }
        } else if (const auto* category = selection.grouped.find(selection.selectedCategory)) {
            // An unknown category adds nothing; the list stays empty and the entry ends up alone
            // in it.
            for (const auto& title : category->titles) {
                inputs.channels.insert(inputs.channels.end(), title.entries.begin(),
                                       title.entries.end());
            }
        }
    }

    // The first match decides: an entry third in the list gives index 2. Without a match the
    // gathered list is dropped for the entry alone, so initialIndex always points at an existing
    // channel.
    bool found = false;
    for (std::size_t i = 0; i < inputs.channels.size(); ++i) {
        if (sameRecord(inputs.channels[i], entry)) {
            inputs.initialIndex = static_cast<int>(i);
            found = true;
            break;
        }
    }
    if (!found) {
        inputs.channels = {entry};
        inputs.initialIndex = 0;
    }

    // Filled whichever playlist was chosen. With no categories the optional stays unset, which
    // differs from a list without elements.
    if (!selection.grouped.categories.empty()) {
        auto& lists = inputs.categoryChannels.emplace();
        for (const auto& category : selection.grouped.categories) {
            auto& list = lists.emplace_back(category.name, std::vector<ChannelRecord>()).second;
            for (const auto& title : category.titles) {
                list.insert(list.end(), title.entries.begin(), title.entries.end());
            }
        }
    }
    return inputs;
}

std::optional<std::string> resumeKeyFor(const ChannelRecord& entry) {
    // An empty "urlHash" counts as absent and falls through to the url; "ab12" gives "pos_ab12".
    if (auto hash = entry.find(Field::UrlHash); hash && !hash->empty()) {
        return "pos_" + std::string(*hash);
    }
    if (auto url = entry.find(Field::Url)) {
        return media::resumeKey(*url);
    }
    return std::nullopt;
}

std::optional<std::chrono::milliseconds> startPositionFor(
    const ChannelRecord& entry, const std::optional<ChannelRecord>& selectedItem,
    std::optional<double> previewPositionSeconds) {
    if (previewPositionSeconds && selectedItem &&
        selectedItem->get(Field::Url) == entry.get(Field::Url)) {
        // llround has no defined result for NaN or infinity, so those become 0 first; negative
        // positions become 0 too. A position of 12.3456 seconds gives 12346 ms.
        double seconds = std::isfinite(*previewPositionSeconds) ? *previewPositionSeconds : 0;
        return std::chrono::milliseconds(std::llround(std::max(0.0, seconds) * 1000.0));
    }
    return storedStartPosition(entry);
}

std::optional<std::chrono::milliseconds> storedStartPosition(const ChannelRecord& entry) {
    auto key = resumeKeyFor(entry);
    if (!key) {
        return std::nullopt;
    }
    try {
        // Resume points are stored in whole seconds, and the return converts them: 90 becomes
        // 90000 ms.
        std::optional<std::int64_t> stored = platform::settings().getInt(*key);
        if (!stored || *stored <= 0) {
            return std::nullopt;
        }
        return std::chrono::seconds(*stored);
    } catch (const std::exception&) {
        // An unreadable resume point only drops the start position.
        return std::nullopt;
    }
}

}  // namespace valdora::browser

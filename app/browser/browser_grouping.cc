/*
 * Groups the catalogue for one mode and puts the result into the user's order. groupForBrowser()
 * groups first, collects the names the category manager lists, derives the display order from
 * them, moves the matching categories into that order and finally gathers the titles of what
 * remains. No state is kept between runs.
 */
#include "app/browser/browser_grouping.h"

#include <string_view>
#include <unordered_map>
#include <unordered_set>

#include "app/catalogue/text_match.h"

namespace valdora::browser {
namespace {

using catalogue::Field;

// Every category the mode's manager lists: those of the grouping result and those whose entries
// are of the mode but which an override moved to another mode (so that the manager of the mode
// they came from can bring them back), in the catalogue's order of first occurrence.
std::vector<std::string> managedNames(const catalogue::GroupingRequest& request,
                                      const catalogue::GroupedCatalogue& result) {
    std::vector<std::string> names;
    names.reserve(result.categories.size());
    for (const auto& category : result.categories) {
        names.push_back(category.name);
    }
    // Without overrides no category can have left the mode, and without a channel list there is
    // nothing to scan, so the names of the result are enough.
    if (request.mode == "Favs" || request.categoryTypeOverrides.empty() || !request.allChannels) {
        return names;
    }
    const std::unordered_map<std::string_view, std::string_view> overrides(
        request.categoryTypeOverrides.begin(), request.categoryTypeOverrides.end());
    // The set views the strings in `names`, so `names` must stay unchanged from here on; the new
    // order is built in `ordered`.
    const std::unordered_set<std::string_view> grouped(names.begin(), names.end());
    std::unordered_set<std::string_view> placed;
    std::vector<std::string> ordered;
    for (const catalogue::ChannelRecord& entry : *request.allChannels) {
        const std::string_view category = entry.get(Field::Category);
        // A category is marked as placed only once an entry qualifies, so an entry that does not
        // leaves the decision to a later one of the same category.
        if (placed.contains(category) || catalogue::match::trim(category).empty()) {
            continue;
        }
        const auto found = overrides.find(category);
        const std::string_view own = entry.get(Field::Type);
        const std::string_view type = found != overrides.end() ? found->second : own;
        // With mode "Movie" and a category overridden to "Series", an entry of type "Movie" has
        // own "Movie" and type "Series": the category stays listed although this grouping does not
        // show it.
        const bool movedOut = type != request.mode && own == request.mode;
        if (movedOut || (type == request.mode && grouped.contains(category))) {
            placed.insert(category);
            ordered.emplace_back(category);
        }
    }
    return ordered;
}

}  // namespace

catalogue::GroupedCatalogue arrangeCategories(catalogue::GroupedCatalogue result,
                                              const std::vector<std::string>& order) {
    // The keys are copies because the categories are moved away while the map is still in use.
    // emplace() keeps the first index if a name occurs twice.
    std::unordered_map<std::string, std::size_t> at;
    for (std::size_t i = 0; i < result.categories.size(); ++i) {
        at.emplace(result.categories[i].name, i);
    }
    catalogue::GroupedCatalogue arranged;
    arranged.categories.reserve(order.size());
    std::vector<bool> moved(result.categories.size(), false);
    for (const auto& name : order) {
        auto found = at.find(name);
        // A name repeated in `order` is taken once; a second move would append an emptied
        // category.
        if (found == at.end() || moved[found->second]) {
            continue;
        }
        moved[found->second] = true;
        arranged.categories.push_back(std::move(result.categories[found->second]));
    }
    return arranged;
}

BrowserGrouping groupForBrowser(const catalogue::GroupingRequest& request,
                                const catalogue::CategoryPrefs& prefs) {
    catalogue::GroupedCatalogue result = catalogue::_groupChannelsIsolate(request);
    BrowserGrouping out;
    // Must come before arrangeCategories(), which takes `result` over and drops the categories
    // that are not in the order.
    out.names = managedNames(request, result);
    out.grouped = arrangeCategories(std::move(result), catalogue::displayOrder(out.names, prefs));
    out.titles = distinctTitles(out.grouped);
    return out;
}

}  // namespace valdora::browser

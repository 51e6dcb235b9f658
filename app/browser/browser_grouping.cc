#include "app/browser/browser_grouping.h"

#include <unordered_map>

namespace valdora::browser {

catalogue::GroupedCatalogue arrangeCategories(catalogue::GroupedCatalogue result,
                                              const std::vector<std::string>& order) {
    std::unordered_map<std::string, std::size_t> at;
    for (std::size_t i = 0; i < result.categories.size(); ++i) {
        at.emplace(result.categories[i].name, i);
    }
    catalogue::GroupedCatalogue arranged;
    arranged.categories.reserve(order.size());
    std::vector<bool> moved(result.categories.size(), false);
    for (const auto& name : order) {
        auto found = at.find(name);
        if (found == at.end() || moved[found->second]) {
            continue;
        }
        moved[found->second] = true;
        arranged.categories.push_back(std::move(result.categories[found->second]));
    }
    return arranged;
}

BrowserGrouping groupForBrowser(const catalogue::GroupingRequest& request,
                                const CategoryPrefs& prefs) {
    catalogue::GroupedCatalogue result = catalogue::_groupChannelsIsolate(request);
    BrowserGrouping out;
    out.names.reserve(result.categories.size());
    for (const auto& category : result.categories) {
        out.names.push_back(category.name);
    }
    out.grouped = arrangeCategories(std::move(result), displayOrder(out.names, prefs));
    out.titles = distinctTitles(out.grouped);
    return out;
}

}  // namespace valdora::browser

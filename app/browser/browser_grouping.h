// One grouping run of the content browser, as the worker does it: the catalogue grouped for the
// mode, the user's hidden categories dropped and the stored order applied, with the distinct
// titles of the result (their title table is built afterwards, on a second worker run).
#pragma once

#include <string>
#include <vector>

#include "app/browser/title_table.h"
#include "app/catalogue/category_order.h"
#include "app/catalogue/grouping.h"

namespace valdora::browser {

struct BrowserGrouping {
    catalogue::GroupedCatalogue grouped;  // in display order
    // every category of the result, hidden ones included, and those moved out of the mode
    std::vector<std::string> names;
    std::vector<std::string> titles;  // distinctTitles() of `grouped`
};

// `result`'s categories in `order` (names it does not hold are skipped); the rest are dropped.
[[nodiscard]] catalogue::GroupedCatalogue arrangeCategories(catalogue::GroupedCatalogue result,
                                                            const std::vector<std::string>& order);

// Runs on a worker; takes and returns plain values; reads no settings.
[[nodiscard]] BrowserGrouping groupForBrowser(const catalogue::GroupingRequest& request,
                                              const catalogue::CategoryPrefs& prefs);

}  // namespace valdora::browser

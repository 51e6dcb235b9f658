// One grouping run of the content browser: which categories a mode shows and which its category
// manager lists, under the user's type overrides and hidden names.
#include "app/browser/browser_grouping.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace valdora::browser {
namespace {

using catalogue::ChannelRecord;
using Names = std::vector<std::string>;

catalogue::GroupingRequest requestFor(std::string mode,
                                      catalogue::CategoryTypeOverrides overrides) {
    auto channels = std::make_shared<const std::vector<ChannelRecord>>(std::vector<ChannelRecord>{
        {{"name", "News A"}, {"category", "News"}, {"type", "Live"}, {"url", "http://h/1"}},
        {{"name", "Film A"}, {"category", "Films"}, {"type", "Movie"}, {"url", "http://h/2.mp4"}},
        {{"name", "Sport A"}, {"category", "Sport"}, {"type", "Live"}, {"url", "http://h/3"}},
        {{"name", "News B"}, {"category", "News"}, {"type", "Live"}, {"url", "http://h/4"}},
        {{"name", "Docs A"}, {"category", "Docs"}, {"type", "Movie"}, {"url", "http://h/5.mp4"}},
    });
    catalogue::GroupingRequest request;
    request.allChannels = channels;
    request.mode = std::move(mode);
    request.categoryTypeOverrides = std::move(overrides);
    return request;
}

Names shownOf(const BrowserGrouping& grouping) {
    Names names;
    for (const auto& category : grouping.grouped.categories) {
        names.push_back(category.name);
    }
    return names;
}

// A category moved to another mode leaves the mode it came from, but that mode's manager still
// lists it (so that it can be moved back), in the catalogue's order; the mode it was moved to
// shows it and lists it too. Hidden names are listed and not shown.
TEST(BrowserGrouping, TheManagerListsTheCategoriesMovedOutOfItsMode) {
    struct Case {
        const char* what;
        std::string mode;
        catalogue::CategoryTypeOverrides overrides;
        Names hidden;
        Names shown;
        Names listed;
    };
    const Case cases[] = {
        {"no overrides", "Live", {}, {}, {"News", "Sport"}, {"News", "Sport"}},
        {"Sport moved to movies, Docs to live",
         "Live",
         {{"Sport", "Movie"}, {"Docs", "Live"}},
         {},
         {"News", "Docs"},
         {"News", "Sport", "Docs"}},
        {"the movies of the same overrides",
         "Movie",
         {{"Sport", "Movie"}, {"Docs", "Live"}},
         {},
         {"Films", "Sport"},
         {"Films", "Sport", "Docs"}},
        {"every live category hidden or moved",
         "Live",
         {{"Sport", "Movie"}},
         {"News"},
         {},
         {"News", "Sport"}},
        {"moved back by its own type",
         "Live",
         {{"Sport", "Live"}},
         {},
         {"News", "Sport"},
         {"News", "Sport"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const BrowserGrouping grouping = groupForBrowser(requestFor(c.mode, c.overrides),
                                                         catalogue::CategoryPrefs{c.hidden, {}});
        EXPECT_EQ(shownOf(grouping), c.shown);
        EXPECT_EQ(grouping.names, c.listed);
    }
}

}  // namespace
}  // namespace valdora::browser

/*
 * Checks how channel names become show titles, episodes and seasons, how records are gathered
 * under categories and titles, and how category type overrides are stored. The name tests call the
 * text functions directly; the grouping tests send whole requests through _groupChannelsIsolate
 * and compare a one-line picture of the result, so order and counts are checked together. Those
 * tests work on records built in memory. The last one needs a settings store, and installs it
 * before its first save or load.
 */
#include "app/catalogue/grouping.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/settings_store.h"
#include "tests/support/test_env.h"

namespace valdora::catalogue {
namespace {

TEST(Grouping, SeriesInformation) {
    struct Case {
        std::string tvgName, name, showTitle, episodeInfo, season;
    };
    // The name is preferred: "Xyz S03E04" wins over a tvgName of "Abc S01E02". When the name is
    // only an episode mark, the title comes from tvgName, and with neither it is "İsimsiz Dizi".
    // The season is text without leading zeros, "02" giving "2", and is "1" when none is found. A
    // year such as (2019) ends the title, but (1899) stays part of it.
    const Case cases[] = {
        {"", "Show Name - S02E05 - Pilot", "Show Name", "S02E05 - Pilot", "2"},
        {"", "Dizi Sezon 03 Bölüm 4", "Dizi", "Sezon 03 Bölüm 4", "3"},
        {"", "1x05 Bölüm", "İsimsiz Dizi", "1x05 Bölüm", "1"},
        {"", "Show 3x07", "Show", "3x07", "3"},
        {"", "Film Adı (2019) 1080p", "Film Adı", "", "1"},
        {"", "Film Adı (1899)", "Film Adı (1899)", "", "1"},
        {"", "Sezon 2 Özel", "Sezon 2 Özel", "", "1"},
        {"Dizi Adı S01E02", "S01E02", "Dizi Adı", "S01E02", "1"},
        {"Abc S01E02", "Xyz S03E04", "Xyz", "S03E04", "3"},
        {"", "Dizi - 12. Bölüm", "Dizi", "12. Bölüm", "1"},
        {"", "Serie S00000000000000000000000012E01", "Serie", "S00000000000000000000000012E01",
         "12"},
        {"", "Film \xE2\x80\x8E(2020)  HD ", "Film", "", "1"},
    };
    for (const auto& c : cases) {
        SeriesInfo info = _extractSeriesInfo(c.tvgName, c.name);
        EXPECT_EQ(info.showTitle, c.showTitle) << c.name;
        EXPECT_EQ(info.episodeInfo, c.episodeInfo) << c.name;
        EXPECT_EQ(info.season, c.season) << c.name;
    }
}

TEST(Grouping, StripTitleJunk) {
    struct Case {
        std::string in, out;
    };
    // Junk is taken off the end only while a title remains, so "HD" and "---" come back whole. A
    // quality tag must be a word of its own, which keeps "Film xHD". The removal is bounded: of
    // four trailing HD tags three go and one stays.
    const Case cases[] = {
        {"Movie - HD", "Movie"}, {"HD", "HD"},
        {"---", "---"},          {"  A • · | ", "A"},
        {"Film FHD", "Film"},    {"Film xHD", "Film xHD"},
        {"A 720P", "A"},         {"A HD HD HD HD", "A HD"},
        {"A \\/", "A"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(_stripTitleJunk(c.in), c.out) << c.in;
}

// Writes each category as name{title(count)...} in catalogue order, for example "Ulusal{Kanal
// 1(2)}". A category without titles still shows its braces, while a catalogue without categories
// gives an empty string.
std::string layout(const GroupedCatalogue& catalogue) {
    std::string out;
    for (const auto& category : catalogue.categories) {
        out += category.name + "{";
        for (const auto& title : category.titles) {
            out += title.title + "(" + std::to_string(title.entries.size()) + ")";
        }
        out += "}";
    }
    return out;
}

// Gives a record five members, at positions 0 to 4, so whatever grouping adds starts at 5. The
// empty tvgName leaves the name as the only source of a title.
ChannelRecord entry(std::string_view name, std::string_view category, std::string_view type) {
    return ChannelRecord{{"name", name},
                         {"tvgName", ""},
                         {"url", "http://h/x"},
                         {"category", category},
                         {"type", type}};
}

TEST(Grouping, ModesAndOverrides) {
    // Besides plain entries the list holds a channel given twice, a category of spaces, an episode
    // with no show title and a record with only a type. The first must count twice; the other
    // three must not appear in any layout.
    auto all = std::make_shared<const std::vector<ChannelRecord>>(std::vector<ChannelRecord>{
        entry("Dizi S01E01", "Diziler", "Series"),
        entry("Kanal 1", "Ulusal", "Live"),
        entry("Dizi S01E02", "Diziler", "Series"),
        entry("Film (2001)", "Filmler", "Movie"),
        entry("Boşluk", "   ", "Live"),
        entry("Kanal 1", "Ulusal", "Live"),
        entry("1x05 Bölüm", "Diziler", "Series"),
        entry("Belgesel 1", "Belgesel", "Live"),
        ChannelRecord{{"type", "Live"}},
    });
    struct Case {
        std::string mode;
        CategoryTypeOverrides overrides;
        std::string layout;
    };
    // Categories come in order of first appearance. An override moves a whole category: with
    // Diziler set to "Movie" its episodes show under Movie, still joined as Dizi(2), and Series is
    // left empty.
    const Case cases[] = {
        {"Live", {}, "Ulusal{Kanal 1(2)}Belgesel{Belgesel 1(1)}"},
        {"Series", {}, "Diziler{Dizi(2)}"},
        {"Movie", {}, "Filmler{Film(1)}"},
        {"Movie",
         {{"Diziler", "Movie"}, {"Belgesel", "Movie"}},
         "Diziler{Dizi(2)}Filmler{Film(1)}Belgesel{Belgesel 1(1)}"},
        {"Series", {{"Diziler", "Movie"}}, ""},
        {"Live", {{"Belgesel", "Movie"}}, "Ulusal{Kanal 1(2)}"},
    };
    for (const auto& c : cases) {
        GroupingRequest request{all, c.mode, {}, c.overrides};
        EXPECT_EQ(layout(_groupChannelsIsolate(request)), c.layout) << c.mode;
    }

    GroupingRequest series{all, "Series", {}, {}};
    GroupedCatalogue grouped = _groupChannelsIsolate(series);
    // These indexes rest on the Series layout checked above, Diziler{Dizi(2)}; entry 1 is the
    // second episode. It is a reference into `grouped`, which must stay alive.
    const ChannelRecord& copy = grouped.categories[0].titles[0].entries[1];
    EXPECT_EQ(copy.keyAt(5), "showTitle");
    EXPECT_EQ(copy.get("episodeInfo"), "S01E02");
    EXPECT_EQ(copy.get("season"), "1");
}

TEST(Grouping, Favourites) {
    // Favourites are read from the request's own list, so the channel list may be null. With no
    // favourites the single category is still there, without titles.
    GroupingRequest none{nullptr, "Favs", {}, {}};
    EXPECT_EQ(layout(_groupChannelsIsolate(none)), "Tüm Favoriler{}");

    // Categories, types and the override make no difference here: everything lands in one
    // category. The two Dizi episodes from A and C join at the place of the first, and "1x05" is
    // left out for want of a title.
    GroupingRequest favs{nullptr,
                         "Favs",
                         {entry("Dizi S01E01", "A", "Series"), entry("Kanal", "B", "Live"),
                          entry("Dizi S01E02", "C", "Series"), entry("1x05", "D", "Series"),
                          entry("Film 4K", "E", "Movie")},
                         {{"A", "Live"}}};
    EXPECT_EQ(layout(_groupChannelsIsolate(favs)), "Tüm Favoriler{Dizi(2)Kanal(1)Film(1)}");
}

TEST(Grouping, OverrideKeysAndStoredText) {
    // A missing source and an empty one share the same bare key.
    EXPECT_EQ(_categoryTypeOverrideKey(std::nullopt), "category_type_override_");
    EXPECT_EQ(_categoryTypeOverrideKey(""), "category_type_override_");
    EXPECT_EQ(_categoryTypeOverrideKey("abc"), "category_type_override_756227931");

    platform::useSettingsStore(
        platform::SettingsStore::open(testing::makeTempDir("settings") + "/settings.db"));
    // Saving no overrides writes an empty object under the key.
    _saveCategoryTypeOverrides("abc", {});
    EXPECT_EQ(platform::settings().getString("category_type_override_756227931"), "{}");
    _saveCategoryTypeOverrides("abc", {{"Belgesel", "Movie"}});
    EXPECT_EQ(_loadCategoryTypeOverrides("abc"), (CategoryTypeOverrides{{"Belgesel", "Movie"}}));
    EXPECT_TRUE(_loadCategoryTypeOverrides("other").empty());
    // Written in the order the overrides were made, not sorted by name.
    const CategoryTypeOverrides made = {
        {"Ulusal", "Movie"}, {"Belgesel", "Live"}, {"Haber", "Series"}};
    _saveCategoryTypeOverrides("abc", made);
    EXPECT_EQ(platform::settings().getString("category_type_override_756227931"),
              R"({"Ulusal":"Movie","Belgesel":"Live","Haber":"Series"})");
    EXPECT_EQ(_loadCategoryTypeOverrides("abc"), made);

    struct Case {
        std::string stored;
        CategoryTypeOverrides expected;
    };
    const Case cases[] = {
        {"[1,2]", {}},
        {"not json", {}},
        {"", {}},
        {"{\"A\":1,\"B\":null,\"C\":\"Series\"}", {{"A", "1"}, {"B", "null"}, {"C", "Series"}}},
        {"{\"Ulusal\":\"Live\",\"Belgesel\":\"Movie\",\"Haber\":2.0}",
         {{"Ulusal", "Live"}, {"Belgesel", "Movie"}, {"Haber", "2.0"}}},
    };
    for (const auto& c : cases) {
        // Puts the text directly under the bare key that std::nullopt reads, each case replacing
        // the last. Text that is not a JSON object loads as no overrides, and values that are not
        // strings become their JSON text: 1 is "1", null is "null", 2.0 is "2.0".
        platform::settings().setString("category_type_override_", c.stored);
        EXPECT_EQ(_loadCategoryTypeOverrides(std::nullopt), c.expected) << c.stored;
    }
}

}  // namespace
}  // namespace valdora::catalogue

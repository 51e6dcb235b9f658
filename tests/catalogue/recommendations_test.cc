/*
 * Passes small in-memory catalogues and a list of ratings to _computeVodRecommendations and
 * compares the titles it returns, order included. catalogueOf turns nested pairs into the grouped
 * form, keeping the order of categories and titles, which matters because ties are settled by it.
 * The last test checks the keywords that titles are split into.
 */
#include "app/catalogue/recommendations.h"

#include <gtest/gtest.h>

namespace valdora::catalogue {
namespace {

// Titles get an empty second member, as these tests compare nothing but names.
GroupedCatalogue catalogueOf(std::vector<std::pair<std::string, std::vector<std::string>>> layout) {
    GroupedCatalogue catalogue;
    for (auto& [category, titles] : layout) {
        CategoryGroup group{category, {}};
        for (auto& title : titles)
            group.titles.push_back({title, {}});
        catalogue.categories.push_back(std::move(group));
    }
    return catalogue;
}

TEST(Recommendations, Cases) {
    struct Case {
        const char* label;
        GroupedCatalogue catalogue;
        std::vector<std::pair<std::string, std::string>> ratings;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {"worked example",
         catalogueOf({{"Aksiyon", {"Hızlı ve Öfkeli 7", "Görevimiz Tehlike", "Hızlı Takip"}},
                      {"Komedi", {"Yeni Gelin"}}}),
         {{"Hızlı ve Öfkeli 7", "like"}},
         {"Hızlı Takip", "Görevimiz Tehlike"}},
        {"only dislikes", catalogueOf({{"A", {"X", "Y"}}}), {{"X", "dislike"}}, {}},
        {"rated titles never return",
         catalogueOf({{"A", {"Kara Gün", "Kara Gece", "Kara Yol"}}}),
         {{"Kara Gün", "like"}, {"Kara Gece", "dislike"}, {"Kara Yol", "meh"}},
         {"Kara Yol"}},
        {"repeated keyword counts twice",
         catalogueOf({{"Dram", {"Kara Kara Sevda"}}, {"Suç", {"Kara Para Aşk", "Mavi"}}}),
         {{"Kara Kara Sevda", "like"}},
         {"Kara Para Aşk"}},
        {"first category only",
         catalogueOf({{"A", {"Liked", "Twice"}}, {"B", {"Twice", "Other"}}}),
         {{"Liked", "like"}},
         {"Twice"}},
        {"liked title outside the catalogue",
         catalogueOf({{"A", {"Uzay Yolu", "Deniz"}}}),
         {{"Uzay Macerası", "like"}},
         {"Uzay Yolu"}},
        {"stop words and dotless i",
         catalogueOf({{"A", {"Season Bölüm Episode"}}, {"B", {"ISTANBUL", "ıstanbul"}}}),
         {{"Season Bölüm Episode İstanbul", "like"}},
         {"ISTANBUL"}},
    };
    for (const auto& c : cases) {
        RecommendationRequest request{c.catalogue, c.ratings};
        EXPECT_EQ(_computeVodRecommendations(request), c.expected) << c.label;
    }
}

// The 30 titles share only the category with the liked one, so they tie and the first twenty, T0
// to T19, remain.
TEST(Recommendations, AtMostTwentyInCatalogueOrderOnTies) {
    std::vector<std::string> titles{"Liked"};
    for (int i = 0; i < 30; ++i)
        titles.push_back("T" + std::to_string(i));
    RecommendationRequest request{catalogueOf({{"A", titles}}), {{"Liked", "like"}}};
    auto result = _computeVodRecommendations(request);
    ASSERT_EQ(result.size(), 20u);
    EXPECT_EQ(result.front(), "T0");
    EXPECT_EQ(result.back(), "T19");
}

// Short words and numbers such as "ve" and "7" drop out. The é ends a word, leaving "caf", while
// the Turkish ç stays inside "için".
TEST(Recommendations, Keywords) {
    EXPECT_EQ(_titleKeywords("Hızlı ve Öfkeli 7"), (std::vector<std::string>{"hızlı", "öfkeli"}));
    EXPECT_EQ(_titleKeywords("Café Ñandú için"), (std::vector<std::string>{"caf", "için"}));
}

}  // namespace
}  // namespace valdora::catalogue

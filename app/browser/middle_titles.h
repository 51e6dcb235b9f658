// The entries of a title in the grouped catalogue: from the chosen category when it holds the
// title, else from the first category that does. Indexed once per grouped catalogue, so that
// filtering a category of many thousand titles stays linear.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "app/catalogue/channel_record.h"
#include "app/catalogue/grouping.h"

namespace valdora::browser {

class TitleIndex {
public:
    // Points the index at `grouped`; it is rebuilt when `generation` differs from the last one
    // (the index keeps views of the catalogue's titles, which must stay unchanged meanwhile).
    void use(const catalogue::GroupedCatalogue& grouped, std::uint64_t generation);

    // `_getEpisodesForTitle`: the title's entries, or an empty list when no category holds it.
    [[nodiscard]] const std::vector<catalogue::ChannelRecord>& entriesFor(
        std::string_view title, std::string_view selectedCategory) const;

    [[nodiscard]] bool hasEntries(std::string_view title, std::string_view selectedCategory) const {
        return !entriesFor(title, selectedCategory).empty();
    }

    // The categories holding the title, in display order.
    [[nodiscard]] std::vector<std::size_t> categoriesOf(std::string_view title) const;

private:
    struct Place {
        std::uint32_t category;
        std::uint32_t title;
    };

    const catalogue::GroupedCatalogue* m_grouped = nullptr;
    std::uint64_t m_generation = 0;
    bool m_built = false;
    std::unordered_map<std::string_view, std::vector<Place>> m_places;
    std::unordered_map<std::string_view, std::uint32_t> m_categories;
};

}  // namespace valdora::browser

/*
 * Indexes the grouped catalogue by title and by category name, then answers lookups from those two
 * tables without searching the catalogue again. Call use() before the lookups and again after a
 * regrouping: the tables hold string views and positions, and entriesFor returns a reference into
 * the catalogue itself.
 */
#include "app/browser/middle_titles.h"

namespace valdora::browser {

using catalogue::ChannelRecord;

void TitleIndex::use(const catalogue::GroupedCatalogue& grouped, std::uint64_t generation) {
    // The address is not enough, since a catalogue replaced in place keeps it; the generation
    // tells the two apart.
    if (m_built && m_grouped == &grouped && m_generation == generation) {
        return;
    }
    m_grouped = &grouped;
    m_generation = generation;
    m_built = true;
    m_places.clear();
    m_categories.clear();
    for (std::uint32_t c = 0; c < grouped.categories.size(); ++c) {
        const auto& category = grouped.categories[c];
        m_categories.emplace(category.name, c);
        for (std::uint32_t t = 0; t < category.titles.size(); ++t) {
            m_places[category.titles[t].title].push_back({c, t});
        }
    }
}

const std::vector<ChannelRecord>& TitleIndex::entriesFor(std::string_view title,
                                                         std::string_view selectedCategory) const {
    // Static, because the returned reference must outlive the call.
    static const std::vector<ChannelRecord> kNone;
    if (!m_grouped) {
        return kNone;
    }
    auto found = m_places.find(title);
    if (found == m_places.end() || found->second.empty()) {
        return kNone;
    }
    // Places were added in catalogue order, so the first belongs to the earliest category holding
    // the title.
    const Place* chosen = &found->second.front();
    if (auto category = m_categories.find(selectedCategory); category != m_categories.end()) {
        for (const Place& place : found->second) {
            if (place.category == category->second) {
                chosen = &place;
                break;
            }
        }
    }
    return m_grouped->categories[chosen->category].titles[chosen->title].entries;
}

std::vector<std::size_t> TitleIndex::categoriesOf(std::string_view title) const {
    std::vector<std::size_t> out;
    if (auto found = m_places.find(title); found != m_places.end()) {
        for (const Place& place : found->second) {
            // Category positions ascend, so comparing with the last one removes repeats: 0, 2, 2
            // gives 0, 2.
            if (out.empty() || out.back() != place.category) {
                out.push_back(place.category);
            }
        }
    }
    return out;
}

}  // namespace valdora::browser

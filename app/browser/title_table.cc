/*
 * Builds an immutable table of distinct titles and answers searches and order look-ups from it.
 * Building lower-cases each title for searching and makes a separate key for sorting; the keys are
 * dropped once the order, the ranks and both sorted lists exist. Filtering then scans the prepared
 * lower-case forms, reaching them by position or through the title index.
 */
#include "app/browser/title_table.h"

#include <algorithm>
#include <numeric>
#include <unordered_set>

#include "app/catalogue/m3u_parser.h"
#include "platform/text.h"

namespace valdora::browser {

std::u16string titleSortKey(std::string_view title) {
    return platform::text::toUtf16(catalogue::_normalizeTurkish(title));
}

std::vector<std::string> distinctTitles(const catalogue::GroupedCatalogue& grouped) {
    std::size_t total = 0;
    for (const auto& category : grouped.categories) {
        total += category.titles.size();
    }
    std::vector<std::string> titles;
    titles.reserve(total);
    // Views stay valid because the catalogue is only read here; they save copying each title for
    // the duplicate test.
    std::unordered_set<std::string_view> seen;  // views into the catalogue
    seen.reserve(total);
    for (const auto& category : grouped.categories) {
        for (const auto& group : category.titles) {
            if (seen.insert(group.title).second) {
                titles.push_back(group.title);
            }
        }
    }
    return titles;
}

std::shared_ptr<const TitleTable> TitleTable::build(const catalogue::GroupedCatalogue& grouped) {
    return build(distinctTitles(grouped));
}

std::shared_ptr<const TitleTable> TitleTable::build(const std::vector<std::string>& titles) {
    std::shared_ptr<TitleTable> table(new TitleTable());
    // Must be filled before the index, whose keys are views into these strings; changing m_titles
    // later would leave them dangling.
    table->m_titles = titles;
    table->m_index.reserve(titles.size());
    const std::size_t n = table->m_titles.size();
    table->m_lower.reserve(n);
    std::vector<std::u16string> keys;
    keys.reserve(n);
    for (std::uint32_t i = 0; i < n; ++i) {
        const std::string& title = table->m_titles[i];
        table->m_index.emplace(title, i);
        table->m_lower.push_back(platform::text::toLower(title));
        keys.push_back(titleSortKey(title));
    }
    table->m_order.resize(n);
    std::iota(table->m_order.begin(), table->m_order.end(), 0u);
    // Sorts indices instead of strings. Stable, so titles with equal keys keep their catalogue
    // order.
    std::stable_sort(table->m_order.begin(), table->m_order.end(),
                     [&](std::uint32_t a, std::uint32_t b) { return keys[a] < keys[b]; });
    table->m_rank.resize(n);
    table->m_ascending.reserve(n);
    for (std::uint32_t pos = 0; pos < n; ++pos) {
        // The rank is the inverse of the order: for titles C, A, B the order is 1, 2, 0 and the
        // ranks are 2, 0, 1.
        table->m_rank[table->m_order[pos]] = pos;
        table->m_ascending.push_back(table->m_titles[table->m_order[pos]]);
    }
    // An exact reversal, so titles with equal keys also appear reversed here.
    table->m_descending.assign(table->m_ascending.rbegin(), table->m_ascending.rend());
    return table;
}

std::int64_t TitleTable::indexOf(std::string_view title) const {
    auto found = m_index.find(title);
    return found == m_index.end() ? -1 : static_cast<std::int64_t>(found->second);
}

std::vector<std::string> TitleTable::filter(const std::vector<std::string>& list,
                                            std::string_view lowerQuery) const {
    std::vector<std::string> kept;
    const std::size_t n = m_titles.size();
    // Compares addresses, not contents: an equal copy of the list takes the look-up branch below
    // and gives the same titles. An empty query matches every title.
    if (&list == &m_titles) {
        for (std::size_t i = 0; i < n; ++i) {
            if (containsLower(m_lower[i], lowerQuery)) {
                kept.push_back(m_titles[i]);
            }
        }
    } else if (&list == &m_ascending || &list == &m_descending) {
        const bool up = &list == &m_ascending;
        for (std::size_t pos = 0; pos < n; ++pos) {
            // With three titles, the first step of Z → A reads m_order[2].
            const std::uint32_t i = m_order[up ? pos : n - 1 - pos];
            if (containsLower(m_lower[i], lowerQuery)) {
                kept.push_back(m_titles[i]);
            }
        }
    } else {
        for (const std::string& title : list) {
            const std::int64_t i = indexOf(title);
            // A title outside the table is lower-cased on the spot.
            const bool match = i >= 0
                                   ? containsLower(m_lower[static_cast<std::size_t>(i)], lowerQuery)
                                   : containsLower(platform::text::toLower(title), lowerQuery);
            if (match) {
                kept.push_back(title);
            }
        }
    }
    return kept;
}

}  // namespace valdora::browser

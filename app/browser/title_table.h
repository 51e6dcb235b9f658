// Every title of a grouped catalogue once, with the forms that searching and sorting compare,
// computed once per catalogue (on a worker, after the grouping) so that neither a search nor a
// sort of many thousand titles has to lower-case or normalise them again.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "app/catalogue/grouping.h"

namespace valdora::browser {

// The comparison form of a title in the A → Z and Z → A orders: `_normalizeTurkish` as UTF-16.
[[nodiscard]] std::u16string titleSortKey(std::string_view title);

// Whether `lowerTitle` holds the lower-cased query `lowerQuery` (both already lower-cased).
[[nodiscard]] inline bool containsLower(std::string_view lowerTitle, std::string_view lowerQuery) {
    return lowerTitle.find(lowerQuery) != std::string_view::npos;
}

// Every title of `grouped` once: categories in order, titles in their order, first occurrence.
[[nodiscard]] std::vector<std::string> distinctTitles(const catalogue::GroupedCatalogue& grouped);

class TitleTable {
public:
    // Runs on any thread; reads only `grouped`.
    [[nodiscard]] static std::shared_ptr<const TitleTable> build(
        const catalogue::GroupedCatalogue& grouped);
    // The same from `distinctTitles()` of a catalogue, each title once, in order.
    [[nodiscard]] static std::shared_ptr<const TitleTable> build(
        const std::vector<std::string>& titles);

    TitleTable(const TitleTable&) = delete;
    TitleTable& operator=(const TitleTable&) = delete;

    // Categories in display order, titles in their order, each once (first occurrence).
    const std::vector<std::string>& titles() const { return m_titles; }
    // `titles()` in A → Z and Z → A order.
    const std::vector<std::string>& ascending() const { return m_ascending; }
    const std::vector<std::string>& descending() const { return m_descending; }

    // Position of `title` in titles(), or -1.
    [[nodiscard]] std::int64_t indexOf(std::string_view title) const;
    // Its place in the A → Z order (unique per title).
    [[nodiscard]] std::uint32_t rank(std::size_t index) const { return m_rank[index]; }
    [[nodiscard]] const std::string& lower(std::size_t index) const { return m_lower[index]; }

    // The titles of `list`, in order, whose lower-case form contains `lowerQuery`; `list` may
    // be any list, and the three lists above are read without any look-up.
    [[nodiscard]] std::vector<std::string> filter(const std::vector<std::string>& list,
                                                  std::string_view lowerQuery) const;

private:
    TitleTable() = default;

    std::vector<std::string> m_titles;
    std::vector<std::string> m_lower;
    std::vector<std::uint32_t> m_order;  // indices of titles() in A → Z order
    std::vector<std::uint32_t> m_rank;
    std::vector<std::string> m_ascending;
    std::vector<std::string> m_descending;
    std::unordered_map<std::string_view, std::uint32_t> m_index;  // views into m_titles
};

}  // namespace valdora::browser

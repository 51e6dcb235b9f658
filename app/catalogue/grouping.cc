/*
 * Sorts records into categories and titles, derives show title, episode and season from entry
 * names, and stores category type overrides. _groupChannelsIsolate passes over its input once:
 * live entries keep their plain name, while series and films go through _extractSeriesInfo, which
 * relies on _stripTitleJunk. CatalogueBuilder collects the results in ordered vectors, with hash
 * maps beside them that hold positions. The overrides reach the grouping inside the request, so
 * they have to be loaded before it is made.
 */
#include "app/catalogue/grouping.h"

#include <nlohmann/json.hpp>

#include "app/base/stored_url.h"
#include "app/catalogue/m3u_parser.h"
#include "app/catalogue/text_match.h"
#include "platform/json_text.h"
#include "platform/settings_store.h"
#include "platform/string_map.h"

namespace valdora::catalogue {

namespace {

constexpr std::string_view kOverrideKeyPrefix = "category_type_override_";

using platform::StringMap;

// Byte length of a character of the trailing-junk class ending before `end`, or 0.
std::size_t junkBefore(std::string_view s, std::size_t end) {
    if (end == 0)
        return 0;
    if (std::size_t space = match::spaceBefore(s, end))
        return space;
    // Comparing single bytes is enough here, since an ASCII byte does not occur inside a longer
    // UTF-8 character.
    static constexpr std::string_view kAscii = "#@|~*_^&=<>/\\-";
    if (kAscii.find(s[end - 1]) != std::string_view::npos)
        return 1;
    // The bullet is three bytes in UTF-8 and the middle dot below two; each is matched and removed
    // whole, as cutting one byte would leave a broken character.
    if (end >= 3 && s.substr(end - 3, 3) == "\u2022")
        return 3;
    if (end >= 2 && s.substr(end - 2, 2) == "\u00B7")
        return 2;
    return 0;
}

std::string_view removeTrailingJunk(std::string_view s) {
    std::size_t end = s.size();
    // Separators and spaces may alternate: "Dark - |" shrinks from 8 bytes to 7, 6, 5 and 4,
    // leaving "Dark". Text made of junk alone becomes empty.
    while (std::size_t length = junkBefore(s, end))
        end -= length;
    return s.substr(0, end);
}

// \s+(4K|HD|FHD|UHD|HDR|SDR|SD|1080p|720p)\s*$ without letter case.
std::string_view removeQualityTag(std::string_view s) {
    static constexpr std::string_view kTags[] = {"4k",  "hd", "fhd",   "uhd", "hdr",
                                                 "sdr", "sd", "1080p", "720p"};
    std::size_t end = s.size();
    while (std::size_t length = match::spaceBefore(s, end))
        end -= length;
    std::size_t wordStart = end;
    while (wordStart > 0 && !match::spaceBefore(s, wordStart)) {
        --wordStart;
    }
    // A tag needs white space before it, so a title that is just "HD" is kept.
    if (wordStart == 0)
        return s;
    std::size_t wordLength = end - wordStart;
    bool tag = false;
    for (std::string_view candidate : kTags) {
        // The length must match too, or "hd" would also be found at the start of "HDTV".
        if (candidate.size() == wordLength && match::asciiNoCaseAt(s, wordStart, candidate)) {
            tag = true;
        }
    }
    if (!tag)
        return s;
    // The spaces before the tag go as well: in "Dune 1080p" the word starts at 5 and the cut moves
    // to 4.
    std::size_t cut = wordStart;
    while (std::size_t length = match::spaceBefore(s, cut))
        cut -= length;
    return s.substr(0, cut);
}

// The digits as a decimal number written back without leading zeros.
std::string decimalOf(std::string_view digits) {
    // Works on the text, so a digit run of any length cannot overflow: "007" gives "7" and "000"
    // gives "0".
    std::size_t first = digits.find_first_not_of('0');
    return first == std::string_view::npos ? "0" : std::string(digits.substr(first));
}

std::size_t digitRun(std::string_view s, std::size_t i) {
    std::size_t start = i;
    // A start at or past the end gives 0, which lets callers pass the index after the last
    // character.
    while (i < s.size() && match::isDigit(s[i]))
        ++i;
    return i - start;
}

// Group 1 of the first of [Ss](\d+), Sezon\s*(\d+), (\d+)x\d+ that matches.
std::optional<std::string_view> seasonDigits(std::string_view t) {
    // Each pattern gets its own pass over the text, so the order of the patterns outranks
    // position: "2x05 S3" gives "3", not "2".
    for (std::size_t i = 0; i < t.size(); ++i) {
        if ((t[i] == 's' || t[i] == 'S') && digitRun(t, i + 1)) {
            return t.substr(i + 1, digitRun(t, i + 1));
        }
    }
    for (std::size_t i = 0; i < t.size(); ++i) {
        if (match::asciiNoCaseAt(t, i, "sezon")) {
            // 5 is the length of "sezon". In "Sezon 02" the digits start at 6 and "02" is
            // returned; without digits the search goes on.
            std::size_t j = match::skipSpaces(t, i + 5);
            if (std::size_t d = digitRun(t, j))
                return t.substr(j, d);
        }
    }
    for (std::size_t i = 0; i < t.size();) {
        std::size_t d = digitRun(t, i);
        if (d == 0) {
            ++i;
            continue;
        }
        std::size_t j = i + d;
        if (j < t.size() && (t[j] == 'x' || t[j] == 'X') && digitRun(t, j + 1)) {
            return t.substr(i, d);
        }
        // Skips the whole run, since its later digits end at the same character and would fail
        // too. In "1080 2x05" the first run fails at the space and the second gives "2".
        i = j;
    }
    return std::nullopt;
}

// Group 1 of ^(.*?)\s*\((19\d{2}|20\d{2})\)\s*$.
std::optional<std::string_view> yearTitlePrefix(std::string_view t) {
    std::size_t end = t.size();
    while (std::size_t length = match::spaceBefore(t, end))
        end -= length;
    // "(2021)" takes six bytes, so the bracket is at end - 6 and the year at end - 5. For "Dune
    // (2021)" end is 11, the bracket is at 5 and the prefix shrinks to 4.
    if (end < 6 || t[end - 1] != ')' || t[end - 6] != '(')
        return std::nullopt;
    std::string_view year = t.substr(end - 5, 4);
    if (digitRun(year, 0) != 4 || !(year.substr(0, 2) == "19" || year.substr(0, 2) == "20")) {
        return std::nullopt;
    }
    std::size_t prefix = end - 6;
    while (std::size_t length = match::spaceBefore(t, prefix))
        prefix -= length;
    // The dot in the pattern does not match line ends, so a title broken over lines has no year
    // prefix.
    for (std::size_t i = 0; i < prefix; ++i) {
        if (match::lineTerminatorAt(t, i))
            return std::nullopt;
    }
    return t.substr(0, prefix);
}

bool isSkippedTitle(std::string_view title) {
    // kUntitledSeries stands for a name with nothing before its episode part; such entries are
    // left out of the groups, like blank titles.
    return title == kUntitledSeries || match::trim(title).empty();
}

ChannelRecord withSeriesKeys(const ChannelRecord& entry, const SeriesInfo& info) {
    return entry.with({{Field::ShowTitle, std::string_view(info.showTitle)},
                       {Field::EpisodeInfo, std::string_view(info.episodeInfo)},
                       {Field::Season, std::string_view(info.season)}});
}

// Builds the two ordered levels with hash lookups.
class CatalogueBuilder {
public:
    // Makes the category exist without entries, so an empty favourites list still yields its one
    // category.
    void ensureCategory(std::string_view category) { categoryIndex(category); }
    void add(std::string_view category, std::string_view title, ChannelRecord entry) {
        std::size_t c = categoryIndex(category);
        auto& titles = m_titleIndex[c];
        auto found = titles.find(title);
        if (found == titles.end()) {
            // The position is read before the push_back below, so it is that of the new group.
            // Positions stay valid when the vectors grow; pointers would not.
            found = titles.emplace(std::string(title), m_result.categories[c].titles.size()).first;
            m_result.categories[c].titles.push_back({std::string(title), {}});
        }
        m_result.categories[c].titles[found->second].entries.push_back(std::move(entry));
    }
    // Call this last: the lookups keep positions in the vectors that are moved out here.
    GroupedCatalogue take() { return std::move(m_result); }

private:
    std::size_t categoryIndex(std::string_view category) {
        // Neighbouring entries of the same category skip the hash lookup.
        if (m_lastCategory && *m_lastCategory < m_result.categories.size() &&
            m_result.categories[*m_lastCategory].name == category) {
            return *m_lastCategory;
        }
        auto found = m_categoryIndex.find(category);
        if (found == m_categoryIndex.end()) {
            found =
                m_categoryIndex.emplace(std::string(category), m_result.categories.size()).first;
            m_result.categories.push_back({std::string(category), {}});
            // Grows in step with the categories, so one index serves both vectors.
            m_titleIndex.emplace_back();
        }
        m_lastCategory = found->second;
        return found->second;
    }

    GroupedCatalogue m_result;
    StringMap<std::size_t> m_categoryIndex;
    std::vector<StringMap<std::size_t>> m_titleIndex;
    std::optional<std::size_t> m_lastCategory;
};

}  // namespace

std::size_t GroupedCatalogue::titleCount() const {
    // A title present in two categories counts twice.
    std::size_t count = 0;
    for (const auto& category : categories)
        count += category.titles.size();
    return count;
}

const CategoryGroup* GroupedCatalogue::find(std::string_view category) const {
    // The name must match exactly. The pointer refers into `categories` and is valid only until
    // that vector changes.
    for (const auto& group : categories) {
        if (group.name == category)
            return &group;
    }
    return nullptr;
}

std::string _stripTitleJunk(std::string_view text) {
    std::string_view s = match::trim(text);
    // Removing one ending can uncover another: "Dune | HD 4K" becomes "Dune | HD", then "Dune |",
    // then "Dune".
    for (int round = 0; round < 3; ++round) {
        std::string_view u = match::trim(removeQualityTag(removeTrailingJunk(s)));
        if (u == s)
            break;
        s = u;
    }
    // Text that is junk throughout, such as "***", comes back trimmed instead of empty.
    return std::string(s.empty() ? match::trim(text) : s);
}

SeriesInfo _extractSeriesInfo(std::string_view tvgName, std::string_view name) {
    // Length counts UTF-16 units, not bytes, so accented letters do not make a name longer. On a
    // tie `name` wins.
    std::string_view longer =
        match::utf16Length(tvgName) > match::utf16Length(name) ? tvgName : name;
    std::string t = _stripTitleJunk(_cleanText(longer));
    auto position = _reEpisodePattern.find(t);
    if (!position) {
        // A name that is only "(2021)" ends up with an empty title, which the grouping skips.
        if (auto prefix = yearTitlePrefix(t))
            t = _stripTitleJunk(*prefix);
        return {std::move(t), "", "1"};
    }
    SeriesInfo info;
    info.showTitle = _stripTitleJunk(std::string_view(t).substr(0, *position));
    if (info.showTitle.empty())
        info.showTitle = std::string(kUntitledSeries);
    std::string_view episode = match::trim(std::string_view(t).substr(*position));
    if (!episode.empty() && episode[0] == '-')
        episode = match::trim(episode.substr(1));
    info.episodeInfo = std::string(episode);
    // Searches the whole cleaned name, not just the episode part. "S02E05" gives "02", written as
    // "2" so that both spellings name the same season.
    auto digits = seasonDigits(t);
    info.season = digits ? decimalOf(*digits) : "1";
    return info;
}

GroupedCatalogue _groupChannelsIsolate(const GroupingRequest& request) {
    CatalogueBuilder builder;
    if (request.mode == "Favs") {
        // Favourites share this one category; their own categories and the overrides play no part.
        builder.ensureCategory(kAllFavoritesCategory);
        for (const ChannelRecord& entry : request.favorites) {
            std::string_view type = entry.get(Field::Type);
            if (type == "Series" || type == "Movie") {
                SeriesInfo info =
                    _extractSeriesInfo(entry.get(Field::TvgName), entry.get(Field::Name));
                if (isSkippedTitle(info.showTitle))
                    continue;
                builder.add(kAllFavoritesCategory, info.showTitle, withSeriesKeys(entry, info));
            } else {
                std::string_view title = entry.get(Field::Name);
                if (isSkippedTitle(title))
                    continue;
                builder.add(kAllFavoritesCategory, title, entry);
            }
        }
        return builder.take();
    }

    StringMap<std::string> overrides(request.categoryTypeOverrides.begin(),
                                     request.categoryTypeOverrides.end());
    bool live = request.mode == "Live";
    // Tested after the "Favs" branch, which needs no catalogue.
    if (!request.allChannels)
        return builder.take();
    for (const ChannelRecord& entry : *request.allChannels) {
        std::string_view category = entry.get(Field::Category);
        std::string_view type = entry.get(Field::Type);
        if (!overrides.empty()) {
            auto found = overrides.find(category);
            // The override replaces the record's own type, so a category moved from "Movie" to
            // "Series" leaves one mode and appears in the other.
            if (found != overrides.end())
                type = found->second;
        }
        // Trimming serves only this test; the group keeps the category text as it stands, so "
        // News" and "News" are separate.
        if (type != request.mode || match::trim(category).empty())
            continue;
        if (live) {
            // There is no blank-title test here: live entries without a name gather under the
            // empty title.
            builder.add(category, entry.get(Field::Name), entry);
            continue;
        }
        SeriesInfo info = _extractSeriesInfo(entry.get(Field::TvgName), entry.get(Field::Name));
        if (isSkippedTitle(info.showTitle))
            continue;
        builder.add(category, info.showTitle, withSeriesKeys(entry, info));
    }
    return builder.take();
}

std::string _categoryTypeOverrideKey(std::optional<std::string_view> profileUrl) {
    std::string key(kOverrideKeyPrefix);
    // A missing and an empty URL share the bare prefix.
    if (profileUrl && !profileUrl->empty())
        key += std::to_string(base::urlHashCode(*profileUrl));
    return key;
}

CategoryTypeOverrides _loadCategoryTypeOverrides(std::optional<std::string_view> profileUrl) {
    CategoryTypeOverrides overrides;
    auto text = platform::settings().getString(_categoryTypeOverrideKey(profileUrl));
    if (!text || text->empty())
        return overrides;
    auto value = platform::json::parseOrDiscard<nlohmann::ordered_json>(*text);
    // Damaged text counts as no overrides instead of raising an error.
    if (value.is_discarded() || !value.is_object())
        return overrides;
    for (const auto& [key, item] : value.items()) {
        overrides.emplace_back(key, platform::json::textForm(item));
    }
    return overrides;
}

void _saveCategoryTypeOverrides(std::optional<std::string_view> profileUrl,
                                const CategoryTypeOverrides& overrides) {
    nlohmann::ordered_json object = nlohmann::ordered_json::object();
    // Replaces everything stored under the key, so callers must pass the overrides they want to
    // keep. If a category repeats, the later type wins in the first one's place.
    for (const auto& [category, type] : overrides)
        object[category] = type;
    platform::settings().setString(_categoryTypeOverrideKey(profileUrl),
                                   platform::json::dumpSafe(object));
}

}  // namespace valdora::catalogue

/*
 * Ranks the catalogue titles the user has not rated by their likeness to the liked ones. It
 * indexes the catalogue by title, splits the ratings, counts the categories and keywords of the
 * liked titles, and scores each remaining candidate against those counts. Liked titles and
 * candidates go through the same keyword splitter, so their words compare equal. The working
 * tables hold views into the request, which has to stay unchanged during the call; the result
 * holds copies.
 */
#include "app/catalogue/recommendations.h"

#include <algorithm>
#include <unordered_map>
#include <unordered_set>

#include "platform/text.h"

namespace valdora::catalogue {

namespace {

// Words are looked up after lower-casing, so an entry with a capital letter would not match. The
// set is built on the first call and then reused.
const std::unordered_set<std::string_view>& stopWords() {
    static const std::unordered_set<std::string_view> words = {
        "ve",   "veya", "ile",  "icin", "bir",   "bu",    "şu",     "o",      "en", "çok",
        "gibi", "ama",  "ki",   "mi",   "mu",    "mı",    "mü",     "de",     "da", "the",
        "a",    "an",   "and",  "or",   "of",    "in",    "on",     "at",     "to", "for",
        "with", "is",   "part", "vol",  "bölüm", "sezon", "season", "episode"};
    return words;
}

// Byte length of a character of [a-z0-9çğıöşü] at `i`, or 0.
std::size_t wordCharAt(std::string_view s, std::size_t i) {
    char c = s[i];
    if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'))
        return 1;
    if (i + 1 >= s.size())
        return 0;
    // Goes through unsigned char because plain char may be signed, and a byte such as 0xC3 would
    // then be negative and match none of these values.
    auto a = static_cast<unsigned char>(s[i]);
    auto b = static_cast<unsigned char>(s[i + 1]);
    bool turkish = (a == 0xC3 && (b == 0xA7 || b == 0xB6 || b == 0xBC)) ||  // ç ö ü
                   (a == 0xC4 && (b == 0x9F || b == 0xB1)) ||               // ğ ı
                   (a == 0xC5 && b == 0x9F);                                // ş
    return turkish ? 2 : 0;
}

// Counts the bytes that are not UTF-8 continuation bytes (10xxxxxx), so "aşk" is 3 characters in 4
// bytes and meets the three-character minimum for keywords.
std::size_t charCount(std::string_view s) {
    return static_cast<std::size_t>(
        std::count_if(s.begin(), s.end(), [](char c) { return (c & 0xC0) != 0x80; }));
}

}  // namespace

// "Dark City 2: Part 3" gives "dark" and "city": the digits are too short and "part" is a stop
// word. Repeated words stay in the list and count each time.
std::vector<std::string> _titleKeywords(std::string_view title) {
    std::string lower = platform::text::toLower(title);
    std::vector<std::string> words;
    std::string_view s = lower;
    for (std::size_t i = 0; i < s.size();) {
        std::size_t start = i;
        while (i < s.size()) {
            std::size_t length = wordCharAt(s, i);
            if (!length)
                break;
            i += length;
        }
        std::string_view word = s.substr(start, i - start);
        if (charCount(word) >= 3 && !stopWords().contains(word))
            words.emplace_back(word);
        // No word starts here, so one whole character is skipped by its lead byte; without this
        // step the outer loop would not advance. After a word, the separator is left to the next
        // round.
        if (i == start) {
            auto lead = static_cast<unsigned char>(s[i]);
            i += lead < 0xC0 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
        }
    }
    return words;
}

std::vector<std::string> _computeVodRecommendations(const RecommendationRequest& request) {
    // First category of each title, and the candidates in catalogue order.
    std::unordered_map<std::string_view, std::string_view> categoryOf;
    std::vector<std::string_view> candidates;
    for (const auto& category : request.groupedChannels.categories) {
        for (const auto& title : category.titles) {
            if (categoryOf.emplace(title.title, category.name).second) {
                candidates.push_back(title.title);
            }
        }
    }

    std::unordered_set<std::string_view> rated;
    std::vector<std::string_view> liked;
    // A rating other than "like" or "dislike" leaves the title a candidate. A dislike only
    // excludes the title itself and does not lower similar ones.
    for (const auto& [title, rating] : request.ratings) {
        if (rating == "like") {
            liked.push_back(title);
            rated.insert(title);
        } else if (rating == "dislike") {
            rated.insert(title);
        }
    }
    if (liked.empty())
        return {};

    std::unordered_map<std::string_view, int> categoryCount;
    std::unordered_map<std::string, int> keywordCount;
    for (std::string_view title : liked) {
        // A liked title that is no longer in the catalogue adds no category, but its words still
        // count below.
        auto found = categoryOf.find(title);
        if (found != categoryOf.end())
            ++categoryCount[found->second];
        for (std::string& word : _titleKeywords(title))
            ++keywordCount[std::move(word)];
    }

    struct Scored {
        std::string_view title;
        double score;
    };
    std::vector<Scored> scored;
    for (std::string_view title : candidates) {
        if (rated.contains(title))
            continue;
        // The candidates were taken from categoryOf, so the subscript finds an entry and inserts
        // nothing.
        auto count = categoryCount.find(categoryOf[title]);
        double c = count == categoryCount.end() ? 0 : count->second;
        double k = 0;
        for (const std::string& word : _titleKeywords(title)) {
            auto hit = keywordCount.find(word);
            if (hit != keywordCount.end())
                k += hit->second;
        }
        // With two liked titles in the candidate's category and one shared word that occurs once
        // among the liked titles, the score is 3 * 2 + 5 * 1 = 11.
        double score = 3.0 * c + 5.0 * k;
        // A candidate with nothing in common is dropped, so the result can be shorter than
        // kMaxRecommendations or empty.
        if (score > 0)
            scored.push_back({title, score});
    }
    // The stable sort keeps equal scores in catalogue order, so the same request gives the same
    // list.
    std::stable_sort(scored.begin(), scored.end(),
                     [](const Scored& a, const Scored& b) { return a.score > b.score; });
    std::vector<std::string> result;
    for (std::size_t i = 0; i < scored.size() && i < kMaxRecommendations; ++i) {
        result.emplace_back(scored[i].title);
    }
    return result;
}

}  // namespace valdora::catalogue

/*
 * Decides from the mode and the entry what the information panel shows, and remembers whether the
 * shown address is downloaded. Apart from the memo these are plain functions of their arguments.
 * The memo works as a numbered exchange: ask() hands out a ticket, the caller finds the answer and
 * returns it through answer(), and downloaded() reads it.
 */
#include "app/browser/info_panel_rules.h"

#include <algorithm>

namespace valdora::browser {

using catalogue::ChannelRecord;
using catalogue::Field;

InfoParts infoPartsFor(std::string_view mode) {
    if (mode == "Live") {
        return InfoParts{true, false, false, false};
    }
    // A mode other than "Live" and "Series", even an unknown one, is treated like a movie: ratings
    // and download without the summary.
    return InfoParts{false, mode == "Series", true, true};
}

bool guideButtonShown(std::string_view mode, std::string_view tvgId, bool hasData) {
    return mode == "Live" && !tvgId.empty() && hasData;
}

std::optional<std::string> infoBackdropKey(std::string_view mode, std::string_view selectedTitle,
                                           const ChannelRecord& entry) {
    if (mode == "Live") {
        return std::nullopt;
    }
    std::string title;
    // A series uses the selected title, so all its episodes share one key: "Alpha" gives
    // "tv|Alpha".
    if (mode == "Series") {
        title = selectedTitle;
    } else if (auto show = entry.find(Field::ShowTitle)) {
        title = *show;
    } else {
        title = entry.get(Field::Name);
    }
    if (title.empty()) {
        return std::nullopt;
    }
    return std::string(mode == "Series" ? "tv|" : "movie|") + title;
}

bool drawableBackdrop(const std::optional<std::string>& backdrop) {
    return backdrop && !backdrop->empty() && *backdrop != "__none__";
}

DownloadLabel downloadLabelFor(const ChannelRecord& entry) {
    return DownloadLabel{std::string(entry.find(Field::Name).value_or("video")),
                         std::string(entry.find(Field::Type).value_or("Movie"))};
}

bool isFavoriteEntry(const std::vector<ChannelRecord>& favorites, const ChannelRecord& entry) {
    const std::string_view url = entry.get(Field::Url);
    return std::any_of(favorites.begin(), favorites.end(),
                       [&](const ChannelRecord& f) { return f.get(Field::Url) == url; });
}

// The first ask("a") returns 1 and a second returns none; after invalidate() it returns 2, and a
// late answer to 1 is then refused. m_asked matters for an empty first url, which already equals
// the initial m_url.
std::optional<std::uint64_t> DownloadedMemo::ask(std::string_view url) {
    if (url != m_url) {
        m_url = std::string(url);
        m_answer.reset();
    } else if (m_asked && !m_stale) {
        return std::nullopt;
    }
    m_asked = true;
    m_stale = false;
    return ++m_ticket;
}

bool DownloadedMemo::answer(std::uint64_t ticket, bool downloaded) {
    if (ticket != m_ticket) {
        return false;
    }
    m_answer = downloaded;
    return true;
}

bool DownloadedMemo::downloaded(std::string_view url) const {
    return url == m_url && m_answer.value_or(false);
}

}  // namespace valdora::browser

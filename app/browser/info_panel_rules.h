// What the content browser's information panel shows for the current entry in each mode, and
// the per-address memo of the "already downloaded" answer that decides its download button.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/catalogue/channel_record.h"

namespace valdora::browser {

// The parts of the panel a mode shows.
struct InfoParts {
    bool guide = false;     // the now-and-next block and the guide button
    bool summary = false;   // the series summary
    bool ratings = false;   // like and dislike
    bool download = false;  // the download button
};
[[nodiscard]] InfoParts infoPartsFor(std::string_view mode);

// The guide button: "Live" mode, a non-empty "tvgId" and guide data for it.
[[nodiscard]] bool guideButtonShown(std::string_view mode, std::string_view tvgId, bool hasData);

// The artwork key of the backdrop behind the panel: "tv|" + `selectedTitle` in "Series" mode;
// in the others but "Live", "movie|" + the entry's "showTitle" when present (even empty), else
// its "name". None in "Live" mode and for an empty title.
[[nodiscard]] std::optional<std::string> infoBackdropKey(std::string_view mode,
                                                         std::string_view selectedTitle,
                                                         const catalogue::ChannelRecord& entry);

// A drawable backdrop: a value other than empty and "__none__".
[[nodiscard]] bool drawableBackdrop(const std::optional<std::string>& backdrop);

// What a download of the entry is filed as: its "name" (else "video") and "type" (else
// "Movie").
struct DownloadLabel {
    std::string title;
    std::string type;
};
[[nodiscard]] DownloadLabel downloadLabelFor(const catalogue::ChannelRecord& entry);

// Some favourite has the entry's "url".
[[nodiscard]] bool isFavoriteEntry(const std::vector<catalogue::ChannelRecord>& favorites,
                                   const catalogue::ChannelRecord& entry);

// The answer of "is this address downloaded" for the address shown, asked once per address and
// again only when the running downloads change, so the panel never decodes the stored list on
// a redraw. Answers that arrive for an older question are dropped.
class DownloadedMemo {
public:
    // The number of a new question when `url` needs one (another address, or after
    // invalidate()); none while the answer for `url` is known or asked for.
    [[nodiscard]] std::optional<std::uint64_t> ask(std::string_view url);
    // Keeps the answer of question `ticket`; false when a newer question was asked since.
    bool answer(std::uint64_t ticket, bool downloaded);
    // The running downloads changed: the next ask() asks again, the known answer stays meanwhile.
    void invalidate() { m_stale = true; }
    // True only when the answer for `url` is known to be "downloaded".
    [[nodiscard]] bool downloaded(std::string_view url) const;

private:
    std::string m_url;
    bool m_asked = false;
    bool m_stale = false;
    std::optional<bool> m_answer;
    std::uint64_t m_ticket = 0;
};

}  // namespace valdora::browser

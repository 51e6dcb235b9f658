// Bulk adding without its widgets: what the screen shows of a parse, how a paste joins the text
// already typed, and the one write of all new profiles.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/core/bulk_profile_parser.h"
#include "platform/settings_store.h"

namespace valdora::profiles {

inline constexpr std::size_t kShownRejectedLines = 5;

struct BulkPreview {
    bool summaryShown = false;  // the trimmed text is non-empty
    std::string summary;
    std::vector<std::string> rejectedLines;   // the first few, "Line 3:  text"
    std::optional<std::string> moreRejected;  // "+3" beyond those
    std::string buttonText;
    bool canSave = false;
};

// The preview of `result`, parsed from `text`, while `saving` is as given.
[[nodiscard]] BulkPreview bulkPreview(std::string_view text, const core::BulkParseResult& result,
                                      bool saving);

// The editor's text after pasting `clipboard`: the clipboard alone into an empty editor, else
// the typed text without its trailing white space, one line break and the clipboard.
[[nodiscard]] std::string joinPasted(std::string_view editorText, std::string_view clipboard);

// Appends one record per entry, "name" and scrambled "url" only, after the stored profiles in
// one write; "active_profile_url" is left alone. A stored list that cannot be read is never
// written over: throws ProfileListUnreadable (nothing written) or ProfileListNotSaved.
void storeBulkProfiles(const std::vector<core::BulkAcceptedEntry>& accepted,
                       platform::SettingsStore& store = platform::settings());

}  // namespace valdora::profiles

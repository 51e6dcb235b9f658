/*
 * Turns the result of a bulk parse into the texts and flags of the preview, merges pasted text and
 * stores the accepted entries. The preview reads the result and changes nothing; storing takes the
 * accepted entries of such a result and hands them on as one batch.
 */
#include "app/profiles/bulk_add.h"

#include "app/base/localisation.h"
#include "app/core/profile_list.h"
#include "platform/text.h"

namespace valdora::profiles {

BulkPreview bulkPreview(std::string_view text, const core::BulkParseResult& result, bool saving) {
    BulkPreview preview;
    const std::string accepted = std::to_string(result.accepted.size());
    preview.buttonText = base::fill(base::t("bulk_add_button"), {{"n", accepted}});
    // A running save also clears the flag, so the same entries are not offered for saving twice.
    preview.canSave = !result.accepted.empty() && !saving;
    preview.summaryShown = !platform::text::trim(text).empty();
    // For blank text only the button text and canSave are filled; the rest keeps its defaults.
    if (!preview.summaryShown) {
        return preview;
    }
    preview.summary =
        base::fill(base::t("bulk_add_summary"), {{"m", std::to_string(result.m3uCount())},
                                                 {"x", std::to_string(result.xtreamCount())},
                                                 {"d", std::to_string(result.duplicates)},
                                                 {"i", std::to_string(result.rejected.size())}});
    for (std::size_t i = 0; i < result.rejected.size() && i < kShownRejectedLines; ++i) {
        const core::BulkRejectedLine& line = result.rejected[i];
        preview.rejectedLines.push_back(
            base::fill(base::t("bulk_add_invalid_line"), {{"l", line.no}}) + "  " + line.text);
    }
    // With 8 rejected lines the loop above lists 5 and this gives "+3"; with exactly 5 it stays
    // unset.
    if (result.rejected.size() > kShownRejectedLines) {
        preview.moreRejected = "+" + std::to_string(result.rejected.size() - kShownRejectedLines);
    }
    return preview;
}

std::string joinPasted(std::string_view editorText, std::string_view clipboard) {
    const std::string trimmed = platform::text::trim(editorText);
    if (trimmed.empty()) {
        return std::string(clipboard);
    }
    // Only white space precedes the trimmed text, so its first match is where it starts.
    const std::size_t start = editorText.find(trimmed);
    // For "  a\n" the trimmed "a" starts at 2, so the first 3 characters are kept: leading white
    // space survives and only the tail is cut.
    std::string joined(editorText.substr(0, start + trimmed.size()));
    return joined + "\n" + std::string(clipboard);
}

void storeBulkProfiles(const std::vector<core::BulkAcceptedEntry>& accepted,
                       platform::SettingsStore& store) {
    std::vector<core::ProfileRecord> added;
    for (const core::BulkAcceptedEntry& entry : accepted) {
        added.push_back({{"name", entry.name}, {"url", entry.url}});
    }
    (void)core::storeAddedProfiles(added, false, store);
}

}  // namespace valdora::profiles

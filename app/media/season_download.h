// Downloads every episode of one season that is not on disk yet, one after another through the
// download engine in its quiet mode, behind one confirmation, one progress dialog and a summary.
// The calling screen supplies the dialogs as hooks, so the whole flow runs without a toolkit.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/catalogue/channel_record.h"
#include "app/media/download_engine.h"
#include "platform/notifier.h"
#include "platform/task.h"

namespace valdora::media {

// State of one season download, shared with its progress dialog.
struct SeasonDownload {
    std::string label;  // show title + " · " + t("season") + " " + the season
    int total = 0;      // size of the selection
    std::shared_ptr<ProgressNotifier> progress = std::make_shared<ProgressNotifier>(0.0);
    platform::Notifier<int> position{1};  // 1-based place of the current episode
    bool cancelled = false;
    bool dialogShown = true;
    std::function<void()> cancelHandle;  // the current episode's cancel action
    int done = 0;
    int failed = 0;
    std::optional<std::string> lastError;
    std::optional<std::string> lastFailedTitle;  // the title that episode was downloaded under
};

// The progress dialog's buttons. Cancel ends the current episode and starts no other one.
void cancelSeasonDownload(SeasonDownload& season);
void hideSeasonDownload(SeasonDownload& season);

struct SeasonSummary {
    std::string label;
    std::string text;
    bool anyFailed = false;  // warning icon instead of the check
};

// What the calling screen shows. Every hook is optional except where said; none is called once
// mounted() is false.
struct SeasonDownloadHooks {
    std::function<bool()> mounted;
    // The snack bar when nothing is left to download.
    std::function<void(const std::string& text)> showNothingLeft;
    // The confirmation: answers yes, no, or nothing when dismissed. Without it nothing starts.
    std::function<platform::Task<std::optional<bool>>(const std::string& title,
                                                      const std::string& text)>
        confirm;
    // Opens the modal progress dialog over the season's state; the flow does not wait for it.
    std::function<void(std::shared_ptr<SeasonDownload> season)> openProgress;
    std::function<void()> closeProgress;
    // Shows the summary and completes once it is closed.
    std::function<platform::Task<void>(SeasonSummary summary)> showSummary;
    // Handed to the engine for each episode (quiet, so only for whether the screen is shown).
    DownloadContext engineContext;
};

// The episodes to download, in the order given: those with a "url" that is not recorded as
// downloaded yet.
[[nodiscard]] platform::Task<std::vector<catalogue::ChannelRecord>> seasonSelection(
    std::vector<catalogue::ChannelRecord> episodes);

// The title an episode is downloaded under: its "name", else show title + " " + its 1-based
// place in the selection.
[[nodiscard]] std::string seasonEpisodeTitle(const catalogue::ChannelRecord& episode,
                                             const std::string& showTitle, int position);

// The summary text, or nothing when no episode was counted.
[[nodiscard]] std::optional<std::string> seasonSummaryText(const SeasonDownload& season);

// Runs the whole season download; completes when the summary has been closed, or earlier when
// there is nothing to show. Main loop only.
platform::Task<void> _downloadSeasonToDisk(media::SeasonDownloadHooks hooks,
                                           std::vector<catalogue::ChannelRecord> episodes,
                                           std::string season, std::string showTitle);

}  // namespace valdora::media

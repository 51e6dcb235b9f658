/*
 * Downloads a season as a strictly sequential queue: episodes already on disk are filtered out,
 * the rest is confirmed once, and each transfer is awaited before the next begins. One shared
 * SeasonDownload links the parts: the engine's callbacks count results and store the current
 * cancel action there, the dialog's buttons set its flags, and the loop reads the cancelled flag
 * before each episode. The screen can go away during a wait, so mounted is asked again before a
 * dialog opens.
 */
#include "app/media/season_download.h"

#include <exception>
#include <utility>

#include "app/base/localisation.h"
#include "app/media/download_records.h"
#include "app/media/download_wake_lock.h"
#include "platform/log.h"
#include "platform/text.h"

namespace valdora::media {

namespace {

using catalogue::ChannelRecord;
using catalogue::Field;

constexpr std::size_t kSummaryErrorLength = 120;

// Only the first "Exception: " goes, wherever it stands, and before the cut, so that it uses up
// none of the limit.
std::string shortError(std::string error) {
    constexpr std::string_view kPrefix = "Exception: ";
    if (std::size_t at = error.find(kPrefix); at != std::string::npos) {
        error.erase(at, kPrefix.size());
    }
    return platform::text::cutWithEllipsis(error, kSummaryErrorLength);
}

std::string confirmText(const SeasonDownload& season) {
    return base::fill(base::t("season_download_confirm"),
                      {{"n", std::to_string(season.total)}, {"title", season.label}});
}

// A missing mounted hook counts as a screen that is gone, so the flow then ends right after the
// selection.
bool shown(const SeasonDownloadHooks& hooks) {
    return hooks.mounted && hooks.mounted();
}

// One episode through the engine, counted into the season's state when it ends.
platform::Task<void> downloadEpisode(const SeasonDownloadHooks& hooks,
                                     std::shared_ptr<SeasonDownload> season,
                                     const ChannelRecord& episode, const std::string& showTitle,
                                     int position) {
    DownloadOptions options;
    options.quiet = true;
    options.progressOut = season->progress;
    options.onCancelHandle = [season](std::function<void()> cancel) {
        season->cancelHandle = std::move(cancel);
    };
    // A cancel reported by the engine ends the whole season, as the loop checks this same flag.
    options.onCancelled = [season] { season->cancelled = true; };
    std::string title = seasonEpisodeTitle(episode, showTitle, position);
    // The title is captured as a copy because the original is moved into the engine below. A
    // failure after a cancel is not counted, but an episode that still succeeds is.
    options.onDone = [season, title](bool success, std::optional<std::string> error) {
        if (success) {
            ++season->done;
        } else if (!season->cancelled) {
            ++season->failed;
            platform::log("[Download] sezon bölümü indirilemedi: title=\"" + title + "\"");
            if (error) {
                season->lastError = std::move(error);
                season->lastFailedTitle = title;
            }
        }
    };
    std::string type(episode.find(Field::Type).value_or("Series"));
    std::string url(episode.get(Field::Url));
    auto transfer = _downloadVodToDisk(hooks.engineContext, std::move(title), std::move(type),
                                       std::move(url), std::move(options));
    co_await transfer;
    // The transfer is over, so a cancel between two episodes finds no stale action to call.
    season->cancelHandle = nullptr;
}

}  // namespace

void cancelSeasonDownload(SeasonDownload& season) {
    // The flag comes first: a failure the engine reports while the cancel action runs must not
    // count as failed.
    season.cancelled = true;
    // Calling a copy keeps the function alive if the episode resumes during the call and clears
    // the stored handle.
    if (auto cancel = season.cancelHandle) {
        cancel();
    }
    season.dialogShown = false;
}

void hideSeasonDownload(SeasonDownload& season) {
    season.dialogShown = false;
}

platform::Task<std::vector<ChannelRecord>> seasonSelection(std::vector<ChannelRecord> episodes) {
    std::vector<ChannelRecord> selection;
    for (auto& episode : episodes) {
        std::string url(episode.get(Field::Url));
        if (url.empty()) {
            continue;
        }
        auto asking = _isUrlDownloaded(url);
        bool downloaded = co_await asking;
        if (!downloaded) {
            selection.push_back(std::move(episode));
        }
    }
    co_return selection;
}

std::string seasonEpisodeTitle(const ChannelRecord& episode, const std::string& showTitle,
                               int position) {
    if (auto name = episode.find(Field::Name)) {
        return std::string(*name);
    }
    return showTitle + " " + std::to_string(position);
}

// After a cancel the counts can fall short of the total: 6 done and 1 failed of 10 fill in ok = 6,
// n = 10 and f = 1.
std::optional<std::string> seasonSummaryText(const SeasonDownload& season) {
    if (season.done == 0 && season.failed == 0) {
        return std::nullopt;
    }
    std::string text =
        base::fill(base::t("season_download_done"),
                   {{"ok", std::to_string(season.done)}, {"n", std::to_string(season.total)}});
    if (season.failed > 0) {
        text += "\n" + base::fill(base::t("season_download_failed"),
                                  {{"f", std::to_string(season.failed)}});
        if (season.lastError) {
            const std::string episode =
                season.lastFailedTitle ? *season.lastFailedTitle + ": " : std::string();
            text += "\n" + episode + shortError(*season.lastError);
        }
    }
    return text;
}

platform::Task<void> _downloadSeasonToDisk(SeasonDownloadHooks hooks,
                                           std::vector<ChannelRecord> episodes, std::string season,
                                           std::string showTitle) {
    auto selecting = seasonSelection(std::move(episodes));
    std::vector<ChannelRecord> selection = co_await selecting;
    if (!shown(hooks)) {
        co_return;
    }
    if (selection.empty()) {
        if (hooks.showNothingLeft) {
            hooks.showNothingLeft(base::t("season_download_none"));
        }
        co_return;
    }

    auto state = std::make_shared<SeasonDownload>();
    state->label = showTitle + " · " + base::t("season") + " " + season;
    state->total = static_cast<int>(selection.size());
    if (!hooks.confirm) {
        co_return;
    }
    auto asked = hooks.confirm(base::t("season_download"), confirmText(*state));
    std::optional<bool> answer = co_await asked;
    // A dismissed dialog gives an empty answer, which also differs from true and so counts as no.
    if (answer != true || !shown(hooks)) {
        co_return;
    }

    // Taken only after the yes, and given back on both ways out of the loop, before the summary
    // waits for the user.
    acquireWakeLock();
    if (hooks.openProgress) {
        hooks.openProgress(state);
    }
    try {
        // A failure reported through onDone does not stop the loop; a cancel or an exception does.
        for (int i = 0; i < state->total && !state->cancelled; ++i) {
            state->position.set(i + 1);
            state->progress->set(0.0);
            auto episode = downloadEpisode(hooks, state, selection[static_cast<std::size_t>(i)],
                                           showTitle, i + 1);
            co_await episode;
        }
    } catch (...) {
        releaseWakeLock();
        throw;
    }
    releaseWakeLock();

    if (!shown(hooks)) {
        co_return;
    }
    // The flag is already false after hide or cancel, and closeProgress is then not called.
    if (state->dialogShown && hooks.closeProgress) {
        hooks.closeProgress();
    }
    std::optional<std::string> text = seasonSummaryText(*state);
    if (text && hooks.showSummary) {
        auto summary = hooks.showSummary(SeasonSummary{state->label, *text, state->failed > 0});
        co_await summary;
    }
}

}  // namespace valdora::media

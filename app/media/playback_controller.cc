/*
 * Plays one entry at a time, making a new player for each opening. runInit releases the old
 * player, pauses, builds the next and loads the file; resuming, codec retries and periodic saves
 * then run as detached coroutines. Any of these can wake after a zap, a close or the controller's
 * destruction. They therefore check a lifetime watch before touching members, and compare the
 * opening's generation or a timer token with the current one to see whether they still apply.
 */
#include "app/media/playback_controller.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <stdexcept>
#include <utility>

#include "app/base/log_sanitiser.h"
#include "app/media/download_records.h"
#include "app/media/playback_history.h"
#include "app/media/playback_options.h"
#include "app/media/player_recipe.h"
#include "platform/log.h"
#include "platform/settings_store.h"

namespace valdora::media {

namespace {

using catalogue::Field;

constexpr unsigned kDebounceMs = 400;
constexpr unsigned kReleaseGapMs = 900;
constexpr unsigned kRecordHwdecMs = 3000;
constexpr unsigned kSaveIntervalMs = 5000;
constexpr unsigned kResumeTimeoutMs = 6000;
constexpr unsigned kSeekIntervalMs = 500;
// With the 500 ms interval, the seeks go out about 0.5, 1.0, 1.5 and 2.0 seconds after the
// trigger.
constexpr int kSeekAttempts = 4;
constexpr unsigned kCodecRetryDelayMs = 1000;
constexpr int kMaxCodecRetries = 2;

// Static, so that currentEntry can return a reference even when no entry matches the index.
const catalogue::ChannelRecord& emptyRecord() {
    static const catalogue::ChannelRecord record;
    return record;
}

// Drops the fraction: 59.9 gives 59. NaN, infinity and negative values give 0, because casting NaN
// or infinity to an integer is undefined.
std::int64_t wholeSeconds(double seconds) {
    if (!std::isfinite(seconds) || seconds <= 0) {
        return 0;
    }
    return static_cast<std::int64_t>(seconds);
}

platform::Task<void> recordHwdecLater(PlaybackEnvironment& env,
                                      std::shared_ptr<PlaybackPlayer> player) {
    // The coroutine holds its own share of the player, so the object survives a zap or a close
    // during the wait.
    co_await env.sleep(kRecordHwdecMs);
    co_await recordActiveHwdec(std::move(player));
}

}  // namespace

// One opening's wait for the resume trigger and its seek sequence.
struct PlaybackController::ResumeWait {
    std::uint64_t generation = 0;
    std::shared_ptr<PlaybackPlayer> player;
    double target = 0;
    // Set when the seeks are started, so that the duration event and the timeout cannot both start
    // them.
    bool triggered = false;
    // Set when the seek sequence ends, completed or abandoned. Until then runInit does not take
    // the player's position as the place reached.
    bool done = false;
};

PlaybackController::PlaybackController(PlaybackEnvironment& environment,
                                       std::vector<catalogue::ChannelRecord> channels,
                                       int initialIndex,
                                       std::optional<std::chrono::milliseconds> startPosition)
    : m_env(environment),
      m_channelList(std::move(channels)),
      m_currentIndex(initialIndex),
      m_startPosition(startPosition) {}

PlaybackController::~PlaybackController() = default;

// A negative index, one past the end or an empty list gives the empty record. Otherwise the
// reference points into m_channelList and does not survive switchList, so code that suspends must
// copy the record first.
const catalogue::ChannelRecord& PlaybackController::currentEntry() const {
    if (m_currentIndex < 0 || m_currentIndex >= static_cast<int>(m_channelList.size())) {
        return emptyRecord();
    }
    return m_channelList[static_cast<std::size_t>(m_currentIndex)];
}

// Closing and disposal also raise the generation without opening anything, which makes an opening
// under way fail this test.
bool PlaybackController::current(std::uint64_t generation) const {
    return generation == m_initGeneration && m_env.shown();
}

void PlaybackController::_init() {
    runInit().detach();
}

// Raising the token cancels earlier waits: calls at 0, 200 and 300 ms lead to one opening, at
// about 700 ms.
void PlaybackController::_scheduleInit() {
    runScheduledInit(++m_debounceToken).detach();
}

platform::Task<void> PlaybackController::runScheduledInit(std::uint64_t token) {
    auto watch = m_lifetime.watch();
    co_await m_env.sleep(kDebounceMs);
    // The watch is tested first because the token and the environment are members and cannot be
    // read once the controller is gone.
    if (!watch.alive() || token != m_debounceToken || !m_env.shown()) {
        co_return;
    }
    _init();
}

void PlaybackController::selectEntry(int index) {
    m_currentIndex = index;
    // Makes the next opening look up a resume position for the new entry, and keeps runInit from
    // recording the old player's position as the new entry's.
    m_resumeHandled = false;
    m_codecRetry = 0;
    m_zapped = true;
    m_reachedPosition = 0;
    // A seek sequence already running holds its own share of the wait; it stops when it finds the
    // player or the generation changed.
    m_resumeWait.reset();
    ++m_saveTimerToken;
    m_env.changed(PlaybackChange::Entry);
    _scheduleInit();
}

void PlaybackController::switchList(std::vector<catalogue::ChannelRecord> channels, int index) {
    m_channelList = std::move(channels);
    selectEntry(index);
}

// Opens without the debounce. m_resumeHandled and m_reachedPosition are kept, so the entry
// continues where it had got to.
void PlaybackController::tryAgain() {
    m_codecRetry = 0;
    m_hasError = false;
    m_errorMessage.clear();
    m_env.changed(PlaybackChange::Error);
    _init();
}

// The handlers capture the generation, so that events of a replaced player can be told apart, and
// a watch, because the player may outlive the controller. They must not capture the player's
// shared pointer: the player stores them and would keep itself alive.
void PlaybackController::connectPlayer(const std::shared_ptr<PlaybackPlayer>& player,
                                       std::uint64_t generation) {
    auto watch = m_lifetime.watch();
    player->onErrorText = [this, watch, generation](const std::string& error) {
        if (watch.alive()) {
            handleErrorText(generation, error);
        } else {
            platform::log("[Video] libmpv hata: " + base::sanitizeUrlForLog(error));
        }
    };
    player->onDuration = [this, watch, generation](double duration) {
        if (!watch.alive() || duration <= 0) {
            return;
        }
        if (m_resumeWait && m_resumeWait->generation == generation) {
            triggerResume(m_resumeWait, "duration event");
        }
    };
    player->onEnded = [this, watch, generation](const std::string& error) {
        if (watch.alive()) {
            handleEnd(generation, error);
        }
    };
}

void PlaybackController::handleEnd(std::uint64_t generation, const std::string& error) {
    // An end that follows an error already shown is ignored, so it cannot replace that error's
    // message.
    if (!current(generation) || m_hasError || !m_player) {
        return;
    }
    if (!error.empty()) {
        // A failed end takes the same path as an error event and can therefore lead to a codec
        // retry.
        handleErrorText(generation, error);
        return;
    }
    if (!streamEndIsFailure(m_playerEntry.get(Field::Type), m_player->position(),
                            m_player->duration())) {
        m_env.entryCompleted();
        return;
    }
    platform::log("[Video] Yayın beklenmedik şekilde sona erdi");
    m_hasError = true;
    m_errorMessage.clear();
    m_env.changed(PlaybackChange::Error);
}

platform::Task<void> PlaybackController::runInit() {
    auto watch = m_lifetime.watch();
    // Raised before the first suspension, so that an older opening still waiting finds itself out
    // of date when it resumes.
    const std::uint64_t generation = ++m_initGeneration;
    m_env.entryOpening();

    if (m_player) {
        // A live player's own volume wins over the stored one; 65 on its scale becomes 0.65.
        m_volume = std::clamp(m_player->volume() / 100.0, 0.0, 1.0);
    } else {
        m_volume = platform::settings().getDouble(kLastVolumeKey).value_or(1.0);
    }
    // Emptied before the first suspension, so that seeks, saves and volume changes during the
    // release find no player.
    std::shared_ptr<PlaybackPlayer> previous = std::move(m_player);
    m_player.reset();
    // A re-open of the same entry continues where it had got to; while its resume seeks are
    // still pending, that is their target.
    if (previous && m_resumeHandled && !(m_resumeWait && !m_resumeWait->done)) {
        double reached = previous->position();
        // A player that never got going reports 0, which must not overwrite the place reached
        // earlier.
        if (std::isfinite(reached) && reached >= 1) {
            m_reachedPosition = reached;
        }
    }
    // Has to follow the test above, which still reads the old wait's done flag.
    m_resumeWait.reset();
    m_hasError = false;
    m_errorMessage.clear();
    m_videoBound = false;
    m_env.changed(PlaybackChange::Opening);

    if (previous) {
        co_await disposePlayerSafely(std::move(previous));
        if (!watch.alive()) {
            co_return;
        }
        co_await m_env.sleep(kReleaseGapMs);
        if (!watch.alive()) {
            co_return;
        }
    }
    // The last check before a player is created: a newer opening, a close or a disposal during the
    // pauses ends this one here.
    if (!current(generation)) {
        co_return;
    }
    m_env.startOverlayTimer();

    std::shared_ptr<PlaybackPlayer> player;
    std::string failure;
    try {
        // A copy, because a switch of list during the waits below would invalidate a reference. It
        // also ensures that m_playerEntry matches the address being opened.
        const catalogue::ChannelRecord entry = currentEntry();
        auto url = entry.find(Field::Url);
        if (!url) {
            throw std::runtime_error("kayıtta \"url\" yok");
        }
        const std::string address(*url);
        long long bufferBytes = co_await _getBufferSizeBytes();
        if (!watch.alive()) {
            co_return;
        }
        const MediaKind kind = checkedMediaKind(address);
        player = m_env.createPlayer();
        configurePlayer(*player, bufferBytes, kind);

        std::string mode = co_await getDecoderMode();
        if (!watch.alive()) {
            // m_player does not hold this player yet, so it has to be released here.
            disposePlayerSafely(player).detach();
            co_return;
        }
        std::string hwdec = resolveHwdec(mode, m_codecRetry);
        platform::log("[Video] hwdec=" + hwdec + " (codecRetry=" + std::to_string(m_codecRetry) +
                      ")");
        player->setProperty("video-sync", "audio");
        player->bindVideo(buildVideoControllerConfig(hwdec));
        // A newer opening may have begun while the decoder mode was read. Nothing suspends between
        // this test and the assignment to m_player, so the result still holds there.
        if (generation != m_initGeneration) {
            disposePlayerSafely(std::move(player)).detach();
            co_return;
        }

        // The player, its entry and its handlers are in place before openMedia, so events of the
        // load find matching state. After a later failure the player stays in m_player, where the
        // next opening or the close releases it.
        m_player = player;
        m_playerEntry = entry;
        m_videoBound = true;
        connectPlayer(player, generation);
        // The screen puts the video view in place now: its render context must exist before
        // the file is loaded.
        m_env.changed(PlaybackChange::VideoBound);
        bool autoPlay = platform::settings().getBool(kAutoPlayKey).value_or(true);
        openMedia(*player, address, autoPlay);
        player->setVolume(m_volume * 100.0);
        recordHwdecLater(m_env, player).detach();

        if (isResumableType(entry.get(Field::Type))) {
            // The first opening of an entry looks for a start or stored position. A re-open goes
            // back to the place reached, or plays from the beginning when that is below one
            // second.
            if (!m_resumeHandled) {
                resumeStep(generation, player, address);
            } else if (m_reachedPosition >= 1) {
                startResume(generation, player, m_reachedPosition);
            }
            restartSaveTimer();
        }
        _checkIfDownloaded();
    } catch (const std::exception& error) {
        // Sanitised once here, since the text goes both to the log and to the error view.
        failure = base::sanitizeUrlForLog(error.what());
    }
    if (failure.empty()) {
        co_return;
    }
    platform::log("[Video] _init() hatası: " + failure);
    if (player && player != m_player) {
        disposePlayerSafely(std::move(player)).detach();
    }
    // An opening that has been superseded logs its failure but does not show it over the newer
    // one.
    if (watch.alive() && current(generation)) {
        m_hasError = true;
        m_errorMessage = failure;
        m_env.changed(PlaybackChange::Error);
    }
}

void PlaybackController::resumeStep(std::uint64_t generation,
                                    const std::shared_ptr<PlaybackPlayer>& player,
                                    std::string_view url) {
    // Set even when no target is found, so that a re-open relies on the place reached instead of
    // looking again.
    m_resumeHandled = true;
    std::optional<double> target;
    // The caller's start position comes before the stored one: 90500 ms gives 90.5 s. Below 1000
    // ms, or after a zap, the stored position decides, and it must exceed the threshold.
    if (!m_zapped && m_startPosition && m_startPosition->count() >= 1000) {
        target = static_cast<double>(m_startPosition->count()) / 1000.0;
    } else {
        std::int64_t stored = storedResumePosition(url);
        if (stored > kResumeThresholdSeconds) {
            target = static_cast<double>(stored);
        }
    }
    if (target) {
        startResume(generation, player, *target);
    }
}

void PlaybackController::startResume(std::uint64_t generation,
                                     const std::shared_ptr<PlaybackPlayer>& player, double target) {
    // Recorded before any seek, so that a re-open during the wait still aims at the target.
    m_reachedPosition = target;
    auto wait = std::make_shared<ResumeWait>();
    wait->generation = generation;
    wait->player = player;
    wait->target = target;
    m_resumeWait = wait;
    // The duration may already be known, in which case no further event need come to start the
    // seeks.
    if (player->duration() > 0) {
        triggerResume(wait, "duration event");
        return;
    }
    runResumeTimeout(wait).detach();
}

platform::Task<void> PlaybackController::runResumeTimeout(std::shared_ptr<ResumeWait> wait) {
    auto watch = m_lifetime.watch();
    co_await m_env.sleep(kResumeTimeoutMs);
    if (watch.alive()) {
        // Covers streams whose duration stays unknown. If the seeks were already triggered, this
        // does nothing.
        triggerResume(wait, "timeout");
    }
}

void PlaybackController::triggerResume(const std::shared_ptr<ResumeWait>& wait,
                                       const char* reason) {
    if (wait->triggered) {
        return;
    }
    wait->triggered = true;
    runSeekSequence(wait, reason).detach();
}

// Repeats the same seek rather than relying on the first; one that throws is logged and the next
// still follows. The wait is held by value, so it outlives a reset of m_resumeWait.
platform::Task<void> PlaybackController::runSeekSequence(std::shared_ptr<ResumeWait> wait,
                                                         std::string reason) {
    auto watch = m_lifetime.watch();
    for (int attempt = 1; attempt <= kSeekAttempts; ++attempt) {
        co_await m_env.sleep(kSeekIntervalMs);
        // Only the opening that chose the target seeks, and only its own player.
        if (!watch.alive() || !m_env.shown() || !m_player || m_player != wait->player ||
            wait->generation != m_initGeneration) {
            wait->done = true;
            co_return;
        }
        try {
            m_player->command({"seek", seekTargetText(wait->target), "absolute"});
        } catch (const std::exception& error) {
            platform::log("[Video] Seek hatası (" + reason + ", deneme " + std::to_string(attempt) +
                          "): " + base::sanitizeUrlForLog(error.what()));
        }
    }
    wait->done = true;
}

void PlaybackController::handleErrorText(std::uint64_t generation, const std::string& error) {
    const std::string sanitised = base::sanitizeUrlForLog(error);
    platform::log("[Video] libmpv hata: " + sanitised);
    // Classified from the raw text; only the sanitised form reaches the log and the screen.
    const StreamReport report = classifyStreamError(error);
    if (report == StreamReport::Harmless) {
        return;
    }
    // Out of other decoding modes, a codec error is a failure like any other.
    if (report == StreamReport::CodecError && m_codecRetry < kMaxCodecRetries &&
        current(generation)) {
        // The first codec error makes the count 1 and the second 2, each with a re-open. A third
        // finds 2 < 2 false and is shown as an error. selectEntry and tryAgain set the count back
        // to 0.
        ++m_codecRetry;
        platform::log("[Video] Codec hatası, retry #" + std::to_string(m_codecRetry) + " (" +
                      (m_codecRetry == 1 ? "auto-safe" : "no") + ")");
        runCodecReopen(generation).detach();
        return;
    }
    if (current(generation)) {
        m_hasError = true;
        m_errorMessage = sanitised;
        m_env.changed(PlaybackChange::Error);
    }
}

platform::Task<void> PlaybackController::runCodecReopen(std::uint64_t generation) {
    auto watch = m_lifetime.watch();
    co_await m_env.sleep(kCodecRetryDelayMs);
    // Tested again because an opening or a close during the delay raises the generation, and this
    // retry must then lapse.
    if (watch.alive() && current(generation)) {
        _init();
    }
}

void PlaybackController::restartSaveTimer() {
    runSaveTimer(++m_saveTimerToken).detach();
}

platform::Task<void> PlaybackController::runSaveTimer(std::uint64_t token) {
    auto watch = m_lifetime.watch();
    while (true) {
        co_await m_env.sleep(kSaveIntervalMs);
        // Ends the loop after a zap, a restart or disposal. After a close the token is unchanged,
        // but _savePosition finds no player.
        if (!watch.alive() || token != m_saveTimerToken) {
            co_return;
        }
        _savePosition();
    }
}

void PlaybackController::_savePosition() {
    if (!m_player || !isResumableType(m_playerEntry.get(Field::Type))) {
        return;
    }
    // Unknown values arrive as 0; position 12.9 of 3600.4 is saved as 12 of 3600.
    saveResumePoint(m_playerEntry, wholeSeconds(m_player->position()),
                    wholeSeconds(m_player->duration()));
}

void PlaybackController::_checkIfDownloaded() {
    if (m_channelList.empty()) {
        return;
    }
    auto url = currentEntry().find(Field::Url);
    if (!url) {
        return;
    }
    runDownloadedCheck(std::string(*url)).detach();
}

platform::Task<void> PlaybackController::runDownloadedCheck(std::string url) {
    auto watch = m_lifetime.watch();
    bool downloaded = false;
    try {
        downloaded = co_await media::_isUrlDownloaded(url);
    } catch (const std::exception&) {
        // A failed lookup leaves the flag as it was.
        co_return;
    }
    // The answer counts only if the entry asked about is still the current one.
    if (!watch.alive() || !m_env.shown() || currentEntry().get(Field::Url) != url) {
        co_return;
    }
    if (m_isDownloaded != downloaded) {
        m_isDownloaded = downloaded;
        m_env.changed(PlaybackChange::Downloaded);
    }
}

void PlaybackController::seekTo(double seconds) {
    if (!m_player) {
        return;
    }
    double target = clampSeekTarget(seconds, m_player->duration());
    try {
        m_player->command({"seek", seekTargetText(target), "absolute"});
    } catch (const std::exception& error) {
        platform::log("[Video] Seek hatası: " + base::sanitizeUrlForLog(error.what()));
    }
}

// Without a player the value waits in m_volume, and an opening already under way applies it after
// loading its file.
void PlaybackController::setVolume(double volume) {
    m_volume = std::clamp(volume, 0.0, 1.0);
    if (m_player) {
        m_player->setVolume(m_volume * 100.0);
    }
}

void PlaybackController::_saveVolume() {
    platform::settings().setDouble(kLastVolumeKey, m_volume);
}

platform::Task<void> PlaybackController::_closePlayerScreen() {
    // The flag is never cleared, so a second call returns at once.
    if (m_isClosing) {
        co_return;
    }
    auto watch = m_lifetime.watch();
    m_isClosing = true;
    // Must come before the player is moved out, since saving reads the position from m_player.
    _savePosition();
    ++m_initGeneration;
    std::shared_ptr<PlaybackPlayer> player = std::move(m_player);
    m_player.reset();
    if (m_env.shown()) {
        m_videoBound = false;
        m_env.changed(PlaybackChange::Closing);
        // Waits until a frame without the video has been drawn before the player behind it is
        // released.
        co_await m_env.waitFrame();
    }
    // Uses only the local pointer, so it can run even if the controller went away during the frame
    // wait.
    co_await disposePlayerSafely(std::move(player));
    if (!watch.alive()) {
        co_return;
    }
    co_await _exitOsFullScreenIfEntered();
    if (watch.alive() && m_env.shown()) {
        m_env.popScreen();
    }
}

// Can follow _closePlayerScreen: with m_player already taken, nothing is saved again. The raised
// generation and tokens make waiting openings, saves and debounces lapse, and the slow steps are
// detached because this call cannot wait for them.
void PlaybackController::dispose() {
    ++m_initGeneration;
    ++m_saveTimerToken;
    ++m_debounceToken;
    m_resumeWait.reset();
    _savePosition();
    _exitOsFullScreenIfEntered().detach();
    std::shared_ptr<PlaybackPlayer> player = std::move(m_player);
    m_player.reset();
    m_videoBound = false;
    disposePlayerSafely(std::move(player)).detach();
}

platform::Task<void> PlaybackController::_enterOsFullScreenIfDesktop() {
    return switchOsFullScreen(true);
}

platform::Task<void> PlaybackController::toggleOsFullScreen() {
    return switchOsFullScreen(std::nullopt);
}

platform::Task<void> PlaybackController::leaveOsFullScreen() {
    return switchOsFullScreen(false);
}

platform::Task<void> PlaybackController::switchOsFullScreen(std::optional<bool> wanted) {
    auto watch = m_lifetime.watch();
    // Until the window's state is known, a toggle counts as entering; this matters only for the
    // log text when the query throws.
    bool on = wanted.value_or(true);
    std::string failure;
    try {
        const bool fullScreen = co_await m_env.isFullScreen();
        if (!watch.alive()) {
            co_return;
        }
        on = wanted.value_or(!fullScreen);
        // Returning before the flag is set means that a full screen the player did not cause is
        // left alone on close.
        if (on == fullScreen) {
            co_return;
        }
        if (on) {
            // Set before the switch completes, so that a close during the switch still undoes it.
            m_enteredOsFullScreen = true;
        }
        // Nothing of the controller is touched after this point: it may be gone by then.
        co_await m_env.setFullScreen(on);
    } catch (const std::exception& error) {
        failure = error.what();
    }
    if (!failure.empty()) {
        platform::log(
            (on ? "[Window] Tam ekrana geçilemedi: " : "[Window] Tam ekrandan çıkılamadı: ") +
            failure);
    }
}

platform::Task<void> PlaybackController::_exitOsFullScreenIfEntered() {
    if (!m_enteredOsFullScreen) {
        co_return;
    }
    // Cleared before suspending, so that a close followed by disposal asks the window only once.
    m_enteredOsFullScreen = false;
    // Nothing of the controller is touched after this point: disposal does not wait for it.
    std::string failure;
    // Caught here because dispose detaches this task and nobody would receive the exception.
    try {
        co_await m_env.setFullScreen(false);
    } catch (const std::exception& error) {
        failure = error.what();
    }
    if (!failure.empty()) {
        platform::log("[Window] Tam ekrandan çıkılamadı: " + failure);
    }
}

}  // namespace valdora::media

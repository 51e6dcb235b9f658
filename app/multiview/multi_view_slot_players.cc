// Each slot's player: its start, the events it reports, its release, and the recovery from
// stream errors and stalls.
#include "app/multiview/multi_view_state.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <utility>

#include "app/base/log_sanitiser.h"
#include "app/media/playback_options.h"
#include "app/media/player_recipe.h"
#include "platform/log.h"

namespace valdora::multiview {

using catalogue::ChannelRecord;
using catalogue::Field;

namespace {

std::string slotTag(int slot) {
    return "[Multi-View Slot " + std::to_string(slot) + "] ";
}

// Cancels the subscriptions, then stops and releases; touches no state, so it may outlive it.
platform::Task<void> releasePlayer(std::shared_ptr<SlotPlayer> player,
                                   std::vector<SlotPlayer::SubscriptionId> subscriptions) {
    if (!player) {
        co_return;
    }
    for (SlotPlayer::SubscriptionId id : subscriptions) {
        // A throwing unsubscribe is swallowed for each id, so the remaining subscriptions are
        // still cancelled and the release below still runs.
        try {
            co_await player->unsubscribe(id);
        } catch (...) {
        }
    }
    co_await media::disposePlayerSafely(player);
}

// Whole microseconds let two positions be compared with plain equality: 1.5 s becomes 1500000. NaN
// and infinity become 0, because llround gives no usable result for them.
std::chrono::microseconds inMicroseconds(double seconds) {
    if (!std::isfinite(seconds)) {
        return std::chrono::microseconds(0);
    }
    return std::chrono::microseconds(std::llround(seconds * 1e6));
}

}  // namespace

// A destructor cannot wait, so each player and its subscriptions move into a detached release that
// owns them. The raised tokens retire both timers.
MultiViewScreenState::~MultiViewScreenState() {
    ++m_freezeToken;
    ++m_controlsToken;
    for (int i = 0; i < kSlotCount; ++i) {
        auto player = std::exchange(m_players[i], nullptr);
        m_controllers[i].reset();
        releasePlayer(std::move(player), std::exchange(m_subscriptions[i], {})).detach();
    }
}

// Everything the slot holds is taken out before the wait, so a second call made meanwhile finds
// the slot empty and does not release the same player twice. No member is touched after the wait,
// which lets callers detach it.
platform::Task<void> MultiViewScreenState::_disposePlayer(int slot) {
    auto player = std::exchange(m_players[slot], nullptr);
    m_controllers[slot].reset();
    auto subscriptions = std::exchange(m_subscriptions[slot], {});
    co_await releasePlayer(std::move(player), std::move(subscriptions));
}

// Replaces the slot's player in stages: release the old one, store the address, build and
// configure a new one, install it, then open the stream. After a wait the watch must be tested
// before any member is used.
platform::Task<void> MultiViewScreenState::_initPlayer(int slot, std::string url) {
    if (!validSlot(slot)) {
        co_return;
    }
    const auto watch = m_lifetime.watch();
    // Taken before the first wait so that the latest call wins. If this start holds 5 and another
    // takes 6 while it waits, 5 no longer matches and this one gives up, either after the release
    // or just before installing.
    const std::uint64_t generation = ++m_startGeneration[slot];
    co_await _disposePlayer(slot);
    if (!watch.alive()) {
        co_return;
    }
    // A start superseded while it waited neither stores its address nor builds a player.
    if (!current(slot, generation)) {
        co_return;
    }
    _saveSlot(slot, url);
    if (!live()) {
        co_return;
    }
    // These readings belong to the old player. Without a fresh time the new one would inherit its
    // stall and could be restarted before its own 12 seconds had passed.
    m_lastPosition[slot] = std::chrono::microseconds(0);
    m_lastProgressAt[slot] = m_env.now();
    m_movingSince[slot].reset();
    m_frozen[slot] = false;

    std::shared_ptr<SlotPlayer> created;
    bool installed = false;
    std::string failure;
    try {
        created = co_await m_env.createPlayer();
        if (!watch.alive()) {
            // Until it is installed the new player is held by this coroutine alone, so an early
            // exit has to release it.
            co_await media::disposePlayerSafely(created);
            co_return;
        }
        media::configurePlayer(*created, kSlotBufferBytes, media::checkedMediaKind(url));
        const std::string mode = co_await media::getDecoderMode();
        if (!watch.alive()) {
            co_await media::disposePlayerSafely(created);
            co_return;
        }
        const std::string hwdec = media::resolveHwdec(mode);
        created->setProperty("video-sync", "audio");
        created->setProperty("network-timeout", "8");
        const media::VideoControllerConfig config = media::buildVideoControllerConfig(hwdec);
        created->bindVideo(config);
        if (!live() || !current(slot, generation)) {
            co_await media::disposePlayerSafely(created);
            co_return;
        }
        // A start that got past its release while another was building ends as the only one.
        releasePlayer(std::exchange(m_players[slot], nullptr),
                      std::exchange(m_subscriptions[slot], {}))
            .detach();
        m_players[slot] = created;
        m_controllers[slot] = config;
        installed = true;
        m_failed[slot] = false;
        m_reconnecting[slot] = false;
        m_opened[slot] = false;
        m_zoom[slot] = media::ZoomState{};
        m_env.changed();

        // Handlers are attached before the stream opens so that its first events are not missed.
        // The record copy ties a reported error to the entry this player was started for.
        std::optional<ChannelRecord> record = m_slotChannels[slot];
        subscribe(slot, created, record);
        // A reconnect continues where the entry got to, for instance at 42.5 s; below one second
        // it starts from the beginning. The property must be set before the media is opened.
        if (m_resumeAt[slot] >= 1) {
            created->setProperty("start", media::seekTargetText(m_resumeAt[slot]));
        }
        media::openMedia(*created, url, true);
        if (live() && current(slot, generation)) {
            m_reconnecting[slot] = false;
            m_env.changed();
            applySound(slot);
        }
        co_return;
    } catch (const std::exception& error) {
        failure = error.what();
    } catch (...) {
        failure = "unknown error";
    }
    if (!watch.alive()) {
        co_return;
    }
    platform::log(slotTag(slot) + "Init failed: " + base::sanitizeUrlForLog(failure));
    // A player that never reached the slot has no other owner. An installed one stays with the
    // slot until the next start or clear releases it.
    if (created && !installed) {
        media::disposePlayerSafely(created).detach();
    }
    // A failed start counts as a round like a stream error, but only while it is the slot's latest
    // start, so an overtaken one uses up no retries of the newer one.
    if (live() && current(slot, generation) && m_slotChannels[slot]) {
        _handleSlotError(slot, *m_slotChannels[slot]);
    }
}

// The player can still report while its release is under way, so each handler tests the watch
// before it uses any member.
void MultiViewScreenState::subscribe(int slot, const std::shared_ptr<SlotPlayer>& player,
                                     std::optional<ChannelRecord> record) {
    const auto watch = m_lifetime.watch();
    auto& list = m_subscriptions[slot];
    list.push_back(player->subscribe(SlotEvent::ErrorText,
                                     [this, watch, slot, record](const std::string& text) {
                                         if (watch.alive()) {
                                             onSlotError(slot, record, text);
                                         }
                                     }));
    list.push_back(player->subscribe(SlotEvent::Playing, [this, watch](const std::string&) {
        if (watch.alive() && m_env.shown()) {
            m_env.changed();
        }
    }));
    list.push_back(player->subscribe(SlotEvent::Opened, [this, watch, slot](const std::string&) {
        if (watch.alive()) {
            m_opened[slot] = true;
            if (m_env.shown()) {
                m_env.changed();
            }
        }
    }));
    // The progress bar shows only on the active slot: other slots do not redraw for it.
    for (SlotEvent event : {SlotEvent::Position, SlotEvent::Duration}) {
        list.push_back(player->subscribe(event, [this, watch, slot](const std::string&) {
            if (watch.alive() && m_env.shown() && slot == m_activeSlot) {
                m_env.changed();
            }
        }));
    }
}

void MultiViewScreenState::onSlotError(int slot, const std::optional<ChannelRecord>& record,
                                       const std::string& text) {
    platform::log(slotTag(slot) + "Error: " + base::sanitizeUrlForLog(text));
    // A failing stream reports itself more than once (a log line, then the end of the file):
    // while its reconnect is pending, further reports add no round to the count.
    if (isLogOnlySlotError(text) || m_reconnecting[slot]) {
        return;
    }
    if (live() && record) {
        _handleSlotError(slot, *record);
    }
}

void MultiViewScreenState::_handleSlotError(int slot, ChannelRecord record) {
    if (!validSlot(slot) || !live()) {
        return;
    }
    if (m_players[slot]) {
        // The furthest position is kept: if one round fails at 95 s and the next at 0 s, the
        // following start still resumes at 95.
        m_resumeAt[slot] = std::max(m_resumeAt[slot], m_players[slot]->slotState().position);
    }
    m_frozen[slot] = false;
    // Failures one to three each schedule a reconnect; the fourth finds the count at 3 and marks
    // the slot failed instead.
    if (m_retryCounts[slot] >= kMaxRetries) {
        m_reconnecting[slot] = false;
        m_failed[slot] = true;
        m_env.changed();
        return;
    }
    const int count = ++m_retryCounts[slot];
    // Set before the delay: it keeps further error reports and the watchdog away from this slot,
    // and clearing it is how a newly picked entry calls off the reconnect.
    m_reconnecting[slot] = true;
    m_failed[slot] = false;
    m_env.changed();
    platform::log(slotTag(slot) + "Bağlantı koptu. 4sn sonra yeniden bağlanılıyor (" +
                  std::to_string(count) + "/3)...");
    runReconnect(slot, std::move(record)).detach();
}

platform::Task<void> MultiViewScreenState::runReconnect(int slot, ChannelRecord record) {
    const auto watch = m_lifetime.watch();
    co_await m_env.sleep(kReconnectDelayMs);
    if (!watch.alive() || !live() || !m_reconnecting[slot]) {
        co_return;
    }
    const auto& entry = m_slotChannels[slot];
    // The flag alone is not enough: a new entry picked during the delay may itself have failed and
    // set it again. Comparing addresses keeps this older timer from starting the wrong entry.
    if (!entry || entry->get(Field::Url) != record.get(Field::Url)) {
        co_return;
    }
    _initPlayer(slot, std::string(record.get(Field::Url))).detach();
}

void MultiViewScreenState::_checkFreezes() {
    const auto now = m_env.now();
    for (int i = 0; i < kSlotCount; ++i) {
        if (!m_players[i] || !m_slotChannels[i] || m_failed[i] || m_reconnecting[i]) {
            continue;
        }
        const SlotPlayerState state = m_players[i]->slotState();
        // A live stream that ended never resumes by itself: like the full-screen player, the
        // slot takes it as a failure at once.
        if (state.completed && typeOf(*m_slotChannels[i]) == "Live") {
            platform::log(slotTag(i) + "Yayın beklenmedik şekilde sona erdi");
            _handleSlotError(i, *m_slotChannels[i]);
            continue;
        }
        // Paused or without a picture, standing still is expected, so the stall time moves forward
        // at each check. After a ten-minute pause the 12 seconds count from the last paused check.
        if (!state.playing || state.videoWidth <= 0) {
            m_lastProgressAt[i] = now;
            m_movingSince[i].reset();
            setFrozen(i, false);
            continue;
        }
        watchProgress(i, state, now);
    }
}

void MultiViewScreenState::watchProgress(int slot, const SlotPlayerState& state,
                                         MultiViewEnvironment::Clock::time_point now) {
    const auto position = inMicroseconds(state.position);
    // Buffering counts as standing still even if the position has changed, so endless loading
    // reaches the limit too.
    if (!state.buffering && position != m_lastPosition[slot]) {
        m_lastPosition[slot] = position;
        m_lastProgressAt[slot] = now;
        setFrozen(slot, false);
        // The first reading that sees movement begins the run. Movement first seen at 3 s and at
        // each later check makes the run 12 seconds long at 15 s, which clears the retry count; a
        // single still reading starts it over.
        if (!m_movingSince[slot]) {
            m_movingSince[slot] = now;
        }
        // Played on for as long as a stall takes to count: the failures before are over.
        if (now - *m_movingSince[slot] >= kFreezeLimit && m_retryCounts[slot] > 0) {
            m_retryCounts[slot] = 0;
            m_resumeAt[slot] = 0;
        }
        return;
    }
    m_movingSince[slot].reset();
    setFrozen(slot, true);
    // Elapsed time is cut to whole seconds, so 11.9 s counts as 11 and waits for the next check.
    // The frozen mark is set at the first still reading, well before this restart.
    if (std::chrono::duration_cast<std::chrono::seconds>(now - m_lastProgressAt[slot]) >=
        kFreezeLimit) {
        platform::log(slotTag(slot) +
                      "Yayın donması veya uzun süreli yükleme kilitlenmesi algılandı (12sn). "
                      "Yeniden başlatılıyor...");
        m_lastProgressAt[slot] = now;
        _handleSlotError(slot, *m_slotChannels[slot]);
    }
}

void MultiViewScreenState::setFrozen(int slot, bool frozen) {
    if (m_frozen[slot] != frozen) {
        m_frozen[slot] = frozen;
        m_env.changed();
    }
}

platform::Task<void> MultiViewScreenState::runFreezeTimer(std::uint64_t token) {
    const auto watch = m_lifetime.watch();
    while (true) {
        co_await m_env.sleep(kFreezeCheckMs);
        // The watch comes first because the other tests read members. A newer start() or closing
        // outdates the token, so an old loop ends at its next wake-up.
        if (!watch.alive() || token != m_freezeToken || !live()) {
            co_return;
        }
        _checkFreezes();
    }
}

}  // namespace valdora::multiview

/*
 * Turns the viewer's actions into changes of the per-slot arrays, and restores, hands over and
 * closes the slots. Picking or stepping to a channel goes through startEntry, which wipes the old
 * entry's failure state before calling _initPlayer; restoring and coming back from full screen
 * call _initPlayer directly. start() needs the screen to be shown already, since restoring does
 * nothing unless live(). Code that resumes after a wait tests the lifetime watch before using
 * members again, and timers also compare a token that a newer run raises. Once _closeScreen has
 * set m_closing, live() stays false and no start installs another player.
 */
#include "app/multiview/multi_view_state.h"

#include <algorithm>
#include <utility>

#include "app/media/playback_options.h"
#include "app/media/player_recipe.h"
#include "platform/settings_store.h"

namespace valdora::multiview {

using catalogue::ChannelRecord;
using catalogue::Field;

namespace {

const std::vector<ChannelRecord>& noChannels() {
    static const std::vector<ChannelRecord> none;
    return none;
}

}  // namespace

std::string slotUrlKey(int slot) {
    return std::string(kSlotUrlKeyPrefix) + std::to_string(slot);
}

MultiViewScreenState::MultiViewScreenState(MultiViewEnvironment& environment,
                                           catalogue::Catalogue channels)
    : m_env(environment), m_channels(std::move(channels)) {
    // A default time point would lie at the clock's epoch and read as a very long stall, so the
    // stall times begin at the present.
    m_lastProgressAt.fill(m_env.now());
    m_lastPosition.fill(std::chrono::microseconds(0));
}

const std::vector<ChannelRecord>& MultiViewScreenState::channels() const {
    return m_channels ? *m_channels : noChannels();
}

// The picker and the saved slots are built from the same catalogue. Raising the freeze token here
// gives the watchdog loop its own number, and a loop from an earlier call would stop.
void MultiViewScreenState::start() {
    m_picker = groupForPicker(channels());
    _restoreSavedState();
    _showControls();
    runFreezeTimer(++m_freezeToken).detach();
}

bool MultiViewScreenState::live() const {
    // Once closing has begun nothing new may start: the players are being collected.
    return m_env.shown() && !m_closing;
}

bool MultiViewScreenState::current(int slot, std::uint64_t generation) const {
    return m_startGeneration[slot] == generation;
}

void MultiViewScreenState::_saveSlot(int slot, const std::string& url) {
    auto& store = platform::settings();
    if (url.empty()) {
        store.remove(slotUrlKey(slot));
    } else {
        store.setString(slotUrlKey(slot), url);
    }
}

// Each call outdates the hide timer before it. Shown at 0 s and again at 3 s, the first timer
// wakes at 4 s and does nothing, and the controls hide at 7 s.
void MultiViewScreenState::_showControls() {
    m_controlsVisible = true;
    m_env.changed();
    runControlsTimer(++m_controlsToken).detach();
}

platform::Task<void> MultiViewScreenState::runControlsTimer(std::uint64_t token) {
    const auto watch = m_lifetime.watch();
    co_await m_env.sleep(kControlsHideMs);
    // While the active slot is held the timer ends without hiding anything and is not repeated;
    // holdControls starts a new one when the slot is let go.
    if (!watch.alive() || token != m_controlsToken || !m_env.shown() ||
        m_controlsHeld[m_activeSlot]) {
        co_return;
    }
    m_controlsVisible = false;
    m_env.changed();
}

void MultiViewScreenState::holdControls(int slot, bool held) {
    // Repeated reports of the same state are dropped, so they cannot keep restarting the hide
    // timer.
    if (!validSlot(slot) || m_controlsHeld[slot] == held) {
        return;
    }
    m_controlsHeld[slot] = held;
    // Let go: the controls hide the usual time from now, not from when they were shown.
    if (!held && slot == m_activeSlot && m_controlsVisible && !m_closing) {
        runControlsTimer(++m_controlsToken).detach();
    }
}

void MultiViewScreenState::_changeChannel(int slot, int delta) {
    _showControls();
    if (!validSlot(slot) || !m_slotChannels[slot]) {
        return;
    }
    // A copy, because startEntry replaces the slot's record at the end. The list holds pointers
    // into the catalogue, which m_channels keeps in place meanwhile.
    const ChannelRecord entry = *m_slotChannels[slot];
    const std::string_view type = typeOf(entry);
    const std::string_view category = categoryOf(entry);
    std::vector<const ChannelRecord*> list;
    for (const ChannelRecord& record : channels()) {
        if (typeOf(record) == type && categoryOf(record) == category) {
            list.push_back(&record);
        }
    }
    auto it = std::find_if(list.begin(), list.end(), [&](const ChannelRecord* record) {
        return record->get(Field::Url) == entry.get(Field::Url);
    });
    // An entry whose address is not in its own type and category has no neighbours to step to, so
    // the slot keeps playing. Past this point the list is not empty and the modulo below is
    // defined.
    if (it == list.end()) {
        return;
    }
    const long long count = static_cast<long long>(list.size());
    // The remainder of a negative number is negative in C++, hence the added count. In a list of
    // 5, stepping -1 from index 0 gives -1, then 4, the last entry; stepping +1 from 4 gives 0.
    const long long next = ((it - list.begin() + delta) % count + count) % count;
    startEntry(slot, *list[static_cast<std::size_t>(next)]);
}

void MultiViewScreenState::pickChannel(int slot, ChannelRecord record) {
    if (validSlot(slot)) {
        startEntry(slot, std::move(record));
    }
}

void MultiViewScreenState::startEntry(int slot, ChannelRecord record) {
    // The address is copied out first, because the record is moved into the slot on the next line.
    std::string url(record.get(Field::Url));
    m_slotChannels[slot] = std::move(record);
    // Another entry is no reconnect: it starts at once, from its beginning, with no rounds
    // counted against it.
    m_retryCounts[slot] = 0;
    m_resumeAt[slot] = 0;
    // A reconnect still waiting out its delay finds this flag cleared and gives up, so it does not
    // start the slot a second time.
    m_reconnecting[slot] = false;
    m_failed[slot] = false;
    m_env.changed();
    _initPlayer(slot, std::move(url)).detach();
}

void MultiViewScreenState::_clearSlot(int slot) {
    if (!validSlot(slot)) {
        return;
    }
    // A start still on its way must neither store the address again nor build a player.
    ++m_startGeneration[slot];
    // The release runs in the background while the rest of the slot is emptied at once. The empty
    // address passed next removes the stored key, so the slot is not restored later.
    _disposePlayer(slot).detach();
    _saveSlot(slot, "");
    m_slotChannels[slot].reset();
    m_failed[slot] = false;
    m_resumeAt[slot] = 0;
    m_zoom[slot] = media::ZoomState{};
    m_env.changed();
}

double MultiViewScreenState::volumeFor(int slot) const {
    return slot == m_activeSlot && !m_muted ? 100.0 : 0.0;
}

void MultiViewScreenState::applySound(int slot) {
    if (!m_players[slot]) {
        return;
    }
    // A player that refuses the volume is passed over, so applySoundToAll still reaches the
    // others.
    try {
        m_players[slot]->setVolume(volumeFor(slot));
    } catch (...) {
    }
}

void MultiViewScreenState::applySoundToAll() {
    for (int i = 0; i < kSlotCount; ++i) {
        applySound(i);
    }
}

void MultiViewScreenState::_selectActiveSlot(int slot) {
    if (!validSlot(slot)) {
        return;
    }
    if (slot == m_activeSlot) {
        _showControls();
        return;
    }
    m_activeSlot = slot;
    m_env.changed();
    _showControls();
    // One pass over all slots both silences the slot left behind and raises the new one, unless
    // everything is muted.
    applySoundToAll();
}

void MultiViewScreenState::_toggleMute() {
    m_muted = !m_muted;
    m_env.changed();
    applySoundToAll();
}

void MultiViewScreenState::_togglePlayPause(int slot) {
    _showControls();
    if (!validSlot(slot) || !m_players[slot]) {
        return;
    }
    // The direction comes from what the player reports, not from a flag kept here, so it stays
    // right after a background pause.
    m_players[slot]->setProperty("pause", m_players[slot]->slotState().playing ? "yes" : "no");
    if (m_env.shown()) {
        m_env.changed();
    }
}

void MultiViewScreenState::pauseForBackground() {
    for (const auto& player : m_players) {
        if (player) {
            player->setProperty("pause", "yes");
        }
    }
    if (m_env.shown()) {
        m_env.changed();
    }
}

void MultiViewScreenState::_seekRelative(int slot, double seconds) {
    _showControls();
    if (!validSlot(slot) || !m_players[slot]) {
        return;
    }
    // Seeking back past the beginning stops there: 5 s with -10 gives 0, not -5. No upper bound is
    // applied here.
    const double target = std::max(0.0, m_players[slot]->slotState().position + seconds);
    try {
        m_players[slot]->command({"seek", media::seekTargetText(target), "absolute"});
    } catch (...) {
    }
    if (m_env.shown()) {
        m_env.changed();
    }
}

void MultiViewScreenState::seekTo(int slot, std::int64_t milliseconds) {
    if (!validSlot(slot) || !m_players[slot]) {
        return;
    }
    try {
        m_players[slot]->command(
            {"seek", media::seekTargetText(static_cast<double>(milliseconds) / 1000), "absolute"});
    } catch (...) {
    }
}

void MultiViewScreenState::setLayout(int count) {
    if ((count != 2 && count != 4) || count == m_layoutCount) {
        return;
    }
    // Going down to two slots releases the lower pair and forgets their stored addresses, so a
    // later change to four finds them empty.
    if (count == 2) {
        _clearSlot(2);
        _clearSlot(3);
    }
    m_layoutCount = count;
    m_env.changed();
    _saveLayoutCount();
}

void MultiViewScreenState::_saveLayoutCount() {
    platform::settings().setInt(kLayoutCountKey, m_layoutCount);
}

void MultiViewScreenState::_restoreSavedState() {
    if (!live()) {
        return;
    }
    auto& store = platform::settings();
    // A stored count other than 2 or 4 is ignored and the default layout stays.
    if (auto count = store.getInt(kLayoutCountKey); count && (*count == 2 || *count == 4)) {
        m_layoutCount = static_cast<int>(*count);
        m_env.changed();
    }
    for (int i = 0; i < kSlotCount; ++i) {
        auto url = store.getString(slotUrlKey(i));
        if (!url || url->empty()) {
            continue;
        }
        const auto& all = channels();
        auto it = std::find_if(all.begin(), all.end(), [&](const ChannelRecord& record) {
            return record.get(Field::Url) == *url;
        });
        // The saved address is no longer in the catalogue. The slot stays empty, but the stored
        // key is left as it is.
        if (it == all.end()) {
            continue;
        }
        m_slotChannels[i] = *it;
        m_env.changed();
        _initPlayer(i, *url).detach();
    }
}

platform::Task<void> MultiViewScreenState::_openFullscreen(int slot) {
    if (!validSlot(slot) || !m_slotChannels[slot]) {
        co_return;
    }
    const auto watch = m_lifetime.watch();
    const ChannelRecord entry = *m_slotChannels[slot];
    // With the controller gone the slot no longer reads as Playing, so the redraw can drop the
    // video before its player is released. The full-screen player opens only after that release
    // has finished.
    m_controllers[slot].reset();
    m_env.changed();
    co_await _disposePlayer(slot);
    if (!watch.alive() || !live()) {
        co_return;
    }
    co_await m_env.openFullscreen(entry);
    if (!watch.alive() || !live()) {
        co_return;
    }
    // The earlier failure position does not apply after full screen: the slot starts its entry
    // from the beginning.
    m_resumeAt[slot] = 0;
    _initPlayer(slot, std::string(entry.get(Field::Url))).detach();
}

platform::Task<void> MultiViewScreenState::_closeScreen() {
    if (m_closing) {
        co_return;
    }
    // Set before the first wait, so a second call returns at once and starts still on their way
    // release their own players instead of installing them. Popping comes last, because the state
    // may not survive it.
    m_closing = true;
    const auto watch = m_lifetime.watch();
    ++m_freezeToken;
    ++m_controlsToken;
    co_await _shutdownPlayers();
    if (watch.alive() && m_env.shown()) {
        m_env.popScreen();
    }
}

// Works in three passes: take the players out of the slots and cancel their subscriptions, draw a
// frame without them, then release them. The local list keeps them alive through that frame, and
// the last pass uses no member, so it finishes even if the state has gone.
platform::Task<void> MultiViewScreenState::_shutdownPlayers() {
    const auto watch = m_lifetime.watch();
    std::vector<std::shared_ptr<SlotPlayer>> collected;
    // The watch is tested on each turn because the unsubscribe waits inside the loop may outlast
    // the state.
    for (int i = 0; i < kSlotCount && watch.alive(); ++i) {
        auto player = std::exchange(m_players[i], nullptr);
        m_controllers[i].reset();
        auto subscriptions = std::exchange(m_subscriptions[i], {});
        if (!player) {
            continue;
        }
        collected.push_back(player);
        for (SlotPlayer::SubscriptionId id : subscriptions) {
            try {
                co_await player->unsubscribe(id);
            } catch (...) {
            }
        }
    }
    // No video view may refer to a player once it is released.
    if (watch.alive() && m_env.shown()) {
        m_env.changed();
        co_await m_env.waitFrame();
    }
    for (auto& player : collected) {
        co_await media::disposePlayerSafely(player);
    }
}

bool MultiViewScreenState::wheelZoom(int slot, double dy, double x, double y, double width,
                                     double height) {
    if (!validSlot(slot) || slot != m_activeSlot || dy == 0) {
        return false;
    }
    m_zoom[slot] = media::wheelZoom(m_zoom[slot], dy, x, y, width, height);
    m_env.changed();
    return true;
}

void MultiViewScreenState::dragDivider(int divider, double delta, double extent) {
    // The order of the pointers is the divider numbering: 3, for example, moves the split between
    // the rows. Other numbers are turned away before the array is read.
    double* shares[] = {&m_shares.twoSplit, &m_shares.topSplit, &m_shares.bottomSplit,
                        &m_shares.rowSplit};
    if (divider < 0 || divider > 3) {
        return;
    }
    *shares[divider] = dragShare(*shares[divider], delta, extent);
    m_env.changed();
}

const std::optional<ChannelRecord>& MultiViewScreenState::slotChannel(int slot) const {
    // Static, so the reference returned for a slot out of range stays valid after the call.
    static const std::optional<ChannelRecord> none;
    return validSlot(slot) ? m_slotChannels[slot] : none;
}

SlotPlayer* MultiViewScreenState::player(int slot) const {
    return validSlot(slot) ? m_players[slot].get() : nullptr;
}

const std::optional<media::VideoControllerConfig>& MultiViewScreenState::controller(
    int slot) const {
    static const std::optional<media::VideoControllerConfig> none;
    return validSlot(slot) ? m_controllers[slot] : none;
}

bool MultiViewScreenState::failed(int slot) const {
    return validSlot(slot) && m_failed[slot];
}

bool MultiViewScreenState::reconnecting(int slot) const {
    return validSlot(slot) && m_reconnecting[slot];
}

int MultiViewScreenState::retryCount(int slot) const {
    return validSlot(slot) ? m_retryCounts[slot] : 0;
}

const media::ZoomState& MultiViewScreenState::zoom(int slot) const {
    static const media::ZoomState none;
    return validSlot(slot) ? m_zoom[slot] : none;
}

bool MultiViewScreenState::showsProgress(int slot) const {
    switch (status(slot)) {
        case SlotStatus::Starting:
        case SlotStatus::Reconnecting:
            return true;
        case SlotStatus::Playing:
            // Indexing without a range check holds here because status() gives Playing only for a
            // valid slot with an entry.
            return !m_opened[slot] || m_frozen[slot] ||
                   (m_players[slot] && m_players[slot]->slotState().buffering);
        default:
            return false;
    }
}

SlotStatus MultiViewScreenState::status(int slot) const {
    // slotChannel() gives an empty entry for a slot out of range, so the array reads below stay
    // within bounds.
    if (!slotChannel(slot)) {
        return SlotStatus::Empty;
    }
    // Tested before the controller, because a failed player stays installed during the reconnect
    // delay and its slot would otherwise read as Playing. The same holds for Failed.
    if (m_reconnecting[slot]) {
        return SlotStatus::Reconnecting;
    }
    if (m_failed[slot]) {
        return SlotStatus::Failed;
    }
    return m_controllers[slot] ? SlotStatus::Playing : SlotStatus::Starting;
}

}  // namespace valdora::multiview

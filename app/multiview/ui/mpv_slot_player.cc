/*
 * Adapts one libmpv player to the slot interface: most calls are forwarded, while its callbacks
 * and signals are turned into slot events. Those events go through emit() to the handlers in
 * m_handlers, which read current values from slotState(). A process-wide counter follows each
 * player from construction until release() finishes or the destructor runs.
 */
#include "app/multiview/ui/mpv_slot_player.h"

#include <stdexcept>

namespace valdora::multiview {

namespace {

int& liveInstances() {
    static int count = 0;
    return count;
}

}  // namespace

MpvSlotPlayer::MpvSlotPlayer(const widgets::MpvPlayer::Options& extra)
    : m_player(widgets::MpvPlayer::createUninitialised(extra)) {
    // Counted only after the player exists: if creation throws, the body never runs and the count
    // stays right.
    counted(true);
    // Log messages that count as errors, and streams that ended in failure.
    m_player->onErrorText = [this](const std::string& text) { emit(SlotEvent::ErrorText, text); };
    m_errors = m_player->signalError().connect(
        [this](const std::string& text) { emit(SlotEvent::ErrorText, text); });
    m_loaded = m_player->signalFileLoaded().connect([this] { emit(SlotEvent::Opened, ""); });
    // The event says only that a value changed and carries no text; properties other than these
    // three reach no slot handler.
    m_properties = m_player->signalPropertyChanged().connect([this](const std::string& name) {
        if (name == "pause") {
            emit(SlotEvent::Playing, "");
        } else if (name == "time-pos") {
            emit(SlotEvent::Position, "");
        } else if (name == "duration") {
            emit(SlotEvent::Duration, "");
        }
    });
}

MpvSlotPlayer::~MpvSlotPlayer() {
    m_errors.disconnect();
    m_loaded.disconnect();
    m_properties.disconnect();
    // This is a plain callback, not a connection. The libmpv player is shared and may outlive this
    // object, so every callback holding `this` is cut here.
    m_player->onErrorText = nullptr;
    // The libmpv player destroys its instance off the main loop by itself.
    counted(false);
}

int MpvSlotPlayer::instances() {
    return liveInstances();
}

// Repeating a state has no effect: after release() has counted the player out, the destructor does
// not subtract again.
void MpvSlotPlayer::counted(bool alive) {
    if (alive != m_counted) {
        m_counted = alive;
        liveInstances() += alive ? 1 : -1;
    }
}

void MpvSlotPlayer::emit(SlotEvent event, const std::string& text) {
    // A handler may cancel subscriptions: run a copy.
    auto handlers = m_handlers;
    // Handlers run in order of subscription. The lookup in m_handlers skips those cancelled during
    // this loop: if handler 1 cancels 2, 2 is not run. One added meanwhile waits for the next
    // event.
    for (auto& [id, entry] : handlers) {
        if (entry.first == event && m_handlers.count(id)) {
            entry.second(text);
        }
    }
}

bool MpvSlotPlayer::setOption(const std::string& name, const std::string& value) {
    return m_player->setOption(name, value);
}

void MpvSlotPlayer::initialize() {
    m_player->initialize();
}

bool MpvSlotPlayer::setProperty(const std::string& name, const std::string& value) {
    return m_player->setProperty(name, value);
}

bool MpvSlotPlayer::setPropertyList(const std::string& name,
                                    const std::vector<std::string>& items) {
    return m_player->setPropertyList(name, items);
}

void MpvSlotPlayer::command(const std::vector<std::string>& args) {
    m_player->command(args);
}

void MpvSlotPlayer::setVolume(double volume) {
    m_player->setVolume(volume);
}

void MpvSlotPlayer::bindVideo(const media::VideoControllerConfig& config) {
    m_player->bindVideo(config);
}

double MpvSlotPlayer::position() const {
    return m_player->position();
}

double MpvSlotPlayer::duration() const {
    return m_player->duration();
}

double MpvSlotPlayer::volume() const {
    return m_player->volume();
}

// The name is taken by value because a reference could dangle while the coroutine is suspended.
platform::Task<std::string> MpvSlotPlayer::propertyText(std::string name) {
    co_return co_await m_player->propertyText(std::move(name));
}

platform::Task<void> MpvSlotPlayer::stop() {
    co_await m_player->stop();
}

platform::Task<void> MpvSlotPlayer::release() {
    // Handlers go first, so no slot hears events from a player that is shutting down.
    m_handlers.clear();
    auto player = m_player;
    co_await player->release();
    counted(false);
}

SlotPlayerState MpvSlotPlayer::slotState() const {
    const widgets::MpvPlayerState& state = m_player->state();
    SlotPlayerState out;
    out.playing = state.playing;
    out.buffering = state.buffering;
    out.completed = state.completed;
    out.position = state.position;
    out.duration = state.duration;
    out.videoWidth = state.videoWidth;
    return out;
}

SlotPlayer::SubscriptionId MpvSlotPlayer::subscribe(SlotEvent event, Handler handler) {
    // Ids start at 1 and are not reused, so a late cancel cannot hit a newer subscription.
    const SubscriptionId id = ++m_nextId;
    m_handlers[id] = {event, std::move(handler)};
    return id;
}

platform::Task<void> MpvSlotPlayer::unsubscribe(SubscriptionId id) {
    // Cancelling an unknown or already cancelled id does nothing.
    m_handlers.erase(id);
    co_return;
}

}  // namespace valdora::multiview

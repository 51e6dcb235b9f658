// One multi-view slot's player as the slot model needs it: the full player interface plus the
// state the stall watchdog reads and cancellable subscriptions to the four events a slot follows.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "app/media/playback_controller.h"
#include "platform/task.h"

namespace valdora::multiview {

// What the watchdog and the view read of a player; none of it is known before the stream starts.
struct SlotPlayerState {
    bool playing = false;
    bool buffering = false;
    // The stream has ended (libmpv's "eof-reached").
    bool completed = false;
    double position = 0;  // seconds
    double duration = 0;  // seconds
    int videoWidth = 0;
};

// The events a slot subscribes to; an error event carries its text, the others an empty one.
// Opened: the stream answered and its file loaded (a stream that never opens never sends it).
enum class SlotEvent { ErrorText, Playing, Position, Duration, Opened };

class SlotPlayer : public media::PlaybackPlayer {
public:
    using SubscriptionId = std::uint64_t;
    using Handler = std::function<void(const std::string&)>;

    [[nodiscard]] virtual SlotPlayerState slotState() const = 0;
    // Handlers run on the main loop until their subscription is cancelled.
    virtual SubscriptionId subscribe(SlotEvent event, Handler handler) = 0;
    // Throws when the player can no longer answer; the caller ignores that.
    virtual platform::Task<void> unsubscribe(SubscriptionId id) = 0;
};

}  // namespace valdora::multiview

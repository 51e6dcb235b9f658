// The content browser's preview player: at most one alive while the user moves from title to
// title, numbered starts so that only the latest may keep its player, the volume carried from one
// preview to the next and shared through "last_volume", and its release at a hand-off, a close or
// a dispose. Headless: players, timers and the screen are reached through PreviewEnvironment.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "app/catalogue/channel_record.h"
#include "app/media/playback_controller.h"
#include "app/media/playback_options.h"
#include "platform/lifetime.h"
#include "platform/task.h"

namespace valdora::browser {

class PreviewEnvironment {
public:
    virtual ~PreviewEnvironment() = default;
    // A new, uninitialised player; the preview configures and opens it by the player recipe.
    // Throws when none can be made.
    virtual std::shared_ptr<media::PlaybackPlayer> createPlayer() = 0;
    virtual platform::Task<void> sleep(unsigned ms) = 0;
    // Resolves once the frame being drawn is finished.
    virtual platform::Task<void> waitFrame() = 0;
    // Whether the browser is still shown.
    virtual bool shown() const = 0;
    // The preview's state changed; the preview area is drawn again.
    virtual void changed() = 0;
};

// The pause after a replaced player is released, before the next one is made.
inline constexpr unsigned kPreviewReplacePauseMs = 900;
// When the decoder in use is read back.
inline constexpr unsigned kPreviewRecordHwdecMs = 3000;

class LivePreviewController {
public:
    explicit LivePreviewController(PreviewEnvironment& environment) : m_env(environment) {}
    ~LivePreviewController();
    LivePreviewController(const LivePreviewController&) = delete;
    LivePreviewController& operator=(const LivePreviewController&) = delete;

    // Starts the preview of the entry's "url"; callers do not wait for it.
    platform::Task<void> _playPreview(catalogue::ChannelRecord entry);

    // Records the player's volume in `_previewVolume` and "last_volume"; a player whose state
    // cannot be read changes nothing.
    void _capturePreviewVolume(const std::shared_ptr<media::PlaybackPlayer>& player);

    // Before a hand-off: records the volume and, when there is a player, clears it, stops it
    // and releases it. While the full-screen player is up, a start still running opens its
    // entry paused. Returns whether there was a player.
    platform::Task<bool> releaseForHandoff();
    // After the hand-off: a player whose start was running meanwhile is told to play.
    void resumeAfterHandoff();

    // The screen closes: newer starts give up, the volume is recorded, the video view goes
    // (the frame without it is drawn) and the player is stopped and released.
    platform::Task<void> closeForScreen();
    // The screen is disposed: as closeForScreen, without waiting for the release.
    void disposeForScreen();

    // The video shows but has no pictures to give: its media is opening, or playback waits
    // for the network.
    bool waiting() const { return _previewController && (m_opening || m_buffering); }

    std::uint64_t _previewGeneration = 0;
    std::shared_ptr<media::PlaybackPlayer> _previewPlayer;
    // The video output of `_previewPlayer` is bound; the video shows only while it is.
    bool _previewController = false;
    double _previewVolume = 1.0;
    bool _previewError = false;

private:
    platform::Task<void> stopAndRelease(std::shared_ptr<media::PlaybackPlayer> player);
    platform::Task<void> recordHwdecLater(std::weak_ptr<media::PlaybackPlayer> player);
    // Follows what the player of this start reports: opening, buffering, failures.
    void watchStream(const std::shared_ptr<media::PlaybackPlayer>& player, std::uint64_t generation,
                     std::string type);
    void streamReported(std::uint64_t generation, media::StreamReport report);
    bool currentStart(std::uint64_t generation) const;

    PreviewEnvironment& m_env;
    platform::Lifetime m_lifetime;
    bool m_handoff = false;
    bool m_opening = false;
    bool m_buffering = false;
    // The screen is closing or disposed: no preview starts any more.
    bool m_closed = false;
};

}  // namespace valdora::browser

/*
 * Owns the browser's single preview player and takes it through start, replacement, hand-off and
 * closing. Each start takes a new generation number; closing raises it too, so a start or a
 * callback that belongs to an older number can tell it has been overtaken. Volume is carried from
 * one player to the next through `_previewVolume` and the settings. State changes are announced
 * through m_env.changed(), and after waits the lifetime watch is asked before members are touched.
 */
#include "app/browser/live_preview_controller.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <optional>
#include <stdexcept>
#include <utility>

#include "app/browser/handoff_inputs.h"
#include "app/media/playback_history.h"
#include "app/media/playback_options.h"
#include "app/media/player_config.h"
#include "app/media/player_recipe.h"
#include "platform/settings_store.h"

namespace valdora::browser {

using catalogue::ChannelRecord;
using catalogue::Field;
using media::PlaybackPlayer;

namespace {

// Where the preview of `entry` starts, in seconds: the stored resume point of a movie or an
// episode.
std::optional<double> resumePointOf(const ChannelRecord& entry) {
    if (!media::isResumableType(entry.get(Field::Type))) {
        return std::nullopt;
    }
    auto start = storedStartPosition(entry);
    if (!start) {
        return std::nullopt;
    }
    // The stored start is in milliseconds: 90000 gives 90.0 seconds.
    return static_cast<double>(start->count()) / 1000.0;
}

}  // namespace

// A destructor cannot wait, so the player is moved into a detached task that finishes the disposal
// by itself.
LivePreviewController::~LivePreviewController() {
    if (_previewPlayer) {
        media::disposePlayerSafely(std::move(_previewPlayer)).detach();
    }
}

void LivePreviewController::_capturePreviewVolume(
    const std::shared_ptr<media::PlaybackPlayer>& player) {
    if (!player) {
        return;
    }
    const double volume = player->volume();
    // The player counts volume from 0 to 100, the setting from 0 to 1: 65 is kept as 0.65 and 130
    // as 1. A volume that is not finite leaves both the member and the setting as they were.
    if (!std::isfinite(volume)) {
        return;
    }
    _previewVolume = std::clamp(volume / 100.0, 0.0, 1.0);
    // A failed write is ignored: the next preview still has `_previewVolume`.
    platform::settings().setDouble(media::kLastVolumeKey, _previewVolume);
}

platform::Task<void> LivePreviewController::stopAndRelease(
    std::shared_ptr<media::PlaybackPlayer> player) {
    // Stop and release have separate handlers, so a stop that throws does not keep the player from
    // being released.
    try {
        co_await player->stop();
    } catch (const std::exception&) {
    }
    try {
        co_await player->release();
    } catch (const std::exception&) {
    }
}

// Holds the player weakly, so the pause does not keep a replaced one alive. Recording goes ahead
// only if it is still the current preview.
platform::Task<void> LivePreviewController::recordHwdecLater(
    std::weak_ptr<media::PlaybackPlayer> player) {
    auto watch = m_lifetime.watch();
    co_await m_env.sleep(kPreviewRecordHwdecMs);
    if (!watch.alive()) {
        co_return;
    }
    if (auto alive = player.lock(); alive && alive == _previewPlayer) {
        co_await media::recordActiveHwdec(std::move(alive));
    }
}

// Events of a replaced player fail here on the number; those arriving between a hand-off's release
// and the next start fail on the empty player.
bool LivePreviewController::currentStart(std::uint64_t generation) const {
    return generation == _previewGeneration && _previewPlayer && !m_closed;
}

void LivePreviewController::watchStream(const std::shared_ptr<media::PlaybackPlayer>& player,
                                        std::uint64_t generation, std::string type) {
    auto watch = m_lifetime.watch();
    // The callbacks are stored in the player itself; a shared pointer inside them would form a
    // cycle and keep it from ever being freed.
    std::weak_ptr<media::PlaybackPlayer> weak = player;
    player->onLoaded = [this, watch, generation] {
        if (watch.alive() && currentStart(generation) && m_opening) {
            m_opening = false;
            m_env.changed();
        }
    };
    player->onBuffering = [this, watch, generation](bool buffering) {
        if (watch.alive() && currentStart(generation) && m_buffering != buffering) {
            m_buffering = buffering;
            m_env.changed();
        }
    };
    player->onErrorText = [this, watch, generation](const std::string& error) {
        if (watch.alive()) {
            streamReported(generation, media::classifyStreamError(error));
        }
    };
    // An end is not a failure by itself: type, position and duration go into the classification,
    // and streamReported() acts on the result.
    player->onEnded = [this, watch, generation, weak, type](const std::string& error) {
        auto alive = weak.lock();
        if (watch.alive() && alive) {
            streamReported(generation, media::classifyStreamEnd(error, type, alive->position(),
                                                                alive->duration()));
        }
    };
}

void LivePreviewController::streamReported(std::uint64_t generation, media::StreamReport report) {
    // The preview tries no other decoding mode: a codec error ends it like any failure.
    if (report != media::StreamReport::Failed && report != media::StreamReport::CodecError) {
        return;
    }
    // The first failure settles it; later reports are ignored until a new start clears
    // `_previewError`.
    if (!currentStart(generation) || _previewError || !m_env.shown()) {
        return;
    }
    _previewError = true;
    m_opening = false;
    m_buffering = false;
    m_env.changed();
}

platform::Task<void> LivePreviewController::_playPreview(ChannelRecord entry) {
    if (m_closed) {
        co_return;
    }
    auto watch = m_lifetime.watch();
    // A new start comes after any hand-off has ended.
    m_handoff = false;
    // This start's own number. Any later start or a close raises the member, and the comparisons
    // after the waits then show that this start is outdated.
    const std::uint64_t generation = ++_previewGeneration;
    std::shared_ptr<media::PlaybackPlayer> old = _previewPlayer;
    if (!old) {
        _previewVolume = platform::settings().getDouble(media::kLastVolumeKey).value_or(1.0);
    } else {
        _capturePreviewVolume(old);
    }
    // The old player leaves the members and the screen is told before it is stopped, so nothing
    // reaches it through the controller during the waits below.
    _previewError = false;
    _previewPlayer.reset();
    _previewController = false;
    m_opening = false;
    m_buffering = false;
    m_env.changed();

    if (old) {
        co_await stopAndRelease(std::move(old));
        if (!watch.alive()) {
            co_return;
        }
        co_await m_env.sleep(kPreviewReplacePauseMs);
        if (!watch.alive()) {
            co_return;
        }
    }

    std::shared_ptr<media::PlaybackPlayer> created;
    bool failed = false;
    try {
        const std::int64_t bufferBytes = co_await media::_getBufferSizeBytes();
        if (!watch.alive()) {
            co_return;
        }
        const std::string mode = co_await media::getDecoderMode();
        if (!watch.alive()) {
            co_return;
        }
        const std::string hwdec = media::resolveHwdec(mode);
        auto url = entry.find(Field::Url);
        // A missing url takes the same path as any other failure. Whatever throws before
        // createPlayer() leaves `created` empty, so there is no player to dispose of.
        if (!url) {
            throw std::runtime_error("no url");
        }
        const std::string address(*url);
        const media::MediaKind kind = media::checkedMediaKind(address);
        created = m_env.createPlayer();
        media::configurePlayer(*created, bufferBytes, kind);
        created->setProperty("video-sync", "audio");
        created->bindVideo(media::buildVideoControllerConfig(hwdec));
        // Another start or a close overtook this one during its waits. The new player is disposed
        // of without ever becoming `_previewPlayer`, so it cannot displace a newer one.
        if (generation != _previewGeneration) {
            co_await media::disposePlayerSafely(std::move(created));
            co_return;
        }
        _previewPlayer = created;
        _previewController = true;
        m_opening = true;
        // The callbacks are attached before the media is opened, so that an early load or error is
        // not missed.
        watchStream(created, generation, std::string(entry.get(Field::Type)));
        // The video view is put in place now: its render context must exist before the
        // media is opened.
        m_env.changed();

        const bool autoPlay = platform::settings().getBool(media::kAutoPlayKey).value_or(true);
        // A movie or an episode goes on from its resume point, so that its hand-off to the
        // full-screen player carries on from there too.
        if (auto start = resumePointOf(entry)) {
            created->setProperty("start", media::seekTargetText(*start));
        }
        // A start that completes while the full-screen player is up must stay silent.
        media::openMedia(*created, address, autoPlay && !m_handoff);
        // Back to the player's scale: 0.65 becomes 65.
        created->setVolume(_previewVolume * 100.0);
        // Detached, because the start should not be held up by the delay before the decoder is
        // recorded.
        recordHwdecLater(created).detach();
    } catch (const std::exception&) {
        failed = true;
    }
    if (!watch.alive()) {
        co_return;
    }
    if (failed) {
        // A player that already became `_previewPlayer` stays there for the next start, hand-off
        // or close to release; only one that never got that far is disposed of here.
        if (created && created != _previewPlayer) {
            media::disposePlayerSafely(std::move(created)).detach();
        }
        // An outdated start keeps its failure to itself, since the error flag now belongs to the
        // newer one.
        if (generation == _previewGeneration && m_env.shown()) {
            _previewError = true;
            m_env.changed();
        }
        co_return;
    }
    if (m_env.shown()) {
        m_env.changed();
    }
}

// The generation is not raised here, so a start that is still running goes on and may create its
// player behind the full-screen one. m_handoff makes it open without playing, and
// resumeAfterHandoff() sets it going. The volume is captured first, while the member still holds
// the player.
platform::Task<bool> LivePreviewController::releaseForHandoff() {
    auto watch = m_lifetime.watch();
    _capturePreviewVolume(_previewPlayer);
    std::shared_ptr<media::PlaybackPlayer> player = std::move(_previewPlayer);
    _previewPlayer.reset();
    m_handoff = true;
    if (!player) {
        co_return false;
    }
    _previewController = false;
    co_await stopAndRelease(std::move(player));
    co_return true;
}

// A start that has not reached openMedia() yet has no player to unpause; it sees the cleared flag
// and follows the auto-play setting instead.
void LivePreviewController::resumeAfterHandoff() {
    m_handoff = false;
    if (_previewPlayer) {
        _previewPlayer->setProperty("pause", "no");
    }
}

platform::Task<void> LivePreviewController::closeForScreen() {
    auto watch = m_lifetime.watch();
    // Both marks are set before the first wait: new starts return at once, and those in flight
    // find their number outdated and discard their player.
    m_closed = true;
    ++_previewGeneration;
    _capturePreviewVolume(_previewPlayer);
    std::shared_ptr<media::PlaybackPlayer> player = std::move(_previewPlayer);
    _previewPlayer.reset();
    _previewController = false;
    if (m_env.shown()) {
        m_env.changed();
        // One frame lets the screen redraw without the video before the player behind it is
        // stopped.
        co_await m_env.waitFrame();
        if (!watch.alive()) {
            // The player was moved out of the member, so the destructor did not see it and it must
            // be disposed of here.
            if (player) {
                media::disposePlayerSafely(std::move(player)).detach();
            }
            co_return;
        }
    }
    if (player) {
        co_await stopAndRelease(std::move(player));
    }
}

// The close for a caller that cannot wait: no redraw, no frame, and disposal runs detached. After
// closeForScreen() it finds no player and merely raises the generation again.
void LivePreviewController::disposeForScreen() {
    m_closed = true;
    ++_previewGeneration;
    _capturePreviewVolume(_previewPlayer);
    std::shared_ptr<media::PlaybackPlayer> player = std::move(_previewPlayer);
    _previewPlayer.reset();
    _previewController = false;
    if (player) {
        media::disposePlayerSafely(std::move(player)).detach();
    }
}

}  // namespace valdora::browser

// The playback of the full-screen player: opening an entry on a fresh player, resuming it,
// re-opening after codec errors, the error state, saving positions, closing and disposal.
// Headless: it drives an abstract player and reaches the screen, the clock and the window
// through PlaybackEnvironment, so every rule runs under a fake player and clock.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/catalogue/channel_record.h"
#include "app/media/player_config.h"
#include "platform/lifetime.h"
#include "platform/task.h"

namespace valdora::media {

// One player as the playback needs it; the libmpv adapter implements it.
class PlaybackPlayer : public PlayerControl {
public:
    // Before initialize(); false when libmpv does not take it.
    virtual bool setOption(const std::string& name, const std::string& value) = 0;
    // Throws when the player cannot start.
    virtual void initialize() = 0;
    // False when the property is unknown or the value refused.
    virtual bool setProperty(const std::string& name, const std::string& value) = 0;
    // Sets a list property with one entry per item (a comma inside an item stays in it).
    virtual bool setPropertyList(const std::string& name,
                                 const std::vector<std::string>& items) = 0;
    // An argument-array command; throws with libmpv's error text when it fails.
    virtual void command(const std::vector<std::string>& args) = 0;
    // "volume" on the 0..100 scale.
    virtual void setVolume(double volume) = 0;
    // Sets "vo", "hwdec" and "vid" and creates the video view. Throws when it cannot.
    virtual void bindVideo(const VideoControllerConfig& config) = 0;

    // From the observed properties; 0 while unknown.
    virtual double position() const = 0;
    virtual double duration() const = 0;
    virtual double volume() const = 0;

    // Events, delivered on the main loop.
    std::function<void(const std::string&)> onErrorText;
    std::function<void(double)> onDuration;
    // The stream ended: at its end, the last frame kept (`error` empty), or by a failure
    // (libmpv's text).
    std::function<void(const std::string& error)> onEnded;
    // The media is open; its pictures follow.
    std::function<void()> onLoaded;
    // Playback waits for the network to fill its cache (true), or goes on again (false).
    std::function<void(bool buffering)> onBuffering;
};

// What changed in the playback, so the screen updates only the parts that show it.
enum class PlaybackChange {
    Entry,       // another entry is current (a zap, a switch of list): its name, type and guide
    Opening,     // an opening begins: the player is released, the video unbound, no error
    VideoBound,  // the new player's video output is bound: its view goes in place
    Error,       // the entry failed, or its error was cleared for another try
    Downloaded,  // whether the current entry lies in the downloads
    Closing,     // the screen closes: the video is unbound
};

// What the controller needs of its screen, its clock and the window.
class PlaybackEnvironment {
public:
    virtual ~PlaybackEnvironment() = default;
    // A new, uninitialised player. Throws when none can be made.
    virtual std::shared_ptr<PlaybackPlayer> createPlayer() = 0;
    virtual platform::Task<void> sleep(unsigned ms) = 0;
    // Whether the screen is still shown (on the route stack).
    virtual bool shown() const = 0;
    // The state changed; the screen updates what shows `what`.
    virtual void changed(PlaybackChange what) = 0;
    // Resolves once the frame being drawn is finished.
    virtual platform::Task<void> waitFrame() = 0;
    // Takes the screen off the route stack; the controller may be gone when it returns.
    virtual void popScreen() = 0;
    // The window's full screen.
    virtual platform::Task<bool> isFullScreen() = 0;
    virtual platform::Task<void> setFullScreen(bool fullScreen) = 0;
    // An opening begins: what belonged to the previous entry on screen is reset and the
    // overlays show, their hide timer cancelled.
    virtual void entryOpening() {}
    // The opening goes on after its pause: the overlays' hide timer starts anew.
    virtual void startOverlayTimer() {}
    // The entry played to its end; its last frame stays.
    virtual void entryCompleted() {}
};

class PlaybackController {
public:
    PlaybackController(PlaybackEnvironment& environment,
                       std::vector<catalogue::ChannelRecord> channels, int initialIndex,
                       std::optional<std::chrono::milliseconds> startPosition);
    ~PlaybackController();
    PlaybackController(const PlaybackController&) = delete;
    PlaybackController& operator=(const PlaybackController&) = delete;

    // Opens the entry at currentIndex() on a new player.
    void _init();
    // Opens the current entry 400 ms from now; a later call replaces a pending one.
    void _scheduleInit();
    // Zapping: another entry of the list, with its own resume and codec count.
    void selectEntry(int index);
    // A switch of category: `channels` becomes the list and its entry at `index` opens, as
    // after a zap.
    void switchList(std::vector<catalogue::ChannelRecord> channels, int index);
    // The error view's button: the same entry again with a fresh codec count.
    void tryAgain();
    void _savePosition();
    void _checkIfDownloaded();
    // Ends the screen once: saves, releases the player, leaves full screen, pops.
    platform::Task<void> _closePlayerScreen();
    // The screen leaves the route stack: everything pending stops and the player is released
    // in the background.
    void dispose();
    platform::Task<void> _enterOsFullScreenIfDesktop();
    platform::Task<void> _exitOsFullScreenIfEntered();
    // The controls bar's F and Escape: the window's full screen switched over, and left. Once
    // the player has put the window into full screen, its close puts it back.
    platform::Task<void> toggleOsFullScreen();
    platform::Task<void> leaveOsFullScreen();
    // Seeks the current player to `seconds` (kept within the known duration).
    void seekTo(double seconds);
    // `_volume` (0..1, clamped) and the player's volume with it.
    void setVolume(double volume);
    // Stores `_volume` under "last_volume".
    void _saveVolume();

    int currentIndex() const { return m_currentIndex; }
    const catalogue::ChannelRecord& currentEntry() const;
    const std::vector<catalogue::ChannelRecord>& channelList() const { return m_channelList; }
    PlaybackPlayer* player() const { return m_player.get(); }
    // The video output is bound (else the spinner or the error view shows).
    bool hasVideo() const { return m_videoBound; }
    bool hasError() const { return m_hasError; }
    const std::string& errorMessage() const { return m_errorMessage; }
    bool isClosing() const { return m_isClosing; }
    bool isDownloaded() const { return m_isDownloaded; }
    bool enteredOsFullScreen() const { return m_enteredOsFullScreen; }
    int codecRetry() const { return m_codecRetry; }
    double volume() const { return m_volume; }
    std::uint64_t initGeneration() const { return m_initGeneration; }

private:
    struct ResumeWait;

    bool current(std::uint64_t generation) const;
    platform::Task<void> runInit();
    platform::Task<void> runScheduledInit(std::uint64_t token);
    platform::Task<void> runCodecReopen(std::uint64_t generation);
    platform::Task<void> runSaveTimer(std::uint64_t token);
    platform::Task<void> runResumeTimeout(std::shared_ptr<ResumeWait> wait);
    // The window into full screen (true), out of it (false), or over to the other state (none).
    platform::Task<void> switchOsFullScreen(std::optional<bool> wanted);
    platform::Task<void> runSeekSequence(std::shared_ptr<ResumeWait> wait, std::string reason);
    platform::Task<void> runDownloadedCheck(std::string url);
    void connectPlayer(const std::shared_ptr<PlaybackPlayer>& player, std::uint64_t generation);
    void handleErrorText(std::uint64_t generation, const std::string& error);
    void handleEnd(std::uint64_t generation, const std::string& error);
    void resumeStep(std::uint64_t generation, const std::shared_ptr<PlaybackPlayer>& player,
                    std::string_view url);
    void startResume(std::uint64_t generation, const std::shared_ptr<PlaybackPlayer>& player,
                     double target);
    void triggerResume(const std::shared_ptr<ResumeWait>& wait, const char* reason);
    void restartSaveTimer();

    PlaybackEnvironment& m_env;
    platform::Lifetime m_lifetime;
    std::vector<catalogue::ChannelRecord> m_channelList;
    int m_currentIndex = 0;
    std::optional<std::chrono::milliseconds> m_startPosition;
    std::shared_ptr<PlaybackPlayer> m_player;
    // The entry `m_player` was opened for; a zap changes the current entry before the new
    // player exists, and positions are saved only under the entry that was played.
    catalogue::ChannelRecord m_playerEntry;
    bool m_videoBound = false;
    bool m_hasError = false;
    std::string m_errorMessage;
    bool m_isClosing = false;
    std::uint64_t m_initGeneration = 0;
    bool m_resumeHandled = false;
    int m_codecRetry = 0;
    double m_volume = 1.0;
    bool m_isDownloaded = false;
    bool m_enteredOsFullScreen = false;
    // A zap has happened: the caller's start position no longer applies.
    bool m_zapped = false;
    // Where the entry being played has got to (its resume target until the seeks are done), so
    // that a re-open of the same entry continues there.
    double m_reachedPosition = 0;
    std::shared_ptr<ResumeWait> m_resumeWait;
    std::uint64_t m_saveTimerToken = 0;
    std::uint64_t m_debounceToken = 0;
};

}  // namespace valdora::media

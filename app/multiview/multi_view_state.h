// The multi-view's model: up to four slots, one player per occupied slot, which slot is heard,
// recovery from stream errors and stalls, the stored layout and slots, the hand-off to the
// full-screen player and the release of every player on close. Headless: it drives SlotPlayer
// and reaches its screen, the clock and the route stack through MultiViewEnvironment.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/catalogue/channel_record.h"
#include "app/media/player_config.h"
#include "app/media/player_view_rules.h"
#include "app/multiview/multi_view_rules.h"
#include "app/multiview/slot_player.h"
#include "platform/lifetime.h"
#include "platform/task.h"

namespace valdora::multiview {

inline constexpr std::string_view kLayoutCountKey = "mv_layout_count";
inline constexpr std::string_view kSlotUrlKeyPrefix = "mv_slot_url_";
// Every slot player buffers this much, whatever the player settings say.
inline constexpr std::int64_t kSlotBufferBytes = 32 * 1024 * 1024;
inline constexpr unsigned kFreezeCheckMs = 3000;
inline constexpr unsigned kReconnectDelayMs = 4000;
inline constexpr unsigned kControlsHideMs = 4000;
inline constexpr int kMaxRetries = 3;
inline constexpr std::chrono::seconds kFreezeLimit{12};

[[nodiscard]] std::string slotUrlKey(int slot);

class MultiViewEnvironment {
public:
    using Clock = std::chrono::steady_clock;
    virtual ~MultiViewEnvironment() = default;
    // A new, uninitialised player. Throws when none can be made.
    virtual platform::Task<std::shared_ptr<SlotPlayer>> createPlayer() = 0;
    virtual platform::Task<void> sleep(unsigned ms) = 0;
    // A monotonic clock: the watchdog must not jump with the wall clock.
    [[nodiscard]] virtual Clock::time_point now() const = 0;
    // Whether the screen is still on the route stack.
    [[nodiscard]] virtual bool shown() const = 0;
    // The state changed; the screen redraws.
    virtual void changed() = 0;
    // Resolves once the frame being drawn has reached the screen.
    virtual platform::Task<void> waitFrame() = 0;
    // Takes the screen off the route stack; the state may be gone when it returns.
    virtual void popScreen() = 0;
    // Opens the full-screen player on `entry` above the screen and resolves once it has closed.
    virtual platform::Task<void> openFullscreen(catalogue::ChannelRecord entry) = 0;
};

// The slot's state as the view draws it, derived in this order.
enum class SlotStatus { Empty, Reconnecting, Failed, Starting, Playing };

class MultiViewScreenState {
public:
    MultiViewScreenState(MultiViewEnvironment& environment, catalogue::Catalogue channels);
    // Cancels the timers and releases every player still held, in the background.
    ~MultiViewScreenState();
    MultiViewScreenState(const MultiViewScreenState&) = delete;
    MultiViewScreenState& operator=(const MultiViewScreenState&) = delete;

    // The screen is first shown: picker catalogue, restore, controls, freeze timer.
    void start();

    platform::Task<void> _initPlayer(int slot, std::string url);
    void _handleSlotError(int slot, catalogue::ChannelRecord record);
    void _checkFreezes();
    void _changeChannel(int slot, int delta);
    // The picker's choice for a slot.
    void pickChannel(int slot, catalogue::ChannelRecord record);
    void _clearSlot(int slot);
    void _selectActiveSlot(int slot);
    void _toggleMute();
    void _togglePlayPause(int slot);
    // The application went to the background: every slot pauses, and nothing resumes them.
    void pauseForBackground();
    void _seekRelative(int slot, double seconds);
    // The progress bar: to whole milliseconds, without showing the controls.
    void seekTo(int slot, std::int64_t milliseconds);
    // The layout choice; only a change acts.
    void setLayout(int count);
    void _saveLayoutCount();
    void _restoreSavedState();
    platform::Task<void> _openFullscreen(int slot);
    platform::Task<void> _closeScreen();
    platform::Task<void> _shutdownPlayers();
    void _showControls();
    // The pointer is over slot's tile, or the keyboard focus is inside it: while the active slot
    // is held its controls stay, and they hide the usual time after it lets go.
    void holdControls(int slot, bool held);
    // Wheel zoom on the active slot only; returns whether anything changed.
    bool wheelZoom(int slot, double dy, double x, double y, double width, double height);
    // Divider drags: 0 = the two-slot divider, 1 = top row, 2 = bottom row, 3 = the row divider.
    void dragDivider(int divider, double delta, double extent);

    int layoutCount() const { return m_layoutCount; }
    int activeSlot() const { return m_activeSlot; }
    bool muted() const { return m_muted; }
    bool closing() const { return m_closing; }
    bool controlsVisible() const { return m_controlsVisible; }
    const Shares& shares() const { return m_shares; }
    const std::optional<catalogue::ChannelRecord>& slotChannel(int slot) const;
    SlotPlayer* player(int slot) const;
    const std::optional<media::VideoControllerConfig>& controller(int slot) const;
    bool failed(int slot) const;
    bool reconnecting(int slot) const;
    int retryCount(int slot) const;
    const media::ZoomState& zoom(int slot) const;
    SlotStatus status(int slot) const;
    // The slot shows its progress ring: while it starts or waits to reconnect, and over the
    // video until the stream has opened, whenever it is buffering and while the watchdog sees
    // its picture frozen, so a slot is never a silent black box.
    bool showsProgress(int slot) const;
    // The volume the sound rule gives the slot's player.
    double volumeFor(int slot) const;
    const PickerCatalogue& pickerCatalogue() const { return m_picker; }
    const std::vector<catalogue::ChannelRecord>& channels() const;

private:
    bool live() const;
    bool current(int slot, std::uint64_t generation) const;
    platform::Task<void> _disposePlayer(int slot);
    void _saveSlot(int slot, const std::string& url);
    // The slot takes a newly chosen entry and starts it.
    void startEntry(int slot, catalogue::ChannelRecord record);
    void applySound(int slot);
    void applySoundToAll();
    void subscribe(int slot, const std::shared_ptr<SlotPlayer>& player,
                   std::optional<catalogue::ChannelRecord> record);
    void onSlotError(int slot, const std::optional<catalogue::ChannelRecord>& record,
                     const std::string& text);
    platform::Task<void> runReconnect(int slot, catalogue::ChannelRecord record);
    platform::Task<void> runFreezeTimer(std::uint64_t token);
    platform::Task<void> runControlsTimer(std::uint64_t token);
    // One watchdog reading of a slot that plays with a picture and has not ended.
    void watchProgress(int slot, const SlotPlayerState& state,
                       MultiViewEnvironment::Clock::time_point now);
    void setFrozen(int slot, bool frozen);

    MultiViewEnvironment& m_env;
    platform::Lifetime m_lifetime;
    catalogue::Catalogue m_channels;

    int m_layoutCount = 2;
    int m_activeSlot = 0;
    bool m_muted = false;
    Shares m_shares;
    std::array<std::shared_ptr<SlotPlayer>, kSlotCount> m_players{};
    std::array<std::optional<media::VideoControllerConfig>, kSlotCount> m_controllers{};
    std::array<std::vector<SlotPlayer::SubscriptionId>, kSlotCount> m_subscriptions{};
    bool m_closing = false;
    std::array<std::optional<catalogue::ChannelRecord>, kSlotCount> m_slotChannels{};
    std::array<bool, kSlotCount> m_failed{};
    std::array<bool, kSlotCount> m_reconnecting{};
    // Failed rounds since the stream last played on for kFreezeLimit: a reconnect that opens
    // and fails again the same way counts, so a stream that keeps failing reaches the error view.
    std::array<int, kSlotCount> m_retryCounts{};
    // Where a reconnect starts: the furthest position a failed round of the entry reached, so
    // that it neither replays what was seen nor counts replayed seconds as progress.
    std::array<double, kSlotCount> m_resumeAt{};
    // Since when the current player's position has kept moving (none before it first moves).
    std::array<std::optional<MultiViewEnvironment::Clock::time_point>, kSlotCount> m_movingSince{};
    // The watchdog found the picture standing still at its last check.
    std::array<bool, kSlotCount> m_frozen{};
    // The current player's stream has opened (Opened since the player was installed).
    std::array<bool, kSlotCount> m_opened{};
    std::array<media::ZoomState, kSlotCount> m_zoom{};
    std::array<MultiViewEnvironment::Clock::time_point, kSlotCount> m_lastProgressAt{};
    std::array<std::chrono::microseconds, kSlotCount> m_lastPosition{};
    bool m_controlsVisible = true;
    std::array<bool, kSlotCount> m_controlsHeld{};
    PickerCatalogue m_picker;

    // Each start of a slot takes a new generation: an older start that finishes late releases
    // its own player instead of taking the slot.
    std::array<std::uint64_t, kSlotCount> m_startGeneration{};
    std::uint64_t m_freezeToken = 0;
    std::uint64_t m_controlsToken = 0;
};

}  // namespace valdora::multiview

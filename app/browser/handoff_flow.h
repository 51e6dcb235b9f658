// The hand-off from the content browser to the full-screen player: the start position, the
// preview released first, the player opened with its inputs, and the preview started again when
// the player closes. Headless: the screen, the preview and the navigator are reached through
// HandoffEnvironment, so the order of the steps runs under fakes.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "app/browser/handoff_inputs.h"
#include "app/catalogue/channel_record.h"
#include "platform/lifetime.h"
#include "platform/task.h"

namespace valdora::browser {

class HandoffEnvironment {
public:
    virtual ~HandoffEnvironment() = default;
    // Whether the browser is still shown.
    virtual bool shown() const = 0;
    // Whether the browser has started closing: nothing is handed over any more.
    virtual bool closing() const = 0;
    // The browser state the playlist is built from; valid until the next wait.
    virtual HandoffSelection selection() = 0;
    virtual std::optional<catalogue::ChannelRecord> selectedItem() const = 0;
    // The preview player's position in seconds, none while there is no preview player.
    virtual std::optional<double> previewPosition() = 0;
    // Records the preview's volume and, when there is a preview player, clears it, stops it and
    // releases it (failures ignored). Returns whether there was one.
    virtual platform::Task<bool> releasePreview() = 0;
    virtual platform::Task<void> sleep(unsigned ms) = 0;
    // The entries to play for a title (the episodes of a series placeholder, fetched).
    virtual platform::Task<std::vector<catalogue::ChannelRecord>> resolveEntries(
        std::string title, std::vector<catalogue::ChannelRecord> entries) = 0;
    // Opens the full-screen player on top and completes when it has closed.
    virtual platform::Task<void> openPlayer(HandoffInputs inputs) = 0;
    // A new preview of `entry`.
    virtual void playPreview(const catalogue::ChannelRecord& entry) = 0;
    // Tells a preview player that exists by now (its start was running at the hand-off) to play.
    virtual void resumePreview() = 0;
    // The player has closed and the preview is handled: reload what the player changed and
    // rebuild.
    virtual void playerClosed() = 0;
};

// The pause between releasing the preview and opening the player.
inline constexpr unsigned kHandoffReleasePauseMs = 250;

class HandoffFlow {
public:
    explicit HandoffFlow(HandoffEnvironment& environment) : m_env(environment) {}

    // Hands `entry` to the full-screen player and completes when the player has closed. A call
    // while another hand-off runs, while the player it opened is up or while the browser
    // closes does nothing.
    platform::Task<void> _openFullscreen(catalogue::ChannelRecord entry);

    // Enter on a title: resolves its entries, then hands the first one over; a resolution that
    // yields no entries does nothing.
    platform::Task<void> openTitle(std::string title,
                                   std::vector<catalogue::ChannelRecord> entries);

    bool running() const { return m_running; }
    // How many hand-offs opened the player.
    int openedCount() const { return m_opened; }

private:
    HandoffEnvironment& m_env;
    platform::Lifetime m_lifetime;
    bool m_running = false;
    int m_opened = 0;
};

}  // namespace valdora::browser

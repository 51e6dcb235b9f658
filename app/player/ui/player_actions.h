// The full-screen player's choices and one-step actions: the speed, subtitle, audio and sleep
// menus, the quick-actions dialog, the favourite and start-channel toggles, and the state the
// action row shows for them.
#pragma once

#include <gtkmm.h>

#include <optional>
#include <string>
#include <vector>

#include "app/catalogue/channel_record.h"
#include "app/player/playback_rate.h"
#include "app/player/player_menu_model.h"
#include "app/player/sleep_timer.h"
#include "app/player/ui/fullscreen_player_screen.h"
#include "app/player/ui/player_menu.h"
#include "engine/material_icon.h"
#include "platform/lifetime.h"
#include "platform/task.h"

namespace valdora::widgets {
class MpvPlayer;
}

namespace valdora::player {

class PlayerActions : private SleepTimer::Host {
public:
    explicit PlayerActions(FullscreenPlayerScreen& screen);
    ~PlayerActions() override;
    PlayerActions(const PlayerActions&) = delete;
    PlayerActions& operator=(const PlayerActions&) = delete;

    void _showSpeedMenu();
    void _setPlaybackSpeed(double rate);
    void _showSubtitleMenu();
    void _disableSubtitle();
    // Completes when the menu is shown or refused.
    platform::Task<void> _showAudioMenu();
    void _showSleepMenu();
    void _startSleepTimer(int minutes);
    void _cancelSleepTimer();
    void _showTvQuickActions();
    void _toggleFavorite();
    [[nodiscard]] bool _isFavorite() const;
    void _loadFavorites();
    void _toggleStartChannel();
    [[nodiscard]] bool _isStartChannel() const;
    void _loadStartChannel();

    // A new entry opens: no track is chosen and it plays at normal speed.
    void resetForEntry();
    // Draws the state of the action row's buttons and the sleep badge.
    void showLooks();

    // The speed chosen in the speed menu; fast-forward returns to it when it ends.
    PlaybackRate& playbackRate() { return m_rate; }
    const std::optional<std::string>& selectedSubtitle() const { return m_selectedSubtitle; }
    const std::optional<std::string>& selectedAudio() const { return m_selectedAudio; }
    int sleepMinutesLeft() const { return m_sleep.minutesLeft(); }
    const std::vector<catalogue::ChannelRecord>& favorites() const { return m_favorites; }
    // The sleep badge of the action row (shown while the timer runs).
    Gtk::Button& sleepBadge() { return m_sleepBadge; }

private:
    void startTicks(unsigned periodMs, std::function<void()> tick) override;
    void stopTicks() override;
    bool screenShown() const override;
    bool screenOnTop() const override;
    void closeScreen() override;
    void changed() override;

    widgets::MpvPlayer* player() const;
    const catalogue::ChannelRecord& entry() const;
    // The action-row button a menu opens below, or none when it is not on screen.
    Gtk::Widget* menuAnchor(FullscreenPlayerScreen::Action action) const;
    int trackMenuHeight() const;
    platform::Task<void> runSpeedMenu(Gtk::Widget& anchor);
    platform::Task<void> runSubtitleMenu(Gtk::Widget& anchor);
    platform::Task<void> runAudioMenu();
    platform::Task<void> runSleepMenu(Gtk::Widget& anchor);
    platform::Task<void> runQuickActions();
    std::vector<PlayerMenuEntry> trackEntries(const std::vector<MediaTrack>& tracks,
                                              const std::optional<std::string>& selected) const;

    FullscreenPlayerScreen& m_screen;
    platform::Lifetime m_lifetime;
    std::vector<catalogue::ChannelRecord> m_favorites;
    std::optional<std::string> m_startChannelUrl;
    SleepTimer m_sleep{*this};
    sigc::connection m_sleepTicks;
    std::optional<std::string> m_selectedSubtitle;
    std::optional<std::string> m_selectedAudio;
    PlaybackRate m_rate;

    Gtk::Button m_sleepBadge;
    Gtk::Box m_sleepBadgeBox{Gtk::ORIENTATION_HORIZONTAL, 4};
    engine::MaterialIcon m_sleepBadgeIcon;
    Gtk::Label m_sleepBadgeText;
};

}  // namespace valdora::player

// The controls bar along the bottom of the full-screen player's picture: a seek bar with the
// buffered part, and a row of play/pause, 30-second skips, volume with its slider, the
// position text, the fast-forward rate and the two track buttons. It appears while the pointer
// moves over the picture and fades 3 s after the last move.
#pragma once

#include <gtkmm.h>

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "app/player/controls_bar_rules.h"
#include "app/player/ui/player_seek_bar.h"
#include "engine/material_icon.h"

namespace valdora::widgets {
class MpvPlayer;
}

namespace valdora::player {

class PlayerControlsBar : public Gtk::EventBox {
public:
    struct Actions {
        // An absolute seek in seconds (the player keeps it within 0 and a known duration).
        std::function<void(double)> seekTo;
        // `_cycleForwardSpeed`, `_showSubtitleMenu`, `_showAudioMenu`.
        std::function<void()> cycleForwardSpeed;
        std::function<void()> showSubtitleMenu;
        std::function<void()> showAudioMenu;
        // The F and Escape keys: the full screen switched over, and left.
        std::function<void()> toggleFullScreen;
        std::function<void()> leaveFullScreen;
    };

    PlayerControlsBar();
    ~PlayerControlsBar() override;

    void setActions(Actions actions) { m_actions = std::move(actions); }
    // The buttons for an entry of this "type".
    void setEntryType(std::string_view type);
    // The player whose state the bar shows and drives; null while none.
    void follow(widgets::MpvPlayer* player);
    void setTrackChoices(bool subtitleChosen, bool audioChosen);
    // `_specialRate` while fast-forward or rewind runs, 1.0 otherwise.
    void setSpecialRate(double rate);
    // Shows the bar on pointer moves over `area` and hides it when the pointer leaves it.
    void watchPointer(Gtk::Widget& area);

    bool barShown() const { return m_shown; }
    // Whether the point (x, y) of `area` lies on the bar while it shows.
    bool covers(Gtk::Widget& area, double x, double y);
    sigc::signal<void, bool>& signalShown() { return m_shownChanged; }
    std::string positionShown() const { return m_position.get_text(); }
    // The spinner shown over the middle of the picture while libmpv buffers.
    Gtk::Spinner& bufferingSpinner() { return m_spinner; }

    Gtk::Button& playButton() { return m_play; }
    Gtk::Button& back30Button() { return m_back30; }
    Gtk::Button& forward30Button() { return m_forward30; }
    Gtk::Button& volumeButton() { return m_volume; }
    Gtk::Button& rateButton() { return m_rate; }
    std::string rateShown() const { return m_rateText.get_text(); }
    Gtk::Button& subtitlesButton() { return m_subtitles; }
    Gtk::Button& audioButton() { return m_audio; }
    PlayerSeekBar& seekBar() { return m_seekBar; }

    void pointerMoved();
    void pointerLeft();

    // The bar's own keys, which come before the player's while the keyboard focus is inside
    // the bar; true when handled.
    bool handleKeyInside(const GdkEventKey& event);

private:
    // The keys of each control reach the bar before the control's own handlers.
    void connectControlKeys();
    bool handleKey(const GdkEventKey& event);
    bool focusInside() const;
    widgets::MpvPlayer* player() const;
    void setShown(bool shown);
    void restartHideTimer();
    void onPlayerProperty(const std::string& name);
    void showProgress();
    void showPlaying();
    void showVolume();
    void showBuffering();
    void showRate(const std::string& text, bool special);
    void togglePlay();
    void setPaused(bool paused);
    void skip(double seconds);
    void setVolume(double volume);

    Actions m_actions;
    std::weak_ptr<widgets::MpvPlayer> m_player;
    sigc::connection m_properties;
    sigc::connection m_hideTimer;
    sigc::connection m_areaMotion;
    sigc::connection m_areaEnter;
    sigc::connection m_areaLeave;
    bool m_shown = false;
    sigc::signal<void, bool> m_shownChanged;
    MuteMemory m_mute;
    bool m_settingSlider = false;

    Gtk::Box m_column{Gtk::ORIENTATION_VERTICAL};
    PlayerSeekBar m_seekBar;
    Gtk::Box m_row{Gtk::ORIENTATION_HORIZONTAL};
    Gtk::Button m_play;
    engine::MaterialIcon m_playIcon;
    Gtk::Button m_back30;
    Gtk::Button m_forward30;
    Gtk::EventBox m_volumeArea;
    Gtk::Box m_volumeBox{Gtk::ORIENTATION_HORIZONTAL};
    Gtk::Button m_volume;
    engine::MaterialIcon m_volumeIcon;
    Gtk::Revealer m_sliderReveal;
    Gtk::Scale m_slider{Gtk::ORIENTATION_HORIZONTAL};
    Gtk::Label m_position;
    Gtk::Button m_rate;
    Gtk::Label m_rateText;
    Gtk::Button m_subtitles;
    engine::MaterialIcon m_subtitlesIcon;
    Gtk::Button m_audio;
    engine::MaterialIcon m_audioIcon;
    Gtk::Spinner m_spinner;
};

}  // namespace valdora::player

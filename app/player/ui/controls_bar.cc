/*
 * Builds the control bar at the bottom edge of the player and keeps it in step with the player it
 * follows. Control runs in a circle: a click or drag sets something on the player or calls one of
 * the supplied actions, the player reports the changed property, and onPlayerProperty redraws just
 * the part concerned. The player is held by a weak pointer and looked up for each use, so the bar
 * also works with none, showing a position of 0, the play icon and full volume.
 */
#include "app/player/ui/controls_bar.h"

#include <algorithm>
#include <cmath>

#include "app/base/localisation.h"
#include "app/media/player_view_rules.h"
#include "app/widgets/icon_glyphs.h"
#include "app/widgets/mpv_player.h"
#include "app/widgets/palette.h"
#include "app/widgets/player_overlay_parts.h"
#include "engine/scroll_steps.h"

namespace valdora::player {

namespace {

using widgets::icons::kPause;
using widgets::icons::kPlay;

constexpr int kIconSize = 24;
using widgets::palette::kAmberHex;
using widgets::palette::kWhiteHex;

// Shared set-up of the icon buttons. A mouse click leaves the keyboard focus where it was, which
// matters because a focused control changes what the player's Up and Tab keys do. With an empty
// tooltip no accessible name is set here, so the caller has to give one.
void iconButton(Gtk::Button& button, Gtk::Widget& content, const std::string& tooltip) {
    button.set_relief(Gtk::RELIEF_NONE);
    button.set_focus_on_click(false);
    button.add(content);
    button.get_style_context()->add_class("valdora-controls-button");
    if (!tooltip.empty()) {
        button.set_tooltip_text(tooltip);
        button.get_accessible()->set_name(tooltip);
    }
}

const engine::MaterialGlyph& volumeGlyph(double volume) {
    switch (volumeIcon(volume)) {
        case VolumeIcon::Off:
            return widgets::icons::kVolumeOff;
        case VolumeIcon::Low:
            return widgets::icons::kVolumeDown;
        case VolumeIcon::High:
            break;
    }
    // Shared by High and by any value outside the enum.
    return widgets::icons::kVolumeUp;
}

// Rounds instead of cutting off, so 49.6 reads "50%" and not "49%".
std::string percentText(double volume) {
    return std::to_string(static_cast<int>(std::lround(volume))) + "%";
}

}  // namespace

PlayerControlsBar::PlayerControlsBar()
    : m_playIcon(kPlay, kIconSize),
      m_volumeIcon(widgets::icons::kVolumeUp, kIconSize),
      m_subtitlesIcon(widgets::icons::kClosedCaptionOff, kIconSize),
      m_audioIcon(widgets::icons::kRecordVoiceOver, kIconSize) {
    // Without a visible window the event box still receives pointer events but paints no
    // background of its own over the picture.
    set_visible_window(false);
    set_halign(Gtk::ALIGN_FILL);
    set_valign(Gtk::ALIGN_END);
    add_events(Gdk::POINTER_MOTION_MASK | Gdk::SCROLL_MASK);
    m_column.get_style_context()->add_class("valdora-controls-bar");
    // The player's style gives the faded state, the bar's own the length of the fade.
    widgets::addPlayerStyle(*this, "valdora-controls-fade");
    get_style_context()->add_class("valdora-controls-fade");

    // The seek bar reports a fraction; it becomes a time here, using the duration at the moment of
    // the seek. Without a player or a seek action the drag has no effect.
    m_seekBar.signalSeek().connect([this](double fraction) {
        if (widgets::MpvPlayer* current = player(); current && m_actions.seekTo) {
            m_actions.seekTo(seekBarTarget(fraction, current->state().duration));
        }
    });
    // While the seek bar is held the hide timer is off, so the bar cannot vanish in the middle of
    // a drag; letting go starts the wait anew.
    m_seekBar.signalHeld().connect([this](bool held) {
        if (held) {
            m_hideTimer.disconnect();
            setShown(true);
        } else {
            restartHideTimer();
        }
    });

    for (engine::MaterialIcon* icon :
         {&m_playIcon, &m_volumeIcon, &m_subtitlesIcon, &m_audioIcon}) {
        icon->setColor(Gdk::RGBA(kWhiteHex));
    }
    // No tooltip, because the name changes with the state: showPlaying sets it to pause or play.
    iconButton(m_play, m_playIcon, "");
    m_play.signal_clicked().connect([this] { togglePlay(); });
    // A managed icon is destroyed with its button. The icons kept as members are those whose glyph
    // or colour changes later.
    auto* replay = Gtk::manage(new engine::MaterialIcon(widgets::icons::kReplay30, kIconSize));
    replay->setColor(Gdk::RGBA(kWhiteHex));
    iconButton(m_back30, *replay, "30s geri");
    m_back30.signal_clicked().connect([this] { skip(-kBarSkipSeconds); });
    auto* forward = Gtk::manage(new engine::MaterialIcon(widgets::icons::kForward30, kIconSize));
    forward->setColor(Gdk::RGBA(kWhiteHex));
    iconButton(m_forward30, *forward, "30s ileri");
    m_forward30.signal_clicked().connect([this] { skip(kBarSkipSeconds); });

    iconButton(m_volume, m_volumeIcon, "");
    m_volume.signal_clicked().connect([this] {
        if (widgets::MpvPlayer* current = player()) {
            // The mute helper picks the volume to set from the current one; showVolume keeps it
            // informed of the volumes the player reports.
            current->setVolume(m_mute.press(current->state().volume));
        }
    });
    m_slider.set_range(0, 100);
    m_slider.set_increments(5, 10);
    m_slider.set_draw_value(false);
    m_slider.set_size_request(100, -1);
    // The slider emits this signal for changes made by code as well. The flag separates the two,
    // or a volume reported by the player would be sent straight back to it.
    m_slider.signal_value_changed().connect([this] {
        if (!m_settingSlider) {
            setVolume(m_slider.get_value());
        }
    });
    m_sliderReveal.set_transition_type(Gtk::REVEALER_TRANSITION_TYPE_SLIDE_RIGHT);
    m_sliderReveal.set_transition_duration(150);
    m_sliderReveal.add(m_slider);
    m_volumeBox.pack_start(m_volume, false, false);
    m_volumeBox.pack_start(m_sliderReveal, false, false);
    // One event box around button and slider makes them a single hover area: entering either
    // reveals the slider, and it stays while the pointer moves between them.
    m_volumeArea.set_visible_window(false);
    m_volumeArea.add_events(Gdk::ENTER_NOTIFY_MASK | Gdk::LEAVE_NOTIFY_MASK | Gdk::SCROLL_MASK |
                            Gdk::SMOOTH_SCROLL_MASK);
    m_volumeArea.add(m_volumeBox);
    m_volumeArea.signal_enter_notify_event().connect([this](GdkEventCrossing*) {
        m_sliderReveal.set_reveal_child(true);
        return false;
    });
    m_volumeArea.signal_leave_notify_event().connect([this](GdkEventCrossing* event) {
        // An inferior crossing means that the pointer went into a child window, such as the
        // button's, and is still inside the area, so the slider stays open.
        if (event->detail != GDK_NOTIFY_INFERIOR) {
            m_sliderReveal.set_reveal_child(false);
        }
        return false;
    });
    // The false given as the last argument connects this handler ahead of the widget's default
    // one.
    m_volume.signal_scroll_event().connect(
        [this](GdkEventScroll* event) {
            double dy = engine::verticalScrollSteps(*event);
            // An event without vertical movement has 0 steps and leaves the volume alone.
            if (widgets::MpvPlayer* current = player(); current && dy != 0) {
                setVolume(media::wheelVolume(current->state().volume, dy));
            }
            // The screen's own wheel handling (zoom) sees the event as well.
            return false;
        },
        false);

    m_position.get_style_context()->add_class("valdora-controls-text");
    m_position.set_margin_start(8);
    // The text is a label of its own with the bar's style: the button's theme text is not
    // drawn over the picture.
    m_rateText.get_style_context()->add_class("valdora-controls-rate");
    iconButton(m_rate, m_rateText, "");
    // Gives the rate button its text and accessible name before any special rate has been
    // reported.
    showRate("1x", false);
    m_rate.signal_clicked().connect([this] {
        if (m_actions.cycleForwardSpeed) {
            m_actions.cycleForwardSpeed();
        }
    });
    iconButton(m_subtitles, m_subtitlesIcon, "Altyazı");
    m_subtitles.signal_clicked().connect([this] {
        if (m_actions.showSubtitleMenu) {
            m_actions.showSubtitleMenu();
        }
    });
    iconButton(m_audio, m_audioIcon, base::t("audio_track"));
    m_audio.signal_clicked().connect([this] {
        if (m_actions.showAudioMenu) {
            m_actions.showAudioMenu();
        }
    });

    m_row.set_spacing(4);
    m_row.pack_start(m_play, false, false);
    m_row.pack_start(m_back30, false, false);
    m_row.pack_start(m_forward30, false, false);
    m_row.pack_start(m_volumeArea, false, false);
    m_row.pack_start(m_position, false, false);
    // pack_end fills from the right edge inwards, so the order on screen is rate, subtitles,
    // audio, the reverse of these calls.
    m_row.pack_end(m_audio, false, false);
    m_row.pack_end(m_subtitles, false, false);
    m_row.pack_end(m_rate, false, false);
    m_column.pack_start(m_seekBar, false, false);
    m_column.pack_start(m_row, false, false);
    add(m_column);
    show_all();

    connectControlKeys();

    m_spinner.set_size_request(48, 48);
    m_spinner.set_halign(Gtk::ALIGN_CENTER);
    m_spinner.set_valign(Gtk::ALIGN_CENTER);
    widgets::addPlayerStyle(m_spinner, "valdora-player-spinner");
    // Keeps a show_all on the spinner's container from revealing it; showBuffering alone decides
    // when it is visible.
    m_spinner.set_no_show_all(true);

    // The bar starts hidden and faded. This comes after show_all, and an unset child-visible flag
    // keeps the bar unmapped although the widget itself counts as shown.
    set_child_visible(false);
    get_style_context()->add_class("valdora-player-faded");
    // First drawing, still without a player. It also gives the play and volume buttons the
    // accessible names they were created without.
    showProgress();
    showPlaying();
    showVolume();
}

// These connections belong to sources that can outlive the bar, such as the player and the main
// loop's timer. Lambdas capturing `this` are not tracked by sigc++, so a connection left open
// could call into a destroyed bar.
PlayerControlsBar::~PlayerControlsBar() {
    m_properties.disconnect();
    m_hideTimer.disconnect();
    m_areaMotion.disconnect();
    m_areaEnter.disconnect();
    m_areaLeave.disconnect();
}

// Gives a plain pointer without ownership, or null once the player is gone. The shared pointer
// lives only for this statement, so use the result at once and do not store it.
widgets::MpvPlayer* PlayerControlsBar::player() const {
    return m_player.lock().get();
}

// Hides the buttons that do not suit the entry's type. A later show_all on the bar would bring
// them all back, so call this after it.
void PlayerControlsBar::setEntryType(std::string_view type) {
    const ControlsBarButtons buttons = controlsBarButtons(type);
    m_back30.set_visible(buttons.skip30);
    m_forward30.set_visible(buttons.skip30);
    m_rate.set_visible(buttons.rate);
    m_subtitles.set_visible(buttons.tracks);
    m_audio.set_visible(buttons.tracks);
}

void PlayerControlsBar::follow(widgets::MpvPlayer* followed) {
    // Following the same player again returns early while its signal is connected, which prevents
    // a second handler; if the connection was dropped, the code below makes a new one.
    if (followed == player() && (m_properties.connected() || !followed)) {
        return;
    }
    // The old player is let go first, so its late property changes cannot redraw a bar that now
    // belongs to another player.
    m_properties.disconnect();
    m_player.reset();
    if (followed) {
        // Needs a player owned by a shared pointer; otherwise the weak pointer is empty and the
        // bar behaves as if it had none.
        m_player = followed->weak_from_this();
        m_properties = followed->signalPropertyChanged().connect(
            [this](const std::string& name) { onPlayerProperty(name); });
    }
    // The signal tells of changes only, so the current state of a player that is already running
    // has to be drawn here once.
    showProgress();
    showPlaying();
    showVolume();
    showBuffering();
}

// The names are libmpv properties; one that is not listed changes nothing on the bar.
void PlayerControlsBar::onPlayerProperty(const std::string& name) {
    if (name == "time-pos" || name == "duration" || name == "demuxer-cache-time") {
        showProgress();
    } else if (name == "pause") {
        showPlaying();
    } else if (name == "volume") {
        showVolume();
    } else if (name == "paused-for-cache" || name == "core-idle") {
        showBuffering();
    }
}

void PlayerControlsBar::showProgress() {
    widgets::MpvPlayer* current = player();
    const double position = current ? current->state().position : 0;
    const double duration = current ? current->state().duration : 0;
    const double buffered = current ? current->state().bufferedPosition : 0;
    m_seekBar.setProgress(position, buffered, duration);
    const std::string text = positionText(position, duration);
    // The position changes far more often than its text has to, so the label and the accessible
    // name are touched only when the text differs, while the seek bar moves on each call.
    if (text != m_position.get_text()) {
        m_position.set_text(text);
        m_seekBar.get_accessible()->set_name(text);
    }
}

void PlayerControlsBar::showPlaying() {
    widgets::MpvPlayer* current = player();
    const bool playing = current && current->state().playing;
    m_playIcon.setGlyph(playing ? kPause : kPlay);
    m_play.get_accessible()->set_name(base::t(playing ? "pause" : "play"));
}

void PlayerControlsBar::showVolume() {
    widgets::MpvPlayer* current = player();
    const double volume = current ? current->state().volume : 100;
    m_mute.volumeChanged(volume);
    m_volumeIcon.setGlyph(volumeGlyph(volume));
    m_volume.get_accessible()->set_name(percentText(volume));
    // set_value emits its signal before it returns, so raising the flag around this one call is
    // enough.
    m_settingSlider = true;
    m_slider.set_value(volume);
    m_settingSlider = false;
}

void PlayerControlsBar::showBuffering() {
    widgets::MpvPlayer* current = player();
    const bool buffering = current && current->state().buffering;
    m_spinner.set_visible(buffering);
    if (buffering) {
        m_spinner.start();
    } else {
        // Stopped as well as hidden, so that no animation goes on unseen.
        m_spinner.stop();
    }
}

void PlayerControlsBar::setTrackChoices(bool subtitleChosen, bool audioChosen) {
    // Chosen subtitles change both glyph and colour; the audio icon has one glyph and shows its
    // choice by colour alone.
    m_subtitlesIcon.setGlyph(subtitleChosen ? widgets::icons::kClosedCaption
                                            : widgets::icons::kClosedCaptionOff);
    m_subtitlesIcon.setColor(Gdk::RGBA(subtitleChosen ? kAmberHex : kWhiteHex));
    m_audioIcon.setColor(Gdk::RGBA(audioChosen ? kAmberHex : kWhiteHex));
}

void PlayerControlsBar::setSpecialRate(double rate) {
    const bool special = rate != 1.0;
    // Cutting to an integer loses nothing for the special rates, which are whole: 4.0 gives "4x".
    // The normal rate gives "1x" without the highlight.
    showRate(std::to_string(special ? static_cast<int>(rate) : 1) + "x", special);
}

void PlayerControlsBar::showRate(const std::string& text, bool special) {
    m_rateText.set_text(text);
    m_rate.get_accessible()->set_name(text);
    auto style = m_rateText.get_style_context();
    if (special) {
        style->add_class("valdora-controls-rate-active");
    } else {
        style->remove_class("valdora-controls-rate-active");
    }
}

void PlayerControlsBar::togglePlay() {
    if (widgets::MpvPlayer* current = player()) {
        // The current playing state is passed as the wanted paused state, which inverts it: a
        // playing player is paused and a paused one plays.
        setPaused(current->state().playing);
    }
}

// Sets the property only; the icon follows when the player reports "pause" back.
void PlayerControlsBar::setPaused(bool paused) {
    if (widgets::MpvPlayer* current = player()) {
        current->setProperty("pause", paused ? "yes" : "no");
    }
}

void PlayerControlsBar::skip(double seconds) {
    if (widgets::MpvPlayer* current = player(); current && m_actions.seekTo) {
        // No limit is applied here: at 10 s, skipping back 30 asks for -20, so the action has to
        // keep the target within the entry.
        m_actions.seekTo(current->state().position + seconds);
    }
}

void PlayerControlsBar::setVolume(double volume) {
    if (widgets::MpvPlayer* current = player()) {
        // A wheel step past either end stops at 0 or 100. The slider and icon are not touched here
        // but follow through the "volume" property.
        current->setVolume(std::clamp(volume, 0.0, 100.0));
    }
}

}  // namespace valdora::player

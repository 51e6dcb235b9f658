// The full-screen player: plays one entry of a list at a time on a libmpv player, with the
// video view, the spinner while an entry opens, the error view with its retry button, and the
// layers above them: subtitles, seek zones, the overlays with the info bar and action row, the
// guide box of live channels and the volume bar; it answers presses, drags and the wheel.
#pragma once

#include <gtkmm.h>

#include <chrono>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/catalogue/category_channels.h"
#include "app/catalogue/channel_record.h"
#include "app/media/playback_controller.h"
#include "app/media/player_view_rules.h"
#include "app/player/arrow_seek.h"
#include "app/player/channel_panel_state.h"
#include "app/player/controls_bar_rules.h"
#include "app/player/player_keys.h"
#include "app/player/special_playback.h"
#include "app/player/ui/player_panels.h"
#include "app/player/ui/player_transport.h"
#include "app/player/ui/player_zap_parts.h"
#include "app/widgets/clock_text.h"
#include "app/widgets/player_action_button.h"
#include "app/widgets/player_overlay_parts.h"
#include "engine/navigator.h"
#include "engine/net_image.h"
#include "engine/scoped_connection.h"
#include "engine/screen_awake.h"
#include "platform/notifier.h"

namespace valdora::widgets {
class MpvPlayer;
}

namespace valdora::player {

class PlayerActions;
class PlayerControlsBar;

class FullscreenPlayerScreen : public engine::Screen, private media::PlaybackEnvironment {
public:
    using CategoryChannels = catalogue::CategoryChannels;

    // The buttons of the action row, in their order.
    enum class Action { Sleep, Favourite, StartChannel, Subtitle, Audio, Speed, Fit, Download };

    // `channels` must not be empty and `initialIndex` must lie within it. `startPosition`
    // applies to the first entry only, from 1 s on.
    FullscreenPlayerScreen(std::vector<catalogue::ChannelRecord> channels, int initialIndex,
                           std::optional<std::chrono::milliseconds> startPosition = std::nullopt,
                           std::optional<CategoryChannels> categoryChannels = std::nullopt);
    ~FullscreenPlayerScreen() override;

    // Everything the screen shows, from the controller's state; changes update their parts.
    void rebuild() override;
    // A back request never pops the screen directly: it closes the player first.
    engine::BackAnswer onBack() override;

    // Ends the screen (the back request of the screen's controls).
    void closePlayerScreen();

    const media::PlaybackController& controller() const { return *m_controller; }
    media::PlaybackController& controller() { return *m_controller; }
    // Which of "video", "spinner" and "error" is shown.
    std::string shownPage() const;
    // The error view's detail line and its retry button.
    const Gtk::Label& errorDetailLabel() const { return m_errorDetail; }
    Gtk::Button& tryAgainButton() { return m_tryAgain; }

    // The pointer over the screen, in its coordinates; the event handlers run these.
    void handlePress(double x, double y);
    void handleMove(double x, double y);
    void handleRelease();
    void handleScroll(double x, double y, double dy);
    void _handleDoubleTap(double x);
    void _startHoldSeek(bool backward);
    void _stopHoldSeek();
    // Shows the overlays and restarts their hide timer; never hides them.
    void _toggleOverlays();
    void _startOverlayTimer();
    // The overlays stay until the next action that restarts their hide timer.
    void cancelOverlayTimer();
    // The menus, the sleep timer, the favourite and the start channel.
    PlayerActions& actions() { return *m_playerActions; }
    PlayerControlsBar& controlsBar() { return *m_controlsBar; }

    bool overlaysShown() const { return m_showOverlays; }
    bool categoryPanelOpen() const { return m_panel.isOpen(); }
    bool volumeOverlayShown() const { return m_showVolumeOverlay; }
    const media::ZoomState& zoom() const { return m_zoom; }
    media::VideoFit videoFit() const { return m_videoFit; }
    // What the layers show now.
    std::string resolutionText() const { return m_resolution.get_text(); }
    std::string subtitleShown() const;
    std::string entryName() const { return m_name.get_text(); }
    bool guideBoxShown() const;
    bool holdsScreenAwake() const { return m_awake != nullptr; }
    widgets::PlayerActionButton& actionButton(Action action);
    bool actionShown(Action action) const;
    Gtk::Widget& backButton() { return m_back; }
    // The info bar (logo, name and clock) and the action row beside it.
    Gtk::Widget& infoBar() { return m_infoBar; }
    Gtk::Widget& actionRow() { return m_actionRow; }
    // The widget whose window takes the screen's pointer events.
    Gtk::Widget& pointerArea() { return m_root; }
    // Whether the overlay layer takes pointer events (it stops once it has faded out).
    bool overlayLayerTakesPointer() const { return m_overlayLayer.get_child_visible(); }

    // How often the screen rebuilt everything, updated its entry and updated its playback.
    struct UpdateCounts {
        int rebuilds = 0;
        int entry = 0;
        int playback = 0;
    };
    const UpdateCounts& updateCounts() const { return m_updateCounts; }

    // Options every player of this screen gets before it starts (tests pass "ao" = "null").
    static void setExtraPlayerOptions(std::vector<std::pair<std::string, std::string>> options);

    // Keys and zapping. The window's key-downs reach _handleTvKey first; it answers handled.
    bool _handleTvKey(PlayerKey key);
    void _zap(int step);
    void _zapTo(int index);
    void _switchToChannel(const std::string& category, int index);
    void _changeVolume(double step);
    // Fast-forward, rewind, play and pause, and the speed chosen in the speed menu.
    SpecialPlayback& specialPlayback() { return *m_special; }
    const std::optional<std::string>& panelCategory() const { return m_panel.category(); }
    PlayerPanels& panels() { return *m_panels; }
    ZapArrows& zapArrows() { return *m_zapArrows; }
    NearbyChannelStrip& nearbyStrip() { return *m_strip; }
    bool nearbyStripShown() const { return m_strip->get_visible(); }
    const RateBadge& rateBadge() const { return *m_rateBadge; }
    bool rateBadgeShown() const { return m_rateBadge->get_visible(); }
    std::string seekIndicatorText(bool forward) const;

protected:
    void on_hierarchy_changed(Gtk::Widget* previousToplevel) override;

private:
    std::shared_ptr<media::PlaybackPlayer> createPlayer() override;
    platform::Task<void> sleep(unsigned ms) override;
    bool shown() const override;
    void changed(media::PlaybackChange what) override;
    platform::Task<void> waitFrame() override;
    void popScreen() override;
    platform::Task<bool> isFullScreen() override;
    platform::Task<void> setFullScreen(bool fullScreen) override;
    void entryOpening() override;
    void startOverlayTimer() override;

    engine::Navigator* navigator() const;
    widgets::MpvPlayer* mpvPlayer() const;
    bool isLive() const;
    void buildLayers();
    void buildControlsBar();
    void buildOverlayLayer();
    void placeBottomLayers();
    void placeVideo();
    void followPlayer();
    // The page (video, spinner, error), the video view and the layers that follow the player.
    void showPlayback();
    void showPage();
    // The info bar, the action row, the guide box and the zap layers of the current entry.
    void showEntry();
    void onPlayerProperty(const std::string& name);
    void showVideoFrame();
    void showSubtitles();
    void showResolution();
    void showActionRow();
    void showGuideBox();
    void showVolumeBar();
    void showSeekIndicators();
    void keepAwake();
    void showOverlayLayer();
    void restartVolumeOverlayTimer();
    void restartSeekIndicatorTimer(unsigned ms);
    void setSeekIndicator(bool forward, int seconds);
    bool onHoldTick();
    platform::Task<void> downloadEntry();
    void entryCompleted() override;
    void buildZapLayers();
    void showZapLayers();
    void connectWindowKeys(Gtk::Window& window);
    bool onWindowKey(GdkEventKey* event);
    bool focusInside() const;
    // A control of the overlays holds the keyboard focus: they stay up meanwhile.
    bool focusInOverlays() const;
    // The screen itself takes the keys when it opens: no control of it holds the focus (the
    // route stack hands the focus of the screen beneath to this one's first control).
    void takeKeyboardFocus();
    void arrowSeek(bool forward);
    void pickPanelCategory(const std::string& category, bool byKey);
    int width() const;
    int height() const;

    ChannelPanelState m_panel;
    std::unique_ptr<media::PlaybackController> m_controller;
    std::unique_ptr<PlayerActions> m_playerActions;
    std::unique_ptr<PlayerControlsBar> m_controlsBar;
    bool m_started = false;
    UpdateCounts m_updateCounts;
    bool m_disposed = false;

    // Overlay and gesture state.
    bool m_showOverlays = true;
    // Whether the keyboard focus was last seen on one of the overlays' controls.
    bool m_focusWasInOverlays = false;
    media::ZoomState m_zoom;
    media::VideoFit m_videoFit = media::VideoFit::Contain;
    bool m_volumeDragActive = false;
    std::optional<double> m_volumeDragStartY;
    std::optional<double> m_volumeDragStartVolume;
    // The controls bar's vertical drags over the rest of the picture (the player's volume only).
    PictureDragVolume m_pictureDrag;
    bool m_showVolumeOverlay = false;
    int m_seekIndicatorSeconds = 0;
    bool m_showRewindIndicator = false;
    bool m_showForwardIndicator = false;
    bool m_holdBackward = false;
    int m_holdSeekTicks = 0;

    // The player the layers follow, and what it keeps awake.
    widgets::MpvPlayer* m_followed = nullptr;
    std::unique_ptr<engine::ScreenAwake> m_awake;

    Gtk::EventBox m_root;
    Gtk::Overlay m_overlay;
    Gtk::Stack m_pages;
    Gtk::Box m_videoBox;
    Gtk::Box m_spinnerBox{Gtk::ORIENTATION_VERTICAL};
    Gtk::Spinner m_spinner;
    Gtk::Box m_errorView{Gtk::ORIENTATION_VERTICAL};
    Gtk::Label m_errorIcon;
    Gtk::Label m_errorTitle;
    Gtk::Label m_errorDetail;
    Gtk::Button m_tryAgain;

    Gtk::Label m_subtitle;
    double m_subtitleSize = 0;
    Gtk::EventBox m_seekZones;
    Gtk::Box m_seekHalves{Gtk::ORIENTATION_HORIZONTAL};
    widgets::SeekIndicator m_rewindIndicator{false};
    widgets::SeekIndicator m_forwardIndicator{true};

    Gtk::Overlay m_overlayLayer;
    Gtk::Box m_overlayBase;
    widgets::PlayerActionButton m_back;
    Gtk::Box m_topBand{Gtk::ORIENTATION_HORIZONTAL};
    Gtk::Box m_infoBar{Gtk::ORIENTATION_HORIZONTAL};
    engine::NetImage m_logo{28, 28, engine::ImageFit::Contain};
    Gtk::Label m_name;
    widgets::ClockText m_clock;
    Gtk::Box m_actionArea{Gtk::ORIENTATION_HORIZONTAL};
    Gtk::Box m_actionRow{Gtk::ORIENTATION_HORIZONTAL};
    Gtk::Label m_resolution;
    std::map<Action, std::unique_ptr<widgets::PlayerActionButton>> m_actions;
    widgets::PlayerGuideBox m_guideBox;

    widgets::PlayerVolumeBar m_volumeBar;

    // Keys, zapping and the panels.
    std::unique_ptr<PlayerTransport> m_transport;
    std::unique_ptr<SpecialPlayback> m_special;
    ArrowSeekRun m_seekRun;
    std::unique_ptr<PlayerPanels> m_panels;
    std::unique_ptr<ZapArrows> m_zapArrows;
    std::unique_ptr<NearbyChannelStrip> m_strip;
    std::unique_ptr<RateBadge> m_rateBadge;

    Glib::RefPtr<Gtk::GestureMultiPress> m_pressGesture;
    Glib::RefPtr<Gtk::GestureDrag> m_dragGesture;
    Glib::RefPtr<Gtk::GestureMultiPress> m_tapGesture;
    Glib::RefPtr<Gtk::GestureLongPress> m_longPressGesture;

    // The screen's connections, declared last so that they end first: no signal, timer or
    // notifier reaches a member that is being destroyed.
    engine::ScopedConnection m_firstDraw;
    engine::ScopedConnection m_afterFirstDraw;
    engine::ScopedConnection m_overlayTimer;
    engine::ScopedConnection m_volumeOverlayTimer;
    engine::ScopedConnection m_seekIndicatorTimer;
    engine::ScopedConnection m_holdSeekTimer;
    engine::ScopedConnection m_windowState;
    engine::ScopedConnection m_windowKeys;
    engine::ScopedConnection m_windowFocus;
    engine::ScopedConnection m_playerProperties;
    platform::Notifier<bool>::Connection m_guideLoaded;
    platform::Notifier<PanelSelection>::Connection m_panelChanged;
};

}  // namespace valdora::player

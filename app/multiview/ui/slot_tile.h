// One multi-view tile: the slot's video, its status views (empty, reconnecting, failed,
// starting), the top bar with the speaker, the active slot's controls and channel buttons, and a
// frame painted over the video that rounds its corners and marks the active slot.
#pragma once

#include <gtkmm.h>

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/multiview/multi_view_state.h"
#include "app/multiview/ui/slot_tile_frame.h"
#include "app/widgets/player_action_button.h"
#include "app/widgets/subtitle_label.h"
#include "engine/material_icon.h"
#include "engine/net_image.h"
#include "engine/screen_awake.h"

namespace valdora::multiview {

class MpvSlotPlayer;

class SlotTile : public Gtk::EventBox {
public:
    SlotTile(int slot, MultiViewScreenState& state, std::function<void(int)> openPicker);
    ~SlotTile() override;

    // Shows what the state holds for the slot now.
    void update();
    // Takes the slot's video view out of the tile.
    void dropVideo();
    // Puts the video view of a playing slot's player into the tile (and takes out any other).
    void placeVideo();

    // The tile's own focus target (keys: Enter selects, Page Up/Down step the active slot).
    Gtk::Widget& focusTarget() { return m_focus; }
    // Whether a player's video view sits in the tile.
    bool showsVideo() const;
    Gtk::Button& addButton() { return m_addButton; }
    Gtk::Button& speakerButton() { return m_speaker; }
    Gtk::Button& changeButton() { return m_change; }
    Gtk::Button& removeButton() { return m_remove; }
    Gtk::Widget& channelButtons() { return m_channelButtons; }
    Gtk::Widget& bottomBar() { return m_bottomBar; }
    // The frame drawn over the whole tile.
    Gtk::Widget& frame() { return m_frame; }
    // The subtitle text drawn over the picture; empty while none is shown.
    std::string subtitleShown() const;

protected:
    void on_size_allocate(Gtk::Allocation& allocation) override;

private:
    void build();
    // Sizes the round buttons and places the channel buttons for the tile's size and entry.
    void fitControls(int width, int height);
    void buildCenter();
    void buildTopBar();
    void buildBottomBar();
    void showVideoFrame();
    MpvSlotPlayer* followedPlayer() const;
    void updateCenter(SlotStatus status);
    void updateBars();
    void updateProgress();
    void showSubtitles();
    // The pointer over the tile and the keyboard focus inside it hold the slot's controls.
    void followPointerAndFocus();
    void reportHold();
    bool pointerOver();
    bool focusInside();
    bool onKey(GdkEventKey* event);
    bool onScroll(GdkEventScroll* event);
    void keepAwake();

    const int m_slot;
    MultiViewScreenState& m_state;
    std::function<void(int)> m_openPicker;

    Gtk::Overlay m_overlay;
    Gtk::EventBox m_focus;
    Gtk::Box m_videoBox;
    Gtk::Widget* m_video = nullptr;
    SlotPlayer* m_videoPlayer = nullptr;
    // The frame properties last sent to the followed player.
    std::vector<std::pair<std::string, std::string>> m_sentFrame;
    sigc::connection m_videoParams;
    std::unique_ptr<engine::ScreenAwake> m_awake;

    Gtk::Box m_center{Gtk::ORIENTATION_VERTICAL};
    Gtk::EventBox m_addIconBox;
    engine::MaterialIcon m_addIcon;
    Gtk::Button m_addButton;
    Gtk::Box m_waitBox{Gtk::ORIENTATION_HORIZONTAL};
    Gtk::Spinner m_spinner;
    Gtk::Label m_waitLabel;
    engine::MaterialIcon m_errorIcon;
    Gtk::Label m_errorLabel;
    Gtk::Box m_failButtons{Gtk::ORIENTATION_HORIZONTAL};
    widgets::PlayerActionButton m_retry;
    widgets::PlayerActionButton m_clear;

    Gtk::Box m_topBar{Gtk::ORIENTATION_HORIZONTAL};
    engine::NetImage m_logo{20, 20, engine::ImageFit::Contain};
    Gtk::Label m_name;
    Gtk::Button m_speaker;
    engine::MaterialIcon m_speakerIcon;

    Gtk::Box m_bottomBar{Gtk::ORIENTATION_VERTICAL};
    Gtk::Box m_progress{Gtk::ORIENTATION_HORIZONTAL};
    Gtk::Label m_positionLabel;
    Gtk::Scale m_scale{Gtk::ORIENTATION_HORIZONTAL};
    Gtk::Label m_durationLabel;
    Gtk::Box m_strip;
    Gtk::Box m_buttons{Gtk::ORIENTATION_HORIZONTAL};
    Gtk::Box m_leftGroup{Gtk::ORIENTATION_HORIZONTAL};
    widgets::PlayerActionButton m_back10;
    widgets::PlayerActionButton m_playPause;
    widgets::PlayerActionButton m_forward10;
    widgets::PlayerActionButton m_fullscreen;
    widgets::PlayerActionButton m_change;
    widgets::PlayerActionButton m_remove;
    bool m_settingScale = false;

    widgets::SubtitleLabel m_subtitle;

    Gtk::Box m_channelButtons{Gtk::ORIENTATION_VERTICAL};
    widgets::PlayerActionButton m_up;
    widgets::PlayerActionButton m_down;

    Glib::RefPtr<Gtk::CssProvider> m_fitStyle;
    SlotControlsFit m_fit;
    bool m_fitted = false;

    TileFrame m_frame;
    Glib::RefPtr<Gtk::GestureMultiPress> m_press;
    Glib::RefPtr<Gtk::GestureMultiPress> m_addTap;
};

}  // namespace valdora::multiview

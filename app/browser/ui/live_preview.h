// The preview area at the top of the content browser's right pane: a 16:9 box in which the
// chosen entry plays in a small embedded player, with playback controls over the video, the
// cover or a spinner while it starts, and an icon when there is nothing or it failed.
#pragma once

#include <gtkmm.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/browser/live_preview_controller.h"
#include "app/browser/middle_pane_host.h"
#include "engine/aspect_box.h"
#include "engine/net_image.h"

namespace valdora::browser {

class LivePreview : public Gtk::Box, private PreviewEnvironment {
public:
    explicit LivePreview(MiddlePaneHost& host);
    ~LivePreview() override;

    // Starts the preview of `entry`; callers do not wait for it.
    void _playPreview(catalogue::ChannelRecord entry);
    // Draws the area again from the state; cheap when nothing changed.
    void refresh();

    platform::Task<void> closeForScreen() { return m_controller.closeForScreen(); }
    void disposeForScreen() { m_controller.disposeForScreen(); }

    LivePreviewController& controller() { return m_controller; }
    const LivePreviewController& controller() const { return m_controller; }
    // Which of "empty", "error", "cover", "spinner" and "video" is shown.
    std::string shownPage() const;
    // The video view of the preview player, once bound.
    Gtk::Widget* videoView() const;
    // The controls over the video are shown.
    bool controlsShown() const;
    // The elapsed and total time the controls show.
    std::string controlsPosition() const;
    // The spinner over the video shows (opening or buffering).
    bool videoSpinnerShown() const;

    // Options every preview player gets before it starts (tests pass "ao" = "null").
    static void setExtraPlayerOptions(std::vector<std::pair<std::string, std::string>> options);

private:
    std::shared_ptr<media::PlaybackPlayer> createPlayer() override;
    platform::Task<void> sleep(unsigned ms) override;
    platform::Task<void> waitFrame() override;
    bool shown() const override;
    void changed() override;

    void placeVideo();
    void showControls();
    bool updateControls();
    std::string coverUrl() const;

    MiddlePaneHost& m_host;
    LivePreviewController m_controller;
    bool m_disposed = false;

    engine::AspectBox m_frame;
    Gtk::Stack m_pages;
    Gtk::Box m_empty;
    Gtk::Box m_error;
    Gtk::Overlay m_coverPage;
    engine::NetImage m_cover;
    Gtk::DrawingArea m_coverShade;
    Gtk::Spinner m_coverSpinner;
    Gtk::Box m_spinnerPage;
    Gtk::Spinner m_spinner;
    Gtk::Overlay m_videoPage;
    Gtk::Box m_videoBox;
    Gtk::Spinner m_videoSpinner;
    Gtk::Revealer m_controls;
    Gtk::Box m_controlsBox{Gtk::ORIENTATION_VERTICAL};
    Gtk::Scale m_seek{Gtk::ORIENTATION_HORIZONTAL};
    Gtk::Button m_playPause;
    Gtk::VolumeButton m_volume;
    Gtk::Label m_position;
    bool m_updating = false;
    sigc::connection m_hideControls;
    sigc::connection m_ticker;
};

}  // namespace valdora::browser

// The full-screen player: plays one entry of a list at a time on a libmpv player, with the
// video view, the spinner while an entry opens, and the error view with its retry button.
#pragma once

#include <gtkmm.h>

#include <chrono>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/catalogue/channel_record.h"
#include "app/player/playback_controller.h"
#include "engine/navigator.h"

namespace valdora::player {

class FullscreenPlayerScreen : public engine::Screen, private PlaybackEnvironment {
public:
    using CategoryChannels = std::map<std::string, std::vector<catalogue::ChannelRecord>>;

    // `channels` must not be empty and `initialIndex` must lie within it. `startPosition`
    // applies to the first entry only, from 1 s on.
    FullscreenPlayerScreen(std::vector<catalogue::ChannelRecord> channels, int initialIndex,
                           std::optional<std::chrono::milliseconds> startPosition = std::nullopt,
                           std::optional<CategoryChannels> categoryChannels = std::nullopt);
    ~FullscreenPlayerScreen() override;

    void rebuild() override;

    // Ends the screen (the back request of the screen's controls).
    void closePlayerScreen();

    const PlaybackController& controller() const { return *m_controller; }
    PlaybackController& controller() { return *m_controller; }
    // Which of "video", "spinner" and "error" is shown.
    std::string shownPage() const;
    // The error view's detail line and its retry button.
    const Gtk::Label& errorDetailLabel() const { return m_errorDetail; }
    Gtk::Button& tryAgainButton() { return m_tryAgain; }

    // Options every player of this screen gets before it starts (tests pass "ao" = "null").
    static void setExtraPlayerOptions(std::vector<std::pair<std::string, std::string>> options);

protected:
    void on_hierarchy_changed(Gtk::Widget* previousToplevel) override;

private:
    std::shared_ptr<PlaybackPlayer> createPlayer() override;
    platform::Task<void> sleep(unsigned ms) override;
    bool shown() const override;
    void changed() override;
    platform::Task<void> waitFrame() override;
    void popScreen() override;
    platform::Task<bool> isFullScreen() override;
    platform::Task<void> setFullScreen(bool fullScreen) override;

    engine::Navigator* navigator() const;
    void placeVideo();

    std::optional<CategoryChannels> m_categoryChannels;
    std::unique_ptr<PlaybackController> m_controller;
    bool m_started = false;
    bool m_disposed = false;
    sigc::connection m_firstDraw;
    sigc::connection m_afterFirstDraw;
    sigc::connection m_firstOpening;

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
};

}  // namespace valdora::player

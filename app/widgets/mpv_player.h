// One libmpv player: its handle, its video view and its events, created with the safety options
// every player needs.
#pragma once

#include <gtkmm.h>

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/media/playback_controller.h"
#include "app/media/player_config.h"

struct mpv_handle;
struct mpv_event_property;
struct mpv_event_log_message;

namespace valdora::widgets {

// The player state read from libmpv's observed properties.
struct MpvPlayerState {
    bool playing = false;
    double position = 0;
    double duration = 0;
    std::int64_t playlistIndex = -1;
    double volume = 100;
    double rate = 1;
    bool buffering = false;
    double bufferedPosition = 0;
    double bufferingPercent = 0;
    bool completed = false;
    bool idle = true;
    // Display size from "video-params" ("dw", "dh", swapped for a rotation of 90 or 270).
    int videoWidth = 0;
    int videoHeight = 0;
    std::string subText;
    std::string secondarySubText;
    // "track-list", "audio-params", "audio-device", "audio-device-list" as JSON text.
    std::string trackList;
    std::string audioParams;
    double audioBitrate = 0;
    std::string audioDevice;
    std::string audioDeviceList;
};

class MpvPlayer : public media::PlaybackPlayer, public std::enable_shared_from_this<MpvPlayer> {
public:
    using Options = std::vector<std::pair<std::string, std::string>>;

    // A player with the safety options set and `extra` applied, not yet initialised: options
    // go in through setOption(), then initialize() starts it. Throws when libmpv cannot create
    // it.
    static std::shared_ptr<MpvPlayer> createUninitialised(const Options& extra = {});

    // A started player made by the player recipe for `url`, with a demuxer buffer of
    // `demuxerBufferBytes`; `extra` options are set before it starts (tests pass "ao" = "null").
    // Throws when libmpv cannot create it or `url` may not be opened.
    static std::shared_ptr<MpvPlayer> create(std::int64_t demuxerBufferBytes,
                                             const std::string& url, const Options& extra = {});
    ~MpvPlayer() override;
    MpvPlayer(const MpvPlayer&) = delete;
    MpvPlayer& operator=(const MpvPlayer&) = delete;

    bool setOption(const std::string& name, const std::string& value) override;
    // Starts libmpv, requests its error messages and observes the player's properties.
    void initialize() override;
    // Returns whether libmpv accepted the value.
    bool setProperty(const std::string& name, const std::string& value) override;
    bool setPropertyList(const std::string& name, const std::vector<std::string>& items) override;
    void command(const std::vector<std::string>& args) override;
    void setVolume(double volume) override;
    void bindVideo(const media::VideoControllerConfig& config) override;
    double position() const override { return m_state.position; }
    double duration() const override { return m_state.duration; }
    double volume() const override { return m_state.volume; }
    const MpvPlayerState& state() const { return m_state; }
    // The video view once bound, else null.
    Gtk::Widget* videoView() const { return m_video.get(); }

    // Sets "vo", "hwdec" and "vid" and creates the video view; the view belongs to the player
    // and is shown where the caller puts it (under its GTK overlays). Throws without the
    // video-output plug-in.
    Gtk::Widget& attachVideoOutput(const media::VideoControllerConfig& config);

    // Opens `url` by the player recipe's open step. Throws when it may not be opened.
    void open(const std::string& url, bool playing = true);

    platform::Task<std::string> propertyText(std::string name) override;
    platform::Task<void> stop() override;
    platform::Task<void> release() override;

    // The error text of a stream that ended in failure.
    sigc::signal<void, std::string>& signalError() { return m_error; }
    sigc::signal<void>& signalFileLoaded() { return m_fileLoaded; }
    // An observed property changed (its name); state() already holds the new value.
    sigc::signal<void, std::string>& signalPropertyChanged() { return m_propertyChanged; }

private:
    struct EventLink;
    explicit MpvPlayer(mpv_handle* handle);
    static void onWakeup(void* data);
    static int onEventIdle(void* data);
    void drainEvents();
    void onPropertyChange(const mpv_event_property& property);
    void onLogMessage(const mpv_event_log_message& message);

    mpv_handle* m_handle;
    std::shared_ptr<EventLink> m_events;
    std::unique_ptr<Gtk::Widget> m_video;
    sigc::signal<void, std::string> m_error;
    sigc::signal<void> m_fileLoaded;
    sigc::signal<void, std::string> m_propertyChanged;
    MpvPlayerState m_state;
    bool m_initialised = false;
};

}  // namespace valdora::widgets

// One libmpv player: its handle, its video view and its events, created with the safety options
// every player needs.
#pragma once

#include <gtkmm.h>

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/player/player_config.h"

struct mpv_handle;

namespace valdora::player {

class MpvPlayer : public PlayerControl, public std::enable_shared_from_this<MpvPlayer> {
public:
    using Options = std::vector<std::pair<std::string, std::string>>;
    using Headers = std::vector<std::pair<std::string, std::string>>;

    // A player with a demuxer buffer of `demuxerBufferBytes` (forward and backward); `extra`
    // options are applied before it starts (tests pass "ao" = "null"). Throws when libmpv
    // cannot create it.
    static std::shared_ptr<MpvPlayer> create(std::int64_t demuxerBufferBytes,
                                             const Options& extra = {});
    ~MpvPlayer() override;
    MpvPlayer(const MpvPlayer&) = delete;
    MpvPlayer& operator=(const MpvPlayer&) = delete;

    // Returns whether libmpv accepted the value.
    bool setProperty(const std::string& name, const std::string& value);

    // Sets "vo", "hwdec" and "vid" and creates the video view; the view belongs to the player
    // and is shown where the caller puts it (under its GTK overlays). Throws without the
    // video-output plug-in.
    Gtk::Widget& attachVideoOutput(const VideoControllerConfig& config);

    // Opens `url` with the stream User-Agent and `headers` (each one list entry).
    void open(const std::string& url, const Headers& headers = {}, bool paused = false);

    platform::Task<std::string> propertyText(std::string name) override;
    platform::Task<void> stop() override;
    platform::Task<void> release() override;

    // The error text of a stream that ended in failure.
    sigc::signal<void, std::string>& signalError() { return m_error; }
    sigc::signal<void>& signalFileLoaded() { return m_fileLoaded; }

private:
    struct EventLink;
    explicit MpvPlayer(mpv_handle* handle);
    static void onWakeup(void* data);
    static int onEventIdle(void* data);
    void drainEvents();

    mpv_handle* m_handle;
    std::shared_ptr<EventLink> m_events;
    std::unique_ptr<Gtk::Widget> m_video;
    sigc::signal<void, std::string> m_error;
    sigc::signal<void> m_fileLoaded;
};

// Whether libmpv may read local files for `url`: only when it is a local path itself.
[[nodiscard]] bool isLocalMedia(const std::string& url);

}  // namespace valdora::player

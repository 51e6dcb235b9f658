/*
 * Drives one libmpv handle and carries its events over to the GTK main loop. create() sets the
 * options, starts the handle and installs a wakeup callback; open() then sets the per-stream
 * properties and loads a URL. A wakeup only posts an idle through the shared EventLink, and that
 * idle drains the event queue and emits the signals on the main loop. release() and the destructor
 * both cut the link and drop the video view before the handle is destroyed.
 */
#include "app/player/ui/mpv_player.h"

#include <mpv/client.h>

#include <atomic>
#include <stdexcept>
#include <thread>

#include "app/core/app_info.h"
#include "app/core/ui/app_host.h"
#include "engine/plugin_services.h"

namespace valdora::player {

namespace {

// Protocols a remote stream may use for what it opens in turn; "file" is left out so that a
// remote playlist cannot reach local files.
constexpr const char* kRemoteProtocols[] = {
    "http",  "https", "tls",    "tcp",   "udp",  "rtp",  "srtp",   "rtsp", "rtsps",    "rtmp",
    "rtmps", "rtmpt", "rtmpts", "rtmpe", "mmsh", "mmst", "crypto", "data", "httpproxy"};

// Passes the items as a node array, so a comma inside an item stays part of it. The nodes only
// borrow the strings; libmpv copies them during the call. An empty `items` clears the property.
void setStringList(mpv_handle* handle, const char* name, const std::vector<std::string>& items) {
    std::vector<mpv_node> nodes(items.size());
    for (std::size_t i = 0; i < items.size(); ++i) {
        nodes[i].format = MPV_FORMAT_STRING;
        nodes[i].u.string = const_cast<char*>(items[i].c_str());
    }
    mpv_node_list list{static_cast<int>(nodes.size()), nodes.data(), nullptr};
    mpv_node node;
    node.format = MPV_FORMAT_NODE_ARRAY;
    node.u.list = &list;
    mpv_set_property(handle, name, MPV_FORMAT_NODE, &node);
}

// For local media the map has no entries, which clears a whitelist left by an earlier remote open
// on the same handle.
void setLavfOptions(mpv_handle* handle, bool local) {
    std::string whitelist;
    if (!local) {
        for (const char* protocol : kRemoteProtocols) {
            whitelist += whitelist.empty() ? "" : ",";
            whitelist += protocol;
        }
    }
    char key[] = "protocol_whitelist";
    char* keys[] = {key};
    mpv_node value;
    value.format = MPV_FORMAT_STRING;
    value.u.string = whitelist.data();
    mpv_node_list map{local ? 0 : 1, &value, keys};
    mpv_node node;
    node.format = MPV_FORMAT_NODE_MAP;
    node.u.list = &map;
    mpv_set_property(handle, "demuxer-lavf-o", MPV_FORMAT_NODE, &node);
}

}  // namespace

// What libmpv's threads may touch: a flag and one posted idle at a time.
struct MpvPlayer::EventLink : std::enable_shared_from_this<EventLink> {
    // Set from the wakeup callback and cleared on the main loop, hence atomic.
    std::atomic<bool> pending{false};
    // Main loop only; null once the player is released.
    MpvPlayer* player = nullptr;
};

bool isLocalMedia(const std::string& url) {
    return url.find("://") == std::string::npos || url.rfind("file://", 0) == 0;
}

std::shared_ptr<MpvPlayer> MpvPlayer::create(std::int64_t demuxerBufferBytes,
                                             const Options& extra) {
    mpv_handle* handle = mpv_create();
    if (!handle) {
        throw std::runtime_error("mpv_create failed");
    }
    std::string buffer = std::to_string(demuxerBufferBytes);
    const std::pair<const char*, const char*> base[] = {
        // Before anything is loaded, or libmpv opens a window of its own.
        {"vo", "libmpv"},
        {"config", "no"},
        {"load-scripts", "no"},
        {"ytdl", "no"},
        {"input-default-bindings", "no"},
        {"input-vo-keyboard", "no"},
        {"load-unsafe-playlists", "no"},
        // Render calls must not block the main loop.
        {"video-timing-offset", "0"},
        {"demuxer-max-bytes", buffer.c_str()},
        {"demuxer-max-back-bytes", buffer.c_str()},
    };
    for (auto [name, value] : base) {
        mpv_set_option_string(handle, name, value);
    }
    // Applied after the base list, so an extra option of the same name wins.
    for (const auto& [name, value] : extra) {
        mpv_set_option_string(handle, name.c_str(), value.c_str());
    }
    if (mpv_initialize(handle) < 0) {
        mpv_terminate_destroy(handle);
        throw std::runtime_error("mpv_initialize failed");
    }
    std::shared_ptr<MpvPlayer> player(new MpvPlayer(handle));
    // Set before the callback is installed, so the first wakeup already finds a player to drain.
    // The callback holds a raw pointer to the link and has to be removed before m_events goes.
    player->m_events->player = player.get();
    mpv_set_wakeup_callback(handle, &MpvPlayer::onWakeup, player->m_events.get());
    return player;
}

MpvPlayer::MpvPlayer(mpv_handle* handle)
    : m_handle(handle), m_events(std::make_shared<EventLink>()) {}

MpvPlayer::~MpvPlayer() {
    if (!m_handle) {
        return;
    }
    // Not released by its owner: tear down without waiting.
    m_events->player = nullptr;
    if (m_video) {
        if (auto* parent = m_video->get_parent()) {
            parent->remove(*m_video);
        }
        m_video.reset();
    }
    mpv_set_wakeup_callback(m_handle, nullptr, nullptr);
    // The thread takes the handle by value, since this object may be gone by the time it runs.
    std::thread([handle = m_handle] { mpv_terminate_destroy(handle); }).detach();
}

bool MpvPlayer::setProperty(const std::string& name, const std::string& value) {
    return m_handle && mpv_set_property_string(m_handle, name.c_str(), value.c_str()) >= 0;
}

Gtk::Widget& MpvPlayer::attachVideoOutput(const VideoControllerConfig& config) {
    auto output = core::plugin<engine::VideoOutput>(engine::kVideoOutputPlugin);
    if (!output || !m_handle) {
        throw std::runtime_error("no video output");
    }
    setProperty("vo", "libmpv");
    setProperty("hwdec", config.hwdec);
    setProperty("vid", "auto");
    // A second call applies the new "hwdec" but keeps the existing view.
    if (!m_video) {
        m_video = output->createView(m_handle);
    }
    m_video->show();
    return *m_video;
}

// Does nothing once the player is released. The properties are set before "loadfile" so that the
// new stream opens with them; "pause" is written either way, so the previous stream's state does
// not carry over.
void MpvPlayer::open(const std::string& url, const Headers& headers, bool paused) {
    if (!m_handle) {
        return;
    }
    setProperty("user-agent", std::string(core::kStreamUserAgent));
    std::vector<std::string> fields;
    for (const auto& [name, value] : headers) {
        fields.push_back(name + ": " + value);
    }
    setStringList(m_handle, "http-header-fields", fields);
    setLavfOptions(m_handle, isLocalMedia(url));
    setProperty("pause", paused ? "yes" : "no");
    const char* command[] = {"loadfile", url.c_str(), nullptr};
    mpv_command(m_handle, command);
}

platform::Task<std::string> MpvPlayer::propertyText(std::string name) {
    if (!m_handle) {
        throw std::runtime_error("player released");
    }
    char* text = mpv_get_property_string(m_handle, name.c_str());
    if (!text) {
        throw std::runtime_error("property unavailable: " + name);
    }
    std::string value(text);
    mpv_free(text);
    co_return value;
}

platform::Task<void> MpvPlayer::stop() {
    if (!m_handle) {
        throw std::runtime_error("player released");
    }
    const char* command[] = {"stop", nullptr};
    int rc = mpv_command(m_handle, command);
    if (rc < 0) {
        throw std::runtime_error(mpv_error_string(rc));
    }
    co_return;
}

platform::Task<void> MpvPlayer::release() {
    if (!m_handle) {
        co_return;
    }
    // Keeps this object alive over the wait below, even if the caller drops the last reference.
    auto keep = shared_from_this();
    m_events->player = nullptr;
    // Unparenting unrealises the view, which frees the render context with its GL context
    // current; the handle must outlive it.
    if (m_video) {
        if (auto* parent = m_video->get_parent()) {
            parent->remove(*m_video);
        }
        m_video.reset();
    }
    // The member is null before the wait starts, so calls made meanwhile, a second release()
    // included, see a released player.
    mpv_handle* handle = std::exchange(m_handle, nullptr);
    mpv_set_wakeup_callback(handle, nullptr, nullptr);
    // Off the main loop: it waits for libmpv's threads to end.
    co_await platform::onWorker([handle] { mpv_terminate_destroy(handle); });
}

void MpvPlayer::onWakeup(void* data) {
    auto* link = static_cast<EventLink*>(data);
    // If three wakeups come before the idle runs, the first posts it and the other two return
    // here; one drain empties the whole queue.
    if (link->pending.exchange(true)) {
        return;
    }
    // The idle holds its own reference to the link, so the link is still there if the player goes
    // first.
    g_idle_add_full(G_PRIORITY_DEFAULT, &MpvPlayer::onEventIdle,
                    new std::shared_ptr<EventLink>(link->shared_from_this()),
                    [](gpointer p) { delete static_cast<std::shared_ptr<EventLink>*>(p); });
}

int MpvPlayer::onEventIdle(void* data) {
    auto& link = *static_cast<std::shared_ptr<EventLink>*>(data);
    // Cleared before draining, so a wakeup during the drain posts another idle. Cleared
    // afterwards, an event arriving just after the last read could stay in the queue unnoticed.
    link->pending = false;
    if (link->player) {
        link->player->drainEvents();
    }
    return G_SOURCE_REMOVE;
}

void MpvPlayer::drainEvents() {
    // A signal handler may release the player or drop its last reference: `keep` holds the object,
    // and the loop rereads the handle before each wait.
    auto keep = shared_from_this();
    while (m_handle) {
        mpv_event* event = mpv_wait_event(m_handle, 0);
        if (event->event_id == MPV_EVENT_NONE) {
            break;
        }
        if (event->event_id == MPV_EVENT_FILE_LOADED) {
            m_fileLoaded.emit();
        } else if (event->event_id == MPV_EVENT_END_FILE) {
            auto* end = static_cast<mpv_event_end_file*>(event->data);
            // Streams that end normally or through stop() emit nothing here.
            if (end->reason == MPV_END_FILE_REASON_ERROR) {
                m_error.emit(mpv_error_string(end->error));
            }
        }
    }
}

}  // namespace valdora::player

/*
 * Wraps one libmpv handle for use from the GTK main loop. A player is created with its options,
 * then initialised, and from then on libmpv's wakeups are turned into idle callbacks that drain
 * its event queue. Property changes go into a state object first and are then announced through
 * callbacks and signals. Releasing cuts the link to the event callbacks, removes the video view
 * and ends libmpv on a worker. A null handle marks a released player, which the methods check
 * before they use it.
 */
#include "app/widgets/mpv_player.h"

#include <mpv/client.h>

#include <algorithm>
#include <atomic>
#include <climits>
#include <iterator>
#include <stdexcept>
#include <string_view>
#include <thread>
#include <tuple>

#include <nlohmann/json.hpp>

#include "app/media/mpv_node_json.h"
#include "app/media/playback_options.h"
#include "app/media/player_recipe.h"
#include "app/media/player_view_rules.h"
#include "app/widgets/app_host.h"
#include "engine/plugin_services.h"
#include "platform/callback_guard.h"
#include "platform/json_text.h"

namespace valdora::widgets {

namespace {

// Passes the items as separate nodes, so a comma inside one does not split it as it would in a
// single option string. The nodes only borrow the strings' memory, which has to last just for this
// call because libmpv copies the value. No items gives an empty list, which clears the property.
int setStringList(mpv_handle* handle, const char* name, const std::vector<std::string>& items) {
    std::vector<mpv_node> nodes(items.size());
    for (std::size_t i = 0; i < items.size(); ++i) {
        nodes[i].format = MPV_FORMAT_STRING;
        nodes[i].u.string = const_cast<char*>(items[i].c_str());
    }
    mpv_node_list list{static_cast<int>(nodes.size()), nodes.data(), nullptr};
    mpv_node node;
    node.format = MPV_FORMAT_NODE_ARRAY;
    node.u.list = &list;
    return mpv_set_property(handle, name, MPV_FORMAT_NODE, &node);
}

// The observed properties with the format each is read in.
constexpr std::pair<const char*, mpv_format> kObserved[] = {
    {"pause", MPV_FORMAT_FLAG},
    {"time-pos", MPV_FORMAT_DOUBLE},
    {"duration", MPV_FORMAT_DOUBLE},
    {"playlist-playing-pos", MPV_FORMAT_INT64},
    {"volume", MPV_FORMAT_DOUBLE},
    {"speed", MPV_FORMAT_DOUBLE},
    {"core-idle", MPV_FORMAT_FLAG},
    {"paused-for-cache", MPV_FORMAT_FLAG},
    {"demuxer-cache-time", MPV_FORMAT_DOUBLE},
    {"cache-buffering-state", MPV_FORMAT_DOUBLE},
    {"audio-params", MPV_FORMAT_NODE},
    {"audio-bitrate", MPV_FORMAT_DOUBLE},
    {"audio-device", MPV_FORMAT_NODE},
    {"audio-device-list", MPV_FORMAT_NODE},
    {"video-params", MPV_FORMAT_NODE},
    {"track-list", MPV_FORMAT_NODE},
    {"eof-reached", MPV_FORMAT_FLAG},
    {"idle-active", MPV_FORMAT_FLAG},
    {"sub-text", MPV_FORMAT_NODE},
    {"secondary-sub-text", MPV_FORMAT_NODE},
};

// Observed properties copied straight into the state.
constexpr std::pair<std::string_view, double MpvPlayerState::*> kNumberFields[] = {
    {"time-pos", &MpvPlayerState::position},
    {"volume", &MpvPlayerState::volume},
    {"demuxer-cache-time", &MpvPlayerState::bufferedPosition},
    {"cache-buffering-state", &MpvPlayerState::bufferingPercent},
    {"audio-bitrate", &MpvPlayerState::audioBitrate},
};
// A flag that is unavailable is stored as false.
constexpr std::pair<std::string_view, bool MpvPlayerState::*> kFlagFields[] = {
    {"paused-for-cache", &MpvPlayerState::buffering},
    {"eof-reached", &MpvPlayerState::completed},
    {"idle-active", &MpvPlayerState::idle},
};
// Node properties kept as JSON text.
constexpr std::pair<std::string_view, std::string MpvPlayerState::*> kJsonFields[] = {
    {"audio-params", &MpvPlayerState::audioParams},
    {"audio-device", &MpvPlayerState::audioDevice},
    {"audio-device-list", &MpvPlayerState::audioDeviceList},
    {"track-list", &MpvPlayerState::trackList},
};

}  // namespace

// What libmpv's threads may touch: a flag and one posted idle at a time.
struct MpvPlayer::EventLink : std::enable_shared_from_this<EventLink> {
    // Set on libmpv's thread when an idle is posted and cleared on the main loop when that idle
    // runs.
    std::atomic<bool> pending{false};
    // Main loop only; null once the player is released.
    MpvPlayer* player = nullptr;
};

std::shared_ptr<MpvPlayer> MpvPlayer::createUninitialised(const Options& extra) {
    mpv_handle* handle = mpv_create();
    if (!handle) {
        throw std::runtime_error("mpv_create failed");
    }
    const std::pair<const char*, const char*> base[] = {
        // Before anything is loaded, or libmpv opens a window of its own.
        {"vo", "libmpv"},
        {"config", "no"},
        {"load-scripts", "no"},
        // The built-in Lua scripts answer keys and config profiles this player never gives
        // them; each would start a script thread for every stream opened.
        {"load-stats-overlay", "no"},
        {"load-osd-console", "no"},
        {"load-auto-profiles", "no"},
        {"ytdl", "no"},
        {"input-default-bindings", "no"},
        {"input-vo-keyboard", "no"},
        {"load-unsafe-playlists", "no"},
        // Render calls must not block the main loop.
        {"video-timing-offset", "0"},
    };
    // A refused option is passed over here and in the loop below, so a name that the libmpv in use
    // does not know does not stop the player from being created.
    for (auto [name, value] : base) {
        mpv_set_option_string(handle, name, value);
    }
    // Set after the base options, so an extra option of the same name wins.
    for (const auto& [name, value] : extra) {
        mpv_set_option_string(handle, name.c_str(), value.c_str());
    }
    // The player has to be owned by a shared_ptr: release() and drainEvents() call
    // shared_from_this(), which throws without one.
    return std::shared_ptr<MpvPlayer>(new MpvPlayer(handle));
}

std::shared_ptr<MpvPlayer> MpvPlayer::create(std::int64_t demuxerBufferBytes,
                                             const std::string& url, const Options& extra) {
    auto player = createUninitialised(extra);
    // If this throws, the local pointer is the owner and the destructor ends the handle.
    media::configurePlayer(*player, demuxerBufferBytes, media::checkedMediaKind(url));
    return player;
}

// False means that the player is released or that libmpv refused the name or value; nothing is
// thrown.
bool MpvPlayer::setOption(const std::string& name, const std::string& value) {
    return m_handle && mpv_set_option_string(m_handle, name.c_str(), value.c_str()) >= 0;
}

void MpvPlayer::initialize() {
    // Allowed once, and only before release. When mpv_initialize() fails, the flag stays false and
    // nothing is observed.
    if (!m_handle || m_initialised) {
        throw std::runtime_error("mpv player cannot be initialised");
    }
    if (mpv_initialize(m_handle) < 0) {
        throw std::runtime_error("mpv_initialize failed");
    }
    m_initialised = true;
    // Only messages of level "error" and worse are queued, so onLogMessage() never sees warnings.
    mpv_request_log_messages(m_handle, "error");
    for (auto [name, format] : kObserved) {
        // The reply id is 0 for all of them, as onPropertyChange() tells them apart by name.
        mpv_observe_property(m_handle, 0, name, format);
    }
    // Set before the callback is installed, so an idle it posts finds its player. The callback
    // gets a bare pointer, which m_events keeps valid until the callback is taken away again.
    m_events->player = this;
    mpv_set_wakeup_callback(m_handle, &MpvPlayer::onWakeup, m_events.get());
}

MpvPlayer::MpvPlayer(mpv_handle* handle)
    : m_handle(handle), m_events(std::make_shared<EventLink>()) {}

MpvPlayer::~MpvPlayer() {
    // After release() the handle is null and there is nothing left to do.
    if (!m_handle) {
        return;
    }
    // Not released by its owner: tear down without waiting.
    m_events->player = nullptr;
    // The view goes before the handle, in the same order as in release().
    if (m_video) {
        if (auto* parent = m_video->get_parent()) {
            parent->remove(*m_video);
        }
        m_video.reset();
    }
    mpv_set_wakeup_callback(m_handle, nullptr, nullptr);
    // mpv_terminate_destroy() waits for the core to shut down, and a destructor cannot await a
    // worker, so a detached thread does it. It captures the handle alone and never touches the
    // player.
    std::thread([handle = m_handle] { mpv_terminate_destroy(handle); }).detach();
}

bool MpvPlayer::setProperty(const std::string& name, const std::string& value) {
    return m_handle && mpv_set_property_string(m_handle, name.c_str(), value.c_str()) >= 0;
}

bool MpvPlayer::setPropertyList(const std::string& name, const std::vector<std::string>& items) {
    return m_handle && setStringList(m_handle, name.c_str(), items) >= 0;
}

void MpvPlayer::command(const std::vector<std::string>& args) {
    if (!m_handle) {
        throw std::runtime_error("player released");
    }
    // The pointers borrow from the arguments, which outlive this synchronous call; libmpv finds
    // the end of the list by the closing null.
    std::vector<const char*> argv;
    for (const auto& arg : args) {
        argv.push_back(arg.c_str());
    }
    argv.push_back(nullptr);
    int rc = mpv_command(m_handle, argv.data());
    if (rc < 0) {
        throw std::runtime_error(mpv_error_string(rc));
    }
}

void MpvPlayer::setVolume(double volume) {
    // The state is not written here: its volume follows when libmpv reports the change.
    if (m_handle) {
        mpv_set_property(m_handle, "volume", MPV_FORMAT_DOUBLE, &volume);
    }
}

void MpvPlayer::bindVideo(const media::VideoControllerConfig& config) {
    attachVideoOutput(config);
}

// Throws without a video output plugin or after release. The view is created once and returned
// again on later calls, so it can be shown anew with other decoding settings. The player keeps
// hold of it, and the reference is good until release.
Gtk::Widget& MpvPlayer::attachVideoOutput(const media::VideoControllerConfig& config) {
    auto output = widgets::plugin<engine::VideoOutput>(engine::kVideoOutputPlugin);
    if (!output || !m_handle) {
        throw std::runtime_error("no video output");
    }
    setProperty("vo", "libmpv");
    setProperty("hwdec", config.hwdec);
    setProperty("vid", "auto");
    if (!m_video) {
        m_video = output->createView(m_handle);
    }
    m_video->show();
    return *m_video;
}

void MpvPlayer::open(const std::string& url, bool playing) {
    media::openMedia(*this, url, playing);
}

// The name is taken by value because a coroutine copies its parameters into its frame, where a
// reference could dangle.
platform::Task<std::string> MpvPlayer::propertyText(std::string name) {
    if (!m_handle) {
        throw std::runtime_error("player released");
    }
    char* text = mpv_get_property_string(m_handle, name.c_str());
    if (!text) {
        throw std::runtime_error("property unavailable: " + name);
    }
    // Copied before mpv_free(), since libmpv allocated the text and wants it back.
    std::string value = media::mpvText(text);
    mpv_free(text);
    co_return value;
}

platform::Task<void> MpvPlayer::stop() {
    if (!m_handle) {
        throw std::runtime_error("player released");
    }
    const char* stopCommand[] = {"stop", nullptr};
    // Only this command has to succeed; the results of the two that follow are ignored.
    int rc = mpv_command(m_handle, stopCommand);
    if (rc < 0) {
        throw std::runtime_error(mpv_error_string(rc));
    }
    // Nothing stays queued that a later command could start again.
    const char* clearCommand[] = {"playlist-clear", nullptr};
    mpv_command(m_handle, clearCommand);
    const char* noEntryCommand[] = {"playlist-play-index", "none", nullptr};
    mpv_command(m_handle, noEntryCommand);
    co_return;
}

platform::Task<void> MpvPlayer::release() {
    // A second call ends here, because the first one has already taken the handle.
    if (!m_handle) {
        co_return;
    }
    // Keeps the player alive across the await below, even if its owner drops it meanwhile.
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
    // Cleared before the await, so other methods see a released player at once and the destructor
    // does not end the same handle again.
    mpv_handle* handle = std::exchange(m_handle, nullptr);
    mpv_set_wakeup_callback(handle, nullptr, nullptr);
    // Off the main loop: it waits for libmpv's threads to end.
    co_await platform::onWorker([handle] { mpv_terminate_destroy(handle); });
}

// Runs on a thread of libmpv, which forbids calls into its API from here, so it only posts an
// idle. Three wakeups before that idle runs post one: the first finds false and sets true, the
// other two find true and return.
void MpvPlayer::onWakeup(void* data) {
    auto* link = static_cast<EventLink*>(data);
    if (link->pending.exchange(true)) {
        return;
    }
    platform::guarded("mpv wakeup", [link] {
        // The idle owns a shared pointer of its own, deleted by the last argument, so the link
        // outlives a player that goes away first. The priority is above the usual idle one, which
        // puts events ahead of redrawing.
        g_idle_add_full(G_PRIORITY_DEFAULT, &MpvPlayer::onEventIdle,
                        new std::shared_ptr<EventLink>(link->shared_from_this()),
                        [](gpointer p) { delete static_cast<std::shared_ptr<EventLink>*>(p); });
    });
}

int MpvPlayer::onEventIdle(void* data) {
    auto& link = *static_cast<std::shared_ptr<EventLink>*>(data);
    // Cleared before draining: a wakeup during the drain then posts another idle. If it were
    // cleared afterwards, an event arriving just after the last read could lie unnoticed.
    link->pending = false;
    if (link->player) {
        platform::guarded("mpv events", [&link] { link->player->drainEvents(); });
    }
    return G_SOURCE_REMOVE;
}

void MpvPlayer::drainEvents() {
    // A handler called below may drop the last outside reference to the player.
    auto keep = shared_from_this();
    // Checked on each turn, because a handler may release the player and so clear the handle.
    while (m_handle) {
        // A timeout of 0 never blocks the main loop. The event's memory belongs to libmpv and is
        // valid only until the next call.
        mpv_event* event = mpv_wait_event(m_handle, 0);
        if (event->event_id == MPV_EVENT_NONE) {
            break;
        }
        if (event->event_id == MPV_EVENT_FILE_LOADED) {
            m_fileLoaded.emit();
            if (onLoaded) {
                onLoaded();
            }
        } else if (event->event_id == MPV_EVENT_END_FILE) {
            // Per-file settings end with the file.
            setPropertyList("http-header-fields", {});
            // Reset before the handlers run, as one that opens the next file at once would
            // otherwise lose the settings it has just made.
            setProperty("start", "none");
            setProperty("end", "none");
            auto* end = static_cast<mpv_event_end_file*>(event->data);
            // Only failures are reported from here. A normal end is told by "eof-reached" in
            // onPropertyChange(), and a file that was stopped or replaced calls no onEnded.
            if (end->reason == MPV_END_FILE_REASON_ERROR) {
                const std::string error = mpv_error_string(end->error);
                m_error.emit(error);
                if (onEnded) {
                    onEnded(error);
                }
            }
        } else if (event->event_id == MPV_EVENT_PROPERTY_CHANGE) {
            onPropertyChange(*static_cast<mpv_event_property*>(event->data));
        } else if (event->event_id == MPV_EVENT_LOG_MESSAGE) {
            onLogMessage(*static_cast<mpv_event_log_message*>(event->data));
        }
    }
}

void MpvPlayer::onPropertyChange(const mpv_event_property& property) {
    const std::string_view name = property.name;
    // libmpv sends MPV_FORMAT_NONE when a property has no value, for example the position with no
    // file open. Each branch then falls back to a default: 0 for numbers, false for flags, empty
    // for texts.
    const bool present = property.format != MPV_FORMAT_NONE && property.data;
    const auto* node = present && property.format == MPV_FORMAT_NODE
                           ? static_cast<const mpv_node*>(property.data)
                           : nullptr;
    auto flag = [&] { return present && *static_cast<int*>(property.data) != 0; };
    auto number = [&] { return present ? *static_cast<double*>(property.data) : 0.0; };
    // Two properties can change buffering, so the old value is kept and compared once at the end.
    const bool wasBuffering = m_state.buffering;

    if (auto it = std::find_if(std::begin(kNumberFields), std::end(kNumberFields),
                               [&](const auto& field) { return name == field.first; });
        it != std::end(kNumberFields)) {
        m_state.*(it->second) = number();
    } else if (auto it = std::find_if(std::begin(kFlagFields), std::end(kFlagFields),
                                      [&](const auto& field) { return name == field.first; });
               it != std::end(kFlagFields)) {
        // The check works for all the flags in the table: when another one is written, completed
        // stays as it was and nothing is called. The empty text tells a normal end from an error.
        const bool wasCompleted = m_state.completed;
        m_state.*(it->second) = flag();
        // With "keep-open" the player holds the last frame at the end: say so once.
        if (!wasCompleted && m_state.completed && onEnded) {
            onEnded(std::string());
        }
    } else if (auto it = std::find_if(std::begin(kJsonFields), std::end(kJsonFields),
                                      [&](const auto& field) { return name == field.first; });
               it != std::end(kJsonFields)) {
        m_state.*(it->second) = node ? media::mpvNodeJsonText(*node) : std::string();
    } else if (name == "pause") {
        m_state.playing = !flag();
    } else if (name == "duration") {
        // An unknown duration is passed on as 0, so the handler must accept that.
        m_state.duration = number();
        if (onDuration) {
            onDuration(m_state.duration);
        }
    } else if (name == "playlist-playing-pos") {
        // -1 stands for no entry, since 0 is the first one.
        m_state.playlistIndex = present ? *static_cast<std::int64_t*>(property.data) : -1;
    } else if (name == "speed") {
        // Falls back to normal speed, not to the 0 that number() would give.
        m_state.rate = present ? number() : 1.0;
    } else if (name == "core-idle") {
        // A core that is running cannot be waiting for data. The opposite proves nothing, because
        // the core is idle when paused too, so buffering is then left alone.
        if (present && !flag()) {
            m_state.buffering = false;
        }
    } else if (name == "video-params") {
        const nlohmann::json params = node ? media::mpvNodeToJson(*node) : nlohmann::json();
        // A member of another type or out of range reads as 0, like a missing one.
        auto whole = [&](const char* key) {
            // The range is checked before narrowing: 5000000000 is above INT_MAX, 2147483647, and
            // gives 0 instead of a wrapped size.
            const std::int64_t value = platform::json::integerMember(params, key).value_or(0);
            return value < INT_MIN || value > INT_MAX ? 0 : static_cast<int>(value);
        };
        std::tie(m_state.videoWidth, m_state.videoHeight) =
            media::displaySize(whole("dw"), whole("dh"), whole("rotate"));
    } else if (name == "sub-text") {
        m_state.subText = node ? media::mpvNodeText(*node) : "";
    } else if (name == "secondary-sub-text") {
        m_state.secondarySubText = node ? media::mpvNodeText(*node) : "";
    }
    // Called only on a real change: if "core-idle" has already ended the buffering, a later false
    // from "paused-for-cache" is not reported again.
    if (m_state.buffering != wasBuffering && onBuffering) {
        onBuffering(m_state.buffering);
    }
    // Comes last and for every observed property, so listeners read a state that is already up to
    // date.
    m_propertyChanged.emit(std::string(name));
}

void MpvPlayer::onLogMessage(const mpv_event_log_message& message) {
    auto error =
        media::playbackErrorText(media::mpvText(message.prefix), media::mpvText(message.level),
                                 media::mpvText(message.text));
    // playbackErrorText() decides what counts as a playback error; when it yields nothing, the
    // message is dropped.
    if (error && onErrorText) {
        onErrorText(*error);
    }
}

}  // namespace valdora::widgets

// The one way every player is made and opened, the full-screen player's and the preview's
// alike: which addresses may be opened, the option table, and the open step.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "app/media/playback_controller.h"

namespace valdora::media {

enum class MediaKind {
    Remote,  // a network address: libmpv may not read local files for it
    Local,   // a "file://" address or an absolute path
};

// What `url` is, or nothing when it may not be opened: playlist entries come from outside, and
// libmpv's own protocols ("edl://", "av://", "fd://", ...) are not covered by the demuxer's
// protocol whitelist. Remote entries may use the network schemes only (http, https, rtsp(s),
// the rtmp family, mms/mmsh/mmst, udp, rtp, srt and "hls+http(s)"); local ones only "file://"
// and absolute paths. A relative path is neither.
[[nodiscard]] std::optional<MediaKind> mediaKindOf(std::string_view url);

// The kind of `url`; throws with a message for the error view when it may not be opened. Of the
// local addresses only downloaded files (inside the downloads folder) are opened: any other one
// in a stored record (a favourite, a history entry, planted by a restored backup) is refused
// like an address of a hostile playlist.
MediaKind checkedMediaKind(std::string_view url);

// The options before initialisation, initialisation, then the option table in its order, for
// an entry of `kind`; an option libmpv refuses is logged and skipped. Throws when the player
// cannot start.
void configurePlayer(PlaybackPlayer& player, long long bufferBytes, MediaKind kind);

// Opens `url` (checked again) with the stream User-Agent: paused, loaded, playing at once when
// `playing`, at the first playlist entry.
void openMedia(PlaybackPlayer& player, const std::string& url, bool playing);

}  // namespace valdora::media

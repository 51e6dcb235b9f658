/*
 * Decides which addresses may be played and drives a player from creation to the loaded entry.
 * checkedMediaKind gives the kind that configurePlayer needs for its option table, and openMedia
 * then loads the address. Configuring has to come first, since it initialises the player, and
 * openMedia checks the address again before it touches the player.
 */
#include "app/media/player_recipe.h"

#include <glib.h>

#include <algorithm>
#include <memory>
#include <stdexcept>

#include "app/base/app_info.h"
#include "app/media/downloads_listing.h"
#include "app/media/playback_options.h"
#include "platform/log.h"
#include "platform/text.h"

namespace valdora::media {

namespace {

constexpr std::string_view kNetworkSchemes[] = {
    "http",   "https", "rtsp", "rtsps", "rtmp", "rtmps", "rtmpt", "rtmpts",   "rtmpe",
    "rtmpte", "mms",   "mmsh", "mmst",  "udp",  "rtp",   "srt",   "hls+http", "hls+https"};

// Whether a local address names a downloaded file: a "file://" address without a host, or an
// absolute path, inside the downloads folder.
bool isDownloadedFile(std::string_view url) {
    // A plain path is taken as it stands, while g_filename_from_uri below undoes percent escapes,
    // so that the folder check sees the real file name.
    if (url.starts_with('/')) {
        return media::insideDownloadFolder(std::string(url));
    }
    gchar* host = nullptr;
    std::unique_ptr<gchar, decltype(&g_free)> path(
        g_filename_from_uri(std::string(url).c_str(), &host, nullptr), &g_free);
    // Has to be read before `host` is freed. A malformed address leaves `path` null, which the
    // return below refuses.
    const bool onThisMachine = host == nullptr || *host == '\0';
    g_free(host);
    return path && onThisMachine && media::insideDownloadFolder(path.get());
}

}  // namespace

std::optional<MediaKind> mediaKindOf(std::string_view url) {
    // The mark is looked for before the leading slash, so an absolute path that contains "://" is
    // judged by the text in front of it and gets no kind.
    const std::size_t mark = url.find("://");
    if (mark == std::string_view::npos) {
        if (url.starts_with('/')) {
            return MediaKind::Local;
        }
        return std::nullopt;
    }
    // Lower case makes "HTTP" and "http" the same scheme; the whole text before the mark must
    // match, so "hls+http" needs its own entry in the table.
    const std::string scheme = platform::text::toLower(url.substr(0, mark));
    if (scheme == "file") {
        return MediaKind::Local;
    }
    if (std::find(std::begin(kNetworkSchemes), std::end(kNetworkSchemes), scheme) !=
        std::end(kNetworkSchemes)) {
        return MediaKind::Remote;
    }
    return std::nullopt;
}

MediaKind checkedMediaKind(std::string_view url) {
    const std::optional<MediaKind> kind = mediaKindOf(url);
    // A network scheme is enough for a remote address; a local one must also lie inside the
    // downloads folder.
    if (kind == MediaKind::Remote || (kind == MediaKind::Local && isDownloadedFile(url))) {
        return *kind;
    }
    // Only the scheme is named: the rest of the address may hold credentials.
    const std::size_t mark = url.find("://");
    std::string shown = mark != std::string_view::npos
                            ? platform::text::cutWithEllipsis(url.substr(0, mark), 16) + "://"
                        : url.starts_with('/') ? std::string("yerel yol")
                                               : std::string("göreli yol");
    throw std::runtime_error("Bu adres oynatılamaz: desteklenmeyen adres türü (" + shown + ")");
}

void configurePlayer(PlaybackPlayer& player, long long bufferBytes, MediaKind kind) {
    auto apply = [](bool accepted, const std::string& name) {
        if (!accepted) {
            platform::log("[Video] mpv seçeneği atlandı: " + name);
        }
    };
    for (const auto& [name, value] : playerOptionsBeforeInit()) {
        apply(player.setOption(name, value), name);
    }
    // A failure here is not caught, unlike a refused option, which only costs a log line with its
    // name.
    player.initialize();
    for (const auto& [name, value] :
         playerOptionsAfterInit(bufferBytes, kind == MediaKind::Local)) {
        apply(player.setProperty(name, value), name);
    }
}

void openMedia(PlaybackPlayer& player, const std::string& url, bool playing) {
    (void)checkedMediaKind(url);
    player.setProperty("pause", "yes");
    // One list entry: the User-Agent holds commas, which a plain text value would split.
    player.setPropertyList("http-header-fields",
                           {"User-Agent: " + std::string(base::kStreamUserAgent)});
    // "append" only queues the entry. Playback starts when "playlist-pos" is set at the end, and
    // by then the headers and the wanted pause state are in place, so an entry that should stay
    // paused does not start to run.
    player.command({"loadfile", url, "append"});
    if (playing) {
        player.setProperty("pause", "no");
    }
    player.setProperty("playlist-pos", "0");
}

}  // namespace valdora::media

// The libmpv configuration of a full-screen player, the filter that picks the log messages a
// player reacts to, and small text helpers of the playback path.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace valdora::media {

// Settings the playback reads: the volume of the last player (0..1) and whether an entry plays
// as soon as it is opened.
inline constexpr std::string_view kLastVolumeKey = "last_volume";
inline constexpr std::string_view kAutoPlayKey = "auto_play";

using OptionList = std::vector<std::pair<std::string, std::string>>;

// The value of "title"; never shown.
inline constexpr std::string_view kPlayerTitle = "Valdora IPTV Player";

// Options set before libmpv is initialised.
[[nodiscard]] OptionList playerOptionsBeforeInit();

// Options set after initialisation, in the order they are applied. `localMedia` lets the
// demuxer open local files; a remote entry never gets "file" in its protocol whitelist, so a
// remote playlist cannot make libmpv read local files.
[[nodiscard]] OptionList playerOptionsAfterInit(long long demuxerBufferBytes, bool localMedia);

// The "demuxer-lavf-o" value for an entry.
[[nodiscard]] std::string lavfOptions(bool localMedia);

// The trimmed text of a libmpv log message that counts as a playback error: level "error" or
// "fatal" from the modules "file", "vd", "ad", "cplayer" and "stream", or from "ffmpeg" when
// the text begins "tcp:". Nothing for any other message.
[[nodiscard]] std::optional<std::string> playbackErrorText(std::string_view prefix,
                                                           std::string_view level,
                                                           std::string_view text);

// libmpv's report that no audio output could be opened: the picture still plays, so it is
// logged and never shown as a playback error.
[[nodiscard]] bool isAudioDeviceFailure(std::string_view error);

// The error text as the error view shows it: every "http://" or "https://" address up to the
// next white space removed, then trimmed.
[[nodiscard]] std::string errorDetailText(std::string_view message);

// A seek target in seconds with four decimals, locale-free ("12.5000").
[[nodiscard]] std::string seekTargetText(double seconds);

// An absolute seek target kept at 0 or above and, when the duration is known (above 0), at
// most the duration.
[[nodiscard]] double clampSeekTarget(double target, double duration);

// Whether a stream of `type` that reached its end at `position` of `duration` seconds broke
// off: a live stream, one without a known duration, or a movie or episode more than a few
// seconds short of its end. Only a movie or episode played to its end is complete.
[[nodiscard]] bool streamEndIsFailure(std::string_view type, double position, double duration);

// How a player's error view takes what libmpv reports: the full-screen player and the preview
// read every report through these, so both show a failure for the same reasons.
enum class StreamReport {
    Harmless,    // the picture plays on: a missing sound device, a seek that failed
    Completed,   // a movie or episode played to its end; its last frame stays
    CodecError,  // the decoder failed; another decoding mode may still play it
    Failed,      // the stream failed
};

// An error text: a log error (playbackErrorText) or the end-of-file error.
[[nodiscard]] StreamReport classifyStreamError(std::string_view error);

// The stream of an entry of `type` ended: with libmpv's `error` text, or, with none, at
// `position` of `duration` seconds.
[[nodiscard]] StreamReport classifyStreamEnd(std::string_view error, std::string_view type,
                                             double position, double duration);

}  // namespace valdora::media

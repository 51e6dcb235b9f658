/*
 * Builds the option tables a libmpv player is set up with, and interprets what the player reports
 * while it runs. A log message passes first through playbackErrorText, and what remains can be
 * sorted by classifyStreamError; the end of a stream goes to classifyStreamEnd, which looks at the
 * position only when there is no error text. The functions keep no state, so the result depends on
 * the arguments alone.
 */
#include "app/media/playback_options.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "app/media/playback_history.h"
#include "platform/text.h"

namespace valdora::media {

namespace {

constexpr std::string_view kRemoteProtocols[] = {"udp",  "rtp",  "tcp",   "tls",
                                                 "data", "http", "https", "crypto"};

constexpr std::string_view kErrorModules[] = {"file", "vd", "ad", "cplayer", "stream"};

// Compares plain characters, so the locale plays no part and the bytes of a multi-byte UTF-8
// character are never taken as blank.
bool isBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

}  // namespace

OptionList playerOptionsBeforeInit() {
    return {{"vid", "no"}};
}

std::string lavfOptions(bool localMedia) {
    std::string protocols;
    for (std::string_view protocol : kRemoteProtocols) {
        if (!protocols.empty()) {
            protocols += ',';
        }
        protocols += protocol;
        // "file" takes its place in the list after "data" for a local entry.
        if (localMedia && protocol == "data") {
            protocols += ",file";
        }
    }
    // The whitelist itself holds commas, which also separate the options here, so the brackets
    // keep it together as one value. A local entry gets
    // "udp,rtp,tcp,tls,data,file,http,https,crypto" between them.
    return "seg_max_retry=5,strict=experimental,allowed_extensions=ALL,protocol_whitelist=[" +
           protocols + "]";
}

OptionList playerOptionsAfterInit(long long demuxerBufferBytes, bool localMedia) {
    std::string buffer = std::to_string(demuxerBufferBytes);
    // "pause" holds a loaded entry until it is released, and "keep-open" keeps the last frame at
    // the end instead of closing the file. The same byte count limits the data read ahead and the
    // data kept behind, so together they may take twice that amount. With both subtitle
    // visibilities off libmpv draws no subtitles, while their text can still be read as
    // properties.
    return {
        {"idle", "yes"},
        {"pause", "yes"},
        {"keep-open", "yes"},
        {"audio-display", "no"},
        {"network-timeout", "5"},
        {"scale", "bilinear"},
        {"dscale", "bilinear"},
        {"dither", "no"},
        {"cache", "yes"},
        {"cache-on-disk", "yes"},
        {"hr-seek", "yes"},
        {"hr-seek-framedrop", "no"},
        {"correct-downscaling", "no"},
        {"linear-downscaling", "no"},
        {"sigmoid-upscaling", "no"},
        {"hdr-compute-peak", "no"},
        {"subs-fallback", "yes"},
        {"subs-with-matching-audio", "yes"},
        {"osc", "no"},
        {"osd-level", "0"},
        {"title", std::string(kPlayerTitle)},
        {"demuxer-max-bytes", buffer},
        {"demuxer-max-back-bytes", buffer},
        {"vo", "null"},
        {"demuxer-lavf-o", lavfOptions(localMedia)},
        {"sub-ass", "no"},
        {"sub-visibility", "no"},
        {"secondary-sub-visibility", "no"},
    };
}

std::optional<std::string> playbackErrorText(std::string_view prefix, std::string_view level,
                                             std::string_view text) {
    if (level != "error" && level != "fatal") {
        return std::nullopt;
    }
    std::string trimmed = platform::text::trim(text);
    bool wanted = std::find(std::begin(kErrorModules), std::end(kErrorModules), prefix) !=
                  std::end(kErrorModules);
    // Of the "ffmpeg" messages only those on the TCP connection count; other errors of that module
    // are dropped even at level "fatal".
    if (!wanted && prefix == "ffmpeg") {
        wanted = trimmed.starts_with("tcp:");
    }
    if (!wanted) {
        return std::nullopt;
    }
    return trimmed;
}

bool isAudioDeviceFailure(std::string_view error) {
    return error.find("Could not open/initialize audio device") != std::string_view::npos;
}

std::string errorDetailText(std::string_view message) {
    std::string out;
    std::size_t i = 0;
    while (i < message.size()) {
        std::string_view rest = message.substr(i);
        std::size_t schemeLength =
            rest.starts_with("https://") ? 8 : (rest.starts_with("http://") ? 7 : 0);
        // An address needs at least one character after the scheme.
        if (schemeLength > 0 && schemeLength < rest.size() && !isBlank(rest[schemeLength])) {
            // Skips the scheme and everything up to the next blank. The blank itself is copied in
            // a later round, so the words on either side of the address do not run together.
            i += schemeLength;
            while (i < message.size() && !isBlank(message[i])) {
                ++i;
            }
            continue;
        }
        out += message[i++];
    }
    return platform::text::trim(out);
}

std::string seekTargetText(double seconds) {
    char buffer[64];
    auto result =
        std::to_chars(buffer, buffer + sizeof buffer, seconds, std::chars_format::fixed, 4);
    return std::string(buffer, result.ptr);
}

double clampSeekTarget(double target, double duration) {
    // NaN compares false with everything and would pass both range checks, so it is caught here;
    // infinity also becomes 0, not the duration. With a duration of 100, a target of 130 gives
    // 100; with a duration of 0 it stays 130.
    if (!std::isfinite(target) || target < 0) {
        target = 0;
    }
    if (duration > 0 && target > duration) {
        target = duration;
    }
    return target;
}

bool streamEndIsFailure(std::string_view type, double position, double duration) {
    // libmpv stops a little short of the reported duration at the end of many files.
    constexpr double kEndTolerance = 3.0;
    // Written as a negated comparison so that a NaN duration counts as unknown too. For a movie of
    // 100 seconds, an end at 97 is complete and one at 96.9 is a failure.
    if (!isResumableType(type) || !(duration > 0) || !std::isfinite(position)) {
        return true;
    }
    return position < duration - kEndTolerance;
}

StreamReport classifyStreamError(std::string_view error) {
    auto has = [&](std::string_view part) { return error.find(part) != std::string_view::npos; };
    // The order of the tests decides when a text matches several: the audio device report comes
    // before the codec test, and a text with both "codec" and "seek" is a codec error.
    if (isAudioDeviceFailure(error)) {
        return StreamReport::Harmless;
    }
    if (has("codec") || has("Codec")) {
        return StreamReport::CodecError;
    }
    if (has("seek") || has("Seek")) {
        return StreamReport::Harmless;
    }
    return StreamReport::Failed;
}

StreamReport classifyStreamEnd(std::string_view error, std::string_view type, double position,
                               double duration) {
    // An error text outweighs the position: a movie that reached its full duration is still judged
    // by the text, and can come out as Harmless, CodecError or Failed.
    if (!error.empty()) {
        return classifyStreamError(error);
    }
    return streamEndIsFailure(type, position, duration) ? StreamReport::Failed
                                                        : StreamReport::Completed;
}

}  // namespace valdora::media

// Builders of small XMLTV documents and gzip/zlib bodies for the guide tests.
#pragma once

#include <glib.h>
#include <zlib.h>

#include <chrono>
#include <cstdint>
#include <ctime>
#include <stdexcept>
#include <string>

namespace valdora::guide::testing {

using Clock = std::chrono::system_clock;

// The cast truncates toward zero, so an instant before 1970 with a fraction rounds up to the later
// second.
inline std::int64_t toSeconds(Clock::time_point t) {
    return std::chrono::duration_cast<std::chrono::seconds>(t.time_since_epoch()).count();
}

// The seconds are converted to the clock's own tick, so the value must lie within the clock's
// range or the conversion overflows.
inline Clock::time_point fromSeconds(std::int64_t s) {
    return Clock::time_point(std::chrono::seconds(s));
}

// An instant given in UTC parts (computed by GLib, independently of the parser).
inline Clock::time_point utc(int y, int mo, int d, int h, int mi, int s) {
    // GLib returns null for parts that form no real date, so callers must pass a valid one. The
    // reference is released once the seconds are read.
    GDateTime* dt = g_date_time_new_utc(y, mo, d, h, mi, s);
    std::int64_t secs = g_date_time_to_unix(dt);
    g_date_time_unref(dt);
    return fromSeconds(secs);
}

// "YYYYmmddHHMMSS +0000".
inline std::string xmltvTime(Clock::time_point t) {
    std::time_t secs = Clock::to_time_t(t);
    std::tm parts{};
    gmtime_r(&secs, &parts);
    // A four-digit year gives 20 characters and the terminator, which fits.
    char text[32];
    std::strftime(text, sizeof text, "%Y%m%d%H%M%S +0000", &parts);
    return text;
}

// Channel, title and `extra` are inserted without escaping, so callers can pass markup and must
// write "&amp;" for a plain ampersand. A stop before the start is not rejected.
inline std::string programme(const std::string& channel, Clock::time_point start,
                             Clock::time_point stop, const std::string& title,
                             const std::string& extra = "") {
    return "<programme start=\"" + xmltvTime(start) + "\" stop=\"" + xmltvTime(stop) +
           "\" channel=\"" + channel + "\"><title lang=\"tr\">" + title + "</title>" + extra +
           "</programme>\n";
}

inline std::string document(const std::string& body) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<tv generator-info-name=\"test\">\n"
           "<channel id=\"c1\"><display-name>One</display-name></channel>\n" +
           body + "</tv>\n";
}

// `windowBits` 15 + 16 for gzip, 15 for zlib.
inline std::string deflateWith(const std::string& data, int windowBits) {
    // Zeroed allocator fields make zlib use its default ones.
    z_stream zs{};
    if (deflateInit2(&zs, Z_BEST_SPEED, Z_DEFLATED, windowBits, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
        throw std::runtime_error("deflateInit2");
    }
    // The bound is asked for after initialisation, as it depends on the stream's settings. With
    // that much room a single Z_FINISH call completes the stream.
    std::string out(deflateBound(&zs, static_cast<uLong>(data.size())), '\0');
    zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    zs.avail_in = static_cast<uInt>(data.size());
    zs.next_out = reinterpret_cast<Bytef*>(out.data());
    zs.avail_out = static_cast<uInt>(out.size());
    int rc = deflate(&zs, Z_FINISH);
    out.resize(zs.total_out);
    // Frees the stream's state before the result is checked, so the throw below leaks nothing.
    deflateEnd(&zs);
    if (rc != Z_STREAM_END) {
        throw std::runtime_error("deflate");
    }
    return out;
}

inline std::string gzipOf(const std::string& data) {
    return deflateWith(data, 15 + 16);
}
inline std::string zlibOf(const std::string& data) {
    return deflateWith(data, 15);
}

}  // namespace valdora::guide::testing

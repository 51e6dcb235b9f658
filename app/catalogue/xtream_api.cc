/*
 * Joins the parts of panel request and stream addresses as plain text, without checking them or
 * touching the network. Request addresses grow in layers: xtreamApiUrl adds the encoded login,
 * xtreamActionUrl appends an action to that, and xtreamSeriesInfoUrl a series id. Stream addresses
 * share streamPath instead, which inserts the login as it is. The server should come without a
 * trailing slash, since the builders add their own.
 */
#include "app/catalogue/xtream_api.h"

#include <string>

namespace valdora::catalogue {

namespace {

// Plain range tests do not depend on the locale, and bytes from 80 up fall outside them, so a
// non-ASCII character is encoded byte by byte.
bool isUnreserved(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '.' || c == '_' || c == '~';
}

std::string credentialQuery(std::string_view username, std::string_view password) {
    return "?username=" + percentEncodeQueryValue(username) +
           "&password=" + percentEncodeQueryValue(password);
}

std::string streamPath(std::string_view server, std::string_view kind, std::string_view username,
                       std::string_view password) {
    // Ends with a slash, ready for the id: kind "live", user "u" and password "p" give
    // server/live/u/p/.
    std::string url(server);
    url += '/';
    url += kind;
    url += '/';
    url += username;
    url += '/';
    url += password;
    url += '/';
    return url;
}

}  // namespace

std::string percentEncodeQueryValue(std::string_view value) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(value.size());
    for (char ch : value) {
        // Without the cast, a byte from 80 up could be negative and index kHex out of range.
        auto c = static_cast<unsigned char>(ch);
        if (isUnreserved(c)) {
            out += ch;
        } else {
            out += '%';
            // High half first: "&" is byte 26 and becomes %26, while "ö" is C3 B6 and becomes
            // %C3%B6.
            out += kHex[c >> 4];
            out += kHex[c & 0x0F];
        }
    }
    return out;
}

std::string xtreamApiUrl(std::string_view server, std::string_view username,
                         std::string_view password) {
    return std::string(server) + "/player_api.php" + credentialQuery(username, password);
}

std::string xtreamActionUrl(std::string_view server, std::string_view username,
                            std::string_view password, std::string_view action) {
    // The action goes in unencoded, so it must already be fit for a query, as the kAction
    // constants are.
    return xtreamApiUrl(server, username, password) + "&action=" + std::string(action);
}

std::string xtreamSeriesInfoUrl(std::string_view server, std::string_view username,
                                std::string_view password, std::string_view seriesId) {
    // The id is encoded, so an "&" inside it cannot start another parameter.
    return xtreamActionUrl(server, username, password, "get_series_info") +
           "&series_id=" + percentEncodeQueryValue(seriesId);
}

std::string xtreamGuideUrl(std::string_view server, std::string_view username,
                           std::string_view password) {
    return std::string(server) + "/xmltv.php" + credentialQuery(username, password);
}

std::string xtreamLiveStreamUrl(std::string_view server, std::string_view username,
                                std::string_view password, std::string_view streamId) {
    return streamPath(server, "live", username, password) + std::string(streamId) + ".ts";
}

std::string xtreamMovieStreamUrl(std::string_view server, std::string_view username,
                                 std::string_view password, std::string_view streamId,
                                 std::string_view extension) {
    return streamPath(server, "movie", username, password) + std::string(streamId) + "." +
           std::string(extension);
}

std::string xtreamSeriesStreamUrl(std::string_view server, std::string_view username,
                                  std::string_view password, std::string_view episodeId,
                                  std::string_view extension) {
    return streamPath(server, "series", username, password) + std::string(episodeId) + "." +
           std::string(extension.empty() ? std::string_view("mp4") : extension);
}

}  // namespace valdora::catalogue

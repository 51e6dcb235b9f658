// Request addresses of an Xtream-codes panel, and the stream addresses built from its answers.
#pragma once

#include <string>
#include <string_view>

namespace valdora::catalogue {

// Percent-encodes everything but the unreserved characters (letters, digits, "-", ".", "_",
// "~"), so a user name or password holding "&", "=", "#" or "+" stays one query value.
[[nodiscard]] std::string percentEncodeQueryValue(std::string_view value);

// server + "/player_api.php?username=" + user + "&password=" + password, both encoded. Alone it
// is the account request, answered with "user_info".
[[nodiscard]] std::string xtreamApiUrl(std::string_view server, std::string_view username,
                                       std::string_view password);

// Actions of the panel interface.
inline constexpr std::string_view kActionLiveCategories = "get_live_categories";
inline constexpr std::string_view kActionVodCategories = "get_vod_categories";
inline constexpr std::string_view kActionSeriesCategories = "get_series_categories";
inline constexpr std::string_view kActionLiveStreams = "get_live_streams";
inline constexpr std::string_view kActionVodStreams = "get_vod_streams";
inline constexpr std::string_view kActionSeries = "get_series";

// xtreamApiUrl + "&action=" + action.
[[nodiscard]] std::string xtreamActionUrl(std::string_view server, std::string_view username,
                                          std::string_view password, std::string_view action);

// xtreamApiUrl + "&action=get_series_info&series_id=" + id.
[[nodiscard]] std::string xtreamSeriesInfoUrl(std::string_view server, std::string_view username,
                                              std::string_view password, std::string_view seriesId);

// server + "/xmltv.php?username=" + user + "&password=" + password, both encoded.
[[nodiscard]] std::string xtreamGuideUrl(std::string_view server, std::string_view username,
                                         std::string_view password);

// Stream addresses, exactly as the panel names them: they are hashed and stored, so user name
// and password go in unencoded.
// server/live/user/password/streamId.ts
[[nodiscard]] std::string xtreamLiveStreamUrl(std::string_view server, std::string_view username,
                                              std::string_view password, std::string_view streamId);
// server/movie/user/password/streamId.extension
[[nodiscard]] std::string xtreamMovieStreamUrl(std::string_view server, std::string_view username,
                                               std::string_view password, std::string_view streamId,
                                               std::string_view extension);
// server/series/user/password/episodeId.extension ("mp4" when the extension is empty)
[[nodiscard]] std::string xtreamSeriesStreamUrl(std::string_view server, std::string_view username,
                                                std::string_view password,
                                                std::string_view episodeId,
                                                std::string_view extension);

}  // namespace valdora::catalogue

// Panel request addresses and the stream addresses built from panel answers.
#include <gtest/gtest.h>

#include <string>

#include "app/catalogue/xtream_api.h"

namespace valdora::catalogue {
namespace {

// The address is already built when the row is initialised, so the loop only compares two strings.
struct UrlCase {
    const char* name;
    std::string actual;
    std::string expected;
};

// Credentials are percent-encoded as UTF-8 bytes: ü becomes %C3%BC, and a space becomes %20 rather
// than +. Letters, digits and the marks . - _ ~ stay. The password "p&action=x#=+%" turns into
// p%26action%3Dx%23%3D%2B%25, so it cannot add an action of its own to the request.
TEST(XtreamApi, RequestAddresses) {
    const std::string s = "http://panel.example:8080";
    // The plain account request carries no action. The others add it after the credentials, and
    // series info puts series_id after that. The guide has its own script, xmltv.php, with the
    // same two parameters.
    const UrlCase cases[] = {
        {"account", xtreamApiUrl(s, "ali", "gizli"),
         s + "/player_api.php?username=ali&password=gizli"},
        {"live categories", xtreamActionUrl(s, "ali", "gizli", kActionLiveCategories),
         s + "/player_api.php?username=ali&password=gizli&action=get_live_categories"},
        {"vod categories", xtreamActionUrl(s, "ali", "gizli", kActionVodCategories),
         s + "/player_api.php?username=ali&password=gizli&action=get_vod_categories"},
        {"series categories", xtreamActionUrl(s, "ali", "gizli", kActionSeriesCategories),
         s + "/player_api.php?username=ali&password=gizli&action=get_series_categories"},
        {"live streams", xtreamActionUrl(s, "ali", "gizli", kActionLiveStreams),
         s + "/player_api.php?username=ali&password=gizli&action=get_live_streams"},
        {"vod streams", xtreamActionUrl(s, "ali", "gizli", kActionVodStreams),
         s + "/player_api.php?username=ali&password=gizli&action=get_vod_streams"},
        {"series", xtreamActionUrl(s, "ali", "gizli", kActionSeries),
         s + "/player_api.php?username=ali&password=gizli&action=get_series"},
        {"series info", xtreamSeriesInfoUrl(s, "ali", "gizli", "42"),
         s + "/player_api.php?username=ali&password=gizli&action=get_series_info&series_id=42"},
        {"guide", xtreamGuideUrl(s, "ali", "gizli"), s + "/xmltv.php?username=ali&password=gizli"},
        // Ordinary punctuation of user names survives; query syntax cannot leak in.
        {"unreserved characters stay", xtreamApiUrl(s, "a.b-c_d~1", "X9"),
         s + "/player_api.php?username=a.b-c_d~1&password=X9"},
        {"query syntax is encoded", xtreamApiUrl(s, "ali veli", "p&action=x#=+%"),
         s + "/player_api.php?username=ali%20veli&password=p%26action%3Dx%23%3D%2B%25"},
        {"non-ASCII is encoded as UTF-8", xtreamGuideUrl(s, "şule", "ü"),
         s + "/xmltv.php?username=%C5%9Fule&password=%C3%BC"},
    };
    for (const auto& c : cases) {
        // The row's name goes into the message because several addresses differ only in their last
        // parameter.
        EXPECT_EQ(c.actual, c.expected) << c.name;
    }
}

// Stream addresses are hashed into stored keys, so they keep the credentials as typed.
TEST(XtreamApi, StreamAddressesKeepCredentialsAsTyped) {
    // The server is put in front unchanged, so its port stays in the address.
    const std::string s = "http://panel.example:8080";
    // Live addresses end in .ts, while movies and episodes take the extension they are given; an
    // empty one for an episode becomes mp4. The last row holds a space and an & that must come
    // through untouched: encoding them would change the address, and with it the hash and the
    // stored key.
    const UrlCase cases[] = {
        {"live", xtreamLiveStreamUrl(s, "ali", "gizli", "101"), s + "/live/ali/gizli/101.ts"},
        {"movie", xtreamMovieStreamUrl(s, "ali", "gizli", "55", "mkv"),
         s + "/movie/ali/gizli/55.mkv"},
        {"episode", xtreamSeriesStreamUrl(s, "ali", "gizli", "9001", "avi"),
         s + "/series/ali/gizli/9001.avi"},
        {"episode without extension", xtreamSeriesStreamUrl(s, "ali", "gizli", "9001", ""),
         s + "/series/ali/gizli/9001.mp4"},
        {"special characters unencoded", xtreamLiveStreamUrl(s, "a b", "p&q", "7"),
         s + "/live/a b/p&q/7.ts"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.actual, c.expected) << c.name;
    }
}

}  // namespace
}  // namespace valdora::catalogue

// Credentials must never reach a log line or an error shown on screen.
#include <gtest/gtest.h>

#include <string>

#include "app/base/log_sanitiser.h"

namespace valdora::base {
namespace {

struct MaskCase {
    const char* name;
    std::string text;
    std::string expected;
};

TEST(SanitizeUrlForLog, MasksCredentialsAndKeepsTheRest) {
    const MaskCase cases[] = {
        {"no address", "Bağlantı zaman aşımına uğradı", "Bağlantı zaman aşımına uğradı"},
        {"address without credentials", "GET https://cdn.example/list.m3u failed",
         "GET https://cdn.example/list.m3u failed"},
        {"panel query keeps the action",
         "HTTP 500: http://panel.example:8080/player_api.php?username=ali&password=gizli"
         "&action=get_vod_streams",
         "HTTP 500: http://panel.example:8080/player_api.php?username=***&password=***"
         "&action=get_vod_streams"},
        {"guide query ends at a blank", "xmltv http://h/xmltv.php?username=a&password=b failed",
         "xmltv http://h/xmltv.php?username=***&password=*** failed"},
        {"movie path, words after it stay",
         "Oynatılamadı http://h/movie/ali/gizli/55.mkv dosya bulunamadı",
         "Oynatılamadı http://h/movie/***/***//55.mkv dosya bulunamadı"},
        {"live path with port", "http://h:8080/live/ali/gizli/123.ts",
         "http://h:8080/live/***/***//123.ts"},
        {"series path over https", "https://h/series/ali/gizli/9001.mp4",
         "https://h/series/***/***//9001.mp4"},
        {"short path after the host", "http://h:8080/ali/gizli/123", "http://h:8080/***/***//123"},
        {"every address of a line",
         "slot 1 http://a/live/u1/p1/1.ts, slot 2 https://b:8443/movie/u2/p2/2.mkv, "
         "slot 3 http://c/u3/p3/3",
         "slot 1 http://a/live/***/***//1.ts, slot 2 https://b:8443/movie/***/***//2.mkv, "
         "slot 3 http://c/***/***//3"},
        {"every line", "http://a/live/u/p/1.ts\nhttp://b/player_api.php?username=u&password=p",
         "http://a/live/***/***//1.ts\nhttp://b/player_api.php?username=***&password=***"},
        {"profile address form", "Profil açılamadı: xtream://http://h:8080:::ali:::gizli (hata)",
         "Profil açılamadı: xtream://http://h:8080:::***:::*** (hata)"},
        {"credentials in the authority", "rtsp://ali:gizli@cam.local:554/stream kapandı",
         "rtsp://***:***@cam.local:554/stream kapandı"},
        {"bytes that are not UTF-8 pass through", "\xff\xfe http://h/live/u/p/1.ts \xc3",
         "\xff\xfe http://h/live/***/***//1.ts \xc3"},
        {"upper-case scheme", "HTTP://h/live/u/p/1.ts", "HTTP://h/live/***/***//1.ts"},
        {"mixed-case path word", "Https://h/Movie/u/p/2.mkv", "Https://h/Movie/***/***//2.mkv"},
        {"stream schemes", "rtmp://h/live/u/p/1 rtsp://h:554/u/p/2 mmsh://h/movie/u/p/3.wmv",
         "rtmp://h/live/***/***//1 rtsp://h:554/***/***//2 mmsh://h/movie/***/***//3.wmv"},
        {"query keys in any case", "http://h/get.php?USERNAME=ali&PassWord=gizli&type=m3u",
         "http://h/get.php?USERNAME=***&PassWord=***&type=m3u"},
        {"short query keys", "http://h/list?user=ali&pass=gizli",
         "http://h/list?user=***&pass=***"},
        {"artwork service key", "https://h/3/search/movie?api_key=0123abcd&query=Matrix",
         "https://h/3/search/movie?api_key=***&query=Matrix"},
        {"'@' in the user part and password", "rtsp://ali@ev.example:gi@zli@cam.local:554/s",
         "rtsp://***:***@cam.local:554/s"},
        {"JSON-escaped slashes", R"({"url":"http:\/\/h\/live\/u\/p\/1.ts"})",
         R"({"url":"http://h/live/***/***//1.ts"})"},
        {"percent-encoded address", "next=http%3A%2F%2Fh%2Flive%2Fu%2Fp%2F1.ts",
         "next=http://h/live/***/***//1.ts"},
        {"fully percent-encoded address",
         "%68%74%74%70%3A%2F%2F%68%2F%6C%69%76%65%2F%75%2F%70%2F%31", "http://h/live/***/***//1"},
        {"percent-encoded query", "http%3A%2F%2Fh%2Fx.php%3Fusername%3Dali%26password%3Dgizli",
         "http://h/x.php?username=***&password=***"},
        {"escapes without credentials keep their spelling", "Yüzde %50 http%3A%2F%2Fh%2Fa.m3u",
         "Yüzde %50 http%3A%2F%2Fh%2Fa.m3u"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(sanitizeUrlForLog(c.text), c.expected) << c.name;
    }
}

TEST(SanitizeUrlForLog, LongLineFinishes) {
    std::string line;
    for (int i = 0; i < 20000; ++i) {
        line += "http://h/live/u/p/" + std::to_string(i) + ".ts ";
    }
    std::string masked = sanitizeUrlForLog(line);
    EXPECT_EQ(masked.find("/u/p/"), std::string::npos);
    EXPECT_NE(masked.find("http://h/live/***/***//19999.ts "), std::string::npos);
}

}  // namespace
}  // namespace valdora::base

// File names of downloads: the extension from the address, the live-playlist refusal and names
// that always stay inside the downloads folder.
#include "app/media/download_names.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/text.h"

namespace valdora::media {
namespace {

// The extension is taken from the last path segment, so the query, the fragment, the host and
// folder names with dots play no part. It keeps its letter case, and .mp4 stands in when there is
// no usable one: 12. has nothing after the dot, m_v holds an underscore, and mpeg4 is refused for
// its length.
TEST(DownloadExtension, TakesShortAlphanumericExtensionsOfThePathOnly) {
    struct Case {
        const char* url;
        const char* expected;
    } cases[] = {
        {"http://h/movie/u/p/12.mkv", ".mkv"},
        {"http://h/movie/u/p/12.MKV?token=a.b", ".MKV"},
        {"http://h/movie/u/p/12", ".mp4"},
        {"http://h/movie/u/p/12.", ".mp4"},
        {"http://h/movie/12.mpeg4", ".mp4"},
        {"http://h/movie/12.avi#x.mkv", ".avi"},
        {"http://h.example.com/movie/12", ".mp4"},
        {"http://h/a.b/c", ".mp4"},
        {"http://h/a/12.m_v", ".mp4"},
        {"http://h/a/12.%2e%2e", ".mp4"},
        {"http://h/a/%2e%2e", ".mp4"},
        {"http://h/a/12.ts", ".ts"},
        {"http://h/a/12.a", ".a"},
        {"http://h?x=1.mkv", ".mp4"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(downloadExtension(c.url), c.expected) << c.url;
    }
}

// The check decodes percent escapes before comparing: %2E gives the dot and %33 the digit 3, so
// both spellings are still refused. It looks at the final extension of the path, which is why
// 1.m3u8.mp4 and a folder named live.m3u8 pass.
TEST(DownloadExtension, LivePlaylistsAreRecognisedInAnyCaseAndEncoding) {
    struct Case {
        const char* url;
        bool refused;
    } cases[] = {
        {"http://h/live/1.m3u8", true},      {"http://h/live/1.M3U8?x", true},
        {"http://h/live/1.m3u8#frag", true}, {"http://h/live/1%2Em3u8", true},
        {"http://h/live/1.m%33u8", true},    {"http://h/live/1.m3u", false},
        {"http://h/live/1.m3u8.mp4", false}, {"http://h/live/1.mp4?list=a.m3u8", false},
        {"http://h/live.m3u8/1.ts", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(isLiveStreamPlaylist(c.url), c.refused) << c.url;
    }
}

TEST(DownloadFileName, NamesStayInsideTheFolder) {
    struct Case {
        // Held as std::string because one title contains a NUL byte; a plain C string would end at
        // that byte.
        std::string title;
        // Copy 1 leaves the name bare, and from 2 on the number is added in brackets before the
        // extension.
        int copy;
        std::string expected;
    } cases[] = {
        {"A: B?", 1, "A_ B_.mp4"},
        {"  Film  ", 1, "Film.mp4"},
        {"   ", 1, "video.mp4"},
        {"", 1, "video.mp4"},
        {"../../etc/passwd", 1, "______etc_passwd.mp4"},
        {"..", 1, "__.mp4"},
        {".hidden", 1, "_hidden.mp4"},
        {"a\\b/c*d\"e<f>g|h", 1, "a_b_c_d_e_f_g_h.mp4"},
        {std::string("a\0b\nc\x7f", 6), 1, "a_b_c_.mp4"},
        {"%2e%2e/x", 1, "%2e%2e_x.mp4"},
        {"Çağan Şahin", 1, "Çağan Şahin.mp4"},
        {"Film", 2, "Film (2).mp4"},
        {"Film", 12, "Film (12).mp4"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(downloadFileName(c.title, ".mp4", c.copy), c.expected) << c.title;
    }
}

TEST(DownloadFileName, LongTitlesAreCutAtACharacterBoundary) {
    for (const std::string unit : {"a", "ş", "€", "😀"}) {
        // Units of 1, 2, 3 and 4 bytes each build a title of exactly 600 bytes, so the cut meets
        // every UTF-8 character width.
        std::string title;
        while (title.size() < 600) {
            title += unit;
        }
        for (int copy : {1, 3}) {
            std::string name = downloadFileName(title, ".mkv", copy);
            EXPECT_LE(name.size(), kMaxDownloadNameBytes) << unit;
            // Dropping a split character costs at most 3 bytes, so a shorter name would mean that
            // more was cut than needed.
            EXPECT_GT(name.size(), kMaxDownloadNameBytes - 4) << unit;
            EXPECT_TRUE(platform::text::isValidUtf8(name)) << unit;
            // The copy number and extension must survive the cut, so their bytes have to come out
            // of the title's share.
            std::string end = copy == 1 ? ".mkv" : " (3).mkv";
            EXPECT_EQ(name.substr(name.size() - end.size()), end) << unit;
        }
    }
}

}  // namespace
}  // namespace valdora::media

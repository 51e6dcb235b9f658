// Scrambled stored addresses and the URL hash: both are persisted formats, so the expected
// values are fixed texts, not recomputed.
#include <gtest/gtest.h>

#include <string>

#include "app/base/stored_url.h"

namespace valdora::base {
namespace {

struct HashCase {
    const char* text;
    std::uint32_t expected;
};

TEST(UrlHashCode, MatchesPersistedValues) {
    const HashCase cases[] = {
        {"abc", 756227931}, {"", 1}, {"a", 170824770}, {"http://example.com/list.m3u", 62292966},
        {"ş", 371731439},  // one UTF-16 unit, two UTF-8 bytes
        {"😀", 472421242},  // a surrogate pair: two units
    };
    for (const auto& c : cases) {
        EXPECT_EQ(urlHashCode(c.text), c.expected) << "text: " << c.text;
    }
    EXPECT_EQ("pos_" + std::to_string(urlHashCode("abc")), "pos_756227931");
}

// Values written by earlier runs must keep reading back: these pin the key and the format.
TEST(StoredUrl, ScrambledFormIsStable) {
    EXPECT_EQ(_encodeUrl(""), "enc://");
    EXPECT_EQ(_encodeUrl("http://example.com/list.m3u"),
              "enc://MkjllxdEm20iXfyXQQ6aazVRvotEGMAmNw/k");
    EXPECT_EQ(_decodeUrl("enc://IkjjgkwGjid1VOWTXVGbJzIGqdcVW44yYEmr3Rcb"),
              "xtream://http://h:8080:::u:::p");
}

TEST(StoredUrl, RoundTripsRemoveExactlyOneLevel) {
    const char* texts[] = {
        "",
        "http://example.com/list.m3u",
        "xtream://http://panel.example:8080:::kullanıcı:::şifre&1",
        "file:///home/ayşe/Müzik/liste.m3u",
        "http://例え.jp/ストリーム/😀",
        "enc://already-looks-scrambled",
        "enc://",
    };
    for (const char* text : texts) {
        std::string once = _encodeUrl(text);
        EXPECT_TRUE(once.starts_with("enc://")) << text;
        EXPECT_EQ(_decodeUrl(once), text);
        EXPECT_EQ(_decodeStreamUrl(once), text);
        EXPECT_EQ(_decodeUrl(_decodeUrl(_encodeUrl(once))), text);
    }
}

TEST(StoredUrl, StreamEncodingLeavesScrambledTextAlone) {
    std::string scrambled = _encodeUrl("http://h/movie/u/p/1.mkv");
    EXPECT_EQ(_encodeStreamUrl(scrambled), scrambled);
    EXPECT_NE(_encodeUrl(scrambled), scrambled);
    EXPECT_EQ(_encodeStreamUrl("http://h/movie/u/p/1.mkv"), scrambled);
}

struct UndecodableCase {
    const char* stored;
    bool logs;  // whether _decodeUrl leaves a line
};

TEST(StoredUrl, UndecodableValuesComeBackUnchanged) {
    const UndecodableCase cases[] = {
        {"http://plain.example/list.m3u", false},
        {"ENC://MkjllxdEm20iXfyXQQ6aazVRvotEGMAmNw/k", false},  // the prefix is case-sensitive
        {"enc://not base64!", true},
        {"enc://MkjllxdEm20iXfyXQQ6aazVRvotEGMAmNw/", true},  // truncated Base64
        {"enc://pcI=", true},                                 // Base64 fine, not UTF-8 after XOR
    };
    for (const auto& c : cases) {
        ::testing::internal::CaptureStderr();
        std::string decoded = _decodeUrl(c.stored);
        std::string logged = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(decoded, c.stored);
        if (c.logs) {
            EXPECT_TRUE(logged.starts_with("[Auth] URL decode hatası: ")) << c.stored << logged;
        } else {
            EXPECT_EQ(logged, "") << c.stored;
        }

        ::testing::internal::CaptureStderr();
        EXPECT_EQ(_decodeStreamUrl(c.stored), c.stored);
        EXPECT_EQ(::testing::internal::GetCapturedStderr(), "") << c.stored;
    }
}

}  // namespace
}  // namespace valdora::base

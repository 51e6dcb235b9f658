/*
 * Feeds small playlist texts to the parser and compares the records, guide address and helper
 * results that come out. _parseM3UIsolate takes text and parsePlaylistBytes takes raw bytes; both
 * return a result whose channels are read by index or by Field. The rule tests are tables: a loop
 * parses each row and streams its label or input into the failure message, so the failing row can
 * be found. The tests share no state, so rows can be added in any order.
 */
#include "app/catalogue/m3u_parser.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace valdora::catalogue {
namespace {

// Joins keys and values in index order, so one string comparison covers which keys exist, their
// order and their values. An empty value still shows, as "key=;".
std::string describe(const ChannelRecord& record) {
    std::string out;
    for (std::size_t i = 0; i < record.size(); ++i) {
        out += std::string(record.keyAt(i)) + "=" + std::string(record.valueAt(i)) + ";";
    }
    return out;
}

TEST(M3uParser, RecordHasSevenKeysInOrder) {
    auto result = _parseM3UIsolate(
        "#EXTM3U url-tvg=\" http://g/e.xml \"\n"
        "#EXTINF:-1 tvg-id=\"a.tr\" tvg-name=\"TRT 1\" tvg-logo=\" http://l/a b.png \" "
        "group-title=\"Ulusal\",TRT 1 HD\n"
        "http://h/live/u/p/1.ts\n");
    ASSERT_EQ(result.channels.size(), 1u);
    EXPECT_EQ(describe(result.channels[0]),
              "name=TRT 1 HD;tvgName=TRT 1;tvgId=a.tr;url=http://h/live/u/p/1.ts;"
              "logo=http://l/a%20b.png;category=Ulusal;type=Live;");
    EXPECT_EQ(result.epgUrl, "http://g/e.xml");
}

struct GuideCase {
    const char* label;
    std::string text;
    std::string epgUrl;
};

TEST(M3uParser, GuideAddressRules) {
    std::string nine;
    for (int i = 0; i < 9; ++i)
        nine += "# comment\n";
    const GuideCase cases[] = {
        {"x-tvg-url", "#EXTM3U x-tvg-url=\"http://a/x\"\n", "http://a/x"},
        {"header on line 10", nine + "#EXTM3U url-tvg=\"http://a/10\"\n", "http://a/10"},
        {"header on line 11", nine + "#\n#EXTM3U url-tvg=\"http://a/11\"\n", ""},
        {"first header has none", "#EXTM3U\n#EXTM3U url-tvg=\"http://a/2\"\n", ""},
        {"no header", "#EXTINF:-1,A\nhttp://h/1\n", ""},
        {"bom and crlf", "\xEF\xBB\xBF#EXTM3U url-tvg=\"http://a/b\"\r\n", "http://a/b"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(_parseM3UIsolate(c.text).epgUrl, c.epgUrl) << c.label;
    }
}

// Malformed bytes become U+FFFD, spelled EF BF BD. C5 opens a two-byte sequence, and the newline
// after it must survive or the address line would be lost. The literals are split because a hex
// escape takes in every hex digit that follows, so a B or 1 written directly after it would become
// part of the escape.
TEST(M3uParser, PlaylistBytesThatAreNotUtf8AreDecodedLenientlyFirst) {
    struct Case {
        const char* label;
        std::string name;      // as the bytes spell it
        std::string expected;  // the name the record gets
    } cases[] = {
        {"valid",
         "Aşk \xE2\x80\x8E"
         "1",
         "Aşk 1"},
        {"a stray byte",
         "A\xFF"
         "B",
         "A\xEF\xBF\xBD"
         "B"},
        {"a sequence cut short", "A\xC5", "A\xEF\xBF\xBD"},
    };
    for (const Case& c : cases) {
        std::string bytes = "#EXTM3U\n#EXTINF:-1," + c.name + "\nhttp://h/1.ts\n";
        auto result = parsePlaylistBytes(bytes);
        ASSERT_EQ(result.channels.size(), 1u) << c.label;
        EXPECT_EQ(result.channels[0].get(Field::Name), c.expected) << c.label;
    }
}

TEST(M3uParser, CrLfAndByteOrderMarkParseLikePlainLines) {
    std::string plain = "#EXTM3U\n#EXTINF:-1 group-title=\"G\",Name\nhttp://h/1.ts\n";
    std::string windows =
        "\xEF\xBB\xBF#EXTM3U\r\n#EXTINF:-1 group-title=\"G\",Name\r\n"
        "http://h/1.ts\r\n";
    auto a = _parseM3UIsolate(plain);
    auto b = _parseM3UIsolate(windows);
    ASSERT_EQ(a.channels.size(), 1u);
    ASSERT_EQ(b.channels.size(), 1u);
    // Comparing whole records would reveal a carriage return left on the name, the category or the
    // address.
    EXPECT_EQ(describe(a.channels[0]), describe(b.channels[0]));
}

struct EntryCase {
    const char* label;
    std::string text;
    std::vector<std::string> names;  // names of the records made, in order
    // Empty leaves the category unchecked, so a row that expects an empty category needs the
    // separate check by label in the loop.
    std::string firstCategory = "";
    std::string firstUrl = "";
};

// An #EXTINF line searches the next four lines for an address, passing over comments, blanks and
// other #EXTINF lines. In "resume after EXTINF" the address is the fifth line after A, so A makes
// no record, but scanning still reaches B, which finds it. An address that is found uses up the
// lines before it: in "two EXTINF one url" A takes it and B is skipped. A rejected address is used
// up in the same way.
TEST(M3uParser, EntryRules) {
    const EntryCase cases[] = {
        {"last comma wins",
         "#EXTINF:-1 group-title=\"a,b\",Movie, The\nhttp://h/1\n",
         {"The"},
         "a,b"},
        {"line ending in comma", "#EXTINF:-1,\nhttp://h/1\n", {"Bilinmeyen İçerik"}},
        {"no comma", "#EXTINF:-1\nhttp://h/1\n", {"Bilinmeyen İçerik"}, "Genel"},
        {"empty group-title", "#EXTINF:-1 group-title=\"\",A\nhttp://h/1\n", {"A"}, ""},
        {"blank group-title", "#EXTINF:-1 group-title=\"  \",A\nhttp://h/1\n", {"A"}, ""},
        {"unclosed group-title", "#EXTINF:-1 group-title=\"x,A\nhttp://h/1\n", {"A"}, "Genel"},
        {"two EXTINF one url", "#EXTINF:-1,A\n#EXTINF:-1,B\nhttp://h/1\n", {"A"}},
        {"five comments", "#EXTINF:-1,A\n#1\n#2\n#3\n#4\n#5\nhttp://h/1\n", {}},
        {"four lines of look-ahead",
         "#EXTINF:-1,A\n#1\n\n#3\nhttp://h/4\n",
         {"A"},
         "Genel",
         "http://h/4"},
        {"resume after EXTINF", "#EXTINF:-1,A\n#1\n#2\n#3\n#EXTINF:-1,B\nhttp://h/1\n", {"B"}},
        {"capital scheme kept", "#EXTINF:-1,A\nHTTP://H/X.ts\n", {"A"}, "Genel", "HTTP://H/X.ts"},
        {"rejected schemes",
         "#EXTINF:-1,A\nfile:///a\n#EXTINF:-1,B\nrtmps://h/a\n#EXTINF:-1,C\nsrt://h\n"
         "#EXTINF:-1,D\n/media/a.mp4\n",
         {}},
        {"other schemes",
         "#EXTINF:-1,A\nrtsp://h\n#EXTINF:-1,B\nrtmp://h\n#EXTINF:-1,C\nmms://h\n"
         "#EXTINF:-1,D\nmmsh://h\n#EXTINF:-1,E\nudp://h\n#EXTINF:-1,F\nrtp://h\n"
         "#EXTINF:-1,G\nhttps://h\n",
         {"A", "B", "C", "D", "E", "F", "G"}},
        {"rejected url is consumed", "#EXTINF:-1,A\n#EXTINF:-1,B\nftp://h\nhttp://h/2\n", {}},
        {"attribute after the comma",
         "#EXTINF:-1,Name group-title=\"Late\"\nhttp://h/1\n",
         {"Name group-title=\"Late\""},
         "Late"},
        {"lowercase extinf is not an entry", "#extinf:-1,A\nhttp://h/1\n", {}},
        {"direction marks cleaned",
         "\xE2\x80\x8E#EXTINF:-1,A\xE2\x80\x8F B\nhttp://h/1\xE2\x80\x8E\n",
         {"A B"},
         "Genel",
         "http://h/1"},
    };
    for (const auto& c : cases) {
        auto result = _parseM3UIsolate(c.text);
        std::vector<std::string> names;
        for (const auto& record : result.channels)
            names.emplace_back(record.get(Field::Name));
        EXPECT_EQ(names, c.names) << c.label;
        if (!result.channels.empty() && !c.firstCategory.empty()) {
            EXPECT_EQ(result.channels[0].get(Field::Category), c.firstCategory) << c.label;
        }
        // A group-title that is present but empty gives an empty category, while a missing or
        // unclosed one gives Genel.
        if (!result.channels.empty() && std::string(c.label) == "empty group-title") {
            EXPECT_EQ(result.channels[0].get(Field::Category), "") << c.label;
        }
        if (!c.firstUrl.empty() && !result.channels.empty()) {
            EXPECT_EQ(result.channels[0].get(Field::Url), c.firstUrl) << c.label;
        }
    }
}

struct TypeCase {
    std::string category;
    std::string url;
    std::string name;
    // The longer of name and tvg-name is searched for an episode mark, and name wins a tie. "A
    // S01E01" and "LongName" both have 8 characters, so the name is searched and the row is
    // Series; "Long Name Abc" outgrows "Show S01E01" and hides its mark.
    std::string tvgName;
    std::string type;
};

// Category, address and title are weighed together. TR Dizi is Live over .ts but Series over .mkv,
// while Sinema stays Movie over .ts. For Spor, .mp4 gives Movie unless the title has an episode
// mark. The extension is the last one before any query, so 1.mp4.ts is Live.
TEST(M3uParser, ClassifierOrder) {
    const TypeCase cases[] = {
        {"TR Dizi", "http://h/1.ts", "A", "", "Live"},
        {"TR-SİNEMA", "http://h/1.ts", "A", "", "Live"},
        {"TR Dizi", "http://h/1.mkv", "A", "", "Series"},
        {"Yerli Diziler", "http://h/a.mkv?token=1", "A", "", "Series"},
        {"Sinema", "http://h/1.ts", "A", "", "Movie"},
        {"Belgesel", "http://h/live/u/p/1.ts", "A", "", "Live"},
        {"Spor", "http://h/1.mp4", "Show S01E02", "", "Series"},
        {"Spor", "http://h/1.mp4", "Match", "", "Movie"},
        {"Spor", "http://h/1.MP4", "Match", "", "Movie"},
        {"Spor", "http://h/1.mp4.ts", "Match", "", "Live"},
        {"Anime", "http://h/1.ts", "A", "", "Live"},
        {"Anime", "http://h/1.mp4", "A", "", "Series"},
        {"Film Dizi", "http://h/1.mp4", "A", "", "Series"},
        {"VOD", "http://h/vod/1", "A", "", "Movie"},
        {"VOD", "http://h/x/1", "A", "", "Live"},
        {"VOD", "http://h/series/1", "A", "", "Series"},
        {"VOD", "http://h/x/1", "Dizi 2. Bölüm", "", "Series"},
        {"VOD", "http://h/x/1", "DİZİ BÖLÜM 3", "", "Series"},
        {"VOD", "http://h/x/1", "Sezon 1 - özel Bölüm 2", "", "Series"},
        {"VOD", "http://h/x/1", "Show 1x02", "", "Series"},
        {"Filmbox", "http://h/1.ts", "A", "", "Movie"},
        {"YEŞİLÇAM", "http://h/1.ts", "A", "", "Live"},
        {"Yeşilçam Klasik", "http://h/1.avi", "A", "", "Movie"},
        {"Boxset", "http://h/1.mov", "LSN", "Long Show Name S01E01", "Series"},
        {"Boxset", "http://h/1.mov", "Show S01E01", "Long Name Abc", "Movie"},
        {"Boxset", "http://h/1.mov", "A S01E01", "LongName", "Series"},
        // Addresses are read without letter case, a non-ASCII one after lower-casing it whole:
        // the Kelvin sign lower-cases to k.
        {"VOD", "HTTP://H/SERIES/1", "A", "", "Series"},
        {"VOD", "http://h/MoViEs/1", "A", "", "Movie"},
        {"Spor", "http://h/1.MkV?Token=1", "Match", "", "Movie"},
        {"VOD", "http://h/\xC4\xB0/SERIES/1", "A", "", "Series"},
        {"Spor", "http://h/1.M\xE2\x84\xAAV", "Match", "", "Movie"},
        {"Spor", "http://h/\xC4\xB0/1.ts", "Match", "", "Live"},
    };
    for (const auto& c : cases) {
        // The text has no #EXTM3U line, since records are made without a header too.
        std::string text = "#EXTINF:-1 tvg-name=\"" + c.tvgName + "\" group-title=\"" + c.category +
                           "\"," + c.name + "\n" + c.url + "\n";
        auto result = _parseM3UIsolate(text);
        ASSERT_EQ(result.channels.size(), 1u) << c.category << " " << c.url;
        EXPECT_EQ(result.channels[0].get(Field::Type), c.type)
            << c.category << " | " << c.url << " | " << c.name << " | " << c.tvgName;
    }
}

TEST(M3uParser, TextHelpers) {
    EXPECT_EQ(_cleanText("\xEF\xBB\xBF  a\rb\xE2\x80\x8E\xE2\x80\x8F c \r"), "ab c");
    EXPECT_EQ(_cleanText("\xE2\x80\x8E x \xE2\x80\x8F"), "x");
    EXPECT_EQ(_normalizeTurkish("İSTANBUL IĞDIR Şöför Çüş"), "istanbul igdir sofor cus");
    EXPECT_EQ(_normalizeTurkish("Âşık"), "âsik");
}

// The position is where the match begins, including a separator before the mark: "Show Name" has 9
// characters, so the match starts at the space before the dash. A season without an episode is no
// match, and a match does not cross a newline, so "Sezon 1\nBölüm 2" matches only from Bölüm, at
// 8.
TEST(M3uParser, EpisodePatternPositions) {
    struct Case {
        std::string text;
        std::optional<std::size_t> position;
    };
    const Case cases[] = {
        {"Show Name - S02E05 - Pilot", 9},
        {"Dizi Sezon 03 Bölüm 4", 5},
        {"5. bölüm", 0},
        {"BÖLÜM12", 0},
        {"Sezon 2 Özel", std::nullopt},
        {"Show S 01", std::nullopt},
        {"abc 1x", std::nullopt},
        {"-S1E1", 0},
        {"A  -  1x2", 1},
        {"Sezon 1\nBölüm 2", 8},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(_reEpisodePattern.find(c.text), c.position) << c.text;
    }
}

}  // namespace
}  // namespace valdora::catalogue

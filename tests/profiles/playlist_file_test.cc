// The check of a chosen playlist file and the file:// address it becomes.
#include "app/profiles/playlist_file.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/test_env.h"

namespace valdora::profiles {
namespace {

TEST(PlaylistFile, HeadCheck) {
    // Two bytes short of the head, so adding two bytes fills it exactly and a cut character falls
    // on its very end.
    const std::string filler(kPlaylistHeadBytes - 2, 'a');
    struct Case {
        const char* label;
        std::string head;
        // True also means that the head can't be judged: an empty one and one that isn't UTF-8 are
        // let through. Refusal needs readable text with neither a header at the start nor a stream
        // address. That is why "\xC3" followed by "a" early in the text is taken, while a lone
        // "\xC3" at the end counts as a cut character and the rest is still refused.
        bool taken;
    };
    const std::vector<Case> cases = {
        {"playlist header", "#EXTM3U\n#EXTINF:-1,A\nhttp://h/1.ts\n", true},
        {"byte-order mark and blank lines first", "\xEF\xBB\xBF\n\n  \t#EXTM3U\n", true},
        {"a stream address without the header", "channel list\nhttp://h/1.ts\n", true},
        {"neither", "just some notes\nno playlist here\n", false},
        {"header not at the start", "notes\n#EXTM3U\n", false},
        {"empty", "", true},
        {"not UTF-8", "\xFF\xFEnotes", true},
        // A character cut by the end of the head: the complete characters are still checked.
        {"two-byte character cut", filler + "a\xC3", false},
        {"four-byte character cut", filler + "\xF0\x9F", false},
        {"complete character at the end", filler + "\xC3\xA9", false},
        {"bad bytes before the end", "\xC3" + filler + "a", true},
        {"address after the looked-at bytes", std::string(kPlaylistHeadBytes, 'a') + "://", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(playlistHeadAccepted(c.head), c.taken) << c.label;
    }
}

TEST(PlaylistFile, FileCheckReadsOnlyTheStart) {
    const std::string dir = testing::makeTempDir("playlist");
    struct Case {
        const char* name;
        std::string content;
        bool taken;
    };
    // In late.txt, 3000 spaces push both the header and the address beyond the part that is read,
    // so the file is refused although its full content would pass.
    const std::vector<Case> cases = {
        {"list.m3u", "#EXTM3U\n", true},
        {"notes.txt", "no playlist\n", false},
        {"late.txt", std::string(3000, ' ') + "#EXTM3U http://h/x", false},
        {"empty.m3u", "", true},
    };
    for (const Case& c : cases) {
        testing::writeAll(dir + "/" + c.name, c.content);
        EXPECT_EQ(playlistFileAccepted(dir + "/" + c.name), c.taken) << c.name;
    }
    EXPECT_TRUE(playlistFileAccepted(dir + "/missing.m3u")) << "an unreadable file is taken";
}

// Spaces, "#" and "?" are percent-encoded; left as they are, the last two would start a fragment
// or a query and cut the path short. Slashes stay. A relative path can't be expressed as a file
// address, so it gives an empty text that callers have to check for.
TEST(PlaylistFile, PathBecomesAFileUri) {
    EXPECT_EQ(fileUriOfPath("/home/u/My Lists/tv.m3u"), "file:///home/u/My%20Lists/tv.m3u");
    EXPECT_EQ(fileUriOfPath("/tmp/a#b?.m3u"), "file:///tmp/a%23b%3F.m3u");
    EXPECT_EQ(fileUriOfPath("relative/tv.m3u"), "");
}

}  // namespace
}  // namespace valdora::profiles

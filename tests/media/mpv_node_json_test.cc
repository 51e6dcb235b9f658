// libmpv node trees read as the player reads them: strings of any bytes (file tags, file names,
// devices) never stop the conversion, and the track menus list what they hold.
#include "app/media/mpv_node_json.h"

#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

#include "app/player/player_menu_model.h"

namespace valdora::media {
namespace {

// The UTF-8 bytes of U+FFFD. The cases expect one of these for each stray Latin-1 byte, so two bad
// bytes in a row give two of them.
const std::string kReplacement = "\xEF\xBF\xBD";

// Owns the strings and lists of the trees a test builds.
class Nodes {
public:
    // A node holds a bare pointer, so the characters are copied into m_strings and the node points
    // at that copy. A null value still gives a string node, with a null pointer inside.
    mpv_node text(const char* value, mpv_format format = MPV_FORMAT_STRING) {
        mpv_node n{};
        n.format = format;
        n.u.string = value ? m_strings.emplace_back(value).data() : nullptr;
        return n;
    }
    mpv_node number(std::int64_t value) {
        mpv_node n{};
        n.format = MPV_FORMAT_INT64;
        n.u.int64 = value;
        return n;
    }
    mpv_node list(std::vector<mpv_node> values) { return make(MPV_FORMAT_NODE_ARRAY, {}, values); }
    mpv_node map(std::vector<const char*> keys, std::vector<mpv_node> values) {
        return make(MPV_FORMAT_NODE_MAP, std::move(keys), std::move(values));
    }

private:
    // Trees are built from the inside out: a child node is copied into its parent's values, while
    // the list it points to stays in m_lists. The length comes from the values, so a map needs a
    // key, or a null, for each of them.
    mpv_node make(mpv_format format, std::vector<const char*> keys, std::vector<mpv_node> values) {
        auto& storedValues = m_values.emplace_back(std::move(values));
        auto& storedKeys = m_keys.emplace_back();
        for (const char* key : keys) {
            storedKeys.push_back(key ? m_strings.emplace_back(key).data() : nullptr);
        }
        mpv_node_list& l = m_lists.emplace_back();
        l.num = static_cast<int>(storedValues.size());
        l.values = storedValues.data();
        l.keys = format == MPV_FORMAT_NODE_MAP ? storedKeys.data() : nullptr;
        mpv_node n{};
        n.format = format;
        n.u.list = &l;
        return n;
    }

    // Deques, because adding at the end leaves existing elements where they are. In a vector,
    // growth would move the lists and the short strings, and the nodes already built would point
    // at freed memory.
    std::deque<std::string> m_strings;
    std::deque<std::vector<mpv_node>> m_values;
    std::deque<std::vector<char*>> m_keys;
    std::deque<mpv_node_list> m_lists;
};

TEST(MpvNodeJson, StringsOfAnyBytesBecomeValidTextAndOddNodesBecomeNull) {
    Nodes nodes;
    mpv_node bytes{};
    bytes.format = MPV_FORMAT_BYTE_ARRAY;
    // The literals are split after \xE7 because a hex escape takes in every hex digit that
    // follows, and the "a" of "ais" is one. In the last case the entry with the null key is
    // dropped together with its value 2.
    struct Case {
        const char* name;
        mpv_node node;
        std::string json;
    } cases[] = {
        {"utf-8", nodes.text("Türkçe"), "\"Türkçe\""},
        {"latin-1",
         nodes.text("Fran\xE7"
                    "ais"),
         "\"Fran" + kReplacement + "ais\""},
        {"osd string", nodes.text("\xFF", MPV_FORMAT_OSD_STRING), "\"" + kReplacement + "\""},
        {"null string", nodes.text(nullptr), "null"},
        {"byte array", bytes, "null"},
        {"bad key", nodes.map({"\xE9t\xE9", nullptr}, {nodes.number(1), nodes.number(2)}),
         "{\"" + kReplacement + "t" + kReplacement + "\":1}"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(mpvNodeJsonText(c.node), c.json) << c.name;
    }
    // Plain text comes back without the JSON quotes, and a node that holds no string gives empty
    // text, as does a null pointer.
    EXPECT_EQ(mpvNodeText(nodes.text("Sous-titre \xE9")), "Sous-titre " + kReplacement);
    EXPECT_EQ(mpvNodeText(nodes.number(3)), "");
    EXPECT_EQ(mpvText(nullptr), "");
}

TEST(MpvNodeJson, ATrackTitleInLatin1IsListedWithAReplacementCharacter) {
    Nodes nodes;
    const mpv_node trackList = nodes.list({
        nodes.map({"id", "type", "title", "lang"}, {nodes.number(1), nodes.text("audio"),
                                                    nodes.text("Fran\xE7"
                                                               "ais \xE9\xE8"),
                                                    nodes.text("fre")}),
        nodes.map({"id", "type"}, {nodes.number(2), nodes.text("video")}),
    });
    // Runs the whole path from node tree to JSON text to menu. The video track is filtered out,
    // which leaves one entry, and its "fre" becomes the badge FR.
    const std::vector<player::MediaTrack> tracks =
        player::menuTracks(mpvNodeJsonText(trackList), player::TrackKind::Audio);
    ASSERT_EQ(tracks.size(), 1u);
    EXPECT_EQ(tracks[0].title, "Fran" + kReplacement + "ais " + kReplacement + kReplacement);
    EXPECT_EQ(player::languageBadge(tracks[0]), "FR");
}

TEST(MpvNodeJson, NestingPastTheLimitIsCutToNull) {
    Nodes nodes;
    mpv_node node = nodes.text("bottom");
    // Each round wraps the tree in one more single-element array, so "bottom" ends up ten levels
    // deeper than the limit.
    for (std::size_t i = 0; i < kMaxNodeDepth + 10; ++i) {
        node = nodes.list({node});
    }
    const nlohmann::json json = mpvNodeToJson(node);
    const nlohmann::json* at = &json;
    std::size_t depth = 0;
    // Follows the first element down and counts the arrays that were kept. The walk ends at the
    // null put in place of the deeper part.
    while (at->is_array() && !at->empty()) {
        at = &(*at)[0];
        ++depth;
    }
    EXPECT_EQ(depth, kMaxNodeDepth);
    EXPECT_TRUE(at->is_null());
}

}  // namespace
}  // namespace valdora::media

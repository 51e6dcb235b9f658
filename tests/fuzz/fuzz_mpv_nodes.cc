// Fuzz target: libmpv node trees as the player reads them (track, audio and device lists): every
// node format, strings of any bytes, null strings and keys, deep and wide lists and maps. The JSON
// text must always be valid JSON, and the track menus must read it.
#include <mpv/client.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/media/mpv_node_json.h"
#include "app/player/player_menu_model.h"

using namespace valdora;

namespace {

// Builds a node tree from the input bytes; owns every string and list it hands out.
class TreeBuilder {
public:
    TreeBuilder(const std::uint8_t* data, std::size_t size) : m_data(data), m_size(size) {}

    mpv_node node(int depth) {
        mpv_node out{};
        const std::uint8_t op = next();
        switch (op % 8) {
            case 0:
                out.format = MPV_FORMAT_STRING;
                out.u.string = text();
                break;
            case 1:
                out.format = MPV_FORMAT_OSD_STRING;
                out.u.string = text();
                break;
            case 2:
                out.format = MPV_FORMAT_FLAG;
                out.u.flag = next();
                break;
            case 3:
                out.format = MPV_FORMAT_INT64;
                out.u.int64 = static_cast<std::int64_t>(wide());
                break;
            case 4: {
                out.format = MPV_FORMAT_DOUBLE;
                const std::uint64_t bits = wide();
                static_assert(sizeof(double) == sizeof bits);
                std::memcpy(&out.u.double_, &bits, sizeof bits);
                break;
            }
            case 5:
            case 6:
                out.format = op % 8 == 5 ? MPV_FORMAT_NODE_ARRAY : MPV_FORMAT_NODE_MAP;
                out.u.list = list(depth, out.format == MPV_FORMAT_NODE_MAP, op >= 128);
                break;
            default:
                // Every other value of the enumeration, byte arrays and nested nodes among them.
                out.format = static_cast<mpv_format>(op % 16);
                break;
        }
        return out;
    }

private:
    std::uint8_t next() { return m_at < m_size ? m_data[m_at++] : 0; }

    std::uint64_t wide() {
        std::uint64_t v = 0;
        for (int i = 0; i < 8; ++i)
            v = v << 8 | next();
        return v;
    }

    // A length byte, then that many raw bytes; 255 gives a null pointer.
    char* text() {
        const std::uint8_t length = next();
        if (length == 255)
            return nullptr;
        std::string& s = m_strings.emplace_back();
        for (std::uint8_t i = 0; i < length && m_at < m_size; ++i)
            s.push_back(static_cast<char>(next()));
        return s.data();
    }

    // A count byte (times 64 when `wide`, for very wide lists), then the children. Nesting stops at
    // a depth far past the converter's own limit.
    mpv_node_list* list(int depth, bool withKeys, bool wideList) {
        mpv_node_list& l = m_lists.emplace_back();
        const int count = depth > 300 ? 0 : next() * (wideList ? 64 : 1);
        std::vector<mpv_node>& values = m_values.emplace_back(static_cast<std::size_t>(count));
        std::vector<char*>& keys = m_keys.emplace_back(withKeys ? count : 0);
        for (int i = 0; i < count; ++i) {
            if (withKeys)
                keys[i] = text();
            values[i] = m_at < m_size ? node(depth + 1) : mpv_node{};
        }
        l.num = count;
        l.values = values.data();
        l.keys = withKeys ? keys.data() : nullptr;
        return &l;
    }

    const std::uint8_t* m_data;
    std::size_t m_size;
    std::size_t m_at = 0;
    std::deque<std::string> m_strings;
    std::deque<mpv_node_list> m_lists;
    std::deque<std::vector<mpv_node>> m_values;
    std::deque<std::vector<char*>> m_keys;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    TreeBuilder builder(data, size);
    const mpv_node root = builder.node(0);
    const std::string text = media::mpvNodeJsonText(root);
    if (nlohmann::json::parse(text, nullptr, false).is_discarded())
        std::abort();
    (void)media::mpvNodeText(root);
    for (player::TrackKind kind : {player::TrackKind::Audio, player::TrackKind::Subtitle}) {
        for (const player::MediaTrack& track : player::menuTracks(text, kind)) {
            (void)player::languageBadge(track);
            (void)player::trackLabel(track);
        }
    }
    return 0;
}

/*
 * Converts a libmpv node tree by mutual recursion: nodeToJson turns one value into JSON and passes
 * arrays and maps to listToJson, which calls it back for the items. The depth starts at 0 in
 * mpvNodeToJson and grows by one per nested list. Strings and map keys go through mpvText, so the
 * JSON holds only valid UTF-8.
 */
#include "app/media/mpv_node_json.h"

#include "platform/json_text.h"
#include "platform/text.h"

namespace valdora::media {

namespace {

nlohmann::json listToJson(const mpv_node_list* list, bool withKeys, std::size_t depth);

nlohmann::json nodeToJson(const mpv_node& node, std::size_t depth) {
    switch (node.format) {
        case MPV_FORMAT_STRING:
        case MPV_FORMAT_OSD_STRING:
            return node.u.string ? nlohmann::json(mpvText(node.u.string)) : nlohmann::json();
        case MPV_FORMAT_FLAG:
            return node.u.flag != 0;
        case MPV_FORMAT_INT64:
            return node.u.int64;
        case MPV_FORMAT_DOUBLE:
            return node.u.double_;
        case MPV_FORMAT_NODE_ARRAY:
            return listToJson(node.u.list, false, depth);
        case MPV_FORMAT_NODE_MAP:
            return listToJson(node.u.list, true, depth);
        default:
            return nullptr;
    }
}

nlohmann::json listToJson(const mpv_node_list* list, bool withKeys, std::size_t depth) {
    // The outermost list has depth 0, so lists at depths 0 to 63 are converted and one at 64
    // becomes null, which bounds the recursion.
    if (depth >= kMaxNodeDepth) {
        return nullptr;
    }
    auto out = withKeys ? nlohmann::json::object() : nlohmann::json::array();
    if (!list || !list->values) {
        return out;
    }
    for (int i = 0; i < list->num; ++i) {
        nlohmann::json value = nodeToJson(list->values[i], depth + 1);
        if (!withKeys) {
            out.push_back(std::move(value));
        } else if (list->keys && list->keys[i]) {
            // An item without a key is dropped. When two keys decode to the same text, the later
            // value replaces the earlier.
            out[mpvText(list->keys[i])] = std::move(value);
        }
    }
    return out;
}

}  // namespace

nlohmann::json mpvNodeToJson(const mpv_node& node) {
    return nodeToJson(node, 0);
}

std::string mpvNodeJsonText(const mpv_node& node) {
    return platform::json::dumpSafe(mpvNodeToJson(node));
}

std::string mpvNodeText(const mpv_node& node) {
    // The format is tested before u.string is read because u is a union.
    const bool text = node.format == MPV_FORMAT_STRING || node.format == MPV_FORMAT_OSD_STRING;
    return text && node.u.string ? mpvText(node.u.string) : std::string();
}

std::string mpvText(const char* text) {
    return text ? platform::text::decodeUtf8Lenient(text) : std::string();
}

}  // namespace valdora::media

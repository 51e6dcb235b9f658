/*
 * Decodes the panel's JSON lists in one forward pass with simdjson's on-demand reader.
 * forEachListItem walks the list and hands each element to a callback, where readItem copies the
 * wanted members into a small text map. From that map the callback builds either a channel record
 * or a category entry before the next element is read. The first unreadable element ends the walk
 * with an error text; the stream decoder keeps what it has by then, the category decoder drops it.
 * Nothing is shared between calls.
 */
#include "app/catalogue/panel_lists.h"

#include <simdjson.h>

#include <optional>
#include <string_view>
#include <utility>

#include "app/catalogue/xtream_api.h"
#include "platform/json_text_ondemand.h"

namespace valdora::catalogue {

namespace {

// The members of one list item that a record needs, as text; a null member counts as missing.
using ItemTexts = std::map<std::string, std::string, std::less<>>;

// Reads the wanted members of an object; false when the item is no object or is damaged.
bool readItem(simdjson::ondemand::value item, const std::vector<std::string_view>& wanted,
              ItemTexts& out) {
    // The decoders reuse one map for the whole list; without this, a member missing here would
    // keep the previous item's value.
    out.clear();
    simdjson::ondemand::object object;
    // simdjson's get returns an error code with success as 0, so a true condition here and in the
    // tests below means failure.
    if (item.get_object().get(object)) {
        return false;
    }
    for (auto field : object) {
        std::string_view key;
        if (field.unescaped_key().get(key)) {
            return false;
        }
        bool want = false;
        for (std::string_view w : wanted) {
            want = want || w == key;
        }
        simdjson::ondemand::value value;
        if (field.value().get(value)) {
            return false;
        }
        if (!want) {
            // Skipped by the iterator when the next field is read.
            continue;
        }
        simdjson::ondemand::json_type type;
        if (value.type().get(type)) {
            return false;
        }
        std::string name(key);
        if (type == simdjson::ondemand::json_type::null) {
            // Removes what an earlier duplicate stored: {"name":"A","name":null} ends with no
            // name. Between two non-null duplicates the later one wins.
            out.erase(name);
            continue;
        }
        // A wanted value without a text form makes the whole item unreadable, which also ends the
        // walk over the list.
        std::optional<std::string> text = platform::json::textForm(value);
        if (!text) {
            return false;
        }
        out[name] = std::move(*text);
    }
    return true;
}

// The view points into the map and is valid only until readItem clears it for the next item. A
// member present as "" gives an empty view, not nullopt, so the value_or fallbacks of the callers
// apply to missing or null members only.
std::optional<std::string_view> member(const ItemTexts& item, std::string_view key) {
    auto it = item.find(key);
    if (it == item.end()) {
        return std::nullopt;
    }
    return std::string_view(it->second);
}

// Falls back when the id has no entry, which includes the empty map of a failed category request,
// so items still load under a general name. With {"7": "News"}, id "7" gives "News" and id "8"
// gives the fallback. The key is copied to a std::string because CategoryMap, unlike ItemTexts,
// has no transparent comparison.
std::string categoryName(const CategoryMap& categories, const ItemTexts& item,
                         std::string_view fallback) {
    auto it = categories.find(std::string(member(item, "category_id").value_or("")));
    return it == categories.end() ? std::string(fallback) : it->second;
}

// Reads only members that decodeStreamList lists for the same kind; a member read here but not
// listed there would look missing in each item.
ChannelRecord buildRecord(ListKind kind, const ItemTexts& item,
                          const catalogue::XtreamCredentials& c, const CategoryMap& categories) {
    std::string_view name = member(item, "name").value_or("");
    ChannelRecord::Builder b;
    b.set(Field::Name, name).set(Field::TvgName, name);
    switch (kind) {
        case ListKind::Live:
            b.set(Field::TvgId, member(item, "epg_channel_id").value_or(""))
                .set(Field::Url,
                     catalogue::xtreamLiveStreamUrl(c.server, c.username, c.password,
                                                    member(item, "stream_id").value_or("")))
                .set(Field::Logo, member(item, "stream_icon").value_or(""))
                .set(Field::Category, categoryName(categories, item, "Live"))
                .set(Field::Type, "Live");
            break;
        case ListKind::Movie:
            b.set(Field::TvgId, "")
                .set(Field::Url,
                     catalogue::xtreamMovieStreamUrl(
                         c.server, c.username, c.password, member(item, "stream_id").value_or(""),
                         member(item, "container_extension").value_or("mp4")))
                .set(Field::Logo, member(item, "stream_icon").value_or(""))
                .set(Field::Category, categoryName(categories, item, "Movie"))
                .set(Field::Type, "Movie");
            break;
        case ListKind::Series: {
            // "id" is consulted only when "series_id" is missing or null.
            std::string_view id =
                member(item, "series_id").value_or(member(item, "id").value_or(""));
            // A series gets no stream address: the record carries its id in SeriesId and is marked
            // as a placeholder.
            b.set(Field::Url, "")
                .set(Field::Logo, member(item, "cover").value_or(""))
                .set(Field::Category, categoryName(categories, item, "Series"))
                .set(Field::Type, "Series")
                .set(Field::SeriesId, id)
                .set(Field::Placeholder, "true");
            break;
        }
    }
    return b.build();
}

// Iterates a JSON list, handing each element to `each`; an error text on failure.
template <typename Each>
std::string forEachListItem(const std::string& text, Each each) {
    // The parser and the padded copy of the text have to outlive the document and the values read
    // from it, so a callback must not keep a value after it returns. The padding is there because
    // simdjson reads past the end of the text.
    simdjson::ondemand::parser parser;
    simdjson::padded_string json(text);
    simdjson::ondemand::document doc;
    // Succeeding here does not prove the document valid. The on-demand reader checks values as
    // they are reached, so an error can still appear after many items have been handed out.
    if (parser.iterate(json).get(doc)) {
        return "answer is not JSON";
    }
    simdjson::ondemand::array list;
    if (doc.get_array().get(list)) {
        return "answer is not a JSON list";
    }
    for (auto element : list) {
        simdjson::ondemand::value item;
        // An error met while stepping through the list arrives as an element, so it is caught here
        // and not by the loop itself.
        if (element.get(item)) {
            return "damaged JSON list";
        }
        if (!each(item)) {
            return "list item is not a readable JSON object";
        }
    }
    // Past the end of the document there is no location: anything else is trailing text.
    if (!doc.current_location().error()) {
        // The items have been handed out by now: [{"name":"A"}] [] gives the stream decoder one
        // record together with this error.
        return "unexpected text after the JSON list";
    }
    return {};
}

}  // namespace

ListDecode decodeStreamList(ListKind kind, const std::string& text,
                            const catalogue::XtreamCredentials& creds,
                            const CategoryMap& categories) {
    ListDecode out;
    ItemTexts item;
    std::vector<std::string_view> wanted;
    // The wanted names are views of string literals, so they stay valid for the whole walk.
    switch (kind) {
        case ListKind::Live:
            wanted = {"category_id", "stream_id", "name", "epg_channel_id", "stream_icon"};
            break;
        case ListKind::Movie:
            wanted = {"category_id", "stream_id", "name", "stream_icon", "container_extension"};
            break;
        case ListKind::Series:
            wanted = {"category_id", "series_id", "id", "name", "cover"};
            break;
    }
    out.error = forEachListItem(text, [&](simdjson::ondemand::value value) {
        if (!readItem(value, wanted, item)) {
            return false;
        }
        out.records.push_back(buildRecord(kind, item, creds, categories));
        return true;
    });
    return out;
}

CategoryDecode decodeCategories(const std::string& text) {
    CategoryDecode out;
    ItemTexts item;
    out.error = forEachListItem(text, [&](simdjson::ondemand::value value) {
        if (!readItem(value, {"category_id", "category_name"}, item)) {
            return false;
        }
        // A repeated id keeps the last name. An entry without an id is stored under "", which is
        // also the key categoryName looks up for an item without a category.
        out.map[std::string(member(item, "category_id").value_or(""))] =
            std::string(member(item, "category_name").value_or(""));
        return true;
    });
    // Drops a partial map so that a damaged list sends the items to the fallback name alike,
    // instead of naming some and not others.
    if (!out.error.empty()) {
        out.map.clear();
    }
    return out;
}

}  // namespace valdora::catalogue

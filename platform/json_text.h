// The text form of a decoded JSON value, and JSON output that never throws on bad UTF-8.
#pragma once

#include <nlohmann/json.hpp>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace valdora::platform::json {

// A string unchanged; an integer in decimal; a number with a fraction in its shortest
// round-trip digits, plain for 1e-6 <= |x| < 1e21 with ".0" added to a whole value, else in
// exponent form ("2.5e-7"); "true"/"false"; "null".
// Arrays and objects give their compact JSON text.
std::string textForm(const nlohmann::json& value);
std::string textForm(const nlohmann::ordered_json& value);

// The text form of the member `key` of an object; empty when it is missing or null.
std::string memberText(const nlohmann::json& object, const char* key);
std::string memberText(const nlohmann::ordered_json& object, const char* key);

// Typed reads of one member of outside JSON that never throw: nullopt when `object` is not an
// object, has no such member or holds another type there. An integer is a JSON integer that fits
// in 64 signed bits; a fraction or a text of digits is not one.
std::optional<std::string> stringMember(const nlohmann::json& object, const char* key);
std::optional<std::int64_t> integerMember(const nlohmann::json& object, const char* key);

// Deepest nesting of arrays and objects read from outside data. Deeper text counts as
// malformed, which keeps every recursive walk of a value (dumping, the text form) far from the
// end of the stack.
inline constexpr std::size_t kMaxDepth = 512;

// The offset of the first array or object in JSON text that opens deeper than `limit`; npos
// when none does. Exact for valid JSON (brackets inside strings are skipped); any answer will do
// for broken text, which the parser refuses anyway.
std::size_t tooDeepAt(std::string_view text, std::size_t limit = kMaxDepth);

// Parses outside JSON text; a discarded value when it is broken or nests deeper than kMaxDepth.
template <typename Json = nlohmann::json>
Json parseOrDiscard(std::string_view text) {
    if (tooDeepAt(text) != std::string_view::npos)
        return Json(Json::value_t::discarded);
    return Json::parse(text, nullptr, false);
}

// Parses outside JSON text; throws nlohmann::json::parse_error when it is broken or nests
// deeper than kMaxDepth.
template <typename Json = nlohmann::json>
Json parseOrThrow(std::string_view text) {
    if (std::size_t at = tooDeepAt(text); at != std::string_view::npos)
        throw Json::parse_error::create(101, at + 1, "JSON nests too deep", nullptr);
    return Json::parse(text);
}

// JSON text; invalid UTF-8 in strings becomes U+FFFD instead of throwing.
std::string dumpSafe(const nlohmann::json& value, int indent = -1);
std::string dumpSafe(const nlohmann::ordered_json& value, int indent = -1);

}  // namespace valdora::platform::json

/*
 * Turns JSON values from two libraries into the same text. The nlohmann overloads share the
 * templates textFormOf() and memberTextOf(), while the simdjson overload reads scalars itself and
 * sends arrays and objects back through parseOrDiscard() and dumpSafe(). Both paths use
 * floatText() for fractions, so a number is spelled alike whichever parser read it. Typed member
 * reads and the nesting check complete the set.
 */
#include "platform/json_text.h"
#include "platform/json_text_ondemand.h"

#include <array>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <string_view>

#include "platform/encoding.h"

namespace valdora::platform::json {

namespace {

// Shortest round-trip digits, written the way the stored files have always had them: plain
// decimals for 1e-6 <= |x| < 1e21 with ".0" added to a whole value ("1700000000.0", "0.0001"),
// and the exponent form ("2.5e-7", "1e+21") only outside that range.
std::string floatText(double value) {
    // Infinity and NaN have no exponent part, which the parsing below relies on finding.
    if (!std::isfinite(value))
        return encoding::formatDouble(value);
    std::array<char, 64> buffer;
    // Scientific form gives the shortest digits and the exponent separately, so the decimal point
    // can be placed by hand. 1700000000 comes out as "1.7e+09": digits "17", exponent 9.
    auto end = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value,
                             std::chars_format::scientific)
                   .ptr;
    std::string_view text(buffer.data(), static_cast<std::size_t>(end - buffer.data()));
    std::string out;
    if (text.front() == '-') {
        out += '-';
        text.remove_prefix(1);
    }
    const std::size_t e = text.find('e');
    int exponent = 0;
    // from_chars refuses a leading '+', so it is stepped over; a '-' is kept because it belongs to
    // the number.
    std::from_chars(text.data() + e + (text[e + 1] == '+' ? 2 : 1), text.data() + text.size(),
                    exponent);
    std::string digits(text.substr(0, e));
    if (digits.size() > 1)
        digits.erase(1, 1);  // the point after the first digit
    // Zero arrives as "0e+00" and is written "0.0", or "-0.0" when the sign was set.
    const bool zero = digits == "0";
    if (!zero && (exponent < -6 || exponent >= 21)) {
        out += digits.substr(0, 1);
        if (digits.size() > 1)
            out += "." + digits.substr(1);
        out += exponent < 0 ? "e-" : "e+";
        // Going through an int drops the padding that to_chars adds: "2.5e-07" becomes "2.5e-7".
        out += std::to_string(std::abs(exponent));
    } else if (zero || exponent >= 0) {
        // The count of digits before the point. For 1700000000 it is 10, so "17" gets eight zeros
        // and ".0"; for 2.5 it is 1, so "25" splits into "2.5".
        const auto whole = static_cast<std::size_t>(zero ? 1 : exponent + 1);
        if (digits.size() <= whole) {
            out += digits + std::string(whole - digits.size(), '0') + ".0";
        } else {
            out += digits.substr(0, whole) + "." + digits.substr(whole);
        }
    } else {
        // An exponent of -4 puts three zeros after the point: "1e-04" becomes "0.0001".
        out += "0." + std::string(static_cast<std::size_t>(-exponent - 1), '0') + digits;
    }
    return out;
}

template <typename Json>
std::string dumpAny(const Json& value, int indent) {
    return value.dump(indent, ' ', false, Json::error_handler_t::replace);
}

template <typename Json>
std::string textFormOf(const Json& value) {
    switch (value.type()) {
        case nlohmann::json::value_t::string:
            // Returned without quotes or escapes, unlike a string inside a dumped array or object.
            return value.template get_ref<const std::string&>();
        case nlohmann::json::value_t::number_integer:
            return std::to_string(value.template get<std::int64_t>());
        case nlohmann::json::value_t::number_unsigned:
            return std::to_string(value.template get<std::uint64_t>());
        case nlohmann::json::value_t::number_float:
            return floatText(value.template get<double>());
        case nlohmann::json::value_t::boolean:
            return value.template get<bool>() ? "true" : "false";
        case nlohmann::json::value_t::null:
            return "null";
        default:
            return dumpAny(value, -1);
    }
}

template <typename Json>
std::string memberTextOf(const Json& object, const char* key) {
    // find() gives end() for a value that is not an object, so such a value reads as having no
    // member. A null member gives "" here, although textFormOf() alone would give "null".
    auto found = object.find(key);
    if (found == object.end() || found->is_null()) {
        return {};
    }
    return textFormOf(*found);
}

}  // namespace

std::string textForm(const nlohmann::json& value) {
    return textFormOf(value);
}

std::string textForm(const nlohmann::ordered_json& value) {
    return textFormOf(value);
}

std::string memberText(const nlohmann::json& object, const char* key) {
    return memberTextOf(object, key);
}

std::string memberText(const nlohmann::ordered_json& object, const char* key) {
    return memberTextOf(object, key);
}

std::optional<std::string> stringMember(const nlohmann::json& object, const char* key) {
    auto found = object.find(key);
    // The type is checked first because get_ref() throws on a mismatch.
    if (found == object.end() || !found->is_string())
        return std::nullopt;
    return found->get_ref<const std::string&>();
}

std::optional<std::int64_t> integerMember(const nlohmann::json& object, const char* key) {
    auto found = object.find(key);
    if (found == object.end())
        return std::nullopt;
    // An unsigned value also counts as is_number_integer(): ask for it first.
    if (found->is_number_unsigned()) {
        const auto value = found->get<std::uint64_t>();
        // 9223372036854775807 still fits; one more would turn negative in the cast, so it counts
        // as no integer.
        if (value > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
            return std::nullopt;
        return static_cast<std::int64_t>(value);
    }
    if (found->is_number_integer())
        return found->get<std::int64_t>();
    return std::nullopt;
}

std::optional<std::string> textForm(simdjson::ondemand::value value) {
    using simdjson::ondemand::json_type;
    json_type type;
    // Each get() returns an error code, and anything but success ends in nullopt, so no exception
    // is needed for broken input.
    if (value.type().get(type))
        return std::nullopt;
    switch (type) {
        case json_type::string: {
            std::string_view text;
            if (value.get_string().get(text))
                return std::nullopt;
            // Copied, because the view points into memory that belongs to the parser.
            return std::string(text);
        }
        case json_type::number: {
            simdjson::ondemand::number number;
            if (value.get_number().get(number))
                return std::nullopt;
            switch (number.get_number_type()) {
                case simdjson::ondemand::number_type::signed_integer:
                    return std::to_string(number.get_int64());
                case simdjson::ondemand::number_type::unsigned_integer:
                    return std::to_string(number.get_uint64());
                case simdjson::ondemand::number_type::floating_point_number:
                    return floatText(number.get_double());
            }
            // Reached by a number type other than the three above.
            return std::nullopt;
        }
        case json_type::boolean: {
            bool flag;
            if (value.get_bool().get(flag))
                return std::nullopt;
            return flag ? "true" : "false";
        }
        case json_type::null:
            return "null";
        case json_type::array:
        case json_type::object: {
            std::string_view raw;
            // raw_json() walks to the closing bracket and returns the source text of the whole
            // container, spacing included.
            if (type == json_type::array) {
                simdjson::ondemand::array array;
                if (value.get_array().get(array) || array.raw_json().get(raw))
                    return std::nullopt;
            } else {
                simdjson::ondemand::object object;
                if (value.get_object().get(object) || object.raw_json().get(raw)) {
                    return std::nullopt;
                }
            }
            // Re-dumped so the form matches the nlohmann one (compact, no source spacing).
            auto parsed = parseOrDiscard(raw);
            if (parsed.is_discarded())
                return std::nullopt;
            return dumpSafe(parsed);
        }
    }
    return std::nullopt;
}

// One pass with a counter and no recursion, so deep input cannot exhaust the stack here. With
// limit 1, "[[1]]" returns 1, the offset of the second bracket.
std::size_t tooDeepAt(std::string_view text, std::size_t limit) {
    std::size_t depth = 0;
    bool inString = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (inString) {
            // The character after a backslash is skipped, so an escaped quote does not end the
            // string.
            if (c == '\\')
                ++i;
            else if (c == '"')
                inString = false;
            continue;
        }
        switch (c) {
            case '"':
                inString = true;
                break;
            case '[':
            case '{':
                if (++depth > limit)
                    return i;
                break;
            case ']':
            case '}':
                // A stray closing bracket must not take the unsigned depth below zero, where it
                // would wrap to a huge value and exceed the limit at once.
                if (depth > 0)
                    --depth;
                break;
            default:
                break;
        }
    }
    return std::string_view::npos;
}

std::string dumpSafe(const nlohmann::json& value, int indent) {
    return dumpAny(value, indent);
}

std::string dumpSafe(const nlohmann::ordered_json& value, int indent) {
    return dumpAny(value, indent);
}

}  // namespace valdora::platform::json

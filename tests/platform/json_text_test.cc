// The text form of decoded JSON values, the same from nlohmann and simdjson, and safe dumping.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>

#include "platform/json_text.h"
#include "platform/json_text_ondemand.h"

namespace valdora::platform {
namespace {

// One table feeds both library tests, so a change to the expected text has to hold for nlohmann
// and simdjson alike.
struct Case {
    const char* json;
    const char* text;
};

// Strings lose their quotes and have escapes decoded. Integers keep every digit, even
// 9007199254740993, which a double cannot hold. Floating-point values keep a fraction, so 1e2
// becomes 100.0. Plain notation reaches up to 1e20 and down to 1e-6, and beyond that an exponent
// is used, as in 1e+21 and 1e-7. Arrays and objects become compact JSON with sorted keys.
const Case kCases[] = {
    {R"("abc")", "abc"},
    {R"("")", ""},
    {R"("2.0")", "2.0"},
    {R"("\u0130stanbul")", "\xC4\xB0stanbul"},
    {"42", "42"},
    {"-7", "-7"},
    {"0", "0"},
    {"9007199254740993", "9007199254740993"},
    {"-9223372036854775808", "-9223372036854775808"},
    {"18446744073709551615", "18446744073709551615"},
    {"2.0", "2.0"},
    {"1.5", "1.5"},
    {"0.1", "0.1"},
    {"-0.0", "-0.0"},
    {"1e2", "100.0"},
    {"1.0000000000000002", "1.0000000000000002"},
    {"1700000000.25", "1700000000.25"},
    {"1e21", "1e+21"},
    {"-1.5e300", "-1.5e+300"},
    {"2.5e-7", "2.5e-7"},
    {"1e-7", "1e-7"},
    {"1e-6", "0.000001"},
    {"1e-4", "0.0001"},
    {"1e5", "100000.0"},
    {"1e9", "1000000000.0"},
    {"1.7e9", "1700000000.0"},
    {"-1e9", "-1000000000.0"},
    {"1e20", "100000000000000000000.0"},
    {"1.2345678901234568e20", "123456789012345680000.0"},
    {"1.5e-5", "0.000015"},
    {"0.0", "0.0"},
    {"true", "true"},
    {"false", "false"},
    {"null", "null"},
    {R"([1, "a", null])", R"([1,"a",null])"},
    {R"({"b": 2.0, "a": {}})", R"({"a":{},"b":2.0})"},
};

TEST(JsonText, TextFormOfNlohmannValues) {
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.json);
        EXPECT_EQ(json::textForm(nlohmann::json::parse(c.json)), c.text);
    }
    // The ordered type keeps the keys as they were inserted, b before a, where the plain type
    // sorts them.
    EXPECT_EQ(json::textForm(nlohmann::ordered_json::parse(R"({"b":1,"a":2.0})")),
              R"({"b":1,"a":2.0})");
    EXPECT_EQ(json::textForm(nlohmann::ordered_json::parse("3.0")), "3.0");
}

TEST(JsonText, TextFormOfSimdjsonValuesMatches) {
    // One parser is reused for all cases. A document points into the parser and the input text, so
    // both must outlive it, and the next iterate() ends its use.
    simdjson::ondemand::parser parser;
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.json);
        // A scalar document cannot be read as a value; wrap each case in an array.
        simdjson::padded_string input("[" + std::string(c.json) + "]");
        simdjson::ondemand::document doc;
        // The get() calls return an error code that is zero on success, hence ASSERT_FALSE.
        ASSERT_FALSE(parser.iterate(input).get(doc));
        simdjson::ondemand::array array;
        ASSERT_FALSE(doc.get_array().get(array));
        simdjson::ondemand::value value;
        ASSERT_FALSE(array.at(0).get(value));
        auto text = json::textForm(value);
        // This overload can fail, since simdjson checks a value only when it is read, so it
        // returns an optional.
        ASSERT_TRUE(text);
        if (std::string_view(c.json) == R"({"b": 2.0, "a": {}})") {
            EXPECT_EQ(*text, R"({"a":{},"b":2.0})");  // re-dumped: keys sorted like nlohmann
        } else {
            EXPECT_EQ(*text, c.text);
        }
    }
}

TEST(JsonText, TypedMemberReadsGiveNothingForAnotherType) {
    // An unset expectation means the member is missing or has another type. Nothing is converted:
    // the string "7" is no integer, 7.5 is not cut to 7, and 9223372036854775808, one past
    // INT64_MAX, gives nothing instead of wrapping to a negative number.
    struct MemberCase {
        const char* json;
        std::optional<std::string> text;
        std::optional<std::int64_t> integer;
    } cases[] = {
        {R"({"k": "audio"})", "audio", std::nullopt},
        {R"({"k": 7})", std::nullopt, 7},
        {R"({"k": -9223372036854775808})", std::nullopt, INT64_MIN},
        {R"({"k": 9223372036854775807})", std::nullopt, INT64_MAX},
        {R"({"k": 9223372036854775808})", std::nullopt, std::nullopt},
        {R"({"k": 7.5})", std::nullopt, std::nullopt},
        {R"({"k": "7"})", "7", std::nullopt},
        {R"({"k": null})", std::nullopt, std::nullopt},
        {R"({"k": true})", std::nullopt, std::nullopt},
        {R"({"k": ["audio"]})", std::nullopt, std::nullopt},
        {R"({"other": "audio"})", std::nullopt, std::nullopt},
        {R"(["k", "audio"])", std::nullopt, std::nullopt},
        {R"("k")", std::nullopt, std::nullopt},
    };
    for (const MemberCase& c : cases) {
        const nlohmann::json value = nlohmann::json::parse(c.json);
        EXPECT_EQ(json::stringMember(value, "k"), c.text) << c.json;
        EXPECT_EQ(json::integerMember(value, "k"), c.integer) << c.json;
    }
}

TEST(JsonText, DumpReplacesInvalidUtf8InsteadOfThrowing) {
    // The literal is split after FF because the b would be read as another hex digit.
    nlohmann::json value = {{"title",
                             "a\xFF"
                             "b"},
                            {"bad\xC3", 1}};
    std::string out;
    ASSERT_NO_THROW(out = json::dumpSafe(value));
    // Each bad sequence becomes U+FFFD, the bytes EF BF BD, in keys as well as in values.
    EXPECT_EQ(out,
              "{\"bad\xEF\xBF\xBD\":1,\"title\":\"a\xEF\xBF\xBD"
              "b\"}");
    EXPECT_TRUE(nlohmann::json::accept(out));

    nlohmann::ordered_json ordered;
    // Two bytes of an unfinished three-byte character are replaced by one mark, not two.
    ordered["z"] = "\xE2\x82";
    ordered["a"] = "\xC4\xB0";
    EXPECT_EQ(json::dumpSafe(ordered), "{\"z\":\"\xEF\xBF\xBD\",\"a\":\"\xC4\xB0\"}");
    EXPECT_EQ(json::dumpSafe(nlohmann::json::parse("[1]"), 2), "[\n  1\n]");
    EXPECT_EQ(json::textForm(nlohmann::json::array({"\xFF"})), "[\"\xEF\xBF\xBD\"]");
}

// Two levels give "[[1]]", so depth is the number of brackets open around the inner text.
std::string nested(std::size_t depth, std::string_view inner = "1") {
    return std::string(depth, '[') + std::string(inner) + std::string(depth, ']');
}

TEST(JsonText, NestingBeyondTheLimitCountsAsMalformed) {
    struct DepthCase {
        std::string json;
        bool accepted;
    };
    // Objects and arrays count alike, so an object around kMaxDepth - 1 arrays is exactly at the
    // limit. The row with 200000 levels would risk exhausting the stack if it were parsed
    // recursively before the check.
    const DepthCase cases[] = {
        {nested(json::kMaxDepth), true},
        {nested(json::kMaxDepth + 1), false},
        {"{\"a\":" + nested(json::kMaxDepth - 1) + "}", true},
        {"{\"a\":" + nested(json::kMaxDepth) + "}", false},
        {nested(2, "\"[[[[\\\"{{{{\""), true},  // brackets in strings do not nest
        {nested(200000), false},
    };
    simdjson::ondemand::parser parser;
    for (const DepthCase& c : cases) {
        // The trace is shortened because the deepest row is 400001 bytes long.
        SCOPED_TRACE(c.json.substr(0, 40) + " (" + std::to_string(c.json.size()) + " bytes)");
        EXPECT_EQ(json::tooDeepAt(c.json) == std::string_view::npos, c.accepted);
        EXPECT_EQ(!json::parseOrDiscard(c.json).is_discarded(), c.accepted);
        EXPECT_EQ(!json::parseOrDiscard<nlohmann::ordered_json>(c.json).is_discarded(), c.accepted);
        if (c.accepted) {
            EXPECT_NO_THROW(json::parseOrThrow<nlohmann::ordered_json>(c.json));
        } else {
            // Too much depth raises the same exception type as broken syntax, so callers need one
            // handler for both.
            EXPECT_THROW(json::parseOrThrow<nlohmann::ordered_json>(c.json),
                         nlohmann::json::parse_error);
        }
        // A panel list member: read through simdjson, then given its text form.
        simdjson::padded_string input("[" + c.json + "]");
        simdjson::ondemand::document doc;
        ASSERT_FALSE(parser.iterate(input).get(doc));
        simdjson::ondemand::value value;
        ASSERT_FALSE(doc.at(0).get(value));
        // The wrapping array is not counted: a member exactly at the limit still gets its text,
        // because the depth is measured from the value itself.
        EXPECT_EQ(json::textForm(value).has_value(), c.accepted);
    }
}

}  // namespace
}  // namespace valdora::platform

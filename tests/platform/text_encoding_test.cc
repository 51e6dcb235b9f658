// Locale-free text helpers and byte encodings.
#include <gtest/gtest.h>
#include <zlib.h>

#include <clocale>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "platform/encoding.h"
#include "platform/text.h"
#include "tests/support/scoped_locale.h"

namespace valdora::platform {
namespace {

constexpr const char* kFffd = "\xEF\xBF\xBD";

std::string fffd(int n) {
    std::string out;
    for (int i = 0; i < n; ++i)
        out += kFffd;
    return out;
}

using valdora::testing::ScopedLocale;

TEST(Utf8, StrictAndLenientDecoding) {
    struct Case {
        const char* name;
        std::string bytes;
        bool valid;
        std::string lenient;
    };
    const Case cases[] = {
        {"ascii", "abc", true, "abc"},
        {"empty", "", true, ""},
        {"nul inside", std::string("a\0b", 3), true, std::string("a\0b", 3)},
        {"two-byte", "\xC4\xB0stanbul", true, "\xC4\xB0stanbul"},
        {"four-byte", "\xF0\x9F\x8E\xAC", true, "\xF0\x9F\x8E\xAC"},
        {"replacement char itself", kFffd, true, kFffd},
        {"overlong two-byte", "\xC0\xAF", false, fffd(2)},
        {"overlong three-byte", "\xE0\x80\xAF", false, fffd(3)},
        {"surrogate", "\xED\xA0\x80", false, fffd(3)},
        {"above U+10FFFF", "\xF4\x90\x80\x80", false, fffd(4)},
        {"truncated at end", "a\xE2\x82", false, "a" + fffd(1)},
        {"truncated four-byte", "\xF0\x9F\x8E", false, fffd(1)},
        {"truncated before ascii",
         "\xE2\x82"
         "a",
         false, fffd(1) + "a"},
        {"stray continuation",
         "a\x80"
         "b",
         false, "a" + fffd(1) + "b"},
        {"invalid byte", "\xFF\xFE", false, fffd(2)},
        {"latin-1 bytes", "caf\xE9", false, "caf" + fffd(1)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(text::isValidUtf8(c.bytes), c.valid);
        auto strict = text::decodeUtf8Strict(c.bytes);
        EXPECT_EQ(strict.has_value(), c.valid);
        if (strict) {
            EXPECT_EQ(*strict, c.bytes);
        }
        EXPECT_EQ(text::decodeUtf8Lenient(c.bytes), c.lenient);
    }
}

TEST(Utf8, Latin1MapsEveryByteToOneCodePoint) {
    EXPECT_EQ(text::latin1ToUtf8("caf\xE9"), "caf\xC3\xA9");
    EXPECT_EQ(text::latin1ToUtf8("\xE7\xFC\xFF\x80"), "\xC3\xA7\xC3\xBC\xC3\xBF\xC2\x80");
    EXPECT_EQ(text::latin1ToUtf8(std::string("\0A", 2)), std::string("\0A", 2));
}

TEST(Utf8, Utf16UnitsCountSurrogatePairsTwice) {
    struct Case {
        std::string utf8;
        std::size_t units;
    };
    const Case cases[] = {{"", 0},
                          {"abc", 3},
                          {"\xC4\xB0", 1},
                          {"\xE2\x82\xAC", 1},
                          {"\xF0\x9F\x98\x80", 2},
                          {"a\xF0\x9F\x98\x80"
                           "b",
                           4},
                          {"\xFF", 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.utf8);
        EXPECT_EQ(text::utf16Length(c.utf8), c.units);
        EXPECT_EQ(text::toUtf16(c.utf8).size(), c.units);
    }
    EXPECT_EQ(text::toUtf16("a\xF0\x9F\x98\x80"), (std::u16string{u'a', 0xD83D, 0xDE00}));
}

void expectLowerCaseTable() {
    struct Case {
        const char* in;
        const char* out;
    };
    const Case cases[] = {
        {"I", "i"},
        {"\xC4\xB0", "i"},  // İ
        {"ISTANBUL", "istanbul"},
        {"\xC4\xB0STANBUL", "istanbul"},
        {"\xC3\x87\xC4\x9E\xC3\x96\xC5\x9E\xC3\x9C", "\xC3\xA7\xC4\x9F\xC3\xB6\xC5\x9F\xC3\xBC"},
        {"\xD0\x9C\xD0\x98\xD0\xA0", "\xD0\xBC\xD0\xB8\xD1\x80"},  // МИР
        {"already lower 123", "already lower 123"},
        {"\xC4\xB1", "\xC4\xB1"},  // dotless ı stays
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.in);
        EXPECT_EQ(text::toLower(c.in), c.out);
    }
}

TEST(Text, ToLowerIsThePerCodePointMapping) {
    expectLowerCaseTable();
}

TEST(Text, ToLowerIgnoresATurkishProcessLocale) {
    ScopedLocale turkish({"tr_TR.UTF-8", "tr_TR.utf8", "tr_TR"});
    if (!turkish.active())
        GTEST_SKIP() << "no Turkish locale installed";
    expectLowerCaseTable();
}

TEST(Text, TrimRemovesUnicodeSpaceAtBothEndsOnly) {
    struct Case {
        std::string in;
        std::string out;
    };
    const Case cases[] = {
        {" \t\r\n a b \r\n", "a b"},
        {"\xC2\xA0x\xC2\xA0", "x"},
        {"\xEF\xBB\xBFx", "x"},
        {"x\xEF\xBB\xBF", "x"},
        {"\xE3\x80\x80\xE2\x80\x83x\xE2\x80\xA8", "x"},
        {"a\xC2\xA0"
         "b",
         "a\xC2\xA0"
         "b"},
        {" \xC2\xA0\xEF\xBB\xBF ", ""},
        {"", ""},
        {"x\xA0", "x\xA0"},  // a lone continuation byte is not U+00A0
        {"\xC3\xA7 ", "\xC3\xA7"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.in);
        EXPECT_EQ(text::trim(c.in), c.out);
    }
}

TEST(Text, CutCountsUtf16UnitsAndNeverSplitsACharacter) {
    struct Case {
        std::string in;
        std::size_t n;
        std::string out;
    };
    const std::string face = "\xF0\x9F\x98\x80";  // two UTF-16 units
    const Case cases[] = {
        {"\xC4\xB0stanbul", 1, "\xC4\xB0\u2026"},
        {"\xC4\xB0stanbul", 3, "\xC4\xB0st\u2026"},
        {"\xC4\xB0stanbul", 8, "\xC4\xB0stanbul"},
        {face + "a", 2, face + "\u2026"},
        {face + "a", 3, face + "a"},
        {face + "a", 1, "\u2026"},
        {"a" + face + "b", 2, "a\u2026"},
        {"a" + face + "b", 3, "a" + face + "\u2026"},
        {face + face + face, 5, face + face + "\u2026"},
        {face + face + face, 6, face + face + face},
        {"abc", 0, "\u2026"},
        {"abc", 3, "abc"},
        {"abc", 10, "abc"},
        {"", 3, ""},
        {"", 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.in + "/" + std::to_string(c.n));
        EXPECT_EQ(text::cutWithEllipsis(c.in, c.n), c.out);
    }
}

TEST(Base64, StrictDecodingTable) {
    struct Case {
        const char* text;
        std::optional<std::string> bytes;
    };
    const Case cases[] = {
        {"", ""},
        {"Zg==", "f"},
        {"Zm8=", "fo"},
        {"Zm9v", "foo"},
        {"Zm9vYg==", "foob"},
        {"Zm9vYmFy", "foobar"},
        {"+/+/", "\xFB\xFF\xBF"},
        {"AA==", std::string(1, '\0')},
        {"Zg", std::nullopt},
        {"Zg=", std::nullopt},
        {"Zm9vY", std::nullopt},
        {"Z===", std::nullopt},
        {"====", std::nullopt},
        {"=Zg=", std::nullopt},
        {"Zg==Zg==", std::nullopt},
        {"Zm=v", std::nullopt},
        {"Zm9v\n", std::nullopt},
        {"Zm 9", std::nullopt},
        {"Zm-_", std::nullopt},
        {"Z\xC3\xA7=", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(encoding::base64DecodeStrict(c.text), c.bytes);
    }
}

TEST(Base64, EncodingRoundTripsEveryByte) {
    std::string all;
    for (int i = 0; i < 256; ++i)
        all.push_back(static_cast<char>(i));
    for (std::size_t len = 0; len <= all.size(); len += (len < 8 ? 1 : 37)) {
        std::string bytes = all.substr(all.size() - len);
        std::string text = encoding::base64Encode(bytes);
        EXPECT_EQ(text.size(), (len + 2) / 3 * 4);
        EXPECT_EQ(encoding::base64DecodeStrict(text), bytes) << len;
    }
    EXPECT_EQ(encoding::base64Encode("foob"), "Zm9vYg==");
}

TEST(Sha256, KnownDigests) {
    EXPECT_EQ(encoding::sha256Hex(""),
              "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    EXPECT_EQ(encoding::sha256Hex("abc"),
              "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
}

std::string compress(const std::string& data, encoding::Compression kind) {
    z_stream zs{};
    int bits = kind == encoding::Compression::Gzip ? 15 + 16 : 15;
    EXPECT_EQ(deflateInit2(&zs, 6, Z_DEFLATED, bits, 8, Z_DEFAULT_STRATEGY), Z_OK);
    std::string out(deflateBound(&zs, data.size()) + 32, '\0');
    zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    zs.avail_in = static_cast<uInt>(data.size());
    zs.next_out = reinterpret_cast<Bytef*>(out.data());
    zs.avail_out = static_cast<uInt>(out.size());
    EXPECT_EQ(deflate(&zs, Z_FINISH), Z_STREAM_END);
    out.resize(zs.total_out);
    deflateEnd(&zs);
    return out;
}

// Varied enough that it spans several inflate output buffers.
std::string sampleText() {
    std::string out;
    std::uint32_t x = 12345;
    while (out.size() < 300000) {
        x = x * 1103515245 + 12345;
        out += "<programme channel=\"" + std::to_string(x % 977) + "\">" +
               static_cast<char>('a' + (x >> 16) % 26) + "</programme>\n";
    }
    return out;
}

TEST(Inflate, WholeBuffers) {
    using encoding::Compression;
    const std::string text = sampleText();
    const std::string gz = compress(text, Compression::Gzip);
    const std::string zl = compress(text, Compression::Zlib);
    const std::size_t big = 1 << 20;
    std::string corrupt = gz;
    corrupt[corrupt.size() / 2] ^= 0x55;
    corrupt[corrupt.size() / 2 + 1] ^= 0x55;

    struct Case {
        const char* name;
        std::optional<std::string> actual;
        std::optional<std::string> expected;
    };
    const Case cases[] = {
        {"gzip detected", encoding::inflate(gz, big), text},
        {"zlib detected", encoding::inflate(zl, big), text},
        {"gzip explicit", encoding::inflateGzip(gz, big), text},
        {"zlib explicit", encoding::inflateZlib(zl, big), text},
        {"cap equal to size", encoding::inflate(gz, text.size()), text},
        {"cap one below", encoding::inflate(gz, text.size() - 1), std::nullopt},
        {"zlib over cap", encoding::inflateZlib(zl, 1000), std::nullopt},
        {"empty gzip", encoding::inflate(compress("", Compression::Gzip), 0), ""},
        {"gzip members",
         encoding::inflateGzip(
             compress("ab", Compression::Gzip) + compress("cd", Compression::Gzip), 10),
         "abcd"},
        {"corrupt", encoding::inflate(corrupt, big), std::nullopt},
        {"truncated", encoding::inflate(gz.substr(0, gz.size() - 10), big), std::nullopt},
        {"bad gzip checksum",
         encoding::inflate(gz.substr(0, gz.size() - 8) + "\0\0\0\0\0\0\0\0", big), std::nullopt},
        {"plain text", encoding::inflate("plain text, not compressed", big), std::nullopt},
        {"empty input", encoding::inflate("", big), std::nullopt},
        {"gzip as zlib", encoding::inflateZlib(gz, big), std::nullopt},
        {"zlib as gzip", encoding::inflateGzip(zl, big), std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(c.actual.has_value(), c.expected.has_value());
        if (c.actual) {
            EXPECT_TRUE(*c.actual == *c.expected) << "inflated text differs";
        }
    }
}

TEST(Inflate, StreamingInChunksOfAnySize) {
    using encoding::Compression;
    using Status = encoding::Inflater::Status;
    const std::string text = sampleText().substr(0, 100000);
    for (Compression kind : {Compression::Gzip, Compression::Zlib}) {
        std::string packed = compress(text, kind);
        if (kind == Compression::Gzip)
            packed += compress("tail", kind);
        const std::string expected = kind == Compression::Gzip ? text + "tail" : text;
        for (std::size_t chunk :
             {std::size_t{1}, std::size_t{7}, std::size_t{4096}, packed.size()}) {
            SCOPED_TRACE(std::to_string(static_cast<int>(kind)) + "/" + std::to_string(chunk));
            std::string out;
            encoding::Inflater inflater(kind, [&](std::string_view part) { out.append(part); });
            for (std::size_t at = 0; at < packed.size(); at += chunk) {
                ASSERT_TRUE(inflater.feed(std::string_view(packed).substr(at, chunk)));
            }
            EXPECT_EQ(inflater.finish(), Status::Ok);
            EXPECT_EQ(inflater.outputSize(), expected.size());
            EXPECT_TRUE(out == expected) << "inflated text differs";
        }
    }
}

TEST(Inflate, ManyGzipMembersInOneChunk) {
    const std::string member = compress("x", encoding::Compression::Gzip);
    std::string packed;
    for (int i = 0; i < 5000; ++i)
        packed += member;
    auto out = encoding::inflateGzip(packed, 10000);
    ASSERT_TRUE(out);
    EXPECT_EQ(*out, std::string(5000, 'x'));
}

TEST(Inflate, StreamingReportsTruncationCorruptionAndCap) {
    using encoding::Compression;
    using Status = encoding::Inflater::Status;
    const std::string text = sampleText().substr(0, 50000);
    const std::string gz = compress(text, Compression::Gzip);
    auto ignore = [](std::string_view) {};

    encoding::Inflater truncated(Compression::Gzip, ignore);
    EXPECT_TRUE(truncated.feed(gz.substr(0, gz.size() / 2)));
    EXPECT_EQ(truncated.finish(), Status::Truncated);

    encoding::Inflater nothing(Compression::Zlib, ignore);
    EXPECT_EQ(nothing.finish(), Status::Truncated);

    encoding::Inflater corrupt(Compression::Gzip, ignore);
    // A valid header, then a deflate block of the reserved type.
    EXPECT_FALSE(corrupt.feed(std::string("\x1f\x8b\x08\0\0\0\0\0\0\x03\x07\0\0", 13)));
    EXPECT_EQ(corrupt.status(), Status::Corrupt);
    EXPECT_FALSE(corrupt.feed(gz));
    EXPECT_EQ(corrupt.finish(), Status::Corrupt);

    std::size_t delivered = 0;
    encoding::Inflater capped(
        Compression::Gzip, [&](std::string_view part) { delivered += part.size(); }, 1000);
    EXPECT_FALSE(capped.feed(gz));
    EXPECT_EQ(capped.finish(), Status::TooLarge);
    EXPECT_LE(delivered, 1000u);
}

void expectNumberTable() {
    struct Case {
        double value;
        const char* text;
    };
    const Case cases[] = {{0.1, "0.1"},
                          {1.5, "1.5"},
                          {2.0, "2"},
                          {-0.0, "-0"},
                          {1e21, "1e+21"},
                          {123456.789, "123456.789"},
                          {1.0 / 3, "0.3333333333333333"},
                          {5e-324, "5e-324"}};
    for (const Case& c : cases)
        EXPECT_EQ(encoding::formatDouble(c.value), c.text);
    EXPECT_EQ(encoding::formatInt(std::numeric_limits<std::int64_t>::min()),
              "-9223372036854775808");
    EXPECT_EQ(encoding::formatInt(1234567), "1234567");
}

TEST(NumberFormat, ShortestRoundTripWithAPoint) {
    expectNumberTable();
}

TEST(NumberFormat, CommaDecimalLocaleChangesNothing) {
    ScopedLocale comma({"de_DE.UTF-8", "de_DE.utf8", "tr_TR.UTF-8", "fr_FR.UTF-8"});
    if (!comma.active())
        GTEST_SKIP() << "no comma-decimal locale installed";
    expectNumberTable();
}

}  // namespace
}  // namespace valdora::platform

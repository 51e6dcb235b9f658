/*
 * Checks the parser that turns pasted text, one profile per line, into accepted entries, rejected
 * lines and a count of duplicates. A line is split into an optional name and a value, the value is
 * read as an account or a playlist address, the address is compared with those already known, and
 * a name that is taken gets a number. Tests of whole texts go through parse(), while the splitting
 * of an account and the tidying of a server address are also tested directly. The sets of stored
 * addresses and names come from the caller, so each parse starts from exactly what a test hands
 * in.
 */
#include "app/core/bulk_profile_parser.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace valdora::core {
namespace {

// Lists a whole result as text for failure messages. No check compares against it, so its format
// can change freely.
std::string describe(const BulkParseResult& r) {
    std::ostringstream out;
    for (const auto& e : r.accepted) {
        out << "accepted [" << e.name << "] " << e.url << " (" << e.kind << ")\n";
    }
    for (const auto& e : r.rejected) {
        out << "rejected " << e.no << ": " << e.text << "\n";
    }
    out << "duplicates " << r.duplicates << "\n";
    return out.str();
}

// With the default empty sets nothing counts as stored, so duplicates and name clashes can only
// arise within the text itself.
BulkParseResult parse(const std::string& text, const std::set<std::string>& urls = {},
                      const std::set<std::string>& names = {}) {
    return _parseBulkProfileLines(text, urls, names);
}

// A result that no parse has filled must already be readable, with its counts at 0 and not left
// uninitialised.
TEST(BulkProfileParser, EmptyResultBeforeFirstParse) {
    BulkParseResult fresh;
    EXPECT_TRUE(fresh.accepted.empty());
    EXPECT_TRUE(fresh.rejected.empty());
    EXPECT_EQ(fresh.duplicates, 0);
    EXPECT_EQ(fresh.xtreamCount(), 0);
    EXPECT_EQ(fresh.m3uCount(), 0);
}

// One line each; what it is read as, or that it is rejected.
TEST(BulkProfileParser, ReadsEachLineForm) {
    struct Case {
        const char* line;
        const char* name;  // nullptr: rejected
        const char* url;
        const char* kind;
    };
    const Case cases[] = {
        {"Ev TV = example.com:8080|ali|s3cret", "Ev TV",
         "xtream://http://example.com:8080:::ali:::s3cret", "xtream"},
        {"example.com:8080|ali|s3cret", "example.com \u00B7 ali",
         "xtream://http://example.com:8080:::ali:::s3cret", "xtream"},
        {"example.com ali s3cret", "example.com \u00B7 ali",
         "xtream://http://example.com:::ali:::s3cret", "xtream"},
        {"example.com\tali\ts3cret", "example.com \u00B7 ali",
         "xtream://http://example.com:::ali:::s3cret", "xtream"},
        {"example.com;ali;s3cret", "example.com \u00B7 ali",
         "xtream://http://example.com:::ali:::s3cret", "xtream"},
        {"example.com,ali,s3cret", "example.com \u00B7 ali",
         "xtream://http://example.com:::ali:::s3cret", "xtream"},
        {"https://example.com/ | ali | s3cret", "example.com \u00B7 ali",
         "xtream://https://example.com:::ali:::s3cret", "xtream"},
        // Unicode white space separates words and surrounds the name's "=".
        {"example.com\u00A0ali\u3000s3cret", "example.com \u00B7 ali",
         "xtream://http://example.com:::ali:::s3cret", "xtream"},
        {"Kanal\u00A0=\u2003example.com|ali|s3cret", "Kanal",
         "xtream://http://example.com:::ali:::s3cret", "xtream"},
        // The host of the name is lower case; the address keeps the letters as typed.
        {"Example.COM|ali|s3cret", "example.com \u00B7 ali",
         "xtream://http://Example.COM:::ali:::s3cret", "xtream"},
        {"xtream://example.com/:::ali:::s3cret", "example.com \u00B7 ali",
         "xtream://http://example.com:::ali:::s3cret", "xtream"},
        {"Panel = xtream://http://example.com:::ali:::a:::b", "Panel",
         "xtream://http://example.com:::ali:::a", "xtream"},
        {"xtream://http://example.com:::ali:::", nullptr, nullptr, nullptr},
        {"xtream://http://example.com:::ali", nullptr, nullptr, nullptr},
        {"xtream://ftp://example.com:::ali:::s3cret", nullptr, nullptr, nullptr},
        // "|" decides alone: 2 or 4 pieces are not an account, and other separators are not tried.
        {"example.com|ali", nullptr, nullptr, nullptr},
        {"example.com|ali|s3cret|x", nullptr, nullptr, nullptr},
        {"example.com;ali;s3cret|x", nullptr, nullptr, nullptr},
        {"http://example.com/list.m3u|x", "example.com", "http://example.com/list.m3u|x", "m3u"},
        {"example.com||s3cret", nullptr, nullptr, nullptr},
        {"ftp://example.com|ali|s3cret", nullptr, nullptr, nullptr},
        // Commas split only without "?".
        {"http://example.com/get.php?username=a&password=b&x=1,2,3", "example.com",
         "http://example.com/get.php?username=a&password=b&x=1,2,3", "m3u"},
        {"http://example.com/p,ali,s3cret", "example.com \u00B7 ali",
         "xtream://http://example.com/p:::ali:::s3cret", "xtream"},
        {"HTTPS://Example.com:8443/list.m3u", "example.com", "HTTPS://Example.com:8443/list.m3u",
         "m3u"},
        {"file:///home/user/list.m3u", "M3U", "file:///home/user/list.m3u", "m3u"},
        {"http://example.com/my list.m3u", nullptr, nullptr, nullptr},
        {"www.example.com/list.m3u", nullptr, nullptr, nullptr},
        {"just some words here", nullptr, nullptr, nullptr},
        // A name holds none of = | ; < >: the whole line is then the value.
        {"Spor | TV = example.com|ali|s3cret", nullptr, nullptr, nullptr},
        {"a=b", nullptr, nullptr, nullptr},
        // A web address without a host names no server.
        {"http://", nullptr, nullptr, nullptr},
        {"http:///list.m3u", nullptr, nullptr, nullptr},
        {"Panel = https://:8080/list.m3u", nullptr, nullptr, nullptr},
        // Control characters and bidi marks leave the name.
        {"\x01"
         "Ev\u202E TV\u2067\x7F = http://example.com/list.m3u",
         "Ev TV", "http://example.com/list.m3u", "m3u"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        // Each line is parsed alone, so its number is 1 and names from other rows cannot clash
        // with it.
        BulkParseResult r = parse(c.line);
        if (!c.name) {
            // ASSERT and not EXPECT, because the next lines index into the list and must not run
            // if it is empty.
            ASSERT_EQ(r.accepted.size(), 0u) << describe(r);
            ASSERT_EQ(r.rejected.size(), 1u) << describe(r);
            EXPECT_EQ(r.rejected[0].no, "1");
            // Rejected rows have no url or kind, and comparing a std::string with a null pointer
            // is undefined behaviour, so the checks below must be skipped.
            continue;
        }
        ASSERT_EQ(r.accepted.size(), 1u) << describe(r);
        EXPECT_EQ(r.accepted[0].name, c.name);
        EXPECT_EQ(r.accepted[0].url, c.url);
        EXPECT_EQ(r.accepted[0].kind, c.kind);
        EXPECT_TRUE(r.rejected.empty()) << describe(r);
    }
}

TEST(BulkProfileParser, RejectedTextIsTheValueCutForDisplay) {
    // Exactly at the limit: 28 characters are shown whole, without an ellipsis.
    std::string twentyEight(28, 'x');
    std::string thirty(30, 'y');
    // Shows that the limit counts characters and not bytes. The 30 letters take 60 bytes and the
    // cut keeps 28 of them, which is 56 bytes. A cut at 28 bytes would leave only 14 letters.
    std::string turkish;
    for (int i = 0; i < 30; ++i)
        turkish += "\u015F";  // 2 bytes each
    std::string turkishCut;
    for (int i = 0; i < 28; ++i)
        turkishCut += "\u015F";

    // Characters outside the BMP count two units each: 15 of them are 30 units.
    std::string faces;
    for (int i = 0; i < 15; ++i)
        faces += "\U0001F600";
    // Each face takes 4 bytes in UTF-8 but two UTF-16 units, so the limit of 28 units allows 14
    // faces, or 56 bytes. The cut must fall between two faces and never inside one.
    std::string facesCut = faces.substr(0, 14 * 4);

    // The third line has a name, yet only the value after "=" is expected in the rejected text.
    BulkParseResult r = parse(twentyEight + "\n" + thirty + "\nİsim = " + turkish + "\n" + faces);
    ASSERT_EQ(r.rejected.size(), 4u) << describe(r);
    EXPECT_EQ(r.rejected[0].text, twentyEight);
    EXPECT_EQ(r.rejected[1].text, std::string(28, 'y') + "\u2026");
    EXPECT_EQ(r.rejected[2].text, turkishCut + "\u2026");
    EXPECT_EQ(r.rejected[3].text, facesCut + "\u2026");
}

TEST(BulkProfileParser, LineNumbersCountBlankAndCommentLines) {
    BulkParseResult r = parse(
        "# my accounts\r\n\r\nbad one\rexample.com|a|b\n   \n# x\nworse\n\nhttp://h.com/x.m3u");
    EXPECT_EQ(r.accepted.size(), 2u) << describe(r);
    ASSERT_EQ(r.rejected.size(), 2u) << describe(r);
    EXPECT_EQ(r.rejected[0].no, "3");
    EXPECT_EQ(r.rejected[0].text, "bad one");
    EXPECT_EQ(r.rejected[1].no, "7");
    EXPECT_EQ(r.xtreamCount(), 1);
    EXPECT_EQ(r.m3uCount(), 1);
}

TEST(BulkProfileParser, DuplicatesAgainstStoredAndEarlierLines) {
    std::set<std::string> stored = {"http://stored.example/list.m3u"};
    BulkParseResult r = parse(
        "example.com|ali|pw\n"
        "example.com ali pw\n"  // the same address in another form
        "http://stored.example/list.m3u\n"
        "Other name = http://stored.example/list.m3u\n"
        "example.com|veli|pw\n",
        stored);
    EXPECT_EQ(r.duplicates, 3) << describe(r);
    ASSERT_EQ(r.accepted.size(), 2u) << describe(r);
    EXPECT_EQ(r.accepted[0].url, "xtream://http://example.com:::ali:::pw");
    EXPECT_EQ(r.accepted[1].url, "xtream://http://example.com:::veli:::pw");
    // Addresses accepted during the parse are remembered for later lines, but the caller's set
    // must not grow.
    EXPECT_EQ(stored.size(), 1u);
}

TEST(BulkProfileParser, NameClashesGetNumbers) {
    // Both the plain name and its first numbered form are taken, so a new "Ev" has to move on to
    // "Ev (3)".
    std::set<std::string> storedNames = {"Ev", "Ev (2)"};
    // The three addresses share a host and so a default name, which is numbered from 2 on. File
    // addresses have no host and clash on "M3U" in the same way. Names are compared with case, so
    // "ev" is free although "Ev" is stored.
    BulkParseResult r = parse(
        "http://h.example/a.m3u\n"
        "http://h.example/b.m3u\n"
        "http://h.example/c.m3u\n"
        "file:///tmp/a.m3u\n"
        "file:///tmp/b.m3u\n"
        "Ev = http://other.example/1.m3u\n"
        "ev = http://other.example/2.m3u\n",
        {}, storedNames);
    std::vector<std::string> names;
    for (const auto& e : r.accepted)
        names.push_back(e.name);
    EXPECT_EQ(names, (std::vector<std::string>{"h.example", "h.example (2)", "h.example (3)", "M3U",
                                               "M3U (2)", "Ev (3)", "ev"}))
        << describe(r);
}

// Many lines of one name number on from where the last one stopped (a paste of thousands of
// equal names must not rescan every taken number).
TEST(BulkProfileParser, ManyEqualNamesNumberInOrder) {
    constexpr int kLines = 20000;
    std::string input;
    for (int i = 0; i < kLines; ++i) {
        input += "Ev = http://h.example/" + std::to_string(i) + ".m3u\n";
    }
    // The first added line asks for a name that the numbering has already given out. The second
    // returns to the plain name, to show that its count goes on after a different name came in
    // between.
    input += "Ev (5) = http://other.example/x.m3u\nEv = http://other.example/y.m3u\n";
    // "Ev (3)" is stored, so the numbering must step over it.
    BulkParseResult r = parse(input, {}, {"Ev (3)"});
    ASSERT_EQ(r.accepted.size(), static_cast<std::size_t>(kLines) + 2);
    EXPECT_EQ(r.accepted[0].name, "Ev");
    EXPECT_EQ(r.accepted[1].name, "Ev (2)");
    EXPECT_EQ(r.accepted[2].name, "Ev (4)");
    // Index 0 gets the plain name and index 1 gets 2. As 3 is taken, index 2 gets 4, and from
    // there on the number is the index plus 2. The last index, 19999, therefore gets 20001, which
    // is kLines + 1.
    EXPECT_EQ(r.accepted[kLines - 1].name, "Ev (" + std::to_string(kLines + 1) + ")");
    // "Ev (5)" went to index 3, so the typed name is treated like other taken names and gets a
    // number after its own.
    EXPECT_EQ(r.accepted[kLines].name, "Ev (5) (2)");
    EXPECT_EQ(r.accepted[kLines + 1].name, "Ev (" + std::to_string(kLines + 2) + ")");
}

// Lines of 100000 characters, where a recursive or backtracking matcher could exhaust the stack or
// take quadratic time. No time limit is checked, so such a fault would show as a crash or a very
// slow run.
TEST(BulkProfileParser, HugeLinesAreReadWithoutTrouble) {
    struct Case {
        const char* label;
        std::string line;
        bool accepted;
    };
    std::string longPath(100000, 'a');
    std::string words;
    for (int i = 0; i < 50000; ++i)
        words += "a ";
    std::string almostName(100000, 'n');
    // The name-like rows make the search for "=" run over the whole text, with no value or no "="
    // to be found. Length alone is no reason to reject: a long address and a long name are both
    // accepted.
    const Case cases[] = {
        {"one long word", std::string(100000, 'z'), false},
        {"many words", words, false},
        {"name-like text without a value", almostName + " = ", false},
        {"name-like text that never meets '='", almostName + " " + almostName, false},
        {"long playlist address", "http://h.example/" + longPath, true},
        {"long name", almostName + " = http://h.example/x.m3u", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        BulkParseResult r = parse(c.line);
        EXPECT_EQ(r.accepted.size(), c.accepted ? 1u : 0u);
        EXPECT_EQ(r.rejected.size(), c.accepted ? 0u : 1u);
        if (!r.rejected.empty()) {
            // At most 28 characters, one byte each as these lines are ASCII, plus 3 bytes for the
            // ellipsis in UTF-8.
            EXPECT_LE(r.rejected[0].text.size(), 28u + 3u);
        }
    }
}

// The first separator that applies decides, even if the split then fails: "a;b;c|d" has a "|",
// gives two pieces and is no account, though ";" would give three. White space needs exactly three
// words, so "a , b , c" with its five falls through to the commas, and these count only if there
// is no "?", which marks a web address with a query. An empty middle piece is returned as it is; a
// whole line that has one is rejected by the parser.
TEST(BulkProfileParser, XtreamParts) {
    using Parts = std::vector<std::string>;
    struct Case {
        const char* value;
        // nullopt means that the value is not an account at all, which differs from an account
        // with an empty part.
        std::optional<Parts> parts;
    };
    const Case cases[] = {
        {"a|b|c", Parts{"a", "b", "c"}},
        {"a | b |c ", Parts{"a", "b", "c"}},
        {"a||c", Parts{"a", "", "c"}},
        {"a|b", std::nullopt},
        {"a;b;c", Parts{"a", "b", "c"}},
        {"a\tb\tc", Parts{"a", "b", "c"}},
        {"a;b;c|d", std::nullopt},
        {"a b \u00A0 c", Parts{"a", "b", "c"}},
        {"a b\t c", std::nullopt},  // the tab decides alone
        {"a b", std::nullopt},
        {"a,b,c", Parts{"a", "b", "c"}},
        {"a , b , c", Parts{"a", "b", "c"}},  // five words, so the commas decide
        {"a?,b,c", std::nullopt},
        {"a,b", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(_bulkXtreamParts(c.value), c.parts);
    }
}

TEST(BulkProfileParser, NormalizeServer) {
    struct Case {
        const char* server;
        std::optional<std::string> normalized;
    };
    const Case cases[] = {
        {"example.com", "http://example.com"},
        {"  http://example.com///  ", "http://example.com"},
        {"HTTPS://Example.com:8443/panel/", "HTTPS://Example.com:8443/panel"},
        {"10.0.0.5:25461", "http://10.0.0.5:25461"},
        {"ftp://example.com", std::nullopt},
        {"http://:8080", std::nullopt},
        {"///", std::nullopt},
        {"", std::nullopt},
        {"example.com:port", std::nullopt},
        {"exa mple.com", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.server);
        EXPECT_EQ(_bulkNormalizeServer(c.server), c.normalized);
    }
}

TEST(BulkProfileParser, JsonForm) {
    // One line for each outcome: the first is accepted, the second rejected under number 2, and
    // the third is a duplicate because the name does not count.
    BulkParseResult r = parse("Ev = example.com|ali|pw\nbad\nexample.com|ali|pw");
    // The text is compared exactly, so the order of the members and the absence of spaces are
    // fixed too. The line number is a JSON string, while the three counts are numbers.
    EXPECT_EQ(bulkParseResultToJson(r),
              "{\"accepted\":[{\"name\":\"Ev\",\"url\":\"xtream://http://example.com:::ali:::pw\","
              "\"kind\":\"xtream\"}],\"rejected\":[{\"no\":\"2\",\"text\":\"bad\"}],"
              "\"duplicates\":1,\"xtreamCount\":1,\"m3uCount\":0}");
}

}  // namespace
}  // namespace valdora::core

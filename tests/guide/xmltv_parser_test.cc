/*
 * Feeds guide text to the XMLTV reader and compares what comes back with times and programmes
 * worked out by hand. One test hands single time texts to _parseXmlTvTime; the others build a
 * document, pass it with a fixed `now` to _parseXmlTvIsolate, and look at the returned
 * ProgrammeTable, which maps a channel id to its programmes. Documents come from the builders in
 * the support header, sometimes compressed, so the same text can be read in several forms. A
 * refused guide shows as an empty table, not as an exception. The tests share no state, so their
 * order does not matter.
 */
#include "app/guide/xmltv_parser.h"

#include <gtest/gtest.h>

#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "tests/guide/xmltv_test_support.h"

namespace valdora::guide {
namespace {

using namespace std::chrono_literals;
using testing::Clock;
using testing::document;
using testing::fromSeconds;
using testing::programme;
using testing::toSeconds;
using testing::utc;

// Renders a table for failure messages: one line per channel, with title, description, start and
// end of each programme between bars, so that empty texts and stray spaces show.
std::string describe(const ProgrammeTable& table) {
    std::ostringstream out;
    for (const auto& [channel, list] : table) {
        out << channel << ":";
        for (const auto& e : list) {
            out << " [" << e.title << "|" << e.desc << "|" << e.start << "|" << e.end << "]";
        }
        out << "\n";
    }
    return out.str();
}

// Table entries hold milliseconds since the epoch. This goes through whole seconds, so a fraction
// of a second would be lost; the instants used here have none.
std::int64_t msOf(Clock::time_point t) {
    return toSeconds(t) * 1000;
}

// ---- Time forms ------------------------------------------------------------------------------

struct TimeCase {
    const char* text;
    // No value means that the text must be refused, which differs from a text that is read but
    // held at the clock's first or last instant.
    std::optional<Clock::time_point> expected;
};

// The offset is subtracted to reach UTC: 12:00 at +0300 is 09:00, and 12:00 at -0130 is 13:30. A
// missing or short offset counts as UTC, while a first part without fourteen leading digits is
// refused.
TEST(XmlTvTime, ReadsTheFormsAndOffsets) {
    const auto noonUtc = utc(2024, 1, 1, 12, 0, 0);
    const TimeCase cases[] = {
        {"20240101120000 +0300", utc(2024, 1, 1, 9, 0, 0)},
        {"20240101120000 +03:00", utc(2024, 1, 1, 9, 0, 0)},
        {"20240101120000 -0130", utc(2024, 1, 1, 13, 30, 0)},
        {"20240101120000", noonUtc},
        {"20240101120000 +0000", noonUtc},
        {"  20240101120000\t +0300  ", utc(2024, 1, 1, 9, 0, 0)},
        // Split at the white space of every trim: NBSP, ideographic space, BOM.
        {"20240101120000\u00A0+0300", utc(2024, 1, 1, 9, 0, 0)},
        {"\u00A020240101120000\u3000\u3000-0130\uFEFF", utc(2024, 1, 1, 13, 30, 0)},
        {"20240101120000\u00A0", noonUtc},
        {"20240101120000123 +0000", noonUtc},  // characters after the seconds are ignored
        {"20240101120000 Z", noonUtc},         // a short second part means UTC
        {"20240101120000 +03", noonUtc},
        {"20240101000000 +0300", utc(2023, 12, 31, 21, 0, 0)},
        {"20240229235959 +0000", utc(2024, 2, 29, 23, 59, 59)},
        {"202401011200", std::nullopt},  // no seconds
        {"202401011200 +0300", std::nullopt},
        {"2024010112000x", std::nullopt},
        {"2024-01-01T12:00", std::nullopt},
        // The common form's length and shape with a character that is not a digit.
        {"-0120050555000 +0000", std::nullopt},
        {"2024010112000x +0300", std::nullopt},
        // A minute part that is not a number counts as 0.
        {"20240101120000 +03x0", utc(2024, 1, 1, 9, 0, 0)},
        // Past the clock's range (years 1678 to 2262): held at its first or last instant.
        {"99991231235959 +0000", Clock::time_point::max()},
        {"22630101000000 +0000", Clock::time_point::max()},
        {"16000101000000 +0000", Clock::time_point::min()},
        {"00000101000000 -9959", Clock::time_point::min()},
        {"", std::nullopt},
        {"   ", std::nullopt},
    };
    for (const auto& c : cases) {
        auto got = _parseXmlTvTime(c.text);
        if (!c.expected) {
            // The streamed part is evaluated only when the expectation fails, that is when `got`
            // holds a value, so the dereference is valid there.
            EXPECT_FALSE(got.has_value()) << "'" << c.text << "' gave " << toSeconds(*got);
        } else {
            // Must be an ASSERT, because the next line dereferences `got`.
            ASSERT_TRUE(got.has_value()) << "'" << c.text << "'";
            // Compared in whole seconds, so the clock's extreme instants match whatever fraction
            // of a second they carry.
            EXPECT_EQ(toSeconds(*got), toSeconds(*c.expected)) << "'" << c.text << "'";
        }
    }
}

// ---- Which programmes are kept ----------------------------------------------------------------

struct KeepCase {
    const char* name;
    // The text goes inside the root element as it is, so a case can leave out attributes or nest
    // elements in ways that programme() cannot.
    std::string body;  // one programme element
    bool kept;
};

// Both window edges are inclusive: a stop equal to now - kWindowBack is kept and one second
// earlier is not, and the same holds for a start at now + kWindowAhead. A kept programme also
// needs a channel, readable start and stop times, and a first direct child title that is not
// empty. An empty first title is not made up for by a second one, as the self-closing case shows.
TEST(XmlTvParse, KeepsOnlyValidProgrammesOfTheWindow) {
    const auto now = utc(2024, 6, 1, 12, 0, 0);
    const auto back = now - kWindowBack;
    const auto ahead = now + kWindowAhead;
    // Formats an instant given as seconds after `now`, for the cases that write their own markup:
    // t("3600") gives "20240601130000 +0000".
    const auto t = [&](const char* s) {
        return testing::xmltvTime(now + std::chrono::seconds(std::stoi(s)));
    };
    const std::vector<KeepCase> cases = {
        {"ended 3 h 1 s ago", programme("c1", back - 1h, back - 1s, "A"), false},
        {"ended exactly 3 h ago", programme("c1", back - 1h, back, "A"), true},
        {"ended 2 h ago", programme("c1", now - 3h, now - 2h, "A"), true},
        {"starts exactly at the window's end", programme("c1", ahead, ahead + 1h, "A"), true},
        {"starts 1 s after the window's end", programme("c1", ahead + 1s, ahead + 1h, "A"), false},
        {"empty title element", programme("c1", now, now + 1h, ""), false},
        {"title of spaces", programme("c1", now, now + 1h, "   "), true},
        {"end before start", programme("c1", now + 1h, now, "A"), true},
        {"self-closing title",
         "<programme start=\"" + t("0") + "\" stop=\"" + t("3600") +
             "\" channel=\"c1\"><title/><title>B</title></programme>",
         false},
        {"no title",
         "<programme start=\"" + t("0") + "\" stop=\"" + t("3600") +
             "\" channel=\"c1\"><desc>D</desc></programme>",
         false},
        {"title not a direct child",
         "<programme start=\"" + t("0") + "\" stop=\"" + t("3600") +
             "\" channel=\"c1\"><x><title>A</title></x></programme>",
         false},
        {"prefixed title is another name",
         "<programme xmlns:p=\"urn:p\" start=\"" + t("0") + "\" stop=\"" + t("3600") +
             "\" channel=\"c1\"><p:title>A</p:title></programme>",
         false},
        {"no channel",
         "<programme start=\"" + t("0") + "\" stop=\"" + t("3600") +
             "\"><title>A</title></programme>",
         false},
        {"empty channel", programme("", now, now + 1h, "A"), false},
        {"no stop",
         "<programme start=\"" + t("0") + "\" channel=\"c1\"><title>A</title></programme>", false},
        {"twelve-digit start",
         "<programme start=\"202406011200 +0000\" stop=\"" + t("3600") +
             "\" channel=\"c1\"><title>A</title></programme>",
         false},
        {"self-closing programme",
         "<programme start=\"" + t("0") + "\" stop=\"" + t("3600") + "\" channel=\"c1\"/>", false},
    };
    for (const auto& c : cases) {
        ProgrammeTable table = _parseXmlTvIsolate(document(c.body), now);
        // The table gets a channel only through a kept programme; the channel element that
        // document() declares for c1 does not create an entry by itself.
        EXPECT_EQ(table.count("c1") == 1, c.kept) << c.name << "\n" << describe(table);
    }
}

TEST(XmlTvParse, ReadsTitleAndDescriptionText) {
    const auto now = utc(2024, 6, 1, 12, 0, 0);
    // `titleXml` is put inside the title element as markup and `extra` follows that element;
    // `title` and `desc` are the decoded texts expected back.
    struct Case {
        const char* name;
        std::string titleXml;
        std::string extra;
        std::string title;
        std::string desc;
    };
    // The literals are split after \xff and \xBD because a hex escape takes in every hex digit
    // that follows, and the letter B is one.
    const Case cases[] = {
        {"missing desc", "A", "", "A", ""},
        {"desc kept", "A", "<desc lang=\"tr\">Haber</desc>", "A", "Haber"},
        {"first desc only", "A", "<desc>one</desc><desc>two</desc>", "A", "one"},
        {"entities and CDATA", "Tom &amp; Jerry <![CDATA[<x>]]>", "", "Tom & Jerry <x>", ""},
        {"character references", "&#350;ahin &#x131;", "", "Şahin ı", ""},
        {"descendant text joined", "A<b>B<i>C</i></b>D", "", "ABCD", ""},
        {"not trimmed", " A ", "", " A ", ""},
        {"malformed UTF-8 becomes U+FFFD",
         "A\xff"
         "B",
         "",
         "A\xEF\xBF\xBD"
         "B",
         ""},
    };
    for (const auto& c : cases) {
        ProgrammeTable table =
            _parseXmlTvIsolate(document(programme("c1", now, now + 1h, c.titleXml, c.extra)), now);
        // The count is checked before the subscripts below, so that a dropped programme fails with
        // the case's name and no element of an empty list is read.
        ASSERT_EQ(table.count("c1"), 1u) << c.name;
        ASSERT_EQ(table["c1"].size(), 1u) << c.name;
        EXPECT_EQ(table["c1"][0].title, c.title) << c.name;
        EXPECT_EQ(table["c1"][0].desc, c.desc) << c.name;
    }
}

TEST(XmlTvParse, SortsEachChannelByStartAndKeepsTimes) {
    const auto now = utc(2024, 6, 1, 12, 0, 0);
    // Written out of order on purpose: the c1 programmes stand as third, first, second. The second
    // lies inside a group element, so programmes are found below the root's direct children too,
    // and the channel attribute "A&amp;E" must come back as "A&E".
    std::string body = programme("c1", now + 2h, now + 3h, "third") +
                       programme("c2", now, now + 1h, "other") +
                       programme("c1", now, now + 1h, "first") + "<group>" +
                       programme("c1", now + 1h, now + 2h, "second") + "</group>" +
                       programme("A&amp;E", now, now + 1h, "amp");
    ProgrammeTable table = _parseXmlTvIsolate(document(body), now);
    ProgrammeTable expected = {
        {"c1",
         {{"first", "", msOf(now), msOf(now + 1h)},
          {"second", "", msOf(now + 1h), msOf(now + 2h)},
          {"third", "", msOf(now + 2h), msOf(now + 3h)}}},
        {"c2", {{"other", "", msOf(now), msOf(now + 1h)}}},
        {"A&E", {{"amp", "", msOf(now), msOf(now + 1h)}}},
    };
    // Compares whole tables, so an extra channel or programme fails as well as a missing one.
    EXPECT_EQ(table, expected) << describe(table);
}

// ---- Whole documents ------------------------------------------------------------------------

TEST(XmlTvParse, DocumentsThatAreNotWellFormedGiveAnEmptyTable) {
    const auto now = utc(2024, 6, 1, 12, 0, 0);
    // Most of the broken documents below carry this valid programme ahead of the fault. An empty
    // result therefore proves that programmes already read are thrown away when the document turns
    // out to be malformed.
    const std::string good = programme("c1", now, now + 1h, "A");
    const std::pair<const char*, std::string> cases[] = {
        {"empty text", ""},
        {"white space", "  \n"},
        {"plain text", "not a guide"},
        {"unclosed root", "<tv>" + good},
        {"mismatched tag", "<tv>" + good + "</tvx>"},
        {"text after the root", "<tv>" + good + "</tv>junk"},
        {"undeclared entity", "<tv>" + programme("c1", now, now + 1h, "A&nope;") + "</tv>"},
        {"json", "{\"tv\": []}"},
    };
    for (const auto& [name, text] : cases) {
        EXPECT_TRUE(_parseXmlTvIsolate(text, now).empty()) << name;
    }
}

TEST(XmlTvParse, LoadsNoDtdAndNoExternalEntity) {
    const auto now = utc(2024, 6, 1, 12, 0, 0);
    // The document type names an outside DTD and an entity backed by a local file. The title
    // refers to that entity, so any loaded text would appear between A and B.
    const std::string doc =
        "<?xml version=\"1.0\"?>\n"
        "<!DOCTYPE tv SYSTEM \"http://127.0.0.1:9/xmltv.dtd\" [\n"
        "<!ENTITY secret SYSTEM \"file:///etc/passwd\">\n"
        "]>\n<tv>" +
        programme("c1", now, now + 1h, "A&secret;B") + "</tv>";
    ProgrammeTable table = _parseXmlTvIsolate(doc, now);
    // The guide must remain readable: an entity that is declared but not loaded is skipped, unlike
    // the undeclared one in the test above, which makes the document malformed.
    ASSERT_EQ(table.count("c1"), 1u) << describe(table);
    EXPECT_EQ(table["c1"][0].title, "AB");
}

// Declared entities expand to nothing, so no reference can multiply the text; predefined
// entities and character references still read.
TEST(XmlTvParse, DeclaredEntitiesExpandToNothing) {
    const auto now = utc(2024, 6, 1, 12, 0, 0);
    // With 2000 references to 200,000 characters, real expansion would give a title of 400 million
    // characters; the expected title is just the "xy" around the references.
    const std::string big(200000, 'A');
    std::string many;
    for (int i = 0; i < 2000; ++i) {
        many += "&big;";
    }
    struct Case {
        const char* name;
        // Placed between the brackets of the document type, so it holds entity declarations.
        std::string subset;
        std::string title;
        std::string expected;
    };
    const Case cases[] = {
        {"internal entity", "<!ENTITY big \"" + big + "\">", "x" + many + "y", "xy"},
        {"nested entities", "<!ENTITY a \"aaaa\"><!ENTITY b \"&a;&a;&a;\">", "&b;&b;-", "-"},
        {"parameter entity", "<!ENTITY % p \"<!ENTITY q 'qq'>\"> %p;", "1&amp;2&#x41;", "1&2A"},
        {"external entity", "<!ENTITY secret SYSTEM \"file:///etc/hostname\">", "A&secret;B", "AB"},
    };
    for (const Case& c : cases) {
        const std::string doc = "<?xml version=\"1.0\"?>\n<!DOCTYPE tv [\n" + c.subset +
                                "\n]>\n<tv>" + programme("c1", now, now + 1h, c.title) + "</tv>";
        ProgrammeTable table = _parseXmlTvIsolate(doc, now);
        // The message is cut to 200 characters because a table with wrongly expanded entities
        // could be enormous.
        ASSERT_EQ(table.count("c1"), 1u) << c.name << "\n" << describe(table).substr(0, 200);
        EXPECT_EQ(table["c1"][0].title, c.expected) << c.name;
    }
}

// A guide cannot take memory without bound: a text is cut at the limit (on a character
// boundary), and past the inflated size or the number of programmes the guide is unreadable.
TEST(XmlTvParse, GuidesPastTheirLimitsAreCutOrRefused) {
    const auto now = utc(2024, 6, 1, 12, 0, 0);
    GuideLimits limits;
    // Ten bytes end in the middle of the first two-byte character, which takes bytes 10 and 11.
    // The cut moves back to the boundary and leaves the nine digits, while the plain ASCII
    // description keeps exactly ten bytes.
    limits.textBytes = 10;
    ProgrammeTable cut =
        _parseXmlTvIsolate(document(programme("c1", now, now + 1h, "123456789\xC3\xA7\xC3\xA7",
                                              "<desc>" + std::string(50000, 'd') + "</desc>")),
                           now, limits);
    ASSERT_EQ(cut["c1"].size(), 1u);
    EXPECT_EQ(cut["c1"][0].title, "123456789");
    EXPECT_EQ(cut["c1"][0].desc, std::string(10, 'd'));

    // One hundred programmes of one minute each, so the programme count and the document size can
    // be set exactly at a limit and one past it.
    std::string body;
    for (int i = 0; i < 100; ++i) {
        body += programme("c1", now + std::chrono::minutes(i), now + std::chrono::minutes(i + 1),
                          "T" + std::to_string(i));
    }
    const std::string doc = document(body);
    struct Case {
        const char* name;
        std::string body;
        GuideLimits limits;
        std::size_t expected;
    };
    // Each case sets a single limit and leaves the others at their defaults. The limits are
    // inclusive: 100 programmes pass with a limit of 100, but a limit of 99 refuses the whole
    // guide rather than keeping 99. For compressed bodies the measure is the size after inflation,
    // here doc.size().
    const Case cases[] = {
        {"programmes at the limit", doc, {.programmes = 100}, 100},
        {"programmes past the limit", doc, {.programmes = 99}, 0},
        {"inflated size at the limit", testing::gzipOf(doc), {.inflatedBytes = doc.size()}, 100},
        {"inflated size past the limit",
         testing::gzipOf(doc),
         {.inflatedBytes = doc.size() - 1},
         0},
        {"zlib past the limit", testing::zlibOf(doc), {.inflatedBytes = doc.size() / 2}, 0},
    };
    for (const Case& c : cases) {
        ProgrammeTable table = _parseXmlTvIsolate(c.body, now, c.limits);
        // Subscripting a missing channel gives an empty list, so a refused guide reads as size 0.
        EXPECT_EQ(table["c1"].size(), c.expected) << c.name;
    }
}

TEST(XmlTvParse, ReadsTextAsUtf8WhateverTheDeclarationSays) {
    const auto now = utc(2024, 6, 1, 12, 0, 0);
    // The declaration names a single-byte encoding while the bytes are UTF-8. If it were obeyed,
    // the two bytes of the first letter would become two characters.
    const std::string doc = "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n<tv>" +
                            programme("c1", now, now + 1h, "Çay") + "</tv>";
    ProgrammeTable table = _parseXmlTvIsolate(doc, now);
    ASSERT_EQ(table.count("c1"), 1u);
    EXPECT_EQ(table["c1"][0].title, "Çay");
}

// Multi-byte characters cut by the reader's piece boundaries must survive whole.
TEST(XmlTvParse, CharactersAcrossPieceBoundariesStayWhole) {
    const auto now = utc(2024, 6, 1, 12, 0, 0);
    std::string body;
    std::vector<std::string> titles;
    for (int i = 0; i < 3000; ++i) {
        // The leading characters take 2, 3, 4 and 2 bytes, and zero to six trailing letters vary
        // the title length, so that piece boundaries fall at many different places within a
        // character.
        std::string title =
            "Ş€𝄞ı" + std::to_string(i) + std::string(static_cast<std::size_t>(i % 7), 'x');
        titles.push_back(title);
        // Each programme lasts 30 seconds, so 3000 of them span 25 hours. They must stay within
        // the window ahead, or the count below would fall short.
        body += programme("c1", now + std::chrono::seconds(30 * i),
                          now + std::chrono::seconds(30 * i + 30), title, "<desc>çğüöİ</desc>");
    }
    const std::string doc = document(body);
    // The call gets no hint about the form, so the reader has to recognise gzip, zlib and plain
    // text from the bytes.
    for (const std::string& form : {doc, testing::gzipOf(doc), testing::zlibOf(doc)}) {
        ProgrammeTable table = _parseXmlTvIsolate(form, now);
        ASSERT_EQ(table["c1"].size(), titles.size());
        for (std::size_t i = 0; i < titles.size(); ++i) {
            // Programmes are sorted by start and the starts rise with i, so index i in the list is
            // the i-th title built.
            ASSERT_EQ(table["c1"][i].title, titles[i]) << i;
            ASSERT_EQ(table["c1"][i].desc, "çğüöİ") << i;
        }
    }
}

TEST(XmlTvParse, CompressedFormsGiveTheSameTableAndCorruptDataNone) {
    const auto now = utc(2024, 6, 1, 12, 0, 0);
    std::string body;
    for (int i = 0; i < 200; ++i) {
        body += programme("c" + std::to_string(i % 9), now + std::chrono::minutes(i * 10),
                          now + std::chrono::minutes(i * 10 + 10), "T" + std::to_string(i),
                          "<desc>D" + std::to_string(i) + "</desc>");
    }
    const std::string doc = document(body);
    const ProgrammeTable plain = _parseXmlTvIsolate(doc, now);
    // Guards the comparisons that follow: if the plain guide were refused, empty tables would
    // compare equal and prove nothing.
    ASSERT_EQ(plain.size(), 9u);
    EXPECT_EQ(_parseXmlTvIsolate(testing::gzipOf(doc), now), plain);
    EXPECT_EQ(_parseXmlTvIsolate(testing::zlibOf(doc), now), plain);
    // A gzip file may consist of several members in a row; the empty second one must neither add
    // text nor make the guide unreadable.
    EXPECT_EQ(_parseXmlTvIsolate(testing::gzipOf(doc) + testing::gzipOf(""), now), plain);

    std::string gz = testing::gzipOf(doc);
    // Half a stream may already hold complete programmes, yet none may be returned.
    EXPECT_TRUE(_parseXmlTvIsolate(gz.substr(0, gz.size() / 2), now).empty()) << "truncated";
    std::string damaged = gz;
    // XOR with a nonzero value is certain to change the byte. The cast is needed because the
    // operation is done in int.
    damaged[damaged.size() / 2] = static_cast<char>(damaged[damaged.size() / 2] ^ 0x55);
    damaged[damaged.size() / 2 + 1] = static_cast<char>(damaged[damaged.size() / 2 + 1] ^ 0x55);
    EXPECT_TRUE(_parseXmlTvIsolate(damaged, now).empty()) << "corrupt";
}

// The texts lie in storage that the table owns, filled past its first buffer here: they outlive
// the document, a move of the table, and a table assigned over another one.
TEST(XmlTvParse, TablesKeepTheirTextsThroughMovesAndReplacement) {
    const auto now = utc(2024, 6, 1, 12, 0, 0);
    const std::string desc(300, 'd');
    // Builds 8000 programmes with 300-byte descriptions, about 2.4 MB of description text, spread
    // over seven channels in turn. At 20 seconds each they cover some 44 hours, which has to fit
    // in the window ahead.
    const auto guideOf = [&](const std::string& title) {
        std::string body;
        for (int i = 0; i < 8000; ++i) {
            body += programme("c" + std::to_string(i % 7), now + std::chrono::seconds(20 * i),
                              now + std::chrono::seconds(20 * i + 20), title + std::to_string(i),
                              "<desc>" + desc + "</desc>");
        }
        return document(body);
    };
    // The document string is a temporary that is gone after this statement, so texts that merely
    // pointed into it would be dangling in the checks below.
    ProgrammeTable table = _parseXmlTvIsolate(guideOf("first"), now);
    ProgrammeTable moved = std::move(table);
    ASSERT_EQ(moved.size(), 7u);
    EXPECT_EQ(moved.at("c0").front().title, "first0");
    // The last index below 8000 that leaves remainder 6 when divided by 7 is 7 * 1141 + 6 = 7993.
    EXPECT_EQ(moved.at("c6").back().title, "first7993");

    // Assigning over a filled table drops the first guide's texts, so the entries read next must
    // rest on the storage that came with the new table.
    moved = _parseXmlTvIsolate(guideOf("second"), now);
    // Indexes 3, 10, ... 7997 are 7 * k + 3 for k from 0 to 1142, which makes 1143 programmes.
    ASSERT_EQ(moved.at("c3").size(), 1143u);
    EXPECT_EQ(moved.at("c3").front().title, "second3");
    EXPECT_EQ(moved.at("c3").back().title, "second7997");
    EXPECT_EQ(moved.at("c3").back().desc, desc);
}

}  // namespace
}  // namespace valdora::guide

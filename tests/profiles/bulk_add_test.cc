// Bulk adding without its widgets: the preview of a pasted text, how a paste joins what was
// typed, and the single write of the new profiles, which never replaces an unreadable list.
#include "app/profiles/bulk_add.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "app/base/app_notifiers.h"
#include "app/base/stored_url.h"
#include "app/core/first_screen.h"
#include "app/core/profile_list.h"
#include "tests/support/test_env.h"

namespace valdora::profiles {
namespace {

// Parses as if one profile were already saved, with a fixed address and name, so a line with that
// address counts as a duplicate.
core::BulkParseResult parse(const std::string& text) {
    return core::_parseBulkProfileLines(text, {"http://stored/list.m3u"}, {"stored"});
}

class BulkAddTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The expected texts are English, and the language is shared by the whole process, so it
        // is set before every test.
        base::appLanguage().set("en");
        store = platform::SettingsStore::open(testing::makeTempDir("bulk") + "/settings.db");
        ASSERT_NE(store, nullptr);
    }
    std::unique_ptr<platform::SettingsStore> store;
};

TEST_F(BulkAddTest, PreviewOfTheText) {
    // Text of white space alone counts as nothing entered: no summary, and no saving.
    BulkPreview empty = bulkPreview(" \n\t", parse(" \n\t"), false);
    EXPECT_FALSE(empty.summaryShown);
    EXPECT_EQ(empty.buttonText, "Add 0 profiles");
    EXPECT_FALSE(empty.canSave);

    const std::string text =
        "http://a/list.m3u\n# comment\nhttp://stored/list.m3u\nhttp://a/list.m3u\n"
        "Panel = http://h:8080 | ali | pw\n"
        "one\ntwo\nthree|x\nhttp://a/list.m3u extra\nfive\nsix\n"
        "a line that is much longer than twenty-eight characters\n";
    BulkPreview preview = bulkPreview(text, parse(text), false);
    EXPECT_TRUE(preview.summaryShown);
    EXPECT_EQ(preview.summary,
              "1 M3U, 1 Xtream to be added · 2 already saved · 7 lines not recognized");
    // Line numbers start at 1 and include comments and duplicates, so they match the pasted text.
    // Five of the seven are listed, and the other two become "+2".
    EXPECT_EQ(preview.rejectedLines,
              (std::vector<std::string>{"Line 6:  one", "Line 7:  two", "Line 8:  three|x",
                                        "Line 9:  http://a/list.m3u extra", "Line 10:  five"}));
    EXPECT_EQ(preview.moreRejected, "+2");
    EXPECT_EQ(preview.buttonText, "Add 2 profiles");
    EXPECT_TRUE(preview.canSave);
    EXPECT_FALSE(bulkPreview(text, parse(text), true).canSave) << "not while saving";
}

TEST_F(BulkAddTest, AHugePastedLineIsReadAndShownCut) {
    const std::string line(1 << 20, 'x');
    // The three texts put the bulk in different places: one unbroken run, a megabyte of spaces
    // inside an address, and two runs parted by an ideographic space, which takes three bytes in
    // UTF-8.
    const std::string spaced = "http://a/" + std::string(1 << 20, ' ') + "b";
    for (const std::string& text : {line, spaced, line + "\u3000" + line}) {
        BulkPreview preview = bulkPreview(text, parse(text), false);
        ASSERT_EQ(preview.rejectedLines.size(), 1u);
        EXPECT_LT(preview.rejectedLines[0].size(), 50u);
    }
}

TEST_F(BulkAddTest, PasteJoinsAfterExactlyOneLineBreak) {
    struct Case {
        std::string typed;
        std::string joined;
    };
    // White space at the end of the typed text is dropped, the no-break space U+00A0 included, and
    // one line break is put in its place. Leading spaces stay, and a blank text is replaced by the
    // paste without a break.
    const Case cases[] = {
        {"", "http://b"},
        {" \n ", "http://b"},
        {"http://a", "http://a\nhttp://b"},
        {"http://a\n\n \n", "http://a\nhttp://b"},
        {"  http://a \u00A0\n", "  http://a\nhttp://b"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(joinPasted(c.typed, "http://b"), c.joined) << c.typed;
    }
}

TEST_F(BulkAddTest, SavingAppendsNameAndScrambledAddressOnly) {
    // The stored profile has a pin and an address that is kept as it stands, so a rewrite that
    // dropped or re-encoded either would lose data of the user.
    ASSERT_TRUE(store->setString(core::kProfilesKey,
                                 R"([{"name":"stored","url":"enc://kept","pin":"h"}])"));
    ASSERT_TRUE(store->setString(core::kActiveProfileUrlKey, "enc://kept"));
    core::BulkParseResult result = parse("Ev = http://a/list.m3u\nhttp://h:8080|ali|pw\n");
    ASSERT_EQ(result.accepted.size(), 2u);
    storeBulkProfiles(result.accepted, *store);
    std::vector<core::ProfileRecord> saved = core::readProfileList(*store);
    ASSERT_EQ(saved.size(), 3u);
    EXPECT_EQ(saved[0].at("url"), "enc://kept");
    // Comparing whole records shows that a new profile gets no fields beyond name and address.
    EXPECT_EQ(saved[1], (core::ProfileRecord{{"name", "Ev"},
                                             {"url", base::_encodeUrl("http://a/list.m3u")}}));
    EXPECT_EQ(base::_decodeUrl(saved[2].at("url")), "xtream://http://h:8080:::ali:::pw");
    EXPECT_EQ(saved[2].size(), 2u);
    // Adding profiles must not switch the active one.
    EXPECT_EQ(store->getString(core::kActiveProfileUrlKey), "enc://kept");
}

TEST_F(BulkAddTest, AnUnreadableStoredListIsNeverReplaced) {
    core::BulkParseResult result = parse("http://a/list.m3u");
    // The second pass has a copy of the broken list already kept aside. That copy must not be
    // taken as leave to start a new list: both passes throw.
    for (bool keptAside : {false, true}) {
        SCOPED_TRACE(keptAside ? "kept aside" : "as found");
        // The closing bracket is missing, so the text can't be parsed as JSON.
        ASSERT_TRUE(store->setString(core::kProfilesKey, "[{\"name\":1}"));
        if (keptAside) {
            ASSERT_TRUE(store->setString(core::kUnreadableProfilesKey, "[{\"name\":1}"));
        }
        EXPECT_THROW(storeBulkProfiles(result.accepted, *store), core::ProfileListUnreadable);
        // The broken text stays byte for byte, so its content can still be recovered.
        EXPECT_EQ(store->getString(core::kProfilesKey), "[{\"name\":1}");
    }
}

}  // namespace
}  // namespace valdora::profiles

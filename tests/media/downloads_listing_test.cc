// What the downloads screen lists and cleans: the load as a function of the stored lists, the
// files on disk and the running transfers; the clean-up on fresh data; deletion that stays in
// the downloads folder; the size text under other locales.
#include "app/media/downloads_listing.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "app/base/app_notifiers.h"
#include "app/media/download_engine.h"
#include "app/media/download_records.h"
#include "platform/files.h"
#include "platform/settings_store.h"
#include "platform/task.h"
#include "tests/support/provider.h"
#include "tests/support/scoped_locale.h"
#include "tests/support/test_env.h"

namespace valdora::media {
namespace {

using Json = nlohmann::ordered_json;

// Drives a task to its end within the given limit and returns its result, so that test bodies need
// not be coroutines.
template <typename T>
T run(platform::Task<T> task) {
    EXPECT_TRUE(platform::runUntilDone(task, 20000));
    return task.result();
}

// Keeps the order of the entries, so comparing the result checks sorting as well as content.
std::vector<std::string> titles(const std::vector<DownloadEntry>& entries) {
    std::vector<std::string> out;
    for (const auto& entry : entries) {
        out.push_back(entryText(entry, "title"));
    }
    return out;
}

// Reduces a stored list to something easy to compare: an object gives its title, or ? without one,
// and any other element gives its JSON text.
std::vector<std::string> titlesOf(const std::string& storedList) {
    // With exceptions switched off, bad text parses to a discarded value that is not an array.
    // Unreadable text and the <missing> marker therefore both give an empty result.
    Json list = Json::parse(storedList, nullptr, false);
    std::vector<std::string> out;
    if (list.is_array()) {
        for (const auto& element : list) {
            out.push_back(element.is_object() ? element.value("title", "?") : element.dump());
        }
    }
    return out;
}

Json finished(const std::string& title, const std::string& path, std::optional<int> at) {
    Json record = {
        {"path", path}, {"title", title}, {"sourceUrl", "http://h/" + title}, {"type", "Movie"}};
    // Without a time the key is left out altogether, not stored as null, which is how the scan
    // test gets a record with no date.
    if (at) {
        record["downloadedAt"] = *at;
    }
    return record;
}

// Has the same keys in the same order as the records that _savePendingDownload writes.
Json pending(const std::string& id, const std::string& title, const std::string& path) {
    return {{"id", id},
            {"title", title},
            {"type", "Movie"},
            {"url", "http://h/" + title},
            {"path", path}};
}

// The scan gets the stored text, the pending records, a file test and the running transfers as
// arguments, so this test needs neither a disk nor a store.
TEST(DownloadScanTest, ListsFollowTheStoreTheFilesAndTheRunningTransfers) {
    // The paths /d/x, /d/nf and /d/starting are left out on purpose: they stand for files that are
    // gone or not yet created.
    const std::set<std::string> files = {"/d/a", "/d/b", "/d/c", "/d/e", "/d/p1", "/d/p2", "/d/p3"};
    auto exists = [&](const std::string& path) { return files.count(path) > 0; };
    // The bare 42 must turn up in neither result list, while NoPath counts as dead because it
    // names no file.
    const Json stored =
        Json::array({finished("A", "/d/a", 10), 42, finished("Gone", "/d/x", 50),
                     finished("NoDate", "/d/c", std::nullopt), finished("B", "/d/b", 30),
                     Json{{"title", "NoPath"}}, finished("E", "/d/e", 30)});
    const std::vector<DownloadEntry> stored_pending = {
        pending("1", "P1", "/d/p1"),       pending("2", "Empty", ""),
        pending("3", "P1 again", "/d/p1"), pending("4", "NoFile", "/d/nf"),
        pending("5", "Running", "/d/p2"),  pending("6", "Starting", "/d/starting"),
        pending("7", "P3", "/d/p3")};
    // Titles come first, then paths. Running matches by title and has a file; Starting also
    // matches by path, which is what keeps its record although no file exists yet.
    RunningTransfers running{{"Running", "Starting"}, {"/d/starting"}};

    DownloadScan scan = scanDownloads(stored.dump(), stored_pending, exists, running);

    // Newest first, equal times in stored order, a missing time last.
    EXPECT_EQ(titles(scan.finished), (std::vector<std::string>{"B", "E", "A", "NoDate"}));
    // Dead records are reported in stored order, unlike the finished ones, which are sorted by
    // time.
    std::vector<std::string> deadFinished;
    for (const auto& dead : scan.deadFinished) {
        deadFinished.push_back(entryText(dead.record, "title"));
    }
    EXPECT_EQ(deadFinished, (std::vector<std::string>{"Gone", "NoPath"}));

    // A running title is hidden but kept; the record of a transfer still waiting for its first
    // byte has no file yet and is kept all the same.
    EXPECT_EQ(titles(scan.resumable), (std::vector<std::string>{"P1", "P3"}));
    std::vector<std::string> deadPending;
    for (const auto& dead : scan.deadPending) {
        // The flag separates a second record for a path already seen, whose file exists, from a
        // record that has no file. P1 again carries it; Empty and NoFile do not.
        deadPending.push_back(entryText(dead.record, "title") + (dead.duplicate ? "+dup" : ""));
    }
    EXPECT_EQ(deadPending, (std::vector<std::string>{"Empty", "P1 again+dup", "NoFile"}));

    // Text that cannot be parsed gives nothing to show and, just as important, nothing to clean
    // up.
    DownloadScan unreadable = scanDownloads("not json", {}, exists, {});
    EXPECT_TRUE(unreadable.finished.empty());
    EXPECT_TRUE(unreadable.deadFinished.empty());
}

// Gives each test a real downloads folder, its own settings database and English as the language,
// so stored records and files on disk can be checked together.
class DownloadsListingTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_dir = testing::makeTempDir("listing");
        m_folder = m_dir + "/Valdora IPTV";
        ASSERT_TRUE(platform::files::ensureDir(m_folder));
        platform::useSettingsStore(platform::SettingsStore::open(m_dir + "/settings.db"));
        // The lookup returns the parent directory, while the tests put their files in m_folder
        // beneath it. The path is captured by value, so the callback does not depend on the
        // fixture object.
        setDownloadsDirLookup([dir = m_dir] { return dir; });
        base::appLanguage().set("en");
    }
    // The lookup is set for the whole process, so it is cleared before the next test can see this
    // directory.
    void TearDown() override { setDownloadsDirLookup({}); }

    // Creates a file inside the downloads folder and returns its full path, ready to go into a
    // record.
    std::string file(const std::string& name, const std::string& content = "bytes") {
        std::string path = m_folder + "/" + name;
        testing::writeAll(path, content);
        return path;
    }
    std::string stored(std::string_view key) {
        return platform::settings().getString(key).value_or("<missing>");
    }
    void store(std::string_view key, const Json& list) {
        ASSERT_TRUE(platform::settings().setString(key, list.dump()));
    }

    std::string m_dir;
    std::string m_folder;
};

// The scan is taken first and the lists change before the clean-up uses it. Clean-up must
// therefore read the lists again and drop just what the scan named; writing back the scanned lists
// would lose New and Late.
TEST_F(DownloadsListingTest, CleanUpRemovesOnlyWhatItFoundDeadFromFreshData) {
    std::string a = file("A.mp4");
    std::string p = file("P.mp4");
    store(kDownloadedItemsKey, Json::array({finished("A", a, 1), finished("Gone", "/x/g", 2)}));
    store(kPendingDownloadsKey, Json::array({pending("1", "P", p), pending("2", "Dead", "/x/d"),
                                             pending("3", "P dup", p)}));
    const DownloadScan scan =
        scanDownloads(stored(kDownloadedItemsKey), run(_loadPendingDownloads()),
                      [](const std::string& path) { return platform::files::exists(path); }, {});

    // Written by transfers that ended while the load was testing files.
    run(_saveDownloadedItem(m_dir + "/new.mp4", "http://h/new", "New", "Movie"));
    // No file exists at this path, so a new scan would call the record dead. It survives because
    // the scan in hand never saw it.
    run(_savePendingDownload("9", "/x/late", "Late", "Movie", "http://h/late"));

    std::string log = testing::capturedStderr([&] { removeDeadRecords(scan); });
    // Gone is removed, and the rewritten list is ordered newest first: New has the current time
    // and A has 1.
    EXPECT_EQ(titlesOf(stored(kDownloadedItemsKey)), (std::vector<std::string>{"New", "A"}));
    // P and P dup share one path, yet P stays, so a duplicate cannot be removed by its path alone.
    EXPECT_EQ(titlesOf(stored(kPendingDownloadsKey)), (std::vector<std::string>{"P", "Late"}));
    EXPECT_NE(log.find("[Download] sahipsiz/yinelenen yarım indirme kayıtları temizlendi"),
              std::string::npos);

    // Nothing dead: neither list is rewritten, whatever its order.
    const std::string unsorted =
        Json::array({finished("Old", a, 1), finished("Newer", p, 9)}).dump();
    // Stored with time 1 ahead of time 9. The load returns them sorted, and the exact text
    // comparison shows that this order was not written back.
    ASSERT_TRUE(platform::settings().setString(kDownloadedItemsKey, unsorted));
    DownloadScan clean = run(loadDownloadLists());
    EXPECT_EQ(titles(clean.finished), (std::vector<std::string>{"Newer", "Old"}));
    EXPECT_EQ(stored(kDownloadedItemsKey), unsorted);
}

// A load started while a transfer waits for its answer; what it found and what stayed stored.
platform::Task<void> loadLater(std::optional<DownloadScan>* scan, std::string* pendingAfter) {
    // The pause lets the transfer get as far as storing its pending record before the load looks
    // at the lists.
    co_await platform::sleepFor(400);
    // The stored text is read after the load has finished, so anything the load cleaned away would
    // be missing from it.
    auto loading = loadDownloadLists();
    *scan = co_await loading;
    *pendingAfter = platform::settings().getString(kPendingDownloadsKey).value_or("");
}

// The server holds back its answer, so the load meets a pending record whose file does not exist
// yet. Without the list of running transfers, that record would look just like a dead one.
TEST_F(DownloadsListingTest, ALoadKeepsTheRecordOfATransferWaitingForItsFirstByte) {
    testing::Provider provider;
    provider.put("slow.mp4", std::string(5000, 'x'));
    std::optional<DownloadScan> during;
    std::string pendingDuring;
    bool done = false;
    auto transfer =
        _downloadVodToDisk({}, "Slow", "Movie", provider.url("/slow.mp4?delay_head=1500"),
                           DownloadOptions{true, nullptr, nullptr, nullptr,
                                           [&](bool, std::optional<std::string>) { done = true; }});
    auto probe = loadLater(&during, &pendingDuring);
    // The probe is driven to its end before the transfer, because its findings matter only while
    // the transfer is still waiting.
    EXPECT_TRUE(platform::runUntilDone(probe, 10000));
    EXPECT_TRUE(platform::runUntilDone(transfer, 20000));
    // Stops the test if the probe stored no scan, since the next lines dereference the optional.
    ASSERT_TRUE(during);
    // The transfer is running, so its record is not offered for resuming; it is not reported as
    // dead either, and it stays in the store.
    EXPECT_TRUE(during->resumable.empty());
    EXPECT_TRUE(during->deadPending.empty());
    EXPECT_NE(pendingDuring.find("Slow"), std::string::npos) << pendingDuring;
    EXPECT_TRUE(done);
}

// C is saved after the list on show was loaded. Deleting must follow the entries passed in and not
// whatever the store holds by then, so both the file and the record of C remain.
TEST_F(DownloadsListingTest, DeleteAllLeavesRecordsWrittenMeanwhile) {
    std::string a = file("A.mp4");
    std::string b = file("B.mp4");
    store(kDownloadedItemsKey, Json::array({finished("A", a, 1), finished("B", b, 2)}));
    DownloadScan shown = run(loadDownloadLists());
    std::string c = file("C.mp4");
    run(_saveDownloadedItem(c, "http://h/c", "C", "Movie"));

    deleteAllFinished(shown.finished);
    EXPECT_FALSE(platform::files::exists(a));
    EXPECT_FALSE(platform::files::exists(b));
    EXPECT_TRUE(platform::files::exists(c));
    EXPECT_EQ(titlesOf(stored(kDownloadedItemsKey)), (std::vector<std::string>{"C"}));
}

TEST_F(DownloadsListingTest, OnlyRegularFilesInsideTheFolderAreDeleted) {
    std::string outside = testing::makeTempDir("outside") + "/keep.txt";
    testing::writeAll(outside, "the user's own file");
    // The subfolder has to exist before the table below is built, because filling the table
    // already writes sub/Nested.mp4.
    ASSERT_TRUE(platform::files::ensureDir(m_folder + "/sub"));
    ASSERT_EQ(symlink(outside.c_str(), (m_folder + "/link.mp4").c_str()), 0);
    // A path through this link starts with the folder's own name and has no dot segments, yet
    // leads to the outside file. Comparing path text alone would accept it; the links have to be
    // resolved.
    ASSERT_EQ(symlink("/", (m_folder + "/escape").c_str()), 0);
    ASSERT_TRUE(platform::files::ensureDir(m_folder + "/folder.mp4"));
    // Only the first two entries are regular files inside the folder. The others are a link to an
    // outside file, that file named directly, a climb with dot segments, a path through a linked
    // directory, a directory named like a film, a missing file and an empty path.
    struct Case {
        std::string path;
        bool deleted;
    } cases[] = {
        {file("Film.mp4"), true},
        {file("sub/Nested.mp4"), true},
        {m_folder + "/link.mp4", false},
        {outside, false},
        {m_folder + "/../../" + outside.substr(outside.find("outside")), false},
        {m_folder + "/escape" + outside, false},
        {m_folder + "/folder.mp4", false},
        {m_folder + "/missing.mp4", false},
        {"", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(deleteDownloadFile(c.path), c.deleted) << c.path;
    }
    EXPECT_EQ(testing::readAll(outside), "the user's own file");

    store(kDownloadedItemsKey, Json::array({finished("Outside", outside, 1), 7}));
    // The file lies outside the folder and is left alone, but its record is still dropped; the
    // stray 7 stays in the list.
    deleteFinished(finished("Outside", outside, 1));
    EXPECT_EQ(testing::readAll(outside), "the user's own file");
    EXPECT_EQ(stored(kDownloadedItemsKey), "[7]");
}

// Other has no file at /o either, yet its record remains: discarding handles the one entry it is
// given and does not sweep the list.
TEST_F(DownloadsListingTest, DiscardRemovesThePartialFileAndItsRecord) {
    std::string p = file("Part.mp4");
    store(kPendingDownloadsKey,
          Json::array({pending("1", "Part", p), pending("2", "Other", "/o")}));
    run(discardPending(pending("1", "Part", p)));
    EXPECT_FALSE(platform::files::exists(p));
    EXPECT_EQ(titlesOf(stored(kPendingDownloadsKey)), (std::vector<std::string>{"Other"}));
}

// Halves go up: 2560 bytes are 2.5 KB and give 3, where rounding to even would give 2. The unit is
// chosen from the bytes before rounding, so 1048575 shows as 1024 KB and not 1.0 MB. The step from
// 1.0 to 1.1 MB lies at 1101004.8 bytes, between the two neighbouring cases. GB is the largest
// unit, and negative sizes count as zero.
TEST(DownloadSizeText, RoundsHalvesUpWithAPointUnderEveryLocale) {
    struct Case {
        std::int64_t bytes;
        const char* text;
    } cases[] = {
        {0, "0 KB"},
        {-5, "0 KB"},
        {511, "0 KB"},
        {512, "1 KB"},
        {2560, "3 KB"},
        {1048575, "1024 KB"},
        {1048576, "1.0 MB"},
        {1572864, "1.5 MB"},
        {1101005, "1.1 MB"},
        {1101004, "1.0 MB"},
        {1073741823, "1024.0 MB"},
        {1073741824, "1.00 GB"},
        {2684354560, "2.50 GB"},
        {5368709120000, "5000.00 GB"},
    };
    // Each list holds two spellings of one locale, since systems differ in how they name it.
    // Turkish and German write a decimal comma, which must not reach the size text.
    const std::initializer_list<const char*> locales[] = {
        {"C.UTF-8", "C.utf8"}, {"tr_TR.UTF-8", "tr_TR.utf8"}, {"de_DE.UTF-8", "de_DE.utf8"}};
    for (const auto& names : locales) {
        const char* locale = *names.begin();
        testing::ScopedLocale scoped(names);
        if (!scoped.active()) {
            // A missing locale is reported as a failure, so the test cannot pass without having
            // tried it; the remaining locales still run.
            ADD_FAILURE() << "locale " << locale << " is missing (scripts/deps makes it)";
            continue;
        }
        for (const auto& c : cases) {
            EXPECT_EQ(_formatSize(c.bytes), c.text) << c.bytes << " under " << locale;
        }
    }
}

// The address to play is the local path, the name is the title, and the category is fixed.
// Comparing whole records also rules out a fifth key.
TEST(DownloadPlayRecord, HoldsFourKeysWithMovieAsTheDefaultType) {
    catalogue::ChannelRecord series =
        playRecordFor(Json{{"path", "/d/e.mp4"}, {"title", "E1"}, {"type", "Series"}});
    EXPECT_EQ(
        series,
        (catalogue::ChannelRecord{
            {"url", "/d/e.mp4"}, {"name", "E1"}, {"type", "Series"}, {"category", "Downloads"}}));
    // An empty object must not throw: absent texts become empty strings and the type falls back to
    // Movie.
    catalogue::ChannelRecord bare = playRecordFor(Json::object());
    EXPECT_EQ(bare, (catalogue::ChannelRecord{
                        {"url", ""}, {"name", ""}, {"type", "Movie"}, {"category", "Downloads"}}));
}

}  // namespace
}  // namespace valdora::media

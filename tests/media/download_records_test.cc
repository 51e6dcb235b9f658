// Download records in the settings store and the list of running transfers.
#include "app/media/download_records.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "platform/settings_store.h"
#include "platform/task.h"
#include "tests/support/test_env.h"

namespace valdora::media {
namespace {

using Json = nlohmann::ordered_json;

// Lets a plain test body use the coroutine API: the task is driven until it is done, and only then
// is its result read.
template <typename T>
T run(platform::Task<T> task) {
    EXPECT_TRUE(platform::runUntilDone(task));
    return task.result();
}

// googletest builds a new fixture for each test, so each one starts with an empty settings
// database in its own temporary directory.
class DownloadRecords : public ::testing::Test {
protected:
    void SetUp() override {
        const std::string dir = testing::makeTempDir("records");
        // The store is installed for the whole process, and the record functions take no store
        // argument, so this has to come before any of them is called.
        platform::useSettingsStore(platform::SettingsStore::open(dir + "/settings.db"));
        m_file = dir + "/A.mp4";
        // The file must really exist, because an address counts as downloaded only while the file
        // of its record is on disk.
        testing::writeAll(m_file, "film");
    }
    std::string stored(std::string_view key) {
        // The marker keeps a key that was never written apart from one holding an empty text or an
        // empty list.
        return platform::settings().getString(key).value_or("<missing>");
    }
    void store(std::string_view key, std::string_view text) {
        ASSERT_TRUE(platform::settings().setString(key, text));
    }

    std::string m_file;  // a downloaded file that exists
};

// The third save has the path of the first, so record 1 is dropped and record 3 goes to the end,
// leaving 2 then 3. Comparing the whole text also pins the key order and shows that ö is stored
// unescaped.
TEST_F(DownloadRecords, PendingRecordsKeepOnePerPathAtTheEnd) {
    run(_savePendingDownload("1", "/d/A.mp4", "A", "Movie", "http://h/1.mp4"));
    run(_savePendingDownload("2", "/d/B.mp4", "Bö", "Series", "http://h/2.mp4"));
    run(_savePendingDownload("3", "/d/A.mp4", "A", "Movie", "http://h/1.mp4"));
    EXPECT_EQ(
        stored(kPendingDownloadsKey),
        R"([{"id":"2","title":"Bö","type":"Series","url":"http://h/2.mp4","path":"/d/B.mp4"},)"
        R"({"id":"3","title":"A","type":"Movie","url":"http://h/1.mp4","path":"/d/A.mp4"}])");
    EXPECT_EQ(pendingUrlForPath("/d/B.mp4"), "http://h/2.mp4");
    EXPECT_EQ(pendingUrlForPath("/d/C.mp4"), std::nullopt);

    run(_removePendingDownloadByPath("/d/B.mp4"));
    auto records = run(_loadPendingDownloads());
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0]["id"], "3");
}

// The three texts are no JSON at all, valid JSON that is not an array, and an array cut short.
// Removing leaves such text untouched, loading gives an empty list, and saving replaces it with a
// list holding just the new record.
TEST_F(DownloadRecords, UnreadableListsTakeTheirFallback) {
    for (const char* text : {"not json", R"({"path":"/d/A.mp4"})", "[1,"}) {
        // Written again on each pass, since the save at the end of the previous pass left a
        // readable list behind.
        store(kPendingDownloadsKey, text);
        run(_removePendingDownloadByPath("/d/A.mp4"));
        EXPECT_EQ(stored(kPendingDownloadsKey), text);
        EXPECT_TRUE(run(_loadPendingDownloads()).empty());
        run(_savePendingDownload("9", "/d/A.mp4", "A", "Movie", "u"));
        EXPECT_EQ(stored(kPendingDownloadsKey),
                  R"([{"id":"9","title":"A","type":"Movie","url":"u","path":"/d/A.mp4"}])");

        store(kDownloadedItemsKey, text);
        EXPECT_FALSE(run(_isUrlDownloaded("u")));
        // Uses m_file rather than an invented path, otherwise the lookup that follows would be
        // false for want of a file.
        run(_saveDownloadedItem(m_file, "u", "A", "Movie"));
        EXPECT_TRUE(run(_isUrlDownloaded("u")));
    }
}

// Removal drops record 1 and the save replaces record 2, whose path it shares. The values 7, "x"
// and null keep their order, and the new record lands after them. Loading then skips whatever is
// not an object, so one record comes back.
TEST_F(DownloadRecords, ElementsThatAreNotObjectsStayInPlace) {
    store(kPendingDownloadsKey,
          R"([7,"x",{"id":"1","path":"/d/A.mp4"},{"id":"2","path":"/d/B.mp4"},null])");
    run(_removePendingDownloadByPath("/d/A.mp4"));
    run(_savePendingDownload("3", "/d/B.mp4", "B", "Movie", "u"));
    EXPECT_EQ(stored(kPendingDownloadsKey),
              R"([7,"x",null,{"id":"3","title":"B","type":"Movie","url":"u","path":"/d/B.mp4"}])");
    auto records = run(_loadPendingDownloads());
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0]["path"], "/d/B.mp4");
}

TEST_F(DownloadRecords, DownloadedItemIsReplacedWithItsNewTime) {
    store(kDownloadedItemsKey, R"([{"path":"/d/A.mp4","sourceUrl":"old","downloadedAt":1},3])");
    run(_saveDownloadedItem("/d/A.mp4", "http://h/1.mp4", "A", "Movie"));
    // Json is the ordered variant, which keeps keys as they stand in the text; the default
    // nlohmann type would sort them and hide the stored order.
    Json list = Json::parse(stored(kDownloadedItemsKey));
    ASSERT_EQ(list.size(), 2u);
    // The old record stood first, so the bare 3 moves up to index 0 and the replacement is
    // appended behind it.
    EXPECT_EQ(list[0], 3);
    const Json& item = list[1];
    std::vector<std::string> keys;
    for (auto it = item.begin(); it != item.end(); ++it) {
        keys.push_back(it.key());
    }
    EXPECT_EQ(keys,
              (std::vector<std::string>{"path", "title", "sourceUrl", "type", "downloadedAt"}));
    EXPECT_TRUE(item["downloadedAt"].is_number_integer());
    // The old value 1 cannot pass, nor can a current time in seconds, which is about a thousand
    // times smaller than one in milliseconds.
    EXPECT_GT(item["downloadedAt"].get<std::int64_t>(), 1'600'000'000'000);
    // This lookup goes by the record alone: the test never creates a file at that path.
    EXPECT_EQ(downloadedUrlForPath("/d/A.mp4"), "http://h/1.mp4");
}

// Covers a missing key, an empty list and a filled one. In the last, the bare string equal to the
// address is only a stray element; the object with an existing file gives the match. A different
// host case, an added query, a trailing slash or an empty address does not match.
TEST_F(DownloadRecords, UrlIsDownloadedOnlyOnAnExactMatch) {
    EXPECT_FALSE(run(_isUrlDownloaded("http://h/1.mp4")));
    store(kDownloadedItemsKey, "[]");
    EXPECT_FALSE(run(_isUrlDownloaded("http://h/1.mp4")));
    store(kDownloadedItemsKey,
          R"(["http://h/1.mp4",{"path":")" + m_file + R"(","sourceUrl":"http://h/1.mp4"}])");
    EXPECT_TRUE(run(_isUrlDownloaded("http://h/1.mp4")));
    for (const char* other : {"http://H/1.mp4", "http://h/1.mp4?x", "http://h/1.mp4/", ""}) {
        EXPECT_FALSE(run(_isUrlDownloaded(other))) << other;
    }
}

// A file deleted outside the program is no download, whether or not the downloads page has
// dropped its record; another record of the address whose file is there still counts.
TEST_F(DownloadRecords, AUrlWhoseFileIsGoneIsNotDownloaded) {
    // This path is never created. The second record has no path at all, and neither one makes the
    // address count.
    const std::string gone = m_file + ".gone";
    store(kDownloadedItemsKey, R"([{"path":")" + gone +
                                   R"(","sourceUrl":"http://h/1.mp4"},)"
                                   R"({"sourceUrl":"http://h/1.mp4"}])");
    EXPECT_FALSE(run(_isUrlDownloaded("http://h/1.mp4")));
    run(_saveDownloadedItem(m_file, "http://h/1.mp4", "A", "Movie"));
    EXPECT_TRUE(run(_isUrlDownloaded("http://h/1.mp4")));
    // The records stay as they were and only the file goes, so the changed answer shows that the
    // disk is consulted on each call.
    ASSERT_EQ(::unlink(m_file.c_str()), 0);
    EXPECT_FALSE(run(_isUrlDownloaded("http://h/1.mp4")));
}

// Five calls give five notifications, including the one for the unknown id 9, which repeats the
// list unchanged. There is no sixth entry, so subscribing by itself does not call the listener.
// Both ids are unregistered at the end, leaving the shared list empty again.
TEST(ActiveDownloads, EveryChangeGivesANewListAndNotifies) {
    // Declared before the connection so that it outlives it, because the listener writes to it by
    // reference.
    std::vector<std::vector<std::string>> seen;
    auto connection = activeDownloads().listen([&](const ActiveDownloadList& list) {
        std::vector<std::string> ids;
        for (const auto& d : *list) {
            ids.push_back(d->id);
        }
        seen.push_back(ids);
    });
    // Holds the list from before the changes; it must still be empty at the end, which shows that
    // a change publishes a new list instead of altering one that readers hold.
    ActiveDownloadList before = activeDownloads().value();
    _registerActiveDownload(
        std::make_shared<const ActiveDownload>(ActiveDownload{"1", "A", {}, {}}));
    _registerActiveDownload(
        std::make_shared<const ActiveDownload>(ActiveDownload{"2", "B", {}, {}}));
    _unregisterActiveDownload("9");
    _unregisterActiveDownload("1");
    _unregisterActiveDownload("2");
    EXPECT_EQ(seen,
              (std::vector<std::vector<std::string>>{{"1"}, {"1", "2"}, {"1", "2"}, {"2"}, {}}));
    EXPECT_TRUE(before->empty());
}

}  // namespace
}  // namespace valdora::media

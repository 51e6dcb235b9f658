/*
 * Checks the life of an on-disk JSON cache of channel records: its exact bytes, when a stored file
 * is accepted, how it is replaced, and how old files are removed. The writer and reader are first
 * driven directly with explicit paths and a fixed time, then through the calls that derive the
 * path from a profile URL. A rejected file reads as an empty optional, while a failed write throws
 * and must leave the earlier file intact. Writing goes through a temporary file beside the target,
 * so the cleanup tests also cover leftovers of writers that died and of writers still running.
 */
#include "app/catalogue/channel_cache.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/catalogue/m3u_parser.h"
#include "platform/files.h"
#include "tests/support/file_size_limit.h"
#include "tests/support/test_env.h"

namespace valdora::catalogue {
namespace {

// The tests use this as "now" in milliseconds and pass it to the reader and the pruner, so age
// limits can be checked to the exact millisecond without depending on the clock.
constexpr std::int64_t kNow = 1'700'000'000'000;

// The arguments are pasted in as raw JSON, not quoted or escaped, so a caller can produce a wrong
// type: passing "{}" as channels gives an object where a list belongs.
std::string cacheText(std::string_view v, std::string_view ts, std::string_view channels) {
    return "{\"v\":" + std::string(v) + ",\"ts\":" + std::string(ts) +
           ",\"epgUrl\":\"http://g\",\"channels\":" + std::string(channels) + "}";
}

TEST(ChannelCache, WritesTheExactFormat) {
    std::string dir = testing::makeTempDir("write");
    auto channels = std::make_shared<const std::vector<ChannelRecord>>(std::vector<ChannelRecord>{
        ChannelRecord{{"name", "A \"q\" \\ \n\t\x01 İ"}, {"url", "http://h/1"}},
        ChannelRecord{{"zeta", "1"}, {"name", "B"}},
    });
    std::string path = dir + "/channel_cache_1.json";
    _writeChannelCacheIsolate({path, 1, 1234, "http://g/\"x\"", channels});
    EXPECT_EQ(testing::readAll(path),
              "{\"v\":1,\"ts\":1234,\"epgUrl\":\"http://g/\\\"x\\\"\",\"channels\":["
              "{\"name\":\"A \\\"q\\\" \\\\ \\n\\t\\u0001 İ\",\"url\":\"http://h/1\"},"
              "{\"zeta\":\"1\",\"name\":\"B\"}]}");
    struct stat info {};
    ASSERT_EQ(::stat(path.c_str(), &info), 0);
    // The mask keeps just the permission bits. The file must be readable and writable by its owner
    // alone, because channel addresses can carry account details.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
}

// A catalogue whose cache takes about `bytes` bytes.
Catalogue catalogueOfAbout(std::size_t bytes) {
    std::vector<ChannelRecord> records;
    // A record takes about 111 bytes as JSON but counts as 100, so the file comes out larger than
    // asked. For 4 MiB the loop makes 41,944 records, or roughly 4.6 MB.
    for (std::size_t written = 0; written < bytes; written += 100) {
        records.push_back(ChannelRecord{{"name", std::string(80, 'n')}, {"url", "http://h/1"}});
    }
    return std::make_shared<const std::vector<ChannelRecord>>(std::move(records));
}

// Writes a small cache at `path`, then a large one that the disk cannot take: the large write
// fails and the small cache stays byte for byte, with no temporary file left beside it.
void expectFailedWriteKeepsThePreviousCache(const std::string& dir,
                                            const std::function<void()>& fillDisk) {
    std::string path = dir + "/channel_cache_1.json";
    auto small = std::make_shared<const std::vector<ChannelRecord>>(
        std::vector<ChannelRecord>{ChannelRecord{{"name", "A"}, {"url", "http://h/1"}}});
    _writeChannelCacheIsolate({path, 1, kNow, "http://g", small});
    std::string before = testing::readAll(path);
    ASSERT_FALSE(before.empty());
    // The space is restricted after the small cache exists, so there is a good file to lose. The 4
    // MiB write that follows is well over the 1 MiB that both callers allow.
    fillDisk();
    EXPECT_THROW(_writeChannelCacheIsolate({path, 1, kNow, "http://g", catalogueOfAbout(4 << 20)}),
                 std::runtime_error);
    std::string after = testing::readAll(path);
    // Comparing inside EXPECT_TRUE keeps a failure from printing both file contents; the message
    // gives just the size that was left behind.
    EXPECT_TRUE(after == before) << "the previous cache became " << after.size() << " bytes";
    EXPECT_EQ(platform::files::listDir(dir), std::vector<std::string>{"channel_cache_1.json"});
    // Equal bytes are not the last word: the kept file must also still be accepted by the reader.
    // Its timestamp equals kNow, so age cannot be the reason for a rejection.
    auto read = readChannelCacheFile(path, kNow);
    ASSERT_TRUE(read);
    EXPECT_TRUE(read->channels == *small);
}

TEST(ChannelCache, FailedWriteOnAFullDiskKeepsThePreviousCache) {
    {
        SCOPED_TRACE("writes past a size limit fail");
        std::string dir = testing::makeTempDir("limit");
        // The optional lets the callback create the limit after the small cache is written. It is
        // destroyed at the end of this block, before the tmpfs part starts.
        std::optional<testing::FileSizeLimit> limit;
        expectFailedWriteKeepsThePreviousCache(dir, [&] { limit.emplace(1 << 20); });
    }
    // A small tmpfs runs out of space for real; mounting one needs the right to mount.
    std::string dir = testing::makeTempDir("tmpfs");
    // The mount covers the new directory, so the files written there land on the 1 MiB file
    // system. Without the right to mount, the test ends here as skipped, after the first part has
    // already run.
    if (::mount("tmpfs", dir.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, "size=1m,mode=0700") != 0) {
        GTEST_SKIP() << "cannot mount a tmpfs here; the size-limit case ran";
    }
    SCOPED_TRACE("a full tmpfs");
    // Nothing is left for the callback to do, since the mount size is itself the limit: the small
    // cache fits and the large one runs out of space.
    expectFailedWriteKeepsThePreviousCache(dir, [] {});
    ::umount2(dir.c_str(), MNT_DETACH);
}

TEST(ChannelCache, WriterReplacesALinkPlantedAtTheCacheName) {
    std::string dir = testing::makeTempDir("link");
    std::string victim = testing::makeTempDir("victim") + "/victim";
    testing::writeAll(victim, "precious");
    std::string path = dir + "/channel_cache_1.json";
    ASSERT_EQ(::symlink(victim.c_str(), path.c_str()), 0);
    auto channels = std::make_shared<const std::vector<ChannelRecord>>(
        std::vector<ChannelRecord>{ChannelRecord{{"name", "A"}}});
    // Opening the path and writing through it would follow the link and overwrite the other file.
    // Putting a finished file in place of the name replaces the link itself.
    _writeChannelCacheIsolate({path, 1, 1234, "", channels});
    EXPECT_EQ(testing::readAll(victim), "precious");
    struct stat info {};
    // lstat describes the name itself. stat would follow a link and report a regular file even if
    // the link were still there.
    ASSERT_EQ(::lstat(path.c_str(), &info), 0);
    EXPECT_TRUE(S_ISREG(info.st_mode));
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    EXPECT_EQ(testing::readAll(path),
              "{\"v\":1,\"ts\":1234,\"epgUrl\":\"\",\"channels\":[{\"name\":\"A\"}]}");
}

TEST(ChannelCache, ValidityTests) {
    std::string dir = testing::makeTempDir("read");
    const std::string one = "[{\"name\":\"A\"}]";
    // Enough records for the reader to be building some while it meets what follows them.
    std::string many = "[";
    // The text keeps its trailing comma, so a case must append one more element and the closing
    // bracket. That last element decides whether the 20,000 good records before it count.
    for (int i = 0; i < 20'000; ++i)
        many += "{\"name\":\"N" + std::to_string(i) + "\"},";
    struct Case {
        const char* label;
        std::string content;
        bool used;
    };
    // The age limit is inclusive: 86,400,000 ms is accepted and one more is not, while a timestamp
    // in the future passes. One bad element rejects the whole file, not just that record. The
    // "damaged" case cuts after 40 characters, which falls inside the epgUrl string just after
    // "http".
    const Case cases[] = {
        {"fresh", cacheText("1", std::to_string(kNow - 1000), one), true},
        {"23 h 59 min old", cacheText("1", std::to_string(kNow - 86'340'000), one), true},
        {"exactly a day", cacheText("1", std::to_string(kNow - 86'400'000), one), true},
        {"older than a day", cacheText("1", std::to_string(kNow - 86'400'001), one), false},
        {"in the future", cacheText("1", std::to_string(kNow + 999'999), one), true},
        {"version 2", cacheText("2", std::to_string(kNow), one), false},
        {"ts as float", cacheText("1", std::to_string(kNow) + ".0", one), false},
        {"ts as text", cacheText("1", "\"" + std::to_string(kNow) + "\"", one), false},
        {"empty channels", cacheText("1", std::to_string(kNow), "[]"), false},
        {"channels not a list", cacheText("1", std::to_string(kNow), "{}"), false},
        {"non-object element", cacheText("1", std::to_string(kNow), "[{},1]"), false},
        {"non-object after many", cacheText("1", std::to_string(kNow), many + "1,{}]"), false},
        {"damaged after many", cacheText("1", std::to_string(kNow), many + "{\"a\":}]"), false},
        {"many", cacheText("1", std::to_string(kNow), many + "{}]"), true},
        {"no channels", "{\"v\":1,\"ts\":" + std::to_string(kNow) + "}", false},
        {"damaged", cacheText("1", std::to_string(kNow), one).substr(0, 40), false},
        {"trailing garbage", cacheText("1", std::to_string(kNow), one) + "x", false},
        {"not an object", "[1]", false},
        {"bad UTF-8", cacheText("1", std::to_string(kNow), "[{\"name\":\"\xC3\"}]"), false},
    };
    for (const auto& c : cases) {
        std::string path = dir + "/channel_cache_7.json";
        // The same path is rewritten for each case, so the result has to come from the current
        // content and not from anything remembered for that name.
        testing::writeAll(path, c.content);
        EXPECT_EQ(readChannelCacheFile(path, kNow).has_value(), c.used) << c.label;
    }
    EXPECT_FALSE(readChannelCacheFile(dir + "/missing.json", kNow).has_value());
}

TEST(ChannelCache, NonStringMembersReadAsTheirTextForm) {
    std::string path = testing::makeTempDir("forms") + "/channel_cache_1.json";
    testing::writeAll(path, "{\"v\":1,\"ts\":" + std::to_string(kNow) +
                                ",\"epgUrl\":null,\"channels\":[{\"a\":12,\"b\":null,\"c\":1.5,"
                                "\"d\":2.0,\"e\":true,\"name\":\"x\\u00e7\"}]}");
    auto cache = readChannelCacheFile(path, kNow);
    ASSERT_TRUE(cache);
    // A null epgUrl reads as empty text, unlike a null inside a record, which becomes the four
    // letters "null" below.
    EXPECT_EQ(cache->epgUrl, "");
    const ChannelRecord& r = cache->channels.at(0);
    ASSERT_EQ(r.size(), 6u);
    EXPECT_EQ(r.get("a"), "12");
    EXPECT_EQ(r.get("b"), "null");
    EXPECT_EQ(r.get("c"), "1.5");
    // The number keeps the form it has in the file: 2.0 does not shrink to "2", so the text is the
    // same as before it was stored.
    EXPECT_EQ(r.get("d"), "2.0");
    EXPECT_EQ(r.get("e"), "true");
    EXPECT_EQ(r.get("name"), "xç");
}

TEST(ChannelCache, RepeatedKeysKeepTheirFirstPlaceAndTakeTheLastValue) {
    std::string path = testing::makeTempDir("repeats") + "/channel_cache_1.json";
    // zeta goes from "1" to 2 to "3" and ends as "3", still in second place, although type was
    // added before its last repeat. The file has no epgUrl and the second record is empty, and
    // neither makes it invalid.
    testing::writeAll(path, "{\"v\":1,\"ts\":" + std::to_string(kNow) +
                                ",\"channels\":[{\"name\":\"A\",\"zeta\":\"1\",\"url\":\"u\","
                                "\"name\":\"B\",\"zeta\":2,\"type\":\"Live\",\"zeta\":\"3\"},{}]}");
    auto cache = readChannelCacheFile(path, kNow);
    ASSERT_TRUE(cache);
    ASSERT_EQ(cache->channels.size(), 2u);
    EXPECT_TRUE(cache->channels[0] ==
                (ChannelRecord{{"name", "B"}, {"zeta", "3"}, {"url", "u"}, {"type", "Live"}}));
    EXPECT_TRUE(cache->channels[1].empty());
}

TEST(ChannelCache, RoundTripKeepsRecordsOrderAndKeys) {
    std::string playlist = "#EXTM3U url-tvg=\"http://g/e.xml\"\n";
    for (int i = 0; i < 500; ++i) {
        // The names contain quotes and the groups repeat every seven entries, so the parser output
        // has both text that needs escaping and values shared between records.
        playlist += "#EXTINF:-1 tvg-id=\"id" + std::to_string(i) + "\" group-title=\"G" +
                    std::to_string(i % 7) + "\",Name \"" + std::to_string(i) + "\" S01E0" +
                    std::to_string(i % 9) + "\nhttp://h/series/" + std::to_string(i) + ".mkv\n";
    }
    auto parsed = _parseM3UIsolate(playlist);
    ASSERT_EQ(parsed.channels.size(), 500u);
    // The records are copied, not moved, because parsed.channels is compared with what comes back
    // at the end.
    auto shared = std::make_shared<const std::vector<ChannelRecord>>(parsed.channels);
    std::string path = testing::makeTempDir("round") + "/channel_cache_3.json";
    _writeChannelCacheIsolate({path, 1, kNow, parsed.epgUrl, shared});
    auto back = readChannelCacheFile(path, kNow);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->epgUrl, "http://g/e.xml");
    EXPECT_TRUE(back->channels == parsed.channels);
}

TEST(ChannelCache, KnownKeysReadAsTheirFieldsAndNearMissesAsKeysOfTheirOwn) {
    struct Case {
        std::string_view jsonKey;  // as written in the file
        std::string_view key;      // as read
        std::optional<Field> field;
    };
    const Case cases[] = {
        {"name", "name", Field::Name},
        {"tvgName", "tvgName", Field::TvgName},
        {"tvgId", "tvgId", Field::TvgId},
        {"ur\\u006c", "url", Field::Url},
        {"logo", "logo", Field::Logo},
        {"category", "category", Field::Category},
        {"type", "type", Field::Type},
        {"showTitle", "showTitle", Field::ShowTitle},
        {"episodeInfo", "episodeInfo", Field::EpisodeInfo},
        {"season", "season", Field::Season},
        {"seriesId", "seriesId", Field::SeriesId},
        {"placeholder", "placeholder", Field::Placeholder},
        {"urlHash", "urlHash", Field::UrlHash},
        {"Name", "Name", std::nullopt},
        {"names", "names", std::nullopt},
        {"nam", "nam", std::nullopt},
        {"", "", std::nullopt},
        {"urlHasH", "urlHasH", std::nullopt},
        {"seriesIx", "seriesIx", std::nullopt},
        {"placeholdeR", "placeholdeR", std::nullopt},
        {"episodeInfos", "episodeInfos", std::nullopt},
        {"\\u00e7ategory",
         "\xC3\xA7"
         "ategory",
         std::nullopt},
    };
    std::string channels = "[{";
    // The keys all go into one record, so the index of a case is also the position its key must
    // have when read back. This works because no two of them decode to the same text.
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        if (i)
            channels += ",";
        channels += "\"" + std::string(cases[i].jsonKey) + "\":\"v" + std::to_string(i) +
                    "\\\"\\\\\\n\\u00e7\\ud83d\\ude00\"";
    }
    channels += "}]";
    std::string path = testing::makeTempDir("keys") + "/channel_cache_1.json";
    testing::writeAll(path, cacheText("1", std::to_string(kNow), channels));
    auto cache = readChannelCacheFile(path, kNow);
    ASSERT_TRUE(cache);
    const ChannelRecord& r = cache->channels.at(0);
    ASSERT_EQ(r.size(), std::size(cases));
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        std::string value = "v" + std::to_string(i) + "\"\\\n\xC3\xA7\xF0\x9F\x98\x80";
        EXPECT_EQ(r.keyAt(i), c.key) << i;
        EXPECT_EQ(r.valueAt(i), value) << c.key;
        EXPECT_EQ(r.get(c.key), value) << c.key;
        // Lookup by field and lookup by text must reach the same value. The near misses have no
        // field and are checked by text alone.
        if (c.field) {
            EXPECT_EQ(r.get(*c.field), value) << c.key;
        }
    }
}

TEST(ChannelCache, RecordsReadTogetherOutliveTheReadAndEachOther) {
    // Enough records to fill several of the reader's shared blocks, and one larger than a block.
    std::string big(3 << 20, 'b');
    std::string channels = "[";
    constexpr int kCount = 30'000;
    for (int i = 0; i < kCount; ++i) {
        // The record in the middle, number 15,000, carries the 3 MiB value, and the others carry
        // 40 characters. The third key cycles through x0, x1 and x2.
        channels += "{\"name\":\"N" + std::to_string(i) + "\",\"url\":\"http://h/" +
                    std::to_string(i) + "\",\"x" + std::to_string(i % 3) + "\":\"" +
                    (i == kCount / 2 ? big : std::string(40, 'p')) + "\"},";
    }
    // Overwrites the comma after the last record with the closing bracket, which relies on at
    // least one record having been added.
    channels.back() = ']';
    std::string path = testing::makeTempDir("outlive") + "/channel_cache_1.json";
    testing::writeAll(path, cacheText("1", std::to_string(kNow), channels));
    std::vector<ChannelRecord> kept;
    {
        auto cache = readChannelCacheFile(path, kNow);
        ASSERT_TRUE(cache);
        ASSERT_EQ(cache->channels.size(), static_cast<std::size_t>(kCount));
        // Steps of 997 pick 31 records spread over the file, from 0 to 29,910. They miss the large
        // record in the middle and the last one, so those two are added separately.
        for (int i = 0; i < kCount; i += 997)
            kept.push_back(cache->channels[i]);
        kept.push_back(cache->channels[kCount / 2]);
        kept.push_back(cache->channels.back());
    }
    // The cache is already gone here, and now records 0 to 3,988 of the sample go too. The 28 that
    // remain must not depend on memory that either of them released.
    kept.erase(kept.begin(), kept.begin() + 5);
    for (const ChannelRecord& r : kept) {
        // The index is recovered from the name, for example "N4985" gives 4985, since positions in
        // kept no longer match positions in the file.
        int i = std::stoi(std::string(r.get(Field::Name).substr(1)));
        EXPECT_EQ(r.get(Field::Url), "http://h/" + std::to_string(i));
        EXPECT_EQ(r.get("x" + std::to_string(i % 3)), i == kCount / 2 ? big : std::string(40, 'p'));
    }
}

// Texts with and without escapes side by side, in keys and values, over a file of many huge
// pages: each reads back as written, also after the reader has handed back the pages before it.
TEST(ChannelCache, TextsWithAndWithoutEscapesReadBackAcrossALargeFile) {
    const std::string texts[] = {"plain",   "q\"uote", "back\\slash", "line\nfeed",
                                 "ctl\x01", "",        "ç İ 😀",       std::string(300, 'p')};
    constexpr std::size_t kCount = 40'000;
    std::vector<ChannelRecord> records;
    records.reserve(kCount);
    for (std::size_t i = 0; i < kCount; ++i) {
        // The two indexes run through the 64 pairs of the eight texts every 64 records. Record 10
        // takes "back\slash" as text and the one with the quote as other, so an escaped key stands
        // next to an escaped value.
        const std::string& text = texts[i % std::size(texts)];
        const std::string& other = texts[(i / std::size(texts)) % std::size(texts)];
        records.push_back(ChannelRecord{{"name", "N" + std::to_string(i) + text},
                                        {"url", "http://h/" + std::to_string(i)},
                                        {"k" + other, text + other}});
    }
    auto shared = std::make_shared<const std::vector<ChannelRecord>>(records);
    std::string path = testing::makeTempDir("escapes") + "/channel_cache_4.json";
    _writeChannelCacheIsolate({path, 1, kNow, "http://g/\"e\"", shared});
    auto back = readChannelCacheFile(path, kNow);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->epgUrl, "http://g/\"e\"");
    ASSERT_EQ(back->channels.size(), kCount);
    for (std::size_t i = 0; i < kCount; ++i) {
        // ASSERT stops at the first record that differs; one early slip could otherwise report
        // thousands of failures.
        ASSERT_TRUE(back->channels[i] == records[i]) << "record " << i;
    }
}

void age(const std::string& path, std::int64_t modifiedMs) {
    struct timeval times[2];
    // Times are set in whole seconds, so milliseconds are cut off. The ages used in these tests
    // are multiples of 1,000 ms and are therefore stored exactly.
    times[0].tv_sec = times[1].tv_sec = modifiedMs / 1000;
    times[0].tv_usec = times[1].tv_usec = 0;
    ASSERT_EQ(::utimes(path.c_str(), times), 0);
}

void touch(const std::string& path, std::int64_t modifiedMs) {
    testing::writeAll(path, "x");
    // The time has to be set after the write, because writing updates the modification time.
    age(path, modifiedMs);
}

std::vector<std::string> sortedNames(const std::string& dir) {
    auto names = platform::files::listDir(dir);
    // The order of a directory listing is not something to rely on, so names are sorted before
    // they are compared with a fixed list.
    std::sort(names.begin(), names.end());
    return names;
}

TEST(ChannelCache, PruneKeepsFourNewestOfEveryFileNamedLikeACache) {
    std::string dir = testing::makeTempDir("prune");
    for (int i = 1; i <= 6; ++i) {
        // Files 1 to 6 are one to six minutes old. With the 30-second-old .txt file added below,
        // the four newest are that one and numbers 1, 2 and 3, so 4, 5 and 6 go although they are
        // fresh.
        touch(dir + "/channel_cache_" + std::to_string(i) + ".json", kNow - i * 60'000);
    }
    touch(dir + "/channel_cache_9.json", kNow - 86'401'000);
    touch(dir + "/channel_cache_notes.txt", kNow - 90'000'000);
    touch(dir + "/channel_cache_.json", kNow - 90'000'000);
    touch(dir + "/channel_cache_recent.txt", kNow - 30'000);
    touch(dir + "/my_channel_cache_5.json", kNow - 90'000'000);
    ::mkdir((dir + "/channel_cache_8.json").c_str(), 0700);
    // The .txt files count because just the start of the name matters, while
    // my_channel_cache_5.json does not begin that way. The directory named like a cache stays and
    // takes none of the four places.
    pruneChannelCachesIn(dir, kNow);
    EXPECT_EQ(sortedNames(dir),
              (std::vector<std::string>{"channel_cache_1.json", "channel_cache_2.json",
                                        "channel_cache_3.json", "channel_cache_8.json",
                                        "channel_cache_recent.txt", "my_channel_cache_5.json"}));

    // Clearing looks at neither age nor count, so the four kept files go as well. The directory
    // and the file with the other prefix remain.
    clearChannelCachesIn(dir);
    EXPECT_EQ(sortedNames(dir),
              (std::vector<std::string>{"channel_cache_8.json", "my_channel_cache_5.json"}));
}

// A cache write killed half-way leaves its temporary file, which holds the account's
// addresses: the next prune or clear removes it, but never the file another writer is writing
// now, and the cache the killed write would have replaced stays.
TEST(ChannelCache, TemporaryFilesOfAKilledWriteAreRemovedButNotOneBeingWritten) {
    for (bool clearing : {false, true}) {
        SCOPED_TRACE(clearing ? "clear" : "prune");
        std::string dir = testing::makeTempDir("killed");
        const std::string cache = dir + "/channel_cache_7.json";
        touch(cache, kNow - 60'000);
        pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // SIGKILL ends the child before any destructor or commit can run, so its temporary
            // file stays on disk as after a real crash.
            auto* writer = new platform::files::AtomicStreamWriter(cache, 0600);
            (void)writer->write("{\"v\":1,\"ts\":0,\"channels\":[{\"url\":\"http://u:p@h/");
            ::raise(SIGKILL);
        }
        int status = 0;
        // Waiting makes sure that the child is dead and its file is left over before the directory
        // is listed.
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        // This writer lives in the test process and stays open through the cleanup, which makes
        // its temporary file the one that must survive.
        platform::files::AtomicStreamWriter running(dir + "/channel_cache_8.json", 0600);
        ASSERT_TRUE(running.write("{"));
        std::vector<std::string> temporaries;
        for (const std::string& name : sortedNames(dir)) {
            if (name.find(".tmp-") != std::string::npos) {
                temporaries.push_back(name);
                // Both temporary files are made an hour old, so age cannot tell them apart; the
                // difference left is that one still has a living writer.
                age(dir + "/" + name, kNow - 3'600'000);
            }
        }
        ASSERT_EQ(temporaries.size(), 2u);
        // A temporary name starts with the name of its target, so the prefix shows which of the
        // two belongs to the running writer.
        const std::string runningTemporary =
            temporaries[0].starts_with("channel_cache_8") ? temporaries[0] : temporaries[1];

        if (clearing) {
            clearChannelCachesIn(dir);
            EXPECT_EQ(sortedNames(dir), std::vector<std::string>{runningTemporary});
        } else {
            pruneChannelCachesIn(dir, kNow);
            EXPECT_EQ(sortedNames(dir),
                      (std::vector<std::string>{"channel_cache_7.json", runningTemporary}));
            EXPECT_EQ(testing::readAll(cache), "x") << "the old cache survived the kill";
        }
        // Committing needs the temporary file to be still in place, so success shows that the
        // cleanup did not take it away.
        EXPECT_TRUE(running.commit()) << "the running write was not disturbed";
    }
}

TEST(ChannelCache, FileNamePerProfileUrl) {
    std::string a = _channelCacheFile("http://h/a.m3u");
    EXPECT_EQ(a, _channelCacheFile("http://h/a.m3u"));
    EXPECT_NE(a, _channelCacheFile("http://h/b.m3u"));
    // The folder in front depends on the environment, so just the part from the last slash is
    // compared. The fixed number matters because a different hash would no longer find files that
    // are already stored.
    EXPECT_EQ(_channelCacheFile("abc").substr(_channelCacheFile("abc").rfind('/')),
              "/channel_cache_756227931.json");
}

TEST(ChannelCache, SaveThenLoadThroughTheDocumentsFolder) {
    auto channels = std::make_shared<const std::vector<ChannelRecord>>(
        std::vector<ChannelRecord>{ChannelRecord{{"name", "A"}, {"type", "Live"}}});
    auto save = _saveChannelCache("http://h/p.m3u", "http://g", channels);
    // The save has to finish before the load starts, or the load could look for a file that is not
    // there yet. No path or time is passed in: both calls must arrive at the same file from the
    // URL alone.
    ASSERT_TRUE(platform::runUntilDone(save));
    auto load = _loadChannelCache("http://h/p.m3u");
    ASSERT_TRUE(platform::runUntilDone(load));
    auto cache = load.result();
    ASSERT_TRUE(cache);
    EXPECT_EQ(cache->epgUrl, "http://g");
    EXPECT_TRUE(cache->channels == *channels);
}

}  // namespace
}  // namespace valdora::catalogue

// Records carved from an arena: they own their texts like any other record, whatever outlives what.
#include "app/catalogue/channel_record.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace valdora::catalogue {
namespace {

// Gives the text for a record's position at exactly `bytes` length: the index, a colon, then one
// letter repeated, so valueOf(27, 10) is "27:bbbbbbb". A length shorter than the prefix cuts it,
// and indexes could then share a text; the longest prefix used here, "39999:", takes six bytes.
std::string valueOf(std::size_t index, std::size_t bytes) {
    std::string value = std::to_string(index) + ":";
    value.resize(bytes, static_cast<char>('a' + index % 26));
    return value;
}

// `count` records with a name of `bytes` bytes and a key of their own, from `arena`.
std::vector<ChannelRecord> makeRecords(ChannelRecord::Arena& arena, std::size_t count,
                                       std::size_t bytes) {
    std::vector<ChannelRecord> records;
    for (std::size_t i = 0; i < count; ++i) {
        std::string name = valueOf(i, bytes);
        std::string url = "http://h/" + name;
        // These views point at `name` and `url`, which die at the end of each pass. A record that
        // kept the views instead of taking the characters would fail in expectRecords.
        const ChannelRecord::MemberView members[] = {
            {Field::Name, {}, name}, {Field::Other, "extra", "x"}, {Field::Url, {}, url}};
        records.push_back(ChannelRecord::fromMembers(members, arena));
    }
    return records;
}

// Works out the expected texts again from each position, so the vector must keep the order and the
// `bytes` that makeRecords was given.
void expectRecords(const std::vector<ChannelRecord>& records, std::size_t bytes,
                   const char* label) {
    for (std::size_t i = 0; i < records.size(); ++i) {
        const ChannelRecord& record = records[i];
        // The size is asserted because keyAt(1) below relies on it. A failure leaves this helper
        // only, and the calling test goes on.
        ASSERT_EQ(record.size(), 3u) << label << " #" << i;
        EXPECT_EQ(record.get(Field::Name), valueOf(i, bytes)) << label << " #" << i;
        EXPECT_EQ(record.get("extra"), "x") << label << " #" << i;
        EXPECT_EQ(record.keyAt(1), "extra") << label << " #" << i;
        EXPECT_EQ(record.get(Field::Url), "http://h/" + valueOf(i, bytes)) << label << " #" << i;
    }
}

TEST(ChannelRecordArena, RecordsKeepTheirTextsAfterTheArenaAndTheOriginalsAreGone) {
    struct Case {
        const char* label;
        std::size_t count;
        std::size_t bytes;
    } cases[] = {
        {"a few small records", 3, 10},
        {"enough to fill slabs of every size", 40'000, 200},
        {"records larger than a slab", 3, std::size_t{3} << 20},
    };
    for (const Case& c : cases) {
        std::vector<ChannelRecord> copies;
        std::vector<ChannelRecord> moved;
        std::vector<ChannelRecord> kept;
        {
            // The product counts the names alone, 40,000 * 200 = 8,000,000 in the second case,
            // while each url carries its name once more.
            auto arena = std::make_unique<ChannelRecord::Arena>(c.count * c.bytes);
            std::vector<ChannelRecord> originals = makeRecords(*arena, c.count, c.bytes);
            // Copied while the arena is alive; `kept` is filled only after it is destroyed, so
            // both orders are covered.
            copies = originals;
            arena.reset();
            // The records exist before the loop, so each pass assigns over an existing record,
            // where `copies = originals` constructs new ones.
            kept.resize(originals.size());
            for (std::size_t i = 0; i < originals.size(); ++i) {
                kept[i] = originals[i];
                EXPECT_EQ(kept[i], originals[i]) << c.label;
            }
            // Moving the vector hands over its storage, so the original records live on until
            // moved.clear() below.
            moved = std::move(originals);
        }
        expectRecords(copies, c.bytes, c.label);
        // The holders go one group at a time, first the originals and then `copies`, with a check
        // after each. In the last check `kept` alone still holds the texts.
        moved.clear();
        expectRecords(kept, c.bytes, c.label);
        copies.clear();
        expectRecords(kept, c.bytes, c.label);
    }
}

TEST(ChannelRecordArena, RecordsFromOneArenaAreCopiedAndDroppedOnManyThreads) {
    constexpr std::size_t kCount = 20'000;
    constexpr std::size_t kBytes = 100;
    std::vector<ChannelRecord> shared;
    {
        ChannelRecord::Arena arena;
        shared = makeRecords(arena, kCount, kBytes);
    }
    // Sized before any thread starts, since each thread keeps a reference to its own element and a
    // growing vector would move them.
    std::vector<std::vector<ChannelRecord>> held(4);
    std::vector<std::thread> threads;
    for (auto& mine : held) {
        threads.emplace_back([&shared, &mine] {
            // Each round copies all the shared records, assigns them over the previous round's and
            // drops the local copy, so four threads take and release the same 20,000 records at
            // once. `shared` itself is only read.
            for (int round = 0; round < 3; ++round) {
                std::vector<ChannelRecord> copy = shared;
                mine = copy;
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    // Must follow the joins, because the threads read `shared`. Afterwards the records in `held`
    // are the only ones left to check.
    shared.clear();
    for (const auto& mine : held) {
        expectRecords(mine, kBytes, "held by a thread");
    }
}

// Members whose values repeat one another read back as they were given, in or out of an arena,
// and a change to one of them leaves the others as they were.
TEST(ChannelRecord, MembersWithRepeatedValuesReadBackAsGiven) {
    using Member = ChannelRecord::MemberView;
    using Pairs = std::vector<std::pair<std::string, std::string>>;
    struct Case {
        const char* label;
        std::vector<Member> members;
        // Members in the order they should read back. A repeated key keeps its first place and
        // takes its last value: name "a", type "Live", name "Live" gives name "Live", then type
        // "Live".
        Pairs expected;
    } cases[] = {
        {"a name that is also the tvg name",
         {{Field::Name, {}, "News HD"}, {Field::TvgName, {}, "News HD"}, {Field::Url, {}, "u"}},
         {{"name", "News HD"}, {"tvgName", "News HD"}, {"url", "u"}}},
        {"a key of its own after a repeated value",
         {{Field::Name, {}, "v"}, {Field::Other, "extra", "v"}, {Field::Logo, {}, "v"}},
         {{"name", "v"}, {"extra", "v"}, {"logo", "v"}}},
        {"a repeated key whose last value repeats another",
         {{Field::Name, {}, "a"}, {Field::Type, {}, "Live"}, {Field::Name, {}, "Live"}},
         {{"name", "Live"}, {"type", "Live"}}},
        {"empty values",
         {{Field::TvgId, {}, ""}, {Field::Logo, {}, ""}},
         {{"tvgId", ""}, {"logo", ""}}},
    };
    for (const Case& c : cases) {
        ChannelRecord::Arena arena;
        for (const ChannelRecord& record : {ChannelRecord::fromMembers(c.members),
                                            ChannelRecord::fromMembers(c.members, arena)}) {
            Pairs read;
            for (std::size_t i = 0; i < record.size(); ++i)
                read.emplace_back(record.keyAt(i), record.valueAt(i));
            EXPECT_EQ(read, c.expected) << c.label;
            // Changes the first member only. In the repeated key case name becomes "changed" while
            // type, which had the same text, must still read "Live".
            const ChannelRecord changed = record.with({{c.expected[0].first, "changed"}});
            EXPECT_EQ(changed.get(c.expected[0].first), "changed") << c.label;
            for (std::size_t i = 1; i < c.expected.size(); ++i)
                EXPECT_EQ(changed.valueAt(i), c.expected[i].second) << c.label;
        }
    }
}

}  // namespace
}  // namespace valdora::catalogue

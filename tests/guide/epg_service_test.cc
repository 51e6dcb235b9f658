/*
 * Checks how a guide is loaded over HTTP from a local test provider and then asked for its
 * programmes, and how one programme works out its progress and its time text. Most tests put a
 * document on the provider, run a load to its end through the fixture's helper, then read the
 * service's flags, table, address and error. A load task finishes whether or not the guide was
 * accepted, so the outcome has to be read from that state. Guide times are built around the wall
 * clock, because the parser drops programmes outside its window. Services are local to a test, but
 * the allowed hosts are shared by the whole process.
 */
#include "app/guide/epg_service.h"

#include <gtest/gtest.h>

#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "app/base/http_overrides_native.h"
#include "platform/clock.h"
#include "platform/task.h"
#include "tests/guide/xmltv_test_support.h"
#include "tests/support/provider.h"
#include "tests/support/test_env.h"

namespace valdora::guide {
namespace {

using namespace std::chrono_literals;
using testing::Clock;
using testing::document;
using testing::programme;
using testing::toSeconds;
using testing::utc;

// These texts are compared in full with what the service puts in its error notifier, so a change
// of wording there has to be made here too.
constexpr const char* kErrInvalidUrl = "Geçersiz EPG URL formatı.";
// Expected both for a document that breaks off and for a well-formed one without programmes.
constexpr const char* kErrNoData =
    "EPG verisi parse edilemedi. Geçerli bir XMLTV dosyası olduğundan emin olun.";
// Expected for a refused connection, a body cut short and a time-out alike; only an HTTP error
// status has a message of its own.
constexpr const char* kErrLoad = "EPG yüklenirken hata oluştu. İnternet bağlantınızı kontrol edin.";

// ---- EpgProgram ------------------------------------------------------------------------------

TEST(EpgProgram, ProgressAndTimeRange) {
    // The time range is written in local time, so the zone is pinned to make the expected hours
    // hold on any machine.
    const valdora::testing::ScopedTimeZone zone("Europe/Istanbul");  // UTC+3 all year
    const auto start = utc(2024, 1, 1, 7, 0, 0);                     // 10:00 local
    struct Case {
        const char* name;
        Clock::time_point start;
        Clock::time_point end;
        Clock::time_point now;
        double progress;
    };
    // Progress is a ratio of whole seconds: 2.5 s into 10 s counts as 2 / 10 = 0.2, not 0.25. A
    // 900 ms programme is zero whole seconds long and must give 0 instead of dividing by zero.
    // Both ends belong to the programme (0.0 and 1.0), and a moment outside gives 0. In the
    // whole-range row, end minus start does not fit the clock's signed 64-bit tick count, so
    // subtracting before converting to seconds would overflow.
    const Case cases[] = {
        {"half way", start, start + 1h, start + 30min, 0.5},
        {"at the start", start, start + 1h, start, 0.0},
        {"at the end", start, start + 1h, start + 1h, 1.0},
        {"before the start", start, start + 1h, start - 1s, 0.0},
        {"after the end", start, start + 1h, start + 1h + 1s, 0.0},
        {"whole seconds only", start, start + 10s, start + 2500ms, 0.2},
        {"shorter than a second", start, start + 900ms, start + 500ms, 0.0},
        {"end before start", start + 1h, start, start + 30min, 0.0},
        {"the clock's whole range", Clock::time_point::min(), Clock::time_point::max(), start,
         // 18,446,744,073.7 seconds lie between the clock's first and last instants.
         static_cast<double>(toSeconds(start) - toSeconds(Clock::time_point::min())) /
             18'446'744'073.0},
        {"far end", start, Clock::time_point::max(), start + 1h,
         3600.0 / static_cast<double>(toSeconds(Clock::time_point::max()) - toSeconds(start))},
    };
    for (const auto& c : cases) {
        EpgProgram p{"T", c.start, c.end, ""};
        EXPECT_DOUBLE_EQ(p.progress(c.now), c.progress) << c.name;
    }
    // 07:00 UTC is 10:00 in the pinned zone.
    EXPECT_EQ((EpgProgram{"T", start, start + 1h, ""}.timeRange()), "10:00 - 11:00");
    // Seconds are cut off, not rounded: 07:30:59 UTC shows as 10:30. The hour keeps its leading
    // zero.
    EXPECT_EQ(
        (EpgProgram{"T", utc(2024, 1, 1, 6, 5, 0), utc(2024, 1, 1, 7, 30, 59), ""}.timeRange()),
        "09:05 - 10:30");
    // An end on the next local day shows as 00:00, with no sign of the date.
    EXPECT_EQ(
        (EpgProgram{"T", utc(2024, 1, 1, 20, 0, 0), utc(2024, 1, 1, 21, 0, 0), ""}.timeRange()),
        "23:00 - 00:00");
}

// ---- Loads against the test provider --------------------------------------------------------

class EpgServiceTest : public ::testing::Test {
protected:
    // Full hour (UTC) at or before the clock the guide reads: the guide lies around it, so the
    // parse window keeps it.
    const Clock::time_point base =
        testing::fromSeconds(toSeconds(platform::wallNow()) / 3600 * 3600);

    // Channel "c1" runs without gaps from an hour before `base` to two hours after it, so at
    // `base` + 30 min it has a past, a current and a next programme. Only the current one has a
    // description, which lets a test see that a missing one reads as empty.
    std::string guide() const {
        return document(programme("c1", base - 1h, base, "Önceki") +
                        programme("c1", base, base + 1h, "Haberler", "<desc>Gündem</desc>") +
                        programme("c1", base + 1h, base + 2h, "Film") +
                        programme("c2", base, base + 30min, "Spor"));
    }

    // Asserts only that the task ends in time, not that the guide loaded. A failed ASSERT here
    // leaves just this helper, and the calling test goes on, so callers check the service's state
    // themselves.
    static void load(EpgService& service, const std::string& address) {
        auto task = service.loadEpg(address);
        ASSERT_TRUE(platform::runUntilDone(task, 30000)) << address;
    }

    // Added to failure messages so that a failed check shows the error text and the table, not
    // just a wrong flag.
    static std::string describe(const EpgService& service) {
        std::ostringstream out;
        out << "loaded=" << service.isLoaded() << " loading=" << service.isLoading() << " url='"
            << service.loadedUrl() << "' error='" << service.errorNotifier.value() << "'";
        for (const auto& [channel, list] : service.programs()) {
            out << "\n  " << channel << ":";
            for (const auto& p : list) {
                out << " " << p.title;
            }
        }
        return out.str();
    }

    // A failed load must leave nothing half done: no table, no loading flag, and no remembered
    // address, since a remembered one would make the next call for it be skipped.
    static void expectFailed(const EpgService& service, const std::string& error) {
        EXPECT_FALSE(service.isLoaded()) << describe(service);
        EXPECT_FALSE(service.isLoading());
        EXPECT_TRUE(service.programs().empty());
        EXPECT_EQ(service.loadedUrl(), "");
        EXPECT_EQ(service.errorNotifier.value(), error);
    }

    valdora::testing::Provider provider;
};

TEST_F(EpgServiceTest, AnswersCurrentNextAndTodayFromALoadedGuide) {
    provider.put("guide.xml", guide());
    EpgService service;
    load(service, provider.url("/guide.xml"));
    ASSERT_TRUE(service.isLoaded()) << describe(service);
    EXPECT_EQ(service.loadedUrl(), provider.url("/guide.xml"));
    EXPECT_EQ(service.errorNotifier.value(), "");
    EXPECT_TRUE(service.hasData("c1"));
    EXPECT_FALSE(service.hasData("nope"));

    // Half an hour past `base` lies inside "Haberler" (`base` to `base` + 1h), so progress is 1800
    // / 3600 = 0.5 and "Film" comes next.
    auto current = service.getCurrentProgram("c1", base + 30min);
    ASSERT_TRUE(current);
    EXPECT_EQ(current->title, "Haberler");
    EXPECT_EQ(current->desc, "Gündem");
    EXPECT_DOUBLE_EQ(current->progress(base + 30min), 0.5);
    auto next = service.getNextProgram("c1", base + 30min);
    ASSERT_TRUE(next);
    EXPECT_EQ(next->title, "Film");
    EXPECT_EQ(next->desc, "");

    // Exactly at a start: the test is strict both ways.
    EXPECT_FALSE(service.getCurrentProgram("c1", base + 1h)) << "current at a start";
    // "Film" is the last programme of "c1" and has already started, so nothing lies ahead; one
    // second before its start it still counts as next.
    EXPECT_FALSE(service.getNextProgram("c1", base + 1h + 1s)) << "next after the last start";
    EXPECT_EQ(service.getNextProgram("c1", base + 1h - 1s)->title, "Film");
    EXPECT_FALSE(service.getNextProgram("c1", base + 1h)) << "next at the last start";

    // An empty id and an unknown one must read as "no programme" even while a guide is loaded.
    for (const char* id : {"", "nope"}) {
        EXPECT_FALSE(service.getCurrentProgram(id, base + 30min)) << id;
        EXPECT_FALSE(service.getNextProgram(id, base + 30min)) << id;
        EXPECT_TRUE(service.getTodayPrograms(id, base + 30min).empty()) << id;
    }

    service.reset();
    EXPECT_FALSE(service.getCurrentProgram("c1", base + 30min)) << "after reset";
    EXPECT_FALSE(service.hasData("c1"));
}

// Times past the clock's range hold at its ends instead of wrapping round to other centuries.
TEST_F(EpgServiceTest, FarTimesHoldAtTheClocksEnds) {
    // Takes the times as raw text, because the years used below cannot be held in a clock time
    // point.
    const auto element = [](const std::string& channel, const std::string& start,
                            const std::string& stop) {
        return "<programme start=\"" + start + "\" stop=\"" + stop + "\" channel=\"" + channel +
               "\"><title>T</title></programme>\n";
    };
    // A 64-bit nanosecond clock reaches from about 1677 to 2262, so the years 9999 and 1600 both
    // fall outside. The other end of each programme is an hour from `base`, which makes both
    // current at `base` if the far end is held. Wrapped by the clock's span of about 584 years,
    // 1600 would land near 2184, after `base`, and "early" would not be current.
    provider.put("far.xml",
                 document(element("late", testing::xmltvTime(base - 1h), "99991231235959 +0000") +
                          element("early", "16000101000000 +0000", testing::xmltvTime(base + 1h))));
    EpgService service;
    load(service, provider.url("/far.xml"));
    ASSERT_TRUE(service.isLoaded()) << describe(service);
    auto late = service.getCurrentProgram("late", base);
    ASSERT_TRUE(late) << describe(service);
    // The held end is the clock's maximum cut down to whole milliseconds. Converting it back to
    // clock ticks therefore cannot overflow.
    EXPECT_EQ(late->end,
              Clock::time_point(std::chrono::milliseconds(
                  std::chrono::duration_cast<std::chrono::milliseconds>(Clock::duration::max())
                      .count())));
    auto early = service.getCurrentProgram("early", base);
    ASSERT_TRUE(early) << describe(service);
    // The start must stay centuries back. With over 200 years elapsed and one hour left, progress
    // is just under 1.
    EXPECT_LT(early->start, base - 24h * 365 * 200);
    EXPECT_GT(early->progress(base), 0.99);
}

TEST_F(EpgServiceTest, TodayCoversLocalMidnightToMidnightPlusADay) {
    // Tomorrow's local midnight lies inside the 48-hour window of the load.
    std::time_t t = Clock::to_time_t(platform::wallNow());
    // Works out tomorrow's midnight through local calendar fields, as adding 24 hours would miss
    // it on a day when the clocks change.
    std::tm parts{};
    localtime_r(&t, &parts);
    // The day may run past the month's end here; mktime turns 32 January into 1 February.
    parts.tm_mday += 1;
    parts.tm_hour = parts.tm_min = parts.tm_sec = 0;
    // Lets mktime decide whether summer time applies on the new date, instead of carrying over
    // today's flag.
    parts.tm_isdst = -1;
    const auto midnight = Clock::from_time_t(std::mktime(&parts));
    // One programme for each edge of the day: one ending exactly at midnight is out, one that
    // overlaps midnight is in, one ending exactly 24 hours later is in, and one starting at that
    // moment is out.
    provider.put("day.xml",
                 document(programme("d", midnight - 2h, midnight, "ends at midnight") +
                          programme("d", midnight - 1h, midnight + 1h, "across midnight") +
                          programme("d", midnight + 23h, midnight + 24h, "last") +
                          programme("d", midnight + 24h, midnight + 25h, "next day")));
    EpgService service;
    load(service, provider.url("/day.xml"));
    ASSERT_TRUE(service.isLoaded()) << describe(service);
    std::vector<std::string> titles;
    // The moment asked about is passed in, so "today" is the day that holds it, here tomorrow, and
    // not the day of the wall clock.
    for (const auto& p : service.getTodayPrograms("d", midnight + 10h)) {
        titles.push_back(p.title);
    }
    EXPECT_EQ(titles, (std::vector<std::string>{"across midnight", "last"}));
}

TEST_F(EpgServiceTest, PlainGzipFileAndGzipTransferGiveTheSameTable) {
    const std::string doc = guide();
    provider.put("guide.xml", doc);
    provider.put("guide.xml.gz", testing::gzipOf(doc));
    EpgService plain;
    load(plain, provider.url("/guide.xml"));
    ASSERT_TRUE(plain.isLoaded()) << describe(plain);
    // The compressed file, the gzip query and the redirect query must each end in the same table
    // as the plain load, so the whole tables are compared.
    for (const char* path : {"/guide.xml.gz", "/guide.xml?gzip=1", "/guide.xml?redirect=2"}) {
        EpgService other;
        load(other, provider.url(path));
        EXPECT_TRUE(other.isLoaded()) << path << " " << describe(other);
        EXPECT_EQ(other.programs(), plain.programs()) << path;
    }
}

TEST_F(EpgServiceTest, FailuresGiveTheirMessages) {
    provider.put("guide.xml", guide());
    provider.put("broken.xml", "<tv><programme channel=\"c1\">");
    provider.put("empty.xml", document(""));
    struct Case {
        std::string address;
        std::string error;
    };
    // The rows cover four outcomes: an HTTP error status, a body that yields no programmes, an
    // address refused for its form (no scheme, or an unclosed bracket), and a connection that
    // fails or breaks off part way.
    const Case cases[] = {
        {provider.url("/guide.xml?status=404"), "EPG sunucusu yanıt vermedi (HTTP 404)."},
        {provider.url("/guide.xml?status=500"), "EPG sunucusu yanıt vermedi (HTTP 500)."},
        {provider.url("/missing.xml"), "EPG sunucusu yanıt vermedi (HTTP 404)."},
        {provider.url("/broken.xml"), kErrNoData},
        {provider.url("/empty.xml"), kErrNoData},
        {"example.com/guide.xml", kErrInvalidUrl},
        {"127.0.0.1/guide.xml", kErrInvalidUrl},
        {"http://[::1/guide.xml", kErrInvalidUrl},
        {"http://127.0.0.1:1/guide.xml", kErrLoad},
        {provider.url("/guide.xml?drop_after=100"), kErrLoad},
    };
    for (const auto& c : cases) {
        // A new service for each row, so that no error or table left by the row before can satisfy
        // the checks.
        EpgService service;
        load(service, c.address);
        // The checks in the helper do not name the address, so the trace adds it to their
        // messages.
        SCOPED_TRACE(c.address);
        expectFailed(service, c.error);
    }
}

TEST_F(EpgServiceTest, TimeOutEndsTheLoadWithTheLogLine) {
    provider.put("guide.xml", guide());
    // The limit is well below the delay asked of the provider, so the load ends by timing out and
    // not with an answer.
    EpgService service(1000ms);
    ::testing::internal::CaptureStderr();
    load(service, provider.url("/guide.xml?delay_head=4000"));
    const std::string logged = ::testing::internal::GetCapturedStderr();
    expectFailed(service, kErrLoad);
    // Only the fixed start of the line is looked for; the reason that follows it is left open.
    EXPECT_NE(logged.find("[EpgService] Yükleme hatası: "), std::string::npos) << logged;
}

TEST_F(EpgServiceTest, BodySizeLimitIsCountedAsReceived) {
    // A valid guide padded to the byte count, so that an accepted body also loads.
    auto padded = [&](std::size_t size) {
        // The padding is spaces between the last programme and the closing tag, which leaves the
        // XML well formed. Its length is whatever the head and tail leave of `size`, so the body
        // comes out at exactly that many bytes.
        std::string head = "<tv>" + programme("c1", base, base + 1h, "A");
        std::string tail = "</tv>";
        return head + std::string(size - head.size() - tail.size(), ' ') + tail;
    };
    // 50 * 1024 * 1024 = 52,428,800 bytes is the largest body accepted; a single byte more is
    // refused.
    provider.put("limit.xml", padded(52'428'800));
    provider.put("over.xml", padded(52'428'801));
    const std::string tooLarge =
        "EPG dosyası çok büyük (>50 MB). Daha küçük bir EPG kaynağı deneyin.";
    {
        EpgService service;
        load(service, provider.url("/limit.xml"));
        EXPECT_TRUE(service.isLoaded()) << describe(service);
    }
    for (const char* query : {"", "?nolength=1"}) {
        EpgService service;
        load(service, provider.url(std::string("/over.xml") + query));
        SCOPED_TRACE(query);
        expectFailed(service, tooLarge);
    }
}

TEST_F(EpgServiceTest, SameAddressIsSkippedUntilResetOrAnotherLoad) {
    provider.put("guide.xml", guide());
    const std::string address = provider.url("/guide.xml");
    EpgService service;
    load(service, address);
    ASSERT_TRUE(service.isLoaded());

    std::vector<bool> loading;
    // Attached after the first load, so the list records only what the later calls do to the flag.
    auto listening = service.loadingNotifier.listen([&](const bool& v) { loading.push_back(v); });
    auto again = service.loadEpg(address);
    EXPECT_TRUE(again.done()) << "the loaded address is not fetched again";
    // An empty address is skipped as well and leaves the loaded guide in place.
    auto empty = service.loadEpg("");
    EXPECT_TRUE(empty.done());
    EXPECT_TRUE(loading.empty());

    service.reset();
    EXPECT_FALSE(service.isLoaded());
    load(service, address);
    EXPECT_TRUE(service.isLoaded()) << describe(service);
    // One pair, from the real load: neither the two skipped calls nor the reset of an idle service
    // notified.
    EXPECT_EQ(loading, (std::vector<bool>{true, false}));

    // Another guide that fails, then the first again: it loads again.
    load(service, provider.url("/missing.xml"));
    EXPECT_FALSE(service.isLoaded());
    load(service, address);
    EXPECT_TRUE(service.isLoaded()) << describe(service);
    EXPECT_EQ(service.errorNotifier.value(), "");
}

// What a second call does while a slow load of "old" runs: another address supersedes it (also
// one slower than the first), the same address is skipped, and after `reset` the slow load
// leaves the table and the flags alone.
TEST_F(EpgServiceTest, ASupersededLoadDropsItsResult) {
    provider.put("old.xml", document(programme("old", base, base + 1h, "Old")));
    provider.put("new.xml", document(programme("new", base, base + 1h, "New")));
    const std::string oldUrl = provider.url("/old.xml?delay_head=1500");
    // `secondSkipped` means that the second call's task is already done when it returns. A null
    // `channel` means that nothing may be loaded at the end.
    struct Case {
        const char* name;
        bool reset;
        std::string second;
        bool secondSkipped;
        std::string loadedUrl;
        const char* channel;
    } cases[] = {
        {"another address", false, provider.url("/new.xml"), false, provider.url("/new.xml"),
         "new"},
        {"a slower other address", false, provider.url("/new.xml?delay_head=2500"), false,
         provider.url("/new.xml?delay_head=2500"), "new"},
        {"the same address", false, oldUrl, true, oldUrl, "old"},
        {"reset, then another address", true, provider.url("/new.xml?after=reset"), false,
         provider.url("/new.xml?after=reset"), "new"},
        {"reset alone", true, "", true, "", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EpgService service;
        auto slow = service.loadEpg(oldUrl);
        // The flag is already set when the call returns, before the event loop has run.
        ASSERT_TRUE(service.isLoading());
        if (c.reset) {
            service.reset();
            EXPECT_FALSE(service.isLoading());
        }
        // In the "reset alone" row this address is empty and the call is skipped, so no other load
        // could hide a result that the slow one wrongly stored.
        auto second = service.loadEpg(c.second);
        EXPECT_EQ(second.done(), c.secondSkipped);
        // A superseded load still has to finish its task, or whoever waits for it would hang.
        ASSERT_TRUE(platform::runUntilDone(slow, 30000));
        // Reached when the second load outlasts the first, as with a delay of 2500 against 1500.
        // The first one's end must not clear the loading flag that now belongs to the second.
        if (!second.done()) {
            EXPECT_TRUE(service.isLoading()) << "the superseded load leaves the flags alone";
            EXPECT_FALSE(service.isLoaded());
        }
        ASSERT_TRUE(platform::runUntilDone(second, 30000));
        EXPECT_FALSE(service.isLoading());
        EXPECT_EQ(service.isLoaded(), c.channel != nullptr) << describe(service);
        EXPECT_EQ(service.loadedUrl(), c.loadedUrl) << describe(service);
        // Old and new guides use different channel ids, so a leaked or merged result shows up in
        // the count or in the channel check.
        EXPECT_EQ(service.programs().size(), c.channel ? 1u : 0u) << describe(service);
        if (c.channel) {
            EXPECT_TRUE(service.hasData(c.channel)) << describe(service);
        }
    }
}

// Each guide load leaves its own host alone trusted: neither the profiles' hosts nor the host of
// an earlier guide stay.
TEST_F(EpgServiceTest, EachGuideLoadReplacesTheAllowedHosts) {
    provider.put("guide.xml", guide());
    // Stands for a profile's host, so the first check can show that a guide load drops it.
    base::updateAllowedHosts({"panel.example"});
    EpgService service;
    std::string byName = provider.url("/guide.xml");
    byName.replace(byName.find("127.0.0.1"), 9, "localhost");
    load(service, byName);
    EXPECT_EQ(base::_allowedHosts(), (std::set<std::string>{"localhost"}));
    service.reset();
    load(service, provider.url("/guide.xml"));
    EXPECT_EQ(base::_allowedHosts(), (std::set<std::string>{"127.0.0.1"}));
    // The list outlives this test, so it is emptied for the tests that run after it in the same
    // process.
    base::updateAllowedHosts({});
}

}  // namespace
}  // namespace valdora::guide

// The hand-off to the full-screen player: the playlist, index and category lists built from the
// browser state, the start position, and the order of the steps around the player.
#include "app/browser/handoff_flow.h"

#include <gtest/gtest.h>

#include <sstream>

#include "app/browser/handoff_inputs.h"
#include "platform/settings_store.h"

namespace valdora::browser {
namespace {

using catalogue::CategoryGroup;
using catalogue::ChannelRecord;
using catalogue::GroupedCatalogue;
using catalogue::TitleGroup;
using Entries = std::optional<std::vector<ChannelRecord>>;

// The url is built from the name, so two calls with one name give equal but separate records. The
// "copy" case below depends on that difference.
ChannelRecord entry(std::string_view name, std::string_view type = "Movie") {
    return ChannelRecord{{"name", name}, {"type", type}, {"url", "http://h/" + std::string(name)}};
}

// Joins with a bare comma and gives "" for an empty list, so a whole playlist, its order included,
// can be compared as one string such as "Zulu,Alpha 1,Alpha 2".
std::string names(const std::vector<ChannelRecord>& list) {
    std::string out;
    for (const auto& record : list) {
        out += (out.empty() ? "" : ",") + std::string(record.get("name"));
    }
    return out;
}

// The names of the categories handed over, in their order.
std::string categoryNames(const catalogue::CategoryChannels& lists) {
    std::string out;
    for (const auto& [name, list] : lists) {
        out += (out.empty() ? "" : ",") + name;
    }
    return out;
}

// The result refers into `lists`, which has to outlive it. A name that is not there yields an
// empty list, so a missing category shows up as a failed comparison with "".
const std::vector<ChannelRecord>& listOf(const catalogue::CategoryChannels& lists,
                                         std::string_view name) {
    for (const auto& [category, list] : lists) {
        if (category == name) {
            return list;
        }
    }
    // Static, because the reference returned for an unknown category must stay valid after the
    // call.
    static const std::vector<ChannelRecord> none;
    return none;
}

// Action: Zulu, Alpha(2 entries); Drama: Alpha (another copy), Star Wars.
struct Catalogue {
    GroupedCatalogue grouped;
    TitleIndex index;
    Catalogue() {
        grouped.categories.push_back(
            CategoryGroup{"Action",
                          {TitleGroup{"Zulu", {entry("Zulu")}},
                           TitleGroup{"Alpha", {entry("Alpha 1"), entry("Alpha 2")}}}});
        grouped.categories.push_back(
            CategoryGroup{"Drama",
                          {TitleGroup{"Alpha", {entry("Alpha D")}},
                           TitleGroup{"Star Wars", {entry("Star Wars")}}}});
        // The index is filled last, once both categories are in place.
        index.use(grouped, 1);
    }
    // Gives the catalogue's own record by position, which matters because the hand-off looks for
    // the entry by identity. The positions are not checked; at(0, 1, 1) is "Alpha 2".
    const ChannelRecord& at(std::size_t c, std::size_t t, std::size_t e = 0) const {
        return grouped.categories[c].titles[t].entries[e];
    }
};

TEST(HandoffTest, PlaylistAndIndexFollowTheSelection) {
    Catalogue cat;
    // Alphabetical, unlike the catalogue, where Zulu comes first. The "__all__" case can therefore
    // show that its playlist follows this list: Alpha 1, Alpha 2, then Star Wars at index 2.
    const std::vector<std::string> allTitles = {"Alpha", "Star Wars", "Zulu"};
    // These episodes are in no category of the catalogue, so a playlist holding them can only come
    // from the opened entries.
    const ChannelRecord ep1 = entry("S1E1", "Series"), ep2 = entry("S2E1", "Series");
    const ChannelRecord stranger = entry("Elsewhere");
    struct Case {
        std::string label;
        std::string category;
        // A search reaches beyond the chosen category: "STAR" finds Star Wars in Drama. With "a",
        // Zulu drops out and Alpha counts once, with its two Action entries, so "Alpha D" does not
        // appear.
        std::string query;
        Entries selected;
        // Held by value: a copy of a catalogue record still counts as the same record, while one
        // built anew from the same fields does not.
        ChannelRecord handed;
        std::string expectedPlaylist;
        int expectedIndex;
    } cases[] = {
        // A category: its titles in catalogue order, whatever the grid's sort.
        {"category", "Action", "", std::nullopt, cat.at(0, 1, 1), "Zulu,Alpha 1,Alpha 2", 2},
        // An opened series: every episode of it.
        {"series", "Action", "", Entries{{ep1, ep2}}, ep2, "S1E1,S2E1", 1},
        // Opened titles that are not a series do not make the playlist.
        {"movie with two entries", "Action", "", Entries{{cat.at(0, 1), cat.at(0, 1, 1)}},
         cat.at(0, 0), "Zulu,Alpha 1,Alpha 2", 0},
        // "__all__": the titles of `_allTitles`, each title's entries from the first category.
        {"all", "__all__", "", std::nullopt, cat.at(1, 1), "Alpha 1,Alpha 2,Star Wars,Zulu", 2},
        // A search: every title of every category once, in order of first occurrence.
        {"search", "__favs__", "STAR", std::nullopt, cat.at(1, 1), "Star Wars", 0},
        {"search any case", "Action", "a", std::nullopt, cat.at(0, 1), "Alpha 1,Alpha 2,Star Wars",
         0},
        // Special lists without a search: the entry alone.
        {"favs", "__favs__", "", std::nullopt, cat.at(0, 0), "Zulu", 0},
        {"for you", "__foryou__", "", std::nullopt, cat.at(0, 0), "Zulu", 0},
        {"continue", "__continue__", "", std::nullopt, cat.at(0, 0), "Zulu", 0},
        // Found by identity: an equal copy made elsewhere is played alone.
        {"copy", "Action", "", std::nullopt, entry("Zulu"), "Zulu", 0},
        {"stranger", "Drama", "", std::nullopt, stranger, "Elsewhere", 0},
    };
    for (const auto& c : cases) {
        HandoffSelection selection{cat.grouped, cat.index, c.selected,
                                   c.category,  c.query,   allTitles};
        HandoffInputs inputs = buildHandoffInputs(selection, c.handed);
        EXPECT_EQ(names(inputs.channels), c.expectedPlaylist) << c.label;
        EXPECT_EQ(inputs.initialIndex, c.expectedIndex) << c.label;
        // The right name at the index is not enough; it has to be the very record that was handed
        // over.
        EXPECT_TRUE(sameRecord(inputs.channels[inputs.initialIndex], c.handed)) << c.label;
        ASSERT_TRUE(inputs.categoryChannels) << c.label;
        // The category lists ignore the selection and are the same in every case, even for a
        // search or a special list. Each keeps its own entries of a shared title, so Alpha gives
        // "Alpha 1,Alpha 2" in Action and "Alpha D" in Drama.
        EXPECT_EQ(categoryNames(*inputs.categoryChannels), "Action,Drama");
        EXPECT_EQ(names(listOf(*inputs.categoryChannels, "Action")), "Zulu,Alpha 1,Alpha 2");
        EXPECT_EQ(names(listOf(*inputs.categoryChannels, "Drama")), "Alpha D,Star Wars");
    }
}

TEST(HandoffTest, CategoryListsKeepTheDisplayOrder) {
    GroupedCatalogue grouped;
    // Deliberately not alphabetical: a container sorted by name would give Belgesel, Haber, Spor,
    // Ulusal and fail the check below. Choosing "Ulusal" must not move it to the front either.
    for (const char* name : {"Spor", "Belgesel", "Ulusal", "Haber"}) {
        grouped.categories.push_back(CategoryGroup{name, {TitleGroup{name, {entry(name)}}}});
    }
    TitleIndex index;
    index.use(grouped, 1);
    const std::vector<std::string> none;
    HandoffInputs inputs =
        buildHandoffInputs(HandoffSelection{grouped, index, std::nullopt, "Ulusal", "", none},
                           grouped.categories[2].titles[0].entries[0]);
    ASSERT_TRUE(inputs.categoryChannels);
    EXPECT_EQ(categoryNames(*inputs.categoryChannels), "Spor,Belgesel,Ulusal,Haber");
    EXPECT_EQ(names(listOf(*inputs.categoryChannels, "Haber")), "Haber");
}

// The entry still plays alone, and the category lists are absent altogether instead of present and
// empty.
TEST(HandoffTest, AnEmptyCatalogueGivesNoCategoryLists) {
    GroupedCatalogue empty;
    TitleIndex index;
    index.use(empty, 1);
    const std::vector<std::string> none;
    const ChannelRecord alone = entry("Alone");
    HandoffInputs inputs =
        buildHandoffInputs(HandoffSelection{empty, index, std::nullopt, "", "", none}, alone);
    EXPECT_EQ(names(inputs.channels), "Alone");
    EXPECT_FALSE(inputs.categoryChannels);
}

TEST(HandoffTest, StartPositionFromThePreviewElseTheStoredResumePoint) {
    auto& store = platform::settings();
    const ChannelRecord previewed = entry("Previewed");
    const ChannelRecord other = entry("Other");
    const ChannelRecord hashed{{"name", "H"}, {"url", "http://h/hashed"}, {"urlHash", "777"}};
    const ChannelRecord noUrl{{"name", "No url"}};
    // Stored values are whole seconds. 900 differs from each preview position used below, so a
    // result of 900000 ms can only come from the store.
    ASSERT_TRUE(store.setInt(*resumeKeyFor(previewed), 900));
    ASSERT_TRUE(store.setInt(*resumeKeyFor(other), 120));
    ASSERT_TRUE(store.setInt("pos_777", 45));
    // A record's own urlHash goes into the key, even though the record has a url as well.
    EXPECT_EQ(*resumeKeyFor(hashed), "pos_777");
    // With neither url nor hash there is no key, so nothing can be looked up for such an entry.
    EXPECT_FALSE(resumeKeyFor(noUrl));

    using std::chrono::milliseconds;
    struct Case {
        std::string label;
        ChannelRecord handed;
        std::optional<ChannelRecord> selected;
        // Seconds with a fraction, empty when there is no preview player. 300.25 becomes 300250
        // ms, so the fraction must survive the conversion.
        std::optional<double> preview;
        std::optional<milliseconds> expected;
    } cases[] = {
        // The previewed entry starts where its preview is, whatever is stored; also at 0.
        {"preview", previewed, previewed, 300.25, milliseconds(300250)},
        {"preview at zero", previewed, previewed, 0.0, milliseconds(0)},
        // Another entry, or no preview player: the stored resume point.
        {"other entry", other, previewed, 300.0, milliseconds(120000)},
        {"no preview player", previewed, previewed, std::nullopt, milliseconds(900000)},
        {"no selected item", previewed, std::nullopt, 10.0, milliseconds(900000)},
        {"url hash", hashed, std::nullopt, std::nullopt, milliseconds(45000)},
        {"nothing stored", entry("Fresh"), std::nullopt, std::nullopt, std::nullopt},
        {"no url", noUrl, std::nullopt, std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(startPositionFor(c.handed, c.selected, c.preview), c.expected) << c.label;
    }
    // A stored 0 or a negative value means no resume point, and the result is empty. This differs
    // from a preview standing at 0, which does give a start position of 0 ms.
    ASSERT_TRUE(store.setInt(*resumeKeyFor(other), 0));
    EXPECT_FALSE(startPositionFor(other, std::nullopt, std::nullopt)) << "0 stored";
    ASSERT_TRUE(store.setInt(*resumeKeyFor(other), -5));
    EXPECT_FALSE(startPositionFor(other, std::nullopt, std::nullopt)) << "negative stored";
}

// The browser, the preview and the navigator as the flow sees them; every step is recorded.
class FakeBrowser : public HandoffEnvironment {
public:
    Catalogue cat;
    std::vector<std::string> allTitles;
    // Reaches the flow through selection(). When it holds a series, its entries become the
    // playlist in place of the category's titles.
    Entries selectedEntries;
    std::optional<ChannelRecord> selected;
    // Position in seconds, and at the same time the sign that a preview player exists. Releasing
    // the preview empties it.
    std::optional<double> previewAt;
    bool isShown = true;
    bool isClosing = false;
    // Set by openPlayer and cleared by the test to close the player. Clear it only after the
    // player has opened, since opening sets it again and the task would then keep waiting.
    bool playerOpen = false;
    bool resolving = false;
    // What resolving a title yields. Left empty, the entries passed in come back unchanged.
    std::vector<ChannelRecord> resolution;
    std::vector<HandoffInputs> opened;
    std::vector<std::string> log;

    bool shown() const override { return isShown; }
    bool closing() const override { return isClosing; }
    // The category is fixed to "Action" with no search, so the playlist is "Zulu,Alpha 1,Alpha 2"
    // unless a series is opened.
    HandoffSelection selection() override {
        return {cat.grouped, cat.index, selectedEntries, "Action", "", allTitles};
    }
    std::optional<ChannelRecord> selectedItem() const override { return selected; }
    std::optional<double> previewPosition() override { return previewAt; }
    platform::Task<bool> releasePreview() override {
        // Logged before the reset below, because the text depends on whether a preview was there.
        log.push_back(previewAt ? "release preview" : "no preview");
        bool had = previewAt.has_value();
        // From here on the position is gone, so the flow has to read it before it releases the
        // preview.
        previewAt.reset();
        co_return had;
    }
    platform::Task<void> sleep(unsigned ms) override {
        // Records the requested time and then really waits, so a test must run the loop for longer
        // than the waits on its path.
        log.push_back("sleep " + std::to_string(ms));
        co_await platform::sleepFor(ms);
    }
    // The arguments are taken by value because the coroutine suspends and still needs the entries
    // afterwards.
    platform::Task<std::vector<ChannelRecord>> resolveEntries(
        std::string title, std::vector<ChannelRecord> entries) override {
        log.push_back("resolve " + title);
        resolving = true;
        // Keeps the resolution pending for a moment, so that a second request can arrive while the
        // first is still under way.
        co_await platform::sleepFor(30);
        resolving = false;
        // Only when both lists are empty does the result have no entries, which is how the "Ghost"
        // test gets its empty resolution.
        co_return resolution.empty() && !entries.empty() ? entries : resolution;
    }
    platform::Task<void> openPlayer(HandoffInputs inputs) override {
        // The log line reads the inputs, so it has to come before they are moved into `opened`.
        log.push_back("open " + names(inputs.channels) + " at " +
                      std::to_string(inputs.initialIndex));
        opened.push_back(std::move(inputs));
        playerOpen = true;
        // The task ends only after the player is closed, as the flow waits on it before it goes
        // back to the browser. The flag is polled every 5 ms.
        while (playerOpen) {
            co_await platform::sleepFor(5);
        }
        log.push_back("player closed");
    }
    // After the player, a flow that released a preview plays the entry again through this call;
    // without one it calls resumePreview instead. playerClosed comes last in both cases.
    void playPreview(const ChannelRecord& e) override {
        log.push_back("preview " + std::string(e.get("name")));
    }
    void resumePreview() override { log.push_back("resume preview"); }
    void playerClosed() override { log.push_back("rebuild"); }
};

// One step per line, so a failed comparison shows the whole sequence. Expected and recorded steps
// both pass through here.
std::string joined(const std::vector<std::string>& log) {
    std::ostringstream out;
    for (const auto& line : log) {
        out << line << "\n";
    }
    return out.str();
}

platform::Task<void> pause(unsigned ms) {
    co_await platform::sleepFor(ms);
}

// Runs the event loop for about `ms`, which lets the other pending tasks move on. The extra 2000
// ms is only the limit for giving up. A failed ASSERT leaves this function, not the test that
// called it.
void runFor(unsigned ms) {
    auto task = pause(ms);
    ASSERT_TRUE(platform::runUntilDone(task, ms + 2000));
}

TEST(HandoffTest, PreviewIsReleasedBeforeThePlayerAndStartedAgainAfterIt) {
    FakeBrowser browser;
    HandoffFlow flow(browser);
    const ChannelRecord zulu = browser.cat.at(0, 0);
    browser.selected = zulu;
    browser.previewAt = 42.0;

    auto run = flow._openFullscreen(zulu);
    // Long enough for the 250 ms wait between the preview's release and the player.
    runFor(400);
    ASSERT_EQ(browser.opened.size(), 1u) << joined(browser.log);
    // 42 s, although the fake had dropped its position by the time the player opened: the start
    // was taken before the release.
    EXPECT_EQ(browser.opened[0].startPosition, std::chrono::milliseconds(42000));
    // The hand-off counts as running for as long as the player is up, not just until it opens.
    EXPECT_TRUE(flow.running());
    browser.playerOpen = false;
    ASSERT_TRUE(platform::runUntilDone(run, 2000));
    EXPECT_FALSE(flow.running());
    EXPECT_EQ(joined(browser.log),
              joined({"release preview", "sleep 250", "open Zulu,Alpha 1,Alpha 2 at 0",
                      "player closed", "preview Zulu", "rebuild"}));
}

TEST(HandoffTest, WithoutAPreviewTheReturnOnlyResumesAndRebuilds) {
    FakeBrowser browser;
    HandoffFlow flow(browser);
    auto run = flow._openFullscreen(browser.cat.at(0, 1));
    // 100 ms is enough here, because without a preview there is no 250 ms wait.
    runFor(100);
    browser.playerOpen = false;
    ASSERT_TRUE(platform::runUntilDone(run, 2000));
    EXPECT_EQ(joined(browser.log), joined({"no preview", "open Zulu,Alpha 1,Alpha 2 at 1",
                                           "player closed", "resume preview", "rebuild"}));
}

// Mend: a second request while a hand-off runs or its player is up opens nothing more (the
// key-up rule can ask again while a series is still resolving).
TEST(HandoffTest, OnlyOneHandoffRunsAtATime) {
    FakeBrowser browser;
    HandoffFlow flow(browser);
    auto first = flow.openTitle("Zulu", {browser.cat.at(0, 0)});
    // Asked while the first request is still resolving; the third below comes when the player is
    // already up. Both must be turned away.
    auto second = flow.openTitle("Zulu", {browser.cat.at(0, 0)});
    runFor(200);
    auto third = flow._openFullscreen(browser.cat.at(0, 0));
    runFor(50);
    EXPECT_EQ(browser.opened.size(), 1u) << joined(browser.log);
    browser.playerOpen = false;
    ASSERT_TRUE(platform::runUntilDone(first, 2000));
    // The refused requests must finish too, not stay suspended.
    ASSERT_TRUE(platform::runUntilDone(second, 2000));
    ASSERT_TRUE(platform::runUntilDone(third, 2000));
    EXPECT_EQ(flow.openedCount(), 1);

    // Once the player has closed, the next request opens it again.
    auto again = flow._openFullscreen(browser.cat.at(0, 0));
    runFor(50);
    EXPECT_EQ(browser.opened.size(), 2u);
    browser.playerOpen = false;
    ASSERT_TRUE(platform::runUntilDone(again, 2000));
}

// A browser that has started closing hands nothing over: neither a new request nor one that
// was waiting for the preview's release when the close began.
TEST(HandoffTest, AClosingBrowserHandsNothingOver) {
    FakeBrowser browser;
    HandoffFlow flow(browser);
    browser.isClosing = true;
    auto refused = flow._openFullscreen(browser.cat.at(0, 0));
    ASSERT_TRUE(platform::runUntilDone(refused, 2000));
    // An empty log shows that the refusal comes before any step, so the preview is not touched.
    EXPECT_TRUE(browser.log.empty()) << joined(browser.log);

    browser.isClosing = false;
    // With a preview the hand-off has a release and a wait to go through, and the close falls
    // before the player can open.
    browser.previewAt = 3.0;
    auto waiting = flow._openFullscreen(browser.cat.at(0, 0));
    browser.isClosing = true;
    ASSERT_TRUE(platform::runUntilDone(waiting, 2000));
    EXPECT_TRUE(browser.opened.empty()) << joined(browser.log);
    // The abandoned hand-off must give up its running state as well, otherwise later requests
    // would be refused.
    EXPECT_FALSE(flow.running());
}

// Mend: a resolution that yields no entries opens nothing.
TEST(HandoffTest, AnEmptyResolutionOpensNothing) {
    FakeBrowser browser;
    HandoffFlow flow(browser);
    auto run = flow.openTitle("Ghost", {});
    ASSERT_TRUE(platform::runUntilDone(run, 2000));
    EXPECT_TRUE(browser.opened.empty()) << joined(browser.log);
    EXPECT_FALSE(flow.running());
}

TEST(HandoffTest, TheFirstResolvedEntryIsHandedOverUnlessTheScreenClosed) {
    FakeBrowser browser;
    HandoffFlow flow(browser);
    const ChannelRecord ep1 = entry("S1E1", "Series"), ep2 = entry("S1E2", "Series");
    browser.resolution = {ep1, ep2};
    // The same records are set as the opened entries, so the first resolved episode is found among
    // them at index 0. The placeholder passed to openTitle does not appear in the playlist.
    browser.selectedEntries = browser.resolution;
    auto run = flow.openTitle("Show", {entry("Show placeholder", "Series")});
    runFor(150);
    ASSERT_EQ(browser.opened.size(), 1u) << joined(browser.log);
    EXPECT_EQ(names(browser.opened[0].channels), "S1E1,S1E2");
    EXPECT_EQ(browser.opened[0].initialIndex, 0);
    browser.playerOpen = false;
    ASSERT_TRUE(platform::runUntilDone(run, 2000));

    browser.isShown = false;
    auto closed = flow.openTitle("Show", {entry("Show placeholder", "Series")});
    ASSERT_TRUE(platform::runUntilDone(closed, 2000));
    // Still the one player from the first half: with the browser no longer shown, the request ends
    // without opening another.
    EXPECT_EQ(browser.opened.size(), 1u);
}

}  // namespace
}  // namespace valdora::browser

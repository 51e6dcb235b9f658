/*
 * Loads pictures from a test server into NetImage widgets and checks the state each one ends in,
 * what the shared caches hold afterwards and how large the decoded picture is. The fixture gives
 * the process-wide ImageCache a fresh temporary folder before each test. A test then calls setUrl,
 * lets settle() run the GTK loop until the state is no longer Loading, and reads the widget and
 * ImageCache::shared(). The last two tests use no widget: they fill a small DiskImageCache and
 * MemoryImageCache of their own past their budgets and check which entry goes.
 */
#include "engine/net_image.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "engine/image_cache.h"
#include "tests/support/gtk_test_env.h"
#include "tests/support/provider.h"
#include "tests/support/test_env.h"

namespace valdora::engine {
namespace {

using testing::pumpUntil;

// A PNG of the given size, made now.
std::string makePng(int width, int height) {
    auto pixbuf = Gdk::Pixbuf::create(Gdk::COLORSPACE_RGB, true, 8, width, height);
    // A new pixbuf's pixels are undefined until filled. The colour is read as RRGGBBAA, so this is
    // an opaque orange.
    pixbuf->fill(0xFF8000FF);
    gchar* buffer = nullptr;
    gsize size = 0;
    pixbuf->save_to_buffer(buffer, size, "png");
    // PNG data contains zero bytes, so the string takes the length and does not stop at a
    // terminator.
    std::string bytes(buffer, size);
    g_free(buffer);
    return bytes;
}

class NetImageTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(testing::startGtk());
        m_cacheDir = testing::makeTempDir("images");
        ImageCache::shared().reset(DiskImageCache(m_cacheDir, 10 * 1024 * 1024), 8 * 1024 * 1024);
    }

    // Waits until `image` leaves the loading state.
    static bool settle(NetImage& image) {
        // True also for Empty and Failed, so callers check the state separately; false means it
        // was still loading at the limit.
        return pumpUntil([&] { return image.state() != NetImage::State::Loading; }, 10000);
    }

    std::string m_cacheDir;
};

TEST_F(NetImageTest, DecodesAtDisplaySizeAndServesFromCacheWithoutTheServer) {
    auto provider = std::make_unique<testing::Provider>();
    provider->put("poster.png", makePng(400, 600));
    const std::string url = provider->url("/poster.png");

    NetImage first(100, 100, ImageFit::Contain);
    first.setUrl(url, "Mozilla/5.0");
    ASSERT_TRUE(settle(first));
    ASSERT_EQ(first.state(), NetImage::State::Loaded);
    // The disk copy must exist before the server goes, since the last step below depends on it.
    EXPECT_TRUE(testing::readAll(ImageCache::shared().disk().pathFor(url)).size() > 0);

    provider.reset();  // the server is gone from here on

    // Same size: from memory, at once.
    NetImage again(100, 100, ImageFit::Contain);
    // The state is read with no pumping in between, so the memory hit has to complete inside
    // setUrl.
    again.setUrl(url, "Mozilla/5.0");
    EXPECT_EQ(again.state(), NetImage::State::Loaded);

    // Memory emptied: the disk copy is decoded again.
    ImageCache::shared().memory().clear();
    // Another size and fit than before, so the stored file must serve any box, not just the one it
    // was fetched for.
    NetImage fromDisk(50, 50, ImageFit::Cover);
    fromDisk.setUrl(url, "Mozilla/5.0");
    ASSERT_TRUE(settle(fromDisk));
    EXPECT_EQ(fromDisk.state(), NetImage::State::Loaded);
}

TEST_F(NetImageTest, DecodedSizeFollowsTheFit) {
    testing::Provider provider;
    provider.put("wide.png", makePng(400, 200));
    const std::string url = provider.url("/wide.png");
    // Contain takes the smaller of 100/400 and 100/200, a scale of 0.25; Cover takes the larger,
    // 0.5.
    struct Case {
        ImageFit fit;
        int width;
        int height;
    };
    // A 2:1 picture in a 100 x 100 box: inside gives 100 x 50, filling gives 200 x 100.
    const Case cases[] = {{ImageFit::Contain, 100, 50}, {ImageFit::Cover, 200, 100}};
    for (const auto& c : cases) {
        NetImage image(100, 100, c.fit);
        image.setUrl(url, "");
        ASSERT_TRUE(settle(image));
        ASSERT_EQ(image.state(), NetImage::State::Loaded);
        // Must match the key NetImage builds. The size in it is the box asked for, not the decoded
        // size: the 200 x 100 Cover picture is stored under "|100x100|cover".
        const std::string key =
            url + "|100x100|" + (c.fit == ImageFit::Cover ? "cover" : "contain");
        auto pixbuf = ImageCache::shared().memory().get(key);
        ASSERT_TRUE(pixbuf);
        EXPECT_EQ(pixbuf->get_width(), c.width);
        EXPECT_EQ(pixbuf->get_height(), c.height);
    }
}

TEST_F(NetImageTest, FailuresShowThePlaceholderAndAreNotFetchedAgain) {
    testing::Provider provider;
    provider.put("broken.png", "this is not a picture");
    struct Case {
        const char* what;
        std::string url;
    };
    // Three ways to fail: the server has no such file, the body arrives but does not decode, and
    // no connection is made at all.
    const Case cases[] = {
        {"missing file", provider.url("/missing.png")},
        {"not an image", provider.url("/broken.png")},
        {"refused connection", "http://127.0.0.1:1/none.png"},
    };
    for (const auto& c : cases) {
        NetImage image(40, 40);
        image.setUrl(c.url, "");
        ASSERT_TRUE(settle(image)) << c.what;
        EXPECT_EQ(image.state(), NetImage::State::Failed) << c.what;
        // The failure is remembered by address, while nothing is kept on disk, even for the body
        // that arrived whole but was no picture.
        EXPECT_TRUE(ImageCache::shared().hasFailed(c.url)) << c.what;
        EXPECT_TRUE(testing::readAll(ImageCache::shared().disk().pathFor(c.url)).empty()) << c.what;

        // A second image of the same address fails at once, without a request.
        NetImage second(40, 40);
        second.setUrl(c.url, "");
        // Read without running the loop, so the remembered failure must be applied inside setUrl.
        EXPECT_EQ(second.state(), NetImage::State::Failed) << c.what;
    }
}

// The peak resident memory of the process so far, in bytes.
std::int64_t peakResidentBytes() {
    const std::string status = testing::readAll("/proc/self/status");
    // The kernel writes this line in kB. The 6 skips "VmHWM:", and stoll passes over the blanks
    // and stops at the unit: "VmHWM:  51200 kB" gives 51200 * 1024 = 52428800. Without the line
    // the result is 0.
    const std::size_t at = status.find("VmHWM:");
    return at == std::string::npos ? 0 : std::stoll(status.substr(at + 6)) * 1024;
}

TEST_F(NetImageTest, OversizedPicturesAndEndlessBodiesFailWithinBoundedMemory) {
    testing::Provider provider;
    const std::string huge = provider.url("/png?width=30000&height=30000");
    const std::string cachedHuge = "http://127.0.0.1:1/cached-huge.png";
    // The same picture already on disk, as an older run would have kept it.
    {
        platform::HttpRequest request{.url = huge};
        auto task = platform::HttpClient::shared().get(std::move(request));
        ASSERT_TRUE(platform::runUntilDone(task, 30000));
        platform::HttpResult fetched = task.result();
        ASSERT_TRUE(fetched.ok());
        // The compressed body is small although 900 million pixels at 4 bytes each would need 3.6
        // GB, so a limit on the body size alone would let it through.
        ASSERT_LT(fetched.response->body.size(), 200'000u);
        // Stored under an address on another port than the provider's, so the picture of that case
        // comes from this planted copy.
        ASSERT_TRUE(ImageCache::shared().disk().write(cachedHuge, fetched.response->body));
    }
    struct Case {
        const char* what;
        std::string url;
    };
    const Case cases[] = {
        {"30000 x 30000 picture", huge},
        {"30000 x 30000 picture from the disk cache", cachedHuge},
        {"endless body", provider.url("/endless?ctype=image/png")},
        {"declared body over the cap", provider.url("/bytes?bytes=20000000")},
    };
    // Taken after the fetch above, so the memory that fetch used is not charged to the cases.
    const std::int64_t start = peakResidentBytes();
    for (const auto& c : cases) {
        NetImage image(200, 300, ImageFit::Cover);
        image.setUrl(c.url, "");
        ASSERT_TRUE(settle(image)) << c.what;
        EXPECT_EQ(image.state(), NetImage::State::Failed) << c.what;
        // For the planted copy this means that the failed decode also removed the file from disk.
        EXPECT_TRUE(testing::readAll(ImageCache::shared().disk().pathFor(c.url)).empty()) << c.what;
        // The peak never falls, so the 100 MiB allowance covers all cases run so far together, not
        // each one anew.
        EXPECT_LT(peakResidentBytes() - start, std::int64_t{100} << 20) << c.what;
    }
    // A picture of the same kind within the bound still loads.
    NetImage small(100, 100);
    small.setUrl(provider.url("/png?width=2000&height=2000"), "");
    ASSERT_TRUE(settle(small));
    EXPECT_EQ(small.state(), NetImage::State::Loaded);
}

TEST_F(NetImageTest, CancelledRequestIsDroppedAndLoadsLater) {
    testing::Provider provider;
    provider.put("logo.png", makePng(64, 64));
    const std::string url = provider.url("/logo.png");

    // Holds the last state signalled and stays empty until the first signal.
    std::optional<NetImage::State> reported;
    NetImage image(32, 32);
    image.signalStateChanged().connect([&](NetImage::State s) { reported = s; });
    image.setUrl(url, "");
    ASSERT_EQ(image.state(), NetImage::State::Loading);
    image.cancel();
    EXPECT_EQ(image.state(), NetImage::State::Empty);
    // Gives an answer already on its way time to arrive, so that a late delivery would show up in
    // the next check.
    testing::pumpFor(500);
    EXPECT_EQ(image.state(), NetImage::State::Empty) << "a late result reached the widget";
    // Cancelling must not count as a failure, or the second load of this address below would fail
    // at once.
    EXPECT_FALSE(ImageCache::shared().hasFailed(url));

    // A widget destroyed mid-request is never touched afterwards.
    {
        NetImage gone(32, 32);
        gone.setUrl(url, "");
    }
    testing::pumpFor(300);

    image.setUrl(url, "");
    // The same widget is used again after cancel(), which must leave it able to load.
    ASSERT_TRUE(settle(image));
    EXPECT_EQ(image.state(), NetImage::State::Loaded);
    EXPECT_EQ(reported, NetImage::State::Loaded);
}

TEST_F(NetImageTest, DiskCacheEvictsLeastRecentlyUsedFirst) {
    const std::string dir = testing::makeTempDir("evict");
    // Room for two entries of 1000 bytes but not for three.
    DiskImageCache disk(dir, 2500);
    const std::string kilobyte(1000, 'x');
    ASSERT_TRUE(disk.write("a", kilobyte));
    // The pauses of 20 ms keep the times of use apart, so the order of eviction is well defined.
    g_usleep(20000);
    ASSERT_TRUE(disk.write("b", kilobyte));
    g_usleep(20000);
    ASSERT_TRUE(disk.read("a"));  // used again: now newer than b
    g_usleep(20000);
    // This makes 3000 bytes against 2500, so one entry must go: b, the one unused for longest.
    ASSERT_TRUE(disk.write("c", kilobyte));
    EXPECT_TRUE(disk.read("a"));
    EXPECT_FALSE(disk.read("b"));
    EXPECT_TRUE(disk.read("c"));
    EXPECT_LE(disk.totalBytes(), 2500);
    // Names are digests: an address cannot reach outside the folder.
    EXPECT_EQ(disk.pathFor("../../etc/passwd").find(".."), std::string::npos);
}

TEST_F(NetImageTest, MemoryCacheStaysWithinItsBytes) {
    auto tile = [] { return Gdk::Pixbuf::create(Gdk::COLORSPACE_RGB, true, 8, 10, 10); };
    // Measured rather than computed, so the budget is exactly two tiles whatever the row padding.
    const std::size_t one = MemoryImageCache::bytesOf(tile());
    MemoryImageCache memory(one * 2);
    memory.put("a", tile());
    memory.put("b", tile());
    ASSERT_TRUE(memory.get("a"));  // a is now the most recent
    memory.put("c", tile());
    EXPECT_TRUE(memory.get("a"));
    EXPECT_FALSE(memory.get("b"));
    EXPECT_TRUE(memory.get("c"));
    EXPECT_LE(memory.bytes(), one * 2);
    // A hundred times the area of a tile, more than the whole budget: it is refused, and the two
    // tiles already held are not evicted for it.
    memory.put("huge", Gdk::Pixbuf::create(Gdk::COLORSPACE_RGB, true, 8, 100, 100));
    EXPECT_FALSE(memory.get("huge"));
    EXPECT_EQ(memory.size(), 2u);
}

}  // namespace
}  // namespace valdora::engine

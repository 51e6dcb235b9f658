// The pictures of a virtualised collection's cells: a paint starts no fetch, the idle moment
// after it starts those of the cells still in view, and a picture held in memory paints at once.
#include "app/widgets/poster_grid_images.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/image_cache.h"
#include "tests/support/gtk_test_env.h"

namespace valdora::widgets {
namespace {

constexpr int kSide = 40;

// Nothing listens on port 1 of the loopback: a fetch there fails at once.
std::string urlOf(std::size_t index) {
    return "http://127.0.0.1:1/cell-images/" + std::to_string(index) + ".png";
}

struct Painted {
    std::vector<std::size_t> redrawn;
    Cairo::RefPtr<Cairo::ImageSurface> image =
        Cairo::ImageSurface::create(Cairo::FORMAT_ARGB32, kSide, kSide);

    bool paint(CellImages& images, std::size_t index) {
        return images.paint(Cairo::Context::create(image), index);
    }
};

TEST(CellImagesTest, APaintStartsNoFetchAndTheIdleAfterStartsThoseInView) {
    ASSERT_TRUE(testing::startGtk()) << "no display";
    Painted painted;
    CellImages images(engine::ImageFit::Cover, urlOf,
                      [&](std::size_t index) { painted.redrawn.push_back(index); });
    images.setSize(kSide, kSide);
    images.setVisible(0, 4);
    for (std::size_t index = 0; index < 4; ++index) {
        EXPECT_FALSE(painted.paint(images, index)) << index;
    }
    EXPECT_EQ(images.started(), 0u) << "fetches started while painting";
    images.setVisible(1, 3);
    ASSERT_TRUE(testing::pumpUntil([&] { return images.started() == 2; }, 3000))
        << "started " << images.started();
    testing::pumpFor(100);
    EXPECT_EQ(images.started(), 2u) << "only the cells still in view";
    EXPECT_EQ(images.held(), 2u);
}

TEST(CellImagesTest, APictureHeldInMemoryPaintsAtTheFirstPaint) {
    ASSERT_TRUE(testing::startGtk()) << "no display";
    const std::string url = "http://127.0.0.1:1/cell-images/held.png";
    auto pixbuf = Gdk::Pixbuf::create(Gdk::COLORSPACE_RGB, true, 8, kSide, kSide);
    pixbuf->fill(0xFF0000FF);
    // As a picture never placed in a window is drawn: at the first monitor's scale.
    GdkMonitor* monitor = gdk_display_get_monitor(gdk_display_get_default(), 0);
    const int scale = monitor ? gdk_monitor_get_scale_factor(monitor) : 1;
    engine::ImageCache::shared().memory().put(
        engine::NetImage::memoryKey(url, kSide * scale, kSide * scale, engine::ImageFit::Cover),
        pixbuf->scale_simple(kSide * scale, kSide * scale, Gdk::INTERP_BILINEAR));
    Painted painted;
    CellImages images(
        engine::ImageFit::Cover, [&](std::size_t) { return url; },
        [&](std::size_t index) { painted.redrawn.push_back(index); });
    images.setSize(kSide, kSide);
    images.setVisible(0, 1);
    EXPECT_TRUE(painted.paint(images, 0));
    EXPECT_TRUE(painted.redrawn.empty()) << "a cell painted with its picture is not redrawn";
    painted.image->flush();
    const unsigned char* centre =
        painted.image->get_data() + (kSide / 2) * painted.image->get_stride() + (kSide / 2) * 4;
    EXPECT_EQ(centre[2], 0xFF) << "red";
    EXPECT_EQ(centre[1], 0x00) << "green";
}

}  // namespace
}  // namespace valdora::widgets

// The rules of the player screen's layers and gestures: press order by position and panel state,
// volume drag, wheel zoom, fit and zoom as libmpv properties, resolution badge, subtitles and
// the seek gestures.
#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>

#include "app/media/player_view_rules.h"

namespace valdora::media {
namespace {

TEST(PressAction, FollowsPositionAndPanelState) {
    constexpr double W = 1000;
    struct Case {
        double x;
        bool panelOpen;
        bool categoryChosen;
        PressAction expected;
    } cases[] = {
        {10, false, false, PressAction::OpenCategoryPanel},
        {31.9, false, false, PressAction::OpenCategoryPanel},
        {32, false, false, PressAction::ShowOverlays},
        {500, false, false, PressAction::ShowOverlays},
        {990, false, false, PressAction::ShowOverlays},
        // The open panel owns presses over it, with or without a category.
        {10, true, false, PressAction::PanelOwnsPress},
        {279, true, false, PressAction::PanelOwnsPress},
        {279, true, true, PressAction::PanelOwnsPress},
        // No category chosen: a press right of the panel closes it.
        {280, true, false, PressAction::ClosePanelAndShowOverlays},
        // A category chosen: the channel list owns presses up to 0.56 W.
        {280, true, true, PressAction::ChannelListOwnsPress},
        {559, true, true, PressAction::ChannelListOwnsPress},
        {560, true, true, PressAction::ClosePanelAndShowOverlays},
        // A category left over with the panel closed is forgotten by the next press.
        {400, false, true, PressAction::ClosePanelAndShowOverlays},
        {10, false, true, PressAction::OpenCategoryPanel},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(pressAction(c.x, W, c.panelOpen, c.categoryChosen), c.expected)
            << "x=" << c.x << " open=" << c.panelOpen << " chosen=" << c.categoryChosen;
    }
}

TEST(VolumeDrag, StartsOnlyInTheRightFortyPercent) {
    EXPECT_FALSE(startsVolumeDrag(600, 1000));
    EXPECT_FALSE(startsVolumeDrag(10, 1000));
    EXPECT_TRUE(startsVolumeDrag(600.5, 1000));
    EXPECT_TRUE(startsVolumeDrag(999, 1000));
}

TEST(VolumeDrag, MovesThreeQuartersOfTheHeightForTheWholeRange) {
    constexpr double H = 800;  // 0.75 H = 600
    struct Case {
        double startVolume;
        double dy;
        std::optional<double> expected;
    } cases[] = {
        {0.5, 7, std::nullopt}, {0.5, -7.9, std::nullopt}, {0.5, 8, 0.5 - 8.0 / 600},
        {0.0, -600, 1.0},       {0.0, -900, 1.0},          {1.0, 600, 0.0},
        {0.5, -150, 0.75},      {0.5, 150, 0.25},
    };
    for (const auto& c : cases) {
        auto v = dragVolume(c.startVolume, 300, 300 + c.dy, H);
        ASSERT_EQ(v.has_value(), c.expected.has_value()) << "dy=" << c.dy;
        if (v) {
            EXPECT_NEAR(*v, *c.expected, 1e-9) << "dy=" << c.dy;
        }
    }
}

TEST(WheelZoom, StepsAndKeepsThePointUnderThePointer) {
    constexpr double W = 1000, H = 500;
    ZoomState zoom;
    // Zoom in at the top left quarter: the point is taken from the pointer.
    zoom = wheelZoom(zoom, -1, 250, 125, W, H);
    EXPECT_NEAR(zoom.scale, 1.1, 1e-9);
    EXPECT_DOUBLE_EQ(zoom.alignX, -0.5);
    EXPECT_DOUBLE_EQ(zoom.alignY, -0.5);
    // Once zoomed, the point stays where it was.
    zoom = wheelZoom(zoom, -1, 900, 400, W, H);
    EXPECT_NEAR(zoom.scale, 1.2, 1e-9);
    EXPECT_DOUBLE_EQ(zoom.alignX, -0.5);
    // A zero delta changes nothing.
    EXPECT_EQ(wheelZoom(zoom, 0, 10, 10, W, H), zoom);
    // Out to 1.0: the point returns to the centre.
    zoom = wheelZoom(zoom, 1, 0, 0, W, H);
    zoom = wheelZoom(zoom, 1, 0, 0, W, H);
    EXPECT_NEAR(zoom.scale, 1.0, 1e-9);
    EXPECT_EQ(zoom.alignX, 0);
    EXPECT_EQ(zoom.alignY, 0);
    // Further down stays at 1.0; the next zoom-in starts about the pointer again.
    zoom = wheelZoom(zoom, 1, 0, 0, W, H);
    EXPECT_EQ(zoom.scale, 1.0);
    zoom = wheelZoom(zoom, -1, 1000, 500, W, H);
    EXPECT_DOUBLE_EQ(zoom.alignX, 1.0);
    EXPECT_DOUBLE_EQ(zoom.alignY, 1.0);
}

TEST(WheelZoom, StopsAtTen) {
    ZoomState zoom{10.0, 0.2, -0.2};
    EXPECT_EQ(wheelZoom(zoom, -3, 0, 0, 100, 100), zoom);
}

TEST(WheelVolume, StepsByFiveWithinTheRange) {
    EXPECT_EQ(wheelVolume(50, -1), 55);
    EXPECT_EQ(wheelVolume(50, 1), 45);
    EXPECT_EQ(wheelVolume(98, -1), 100);
    EXPECT_EQ(wheelVolume(3, 2), 0);
    EXPECT_EQ(wheelVolume(50, 0), 50);
}

std::map<std::string, std::string> asMap(
    const std::vector<std::pair<std::string, std::string>>& list) {
    return {list.begin(), list.end()};
}

TEST(VideoFrame, FitModesMapToAspectAndPanscan) {
    struct Case {
        VideoFit fit;
        const char* keepaspect;
        const char* panscan;
    } cases[] = {
        {VideoFit::Contain, "yes", "0.0"},
        {VideoFit::Cover, "yes", "1.0"},
        {VideoFit::Fill, "no", "0.0"},
    };
    for (const auto& c : cases) {
        auto props = asMap(videoFrameProperties(c.fit, {}, 1920, 1080, 1000, 500));
        EXPECT_EQ(props["keepaspect"], c.keepaspect);
        EXPECT_EQ(props["panscan"], c.panscan);
        EXPECT_EQ(props["video-zoom"], "0.000000");
        EXPECT_EQ(props["video-pan-x"], "0.000000");
    }
}

// Scaling about the alignment point keeps that point of the view where it was: for a picture
// that fills the view, zoom 2 about the left edge pans by a quarter of the zoomed picture.
TEST(VideoFrame, ZoomKeepsTheAlignmentPointInPlace) {
    auto fill = asMap(videoFrameProperties(VideoFit::Fill, {2.0, -1.0, 1.0}, 0, 0, 1000, 500));
    EXPECT_EQ(fill["video-zoom"], "1.000000");
    EXPECT_EQ(fill["video-pan-x"], "0.250000");
    EXPECT_EQ(fill["video-pan-y"], "-0.250000");
    // A 4:3 picture contained in a 2:1 view is half the view wide: its pan doubles.
    auto contain =
        asMap(videoFrameProperties(VideoFit::Contain, {2.0, -1.0, 0.0}, 400, 300, 1000, 375));
    EXPECT_EQ(contain["video-pan-x"], "0.500000");
    EXPECT_EQ(contain["video-pan-y"], "0.000000");
}

TEST(ResolutionLabel, FromTheDisplayHeightWithRotation) {
    struct Case {
        int dw, dh, rotate;
        const char* expected;
    } cases[] = {
        {1920, 1080, 0, "FHD"},
        {3840, 2160, 0, "4K"},
        {1280, 720, 0, "HD"},
        {720, 576, 0, "SD"},
        {0, 0, 0, ""},
        {1080, 1920, 90, "FHD"},
        {1080, 1920, 270, "FHD"},
        {1080, 1920, 180, "FHD"},
        {720, 1280, 0, "FHD"},
        {1280, 720, 90, "FHD"},
        {4096, 2160, 0, "4K"},
        {1920, 1079, 0, "HD"},
    };
    for (const auto& c : cases) {
        auto [width, height] = displaySize(c.dw, c.dh, c.rotate);
        EXPECT_EQ(resolutionLabel(height), c.expected)
            << c.dw << "x" << c.dh << " rotate " << c.rotate;
    }
    EXPECT_EQ(displaySize(1920, 1080, 90), std::make_pair(1080, 1920));
}

TEST(Subtitles, TrimmedJoinedAndScaledToTheView) {
    EXPECT_EQ(subtitleText("  Hello \n", ""), "Hello");
    EXPECT_EQ(subtitleText("", "  Merhaba "), "Merhaba");
    EXPECT_EQ(subtitleText("One", "Two"), "One\nTwo");
    EXPECT_EQ(subtitleText(" \n ", "\t"), "");
    EXPECT_EQ(subtitleText("a\nb", ""), "a\nb");

    EXPECT_DOUBLE_EQ(subtitleFontSize(1920, 1080), 32);
    EXPECT_DOUBLE_EQ(subtitleFontSize(3840, 2160), 32);
    EXPECT_DOUBLE_EQ(subtitleFontSize(960, 540), 16);
    EXPECT_DOUBLE_EQ(subtitleFontSize(0, 0), 0);
}

TEST(SeekGestures, DoubleTapSidesAndHoldSteps) {
    struct Case {
        double x, position, duration, expected;
    } cases[] = {
        {0, 50, 100, 40},    {499, 50, 100, 40}, {500, 50, 100, 60},
        {999, 95, 100, 100}, {10, 4, 100, 0},    {900, 95, 0, 105},
    };
    for (const auto& c : cases) {
        EXPECT_DOUBLE_EQ(doubleTapTarget(c.x, 1000, c.position, c.duration), c.expected)
            << "x=" << c.x << " at " << c.position;
    }
    EXPECT_EQ(holdSeekStep(1), 30);
    EXPECT_EQ(holdSeekStep(2), 60);
    EXPECT_EQ(holdSeekStep(10), 300);
    EXPECT_EQ(holdSeekStep(11), 300);
}

}  // namespace
}  // namespace valdora::media

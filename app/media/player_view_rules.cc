/*
 * Holds the arithmetic behind the player's view: what a press, drag, wheel turn or double tap
 * means, and how the picture, subtitles and resolution label are shown. The functions keep no
 * state; the caller passes in the current values and applies the result. A wheel turn over the
 * picture goes through wheelZoom, whose ZoomState videoFrameProperties then turns into libmpv
 * properties.
 */
#include "app/media/player_view_rules.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "app/media/playback_options.h"
#include "platform/text.h"

namespace valdora::media {

namespace {

constexpr double kVolumeDragShare = 0.6;
constexpr double kChannelListEndShare = 0.56;
constexpr double kDragDeadZone = 8;
constexpr double kDragRangeShare = 0.75;
constexpr double kZoomStep = 0.1;
constexpr double kZoomMin = 1.0;
constexpr double kZoomMax = 10.0;
// Steps of 0.1 can leave a rounding remainder just above 1, so a scale up to this value still
// counts as not zoomed.
constexpr double kZoomedAbove = 1.01;
constexpr double kWheelVolumeStep = 5;
constexpr double kSubtitleBaseSize = 32;
constexpr double kSubtitleReferenceArea = 1920.0 * 1080.0;

std::string number(double value) {
    char buffer[64];
    auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 6);
    return std::string(buffer, result.ptr);
}

// The offset that keeps the alignment point in place, in libmpv's unit: a share of the picture
// as drawn at this zoom (`shown` is its size at zoom 1 along an axis of `view` pixels).
double panFor(double scale, double align, double view, double shown) {
    // At zoom 2 with alignment 1, and a picture as wide as its 1920 pixel view, the offset is
    // -1920 / (2 * 2 * 1920) = -0.25. That is 960 of the 3840 drawn pixels, which puts the
    // picture's right edge on the view's right edge.
    if (scale <= 1.0 || shown <= 0 || view <= 0) {
        return 0;
    }
    // Adding 0 turns a negative zero into zero, so the text never reads "-0".
    return -(scale - 1) * align * view / (2 * scale * shown) + 0.0;
}

}  // namespace

PressAction pressAction(double x, double width, bool panelOpen, bool categoryChosen) {
    if (panelOpen && x < kCategoryPanelWidthShare * width) {
        return PressAction::PanelOwnsPress;
    }
    if (!panelOpen && x < kPanelEdgePixels) {
        return PressAction::OpenCategoryPanel;
    }
    // Past this test the panel is open, a category is chosen and the press lies between the
    // category panel and the end of the channel list. In a view 1000 wide, a press at 559 belongs
    // to the list and one at 560 closes the panel.
    if (!panelOpen || !categoryChosen || x >= kChannelListEndShare * width) {
        return panelOpen || categoryChosen ? PressAction::ClosePanelAndShowOverlays
                                           : PressAction::ShowOverlays;
    }
    return PressAction::ChannelListOwnsPress;
}

bool startsVolumeDrag(double x, double width) {
    return x > kVolumeDragShare * width;
}

std::optional<double> dragVolume(double startVolume, double startY, double y, double height) {
    double dy = y - startY;
    if (std::abs(dy) < kDragDeadZone || height <= 0) {
        return std::nullopt;
    }
    // Moving up makes `dy` negative and raises the volume; three quarters of the height cover the
    // full range. With a height of 800, dragging up 150 pixels from 0.5 gives 0.5 + 150 / 600 =
    // 0.75.
    return std::clamp(startVolume - dy / (kDragRangeShare * height), 0.0, 1.0);
}

ZoomState wheelZoom(ZoomState zoom, double dy, double x, double y, double width, double height) {
    // The point under the pointer is taken only when zooming in from the unzoomed picture; later
    // steps keep it, so the picture does not jump when the pointer moves. An `x` at three quarters
    // of the width gives an alignment of 0.5.
    if (zoom.scale <= kZoomedAbove && dy < 0 && width > 0 && height > 0) {
        zoom.alignX = std::clamp(2 * x / width - 1, -1.0, 1.0);
        zoom.alignY = std::clamp(2 * y / height - 1, -1.0, 1.0);
    }
    if (dy > 0) {
        zoom.scale = std::clamp(zoom.scale - kZoomStep, kZoomMin, kZoomMax);
        if (zoom.scale <= kZoomMin) {
            zoom.alignX = 0;
            zoom.alignY = 0;
        }
    } else if (dy < 0) {
        zoom.scale = std::clamp(zoom.scale + kZoomStep, kZoomMin, kZoomMax);
    }
    return zoom;
}

// Works on a scale of 0 to 100, unlike dragVolume, which uses 0 to 1. A `dy` of 0 only clamps the
// value.
double wheelVolume(double volume, double dy) {
    if (dy < 0) {
        volume += kWheelVolumeStep;
    } else if (dy > 0) {
        volume -= kWheelVolumeStep;
    }
    return std::clamp(volume, 0.0, 100.0);
}

std::vector<std::pair<std::string, std::string>> videoFrameProperties(VideoFit fit, ZoomState zoom,
                                                                      int videoWidth,
                                                                      int videoHeight,
                                                                      double viewWidth,
                                                                      double viewHeight) {
    // The picture's size at zoom 1: the view itself for fill or while the picture is unknown.
    double shownWidth = viewWidth;
    double shownHeight = viewHeight;
    if (fit != VideoFit::Fill && videoWidth > 0 && videoHeight > 0 && viewWidth > 0 &&
        viewHeight > 0) {
        double across = viewWidth / videoWidth;
        double down = viewHeight / videoHeight;
        // The smaller factor fits the whole picture into the view, the larger one fills the view
        // and cuts the rest. A 1440x1080 picture in a 1920x1080 view is shown at 1440x1080 for
        // Contain, and at 1920x1440 otherwise.
        double factor = fit == VideoFit::Contain ? std::min(across, down) : std::max(across, down);
        shownWidth = factor * videoWidth;
        shownHeight = factor * videoHeight;
    }
    // Limits the scale again, so that zero or a negative value never reaches log2. "video-zoom" is
    // logarithmic: scale 1 gives 0 and scale 2 gives 1.
    double scale = std::clamp(zoom.scale, kZoomMin, kZoomMax);
    return {
        {"keepaspect", fit == VideoFit::Fill ? "no" : "yes"},
        {"panscan", fit == VideoFit::Cover ? "1.0" : "0.0"},
        {"video-align-x", "0"},
        {"video-align-y", "0"},
        {"video-zoom", number(std::log2(scale))},
        {"video-pan-x", number(panFor(scale, zoom.alignX, viewWidth, shownWidth))},
        {"video-pan-y", number(panFor(scale, zoom.alignY, viewHeight, shownHeight))},
    };
}

std::pair<int, int> displaySize(int dw, int dh, int rotate) {
    // A quarter turn swaps width and height on screen; other angles leave them as they are.
    if (rotate == 90 || rotate == 270) {
        return {dh, dw};
    }
    return {dw, dh};
}

std::string resolutionLabel(int displayHeight) {
    if (displayHeight <= 0) {
        return "";
    }
    // Tested from the largest height down, each bound being the lowest height for its label: 1440
    // gives "FHD" and 1079 gives "HD".
    if (displayHeight >= 2160) {
        return "4K";
    }
    if (displayHeight >= 1080) {
        return "FHD";
    }
    if (displayHeight >= 720) {
        return "HD";
    }
    return "SD";
}

std::string subtitleText(std::string_view primary, std::string_view secondary) {
    std::string joined;
    for (std::string_view text : {primary, secondary}) {
        std::string line = platform::text::trim(text);
        // A blank text is left out before joining, so a single subtitle gets no empty line above
        // or below it.
        if (line.empty()) {
            continue;
        }
        if (!joined.empty()) {
            joined += '\n';
        }
        joined += line;
    }
    return joined;
}

double subtitleFontSize(double width, double height) {
    // Raising negative sides to 0 keeps two of them from giving a positive area, and one from
    // giving a negative root. A 960x540 view has a quarter of the reference area, so the size is
    // 32 * 0.5 = 16; larger views stay at 32.
    double area = std::max(width, 0.0) * std::max(height, 0.0);
    return kSubtitleBaseSize * std::clamp(std::sqrt(area / kSubtitleReferenceArea), 0.0, 1.0);
}

double doubleTapTarget(double x, double width, double position, double duration) {
    // A tap exactly in the middle seeks forward.
    double step = x < width / 2 ? -kDoubleTapSeconds : kDoubleTapSeconds;
    return clampSeekTarget(position + step, duration);
}

int holdSeekStep(int ticks) {
    // Grows by 30 per tick up to 300: 3 ticks give 90, 10 or more give 300, and a negative count
    // gives 0.
    return std::min(30 * std::max(ticks, 0), 300);
}

}  // namespace valdora::media

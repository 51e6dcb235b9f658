// The rules behind the full-screen player's layers and pointer gestures: which layer a press
// belongs to, the volume drag, the wheel zoom, the picture's fit and zoom as libmpv properties,
// the resolution badge, the subtitle text and size, and the seek gestures on the picture.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace valdora::media {

// Where a press at x lands, given the category panel (open or not) and whether a category is
// chosen in it. `startsVolumeDrag` is decided separately and for every press.
enum class PressAction {
    PanelOwnsPress,             // inside the open category panel
    OpenCategoryPanel,          // the left edge: the panel opens and the overlays stay up
    ShowOverlays,               // the overlays show (their hide timer restarts)
    ClosePanelAndShowOverlays,  // the panel closes, its category is forgotten, overlays show
    ChannelListOwnsPress,       // inside the open channel-list panel
};

inline constexpr double kCategoryPanelWidthShare = 0.28;
inline constexpr double kPanelEdgePixels = 32;

[[nodiscard]] PressAction pressAction(double x, double width, bool panelOpen, bool categoryChosen);

// A press in the right 40 % of the screen starts a volume drag.
[[nodiscard]] bool startsVolumeDrag(double x, double width);

// The volume (0..1) of a drag that began at `startY` with `startVolume` and is now at `y` on a
// screen `height` high: dragging up raises it, three quarters of the height span the whole
// range. Nothing while the pointer is within 8 px of its start height.
[[nodiscard]] std::optional<double> dragVolume(double startVolume, double startY, double y,
                                               double height);

// The zoom of the picture: a factor 1..10 and the point it keeps in place (each axis -1..1).
struct ZoomState {
    double scale = 1.0;
    double alignX = 0.0;
    double alignY = 0.0;
    bool operator==(const ZoomState&) const = default;
};

// One wheel event with vertical delta `dy` at (x, y) of a width × height screen: up (dy < 0)
// zooms in by 0.1 about the point under the pointer when starting from no zoom, down zooms out
// by 0.1 and returns the point to the centre at 1.0. A zero delta changes nothing.
[[nodiscard]] ZoomState wheelZoom(ZoomState zoom, double dy, double x, double y, double width,
                                  double height);

// The player volume (0..100) after one wheel event: 5 louder up, 5 quieter down.
[[nodiscard]] double wheelVolume(double volume, double dy);

enum class VideoFit { Contain, Cover, Fill };

// The libmpv properties that draw the picture with `fit`, scaled by `zoom` about its point, in a
// view of viewWidth × viewHeight showing a videoWidth × videoHeight picture (0 while unknown).
[[nodiscard]] std::vector<std::pair<std::string, std::string>> videoFrameProperties(
    VideoFit fit, ZoomState zoom, int videoWidth, int videoHeight, double viewWidth,
    double viewHeight);

// The display size of "video-params": "dw" × "dh", swapped for a rotation of 90 or 270.
[[nodiscard]] std::pair<int, int> displaySize(int dw, int dh, int rotate);

// "4K", "FHD", "HD" or "SD" for a display height; empty for 0 (no video, or not reported yet).
[[nodiscard]] std::string resolutionLabel(int displayHeight);

// The subtitle lines: each text trimmed, empty ones left out, joined by a line break.
[[nodiscard]] std::string subtitleText(std::string_view primary, std::string_view secondary);

// The subtitle text size in pixels for a view of width × height: 32 scaled by the square root
// of its area over that of 1920 × 1080, at most 32.
[[nodiscard]] double subtitleFontSize(double width, double height);

// The target of a double tap at x on a screen `width` wide: 10 s back in the left half, 10 s
// forward in the right half, kept within 0 and the known duration.
[[nodiscard]] double doubleTapTarget(double x, double width, double position, double duration);
inline constexpr int kDoubleTapSeconds = 10;

// The step in seconds of the `ticks`-th tick of a hold seek: 30 per tick, at most 300.
[[nodiscard]] int holdSeekStep(int ticks);

}  // namespace valdora::media

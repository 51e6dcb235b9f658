// The pure rules of the multi-view: which player errors only get logged, the time text, divider
// shares, the tile rectangles of both layouts, the picker's catalogue and its search, the picker
// tab rule and the picker panel's width.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/catalogue/channel_record.h"

namespace valdora::multiview {

inline constexpr int kSlotCount = 4;
[[nodiscard]] constexpr bool validSlot(int slot) {
    return slot >= 0 && slot < kSlotCount;
}
inline constexpr const char* kDefaultType = "Live";
inline constexpr const char* kDefaultCategory = "Diğer";

// The entry's "type" ("Live" when missing) and "category" ("Diğer" when missing; an empty one
// stays empty).
[[nodiscard]] std::string_view typeOf(const catalogue::ChannelRecord& record);
[[nodiscard]] std::string_view categoryOf(const catalogue::ChannelRecord& record);

// libmpv's text for a stream that ended because no audio output could be opened.
inline constexpr std::string_view kAudioOutputFailed = "audio output initialization failed";

// A player error that is only logged: texts about seeking or naming "ffmpeg", and libmpv's
// reports that no audio device opened (a machine without sound still shows the picture).
[[nodiscard]] bool isLogOnlySlotError(std::string_view text);

// "00:00" for zero, else "m:ss"-style with two-digit minutes and seconds ("01:05"), and the
// hours unpadded in front once there are any ("1:02:05").
[[nodiscard]] std::string _formatDuration(double seconds);

inline constexpr double kMinShare = 0.15;
inline constexpr double kMaxShare = 0.85;
// A divider share after a drag of `delta` pixels along an extent of `extent` pixels.
[[nodiscard]] double dragShare(double share, double delta, double extent);

struct Rect {
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;
    bool operator==(const Rect&) const = default;
};

inline constexpr double kDividerSize = 10;

struct Shares {
    double twoSplit = 0.5;
    double rowSplit = 0.5;
    double topSplit = 0.5;
    double bottomSplit = 0.5;
};

// Where the slots and the dividers lie in a slot area of width × height.
struct SlotGeometry {
    std::vector<Rect> slots;  // 2 or 4, by slot index
    // Two layout: the one divider; four layout: top row, bottom row, then the horizontal one.
    std::vector<Rect> dividers;
};
[[nodiscard]] SlotGeometry slotGeometry(int layoutCount, const Shares& shares, double width,
                                        double height);

// How the round buttons over the active slot fit its tile (the area inside the tile's margin):
// at full size (an 18-px icon with 8 px of padding) when there is room, smaller in a small tile,
// so that the bottom row never runs past the tile's side and the channel buttons stay between
// the top bar and the bottom bar.
struct SlotControlsFit {
    int rowPadding = 8;     // of the bottom bar's buttons
    int columnPadding = 8;  // of the channel up and down buttons
    int columnSpacing = 8;  // between them
    int columnTop = 40;     // the band the channel buttons are centred in: its distance from the
    int columnBottom = 60;  // inner top and from the inner bottom
    bool operator==(const SlotControlsFit&) const = default;
};
inline constexpr int kSlotIcon = 18;
inline constexpr int kSlotButtonPadding = 8;
inline constexpr int kSlotRowSpacing = 6;
inline constexpr int kSlotBarPaddingX = 20;
inline constexpr int kSlotBarPaddingY = 22;
// The progress bar of a movie or an episode above the row, with the bar's spacing.
inline constexpr int kSlotProgressHeight = 24;
inline constexpr int kSlotColumnTop = 40;
inline constexpr int kSlotColumnBottom = 60;
// `rowButtons`: 6 for a movie or an episode (with the progress bar), else 3.
[[nodiscard]] SlotControlsFit fitSlotControls(double innerWidth, double innerHeight,
                                              int rowButtons);

// One type's categories in order of first appearance, each with its entries in catalogue order.
using CategoryList = std::vector<std::pair<std::string, std::vector<catalogue::ChannelRecord>>>;

struct PickerCatalogue {
    CategoryList live;
    CategoryList movies;
    CategoryList series;
    [[nodiscard]] const CategoryList& ofType(std::string_view type) const;
};

// Groups the catalogue for the picker; entries of any type other than the three are left out.
[[nodiscard]] PickerCatalogue groupForPicker(const std::vector<catalogue::ChannelRecord>& channels);

// The categories whose entries' names contain `query` (both lower-cased per code point, the
// query neither trimmed nor split), keeping only the entries that match; all for an empty query.
[[nodiscard]] CategoryList filterCategories(const CategoryList& categories, std::string_view query);

// The selected tab after a redraw: a new type or a new number of categories starts on the first
// tab, else the index stays (kept within the tabs there are).
struct TabSelection {
    std::string key;
    std::size_t index = 0;
};
[[nodiscard]] TabSelection nextTabSelection(const TabSelection& previous, std::string_view type,
                                            std::size_t categoryCount);

// 0.38 of the window width, kept within 320 and 480.
[[nodiscard]] double pickerPanelWidth(double windowWidth);

}  // namespace valdora::multiview

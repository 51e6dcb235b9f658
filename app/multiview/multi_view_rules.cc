/*
 * Computes the multi-view's tile layout, texts and picker contents from the arguments alone, with
 * no state kept between calls. For the layout, divider shares are clamped and turned into
 * rectangles, and a separate fit shrinks the round buttons to a tile's inner size. For the picker,
 * records are grouped by type and category, a search narrows one such list, and the tab rule takes
 * the resulting number of categories to decide whether the selected index survives.
 */
#include "app/multiview/multi_view_rules.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>

#include "app/media/playback_options.h"
#include "platform/text.h"

namespace valdora::multiview {

using catalogue::ChannelRecord;
using catalogue::Field;

std::string_view typeOf(const ChannelRecord& record) {
    return record.find(Field::Type).value_or(kDefaultType);
}

std::string_view categoryOf(const ChannelRecord& record) {
    return record.find(Field::Category).value_or(kDefaultCategory);
}

// The searches are case-sensitive, hence both spellings of "seek". The audio output text must
// match as a whole, not as a part of a longer message.
bool isLogOnlySlotError(std::string_view text) {
    // Without a sound device libmpv also ends a stream that has only sound with its error for
    // a failed audio output: a slot would reconnect to it for ever.
    return text.find("seek") != std::string_view::npos ||
           text.find("Seek") != std::string_view::npos ||
           text.find("ffmpeg") != std::string_view::npos || media::isAudioDeviceFailure(text) ||
           text == kAudioOutputFailed;
}

std::string _formatDuration(double seconds) {
    // Infinity and NaN must be caught before the cast to an integer, which is undefined for them;
    // negative times also end here.
    if (!std::isfinite(seconds) || seconds < 1) {
        return "00:00";
    }
    // The fraction is cut off, not rounded: 3725.9 becomes 3725, so h = 1, m = 62 % 60 = 2 and s =
    // 5, giving "1:02:05".
    const long long total = static_cast<long long>(seconds);
    const long long h = total / 3600;
    const int m = static_cast<int>(total / 60 % 60);
    const int s = static_cast<int>(total % 60);
    char buffer[48];
    if (h == 0) {
        std::snprintf(buffer, sizeof buffer, "%02d:%02d", m, s);
    } else {
        std::snprintf(buffer, sizeof buffer, "%lld:%02d:%02d", h, m, s);
    }
    return buffer;
}

// With no extent or a non-finite delta the share is only clamped. A share of 0.5 dragged by 200
// over 400 would reach 1.0 and stops at 0.85.
double dragShare(double share, double delta, double extent) {
    if (extent > 0 && std::isfinite(delta)) {
        share += delta / extent;
    }
    return std::clamp(share, kMinShare, kMaxShare);
}

SlotGeometry slotGeometry(int layoutCount, const Shares& shares, double width, double height) {
    // Shares divide what is left after the divider: at width 1010 and a split of 0.5, w is 1000,
    // the left slot takes 500 and the right one starts at 510, also 500 wide. The lower bound of 0
    // keeps sizes from going negative in a tiny area.
    const double w = std::max(0.0, width - kDividerSize);
    const double h = std::max(0.0, height - kDividerSize);
    SlotGeometry geometry;
    if (layoutCount != 4) {
        const double left = w * shares.twoSplit;
        geometry.slots = {{0, 0, left, height}, {left + kDividerSize, 0, w - left, height}};
        geometry.dividers = {{left, 0, kDividerSize, height}};
        return geometry;
    }
    const double top = h * shares.rowSplit;
    const double bottomY = top + kDividerSize;
    const double topLeft = w * shares.topSplit;
    const double bottomLeft = w * shares.bottomSplit;
    geometry.slots = {{0, 0, topLeft, top},
                      {topLeft + kDividerSize, 0, w - topLeft, top},
                      {0, bottomY, bottomLeft, h - top},
                      {bottomLeft + kDividerSize, bottomY, w - bottomLeft, h - top}};
    // Each vertical divider spans its own row only, since the two rows split independently.
    geometry.dividers = {{topLeft, 0, kDividerSize, top},
                         {bottomLeft, bottomY, kDividerSize, h - top},
                         {0, top, width, kDividerSize}};
    return geometry;
}

SlotControlsFit fitSlotControls(double innerWidth, double innerHeight, int rowButtons) {
    SlotControlsFit fit;
    const int gaps = std::max(0, rowButtons - 1);
    // The widest padding at which the row fits across the tile.
    const double rowRoom =
        innerWidth - kSlotBarPaddingX - gaps * kSlotRowSpacing - rowButtons * kSlotIcon;
    // Padding lies on both sides of each button, so the room is shared by 2 × rowButtons. An inner
    // width of 200 with 6 buttons leaves 200 - 20 - 30 - 108 = 42, and 42 / 12 rounds down to 3,
    // which keeps the row inside. The check for 0 avoids a division by zero.
    fit.rowPadding = rowButtons > 0
                         ? std::clamp(static_cast<int>(std::floor(rowRoom / (2.0 * rowButtons))), 0,
                                      kSlotButtonPadding)
                         : kSlotButtonPadding;
    // Needs the row padding from above. At full padding three buttons give 56, so the minimum of
    // 60 holds; six with the progress bar give 80.
    const int barHeight = kSlotBarPaddingY + kSlotIcon + 2 * fit.rowPadding +
                          (rowButtons > 3 ? kSlotProgressHeight : 0);
    fit.columnBottom = std::max(kSlotColumnBottom, barHeight);
    // Two buttons and the gap between them, both shrinking together: 2 × (icon + 2p) + p.
    const double band = innerHeight - kSlotColumnTop - fit.columnBottom;
    // The column is 36 + 5p high. An inner height of 160 over a bottom of 60 leaves a band of 60,
    // so p = 24 / 5 = 4 and the column takes 56.
    const int padding =
        std::clamp(static_cast<int>(std::floor((band - 2 * kSlotIcon) / 5)), 0, kSlotButtonPadding);
    fit.columnPadding = padding;
    fit.columnSpacing = padding;
    const int column = 2 * (kSlotIcon + 2 * padding) + padding;
    if (band < column) {
        // Too short even for the smallest buttons: centred between the top and the bottom bar,
        // or in the whole tile when there is not even room for that.
        const double free = innerHeight - fit.columnBottom - column;
        // Reached only with padding 0, so the column is 36: a height of 110 over a bottom of 60
        // leaves 14 free and a top of 7. At 90 nothing is free, and both distances become 27.
        fit.columnTop = free > 0 ? static_cast<int>(free / 2) : 0;
        if (free <= 0) {
            fit.columnBottom = std::max(0, static_cast<int>((innerHeight - column) / 2));
            fit.columnTop = fit.columnBottom;
        }
    }
    return fit;
}

// Any other type falls back to the live list. The reference points into this catalogue and lasts
// only as long as it does.
const CategoryList& PickerCatalogue::ofType(std::string_view type) const {
    if (type == "Movie") {
        return movies;
    }
    if (type == "Series") {
        return series;
    }
    return live;
}

namespace {

// The index maps a category to its position in the list, which keeps first-appearance order while
// the map sorts. Positions stay valid when the vector grows and moves its elements; pointers would
// not.
void addTo(CategoryList& list, std::map<std::string, std::size_t, std::less<>>& index,
           const ChannelRecord& record) {
    std::string_view category = categoryOf(record);
    auto it = index.find(category);
    if (it == index.end()) {
        it = index.emplace(std::string(category), list.size()).first;
        list.emplace_back(std::string(category), std::vector<ChannelRecord>{});
    }
    list[it->second].second.push_back(record);
}

}  // namespace

PickerCatalogue groupForPicker(const std::vector<ChannelRecord>& channels) {
    PickerCatalogue out;
    std::map<std::string, std::size_t, std::less<>> live, movies, series;
    for (const ChannelRecord& record : channels) {
        std::string_view type = typeOf(record);
        if (type == "Live") {
            addTo(out.live, live, record);
        } else if (type == "Movie") {
            addTo(out.movies, movies, record);
        } else if (type == "Series") {
            addTo(out.series, series, record);
        }
    }
    return out;
}

// Only entry names are searched, not category names. Categories left without a match disappear, so
// the count can shrink.
CategoryList filterCategories(const CategoryList& categories, std::string_view query) {
    if (query.empty()) {
        return categories;
    }
    const std::string needle = platform::text::toLower(query);
    CategoryList out;
    for (const auto& [category, entries] : categories) {
        std::vector<ChannelRecord> kept;
        for (const ChannelRecord& entry : entries) {
            if (platform::text::toLower(entry.get(Field::Name)).find(needle) != std::string::npos) {
                kept.push_back(entry);
            }
        }
        if (!kept.empty()) {
            out.emplace_back(category, std::move(kept));
        }
    }
    return out;
}

TabSelection nextTabSelection(const TabSelection& previous, std::string_view type,
                              std::size_t categoryCount) {
    // At least 1, so that length - 1 cannot wrap around for an empty list. Zero and one category
    // therefore share a key, such as "Movie_1".
    const std::size_t length = std::max<std::size_t>(categoryCount, 1);
    TabSelection next{std::string(type) + "_" + std::to_string(length), 0};
    if (next.key == previous.key) {
        next.index = std::min(previous.index, length - 1);
    }
    return next;
}

double pickerPanelWidth(double windowWidth) {
    return std::clamp(windowWidth * 0.38, 320.0, 480.0);
}

}  // namespace valdora::multiview

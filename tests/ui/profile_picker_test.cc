// The profile picker's layout in the 1280 x 720 window: the tiles stand in centred rows that
// wrap, 22 pixels apart, and six profiles fit without scrolling.
#include "app/core/ui/profile_picker.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "app/base/app_notifiers.h"
#include "tests/support/gtk_test_env.h"

namespace valdora::core {
namespace {

struct Box {
    int x, y, width, height;
};

// Uses findWidget as a plain walk over the tree: the callback notes each tile and returns false
// even on a match, so the search does not stop at the first one. Positions are in window
// coordinates, so tiles with different parents can be compared.
std::vector<Box> tileBoxes(Gtk::Widget& root, Gtk::Window& window) {
    std::vector<Box> boxes;
    testing::findWidget(root, [&](Gtk::Widget& w) {
        if (w.get_name() == "profile-tile") {
            int x = 0;
            int y = 0;
            w.translate_coordinates(window, 0, 0, x, y);
            boxes.push_back({x, y, w.get_allocated_width(), w.get_allocated_height()});
        }
        return false;
    });
    return boxes;
}

TEST(ProfilePickerLayout, SixProfilesStandInCentredRowsInsideTheWindow) {
    ASSERT_TRUE(testing::startGtk()) << "no display";
    base::appLanguage().set("en");
    std::vector<ProfileRecord> profiles;
    for (int i = 1; i <= 6; ++i) {
        profiles.push_back({{"name", "Profile " + std::to_string(i)},
                            {"url", "http://127.0.0.1:1/" + std::to_string(i) + ".m3u"},
                            {"pin", "ab"}});
    }
    Gtk::Window window;
    window.set_default_size(1280, 720);
    window.resize(1280, 720);
    ProfilePicker picker(profiles, profiles.front().at("url"), [](const ProfileRecord&) {});
    window.add(picker);
    window.show_all();
    // A widget that has not been laid out yet has a height of 1, so a larger one shows that the
    // layout has run.
    testing::pumpUntil([&] { return picker.get_allocated_height() > 1; }, 3000);
    testing::pumpFor(100);
    // The sums below count on exactly this size, so a window that came out different ends the test
    // here.
    ASSERT_EQ(window.get_allocated_width(), 1280);
    ASSERT_EQ(window.get_allocated_height(), 720);

    std::vector<Box> boxes = tileBoxes(picker, window);
    ASSERT_EQ(boxes.size(), 6u);
    // Tiles with the same top edge form one row. Six different keys would mean that no two tiles
    // stand side by side.
    std::map<int, std::vector<Box>> rows;
    for (const Box& box : boxes) {
        EXPECT_GE(box.y, 0);
        EXPECT_LE(box.y + box.height, 720) << "a tile runs off the window";
        rows[box.y].push_back(box);
    }
    EXPECT_LT(rows.size(), 6u) << "the tiles stand in one column";
    for (auto& [y, row] : rows) {
        std::sort(row.begin(), row.end(), [](const Box& a, const Box& b) { return a.x < b.x; });
        // Compares the free space on both sides. Two pixels of difference are allowed for
        // rounding: 101 on the left and 102 on the right still count as centred.
        const int left = row.front().x;
        const int right = 1280 - (row.back().x + row.back().width);
        EXPECT_LE(std::abs(left - right), 2) << "the row at " << y << " is not centred";
        for (std::size_t i = 1; i < row.size(); ++i) {
            // The gap runs from the right edge of one tile to the left edge of the next: a tile at
            // 100 that is 200 wide puts its neighbour at 322. This needs the row sorted by x.
            EXPECT_EQ(row[i].x - (row[i - 1].x + row[i - 1].width), 22) << "row at " << y;
        }
    }
}

}  // namespace
}  // namespace valdora::core

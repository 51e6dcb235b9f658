// The virtualised row list: up and down within one column with the sideways keys left to the
// window, page keys at both ends, only visible rows painted for a large model, activation by the
// main Enter and by click, a row height that follows the width, a scrollbar that follows a new
// model without the window being laid out again, and a first show that looks the same whether or
// not its images were made ahead.
#include "engine/row_list.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/gtk_test_env.h"
#include "tests/support/virtual_list_events.h"

namespace valdora::engine {
namespace {

using testing::click;
using testing::pumpFor;
using testing::pumpUntil;
using testing::sendKey;
using testing::tapKey;

constexpr std::size_t kLarge = 300000;

// Channel-like rows: taller in a narrow list, where the name wraps onto more lines.
RowMetrics channelRows(double width) {
    return {width < 400 ? 120.0 : 80.0, 6, 0};
}

class RowListTest : public ::testing::Test {
protected:
    // GTK starts before the fixture's window is made.
    static void SetUpTestSuite() { ASSERT_TRUE(testing::startGtk()); }

    void SetUp() override {
        m_list = std::make_unique<RowList>([this](double width) {
            m_widths.push_back(width);
            return channelRows(width);
        });
        m_list->setPainter([this](const Cairo::RefPtr<Cairo::Context>&, std::size_t index, double,
                                  double, const ItemState&) { m_painted.insert(index); });
        m_list->signal_activated().connect([this](std::size_t i) { m_activated.push_back(i); });
        m_list->signal_tapped().connect([this](std::size_t i) { m_tapped.push_back(i); });
        m_list->setItemCount(kLarge);
        m_box.pack_start(m_before, false, false);
        m_box.pack_start(*m_list, true, true);
        m_box.pack_start(m_after, false, false);
        m_window.add(m_box);
        m_window.set_default_size(700, 500);
        m_window.show_all();
        m_list->focusItems();
        ASSERT_TRUE(pumpUntil([this] { return !m_painted.empty(); }, 5000));
    }

    std::set<std::size_t> repaint() {
        pumpFor(30);
        m_painted.clear();
        m_list->redrawAll();
        pumpUntil([this] { return !m_painted.empty(); }, 3000);
        return m_painted;
    }

    bool focusInView() const {
        CellRect row = m_list->layout().cellRect(m_list->focusedIndex());
        double top = m_list->scrollPosition();
        return row.y >= top && row.y + row.height <= top + m_list->viewHeight();
    }

    Gtk::Window m_window;
    Gtk::Box m_box{Gtk::ORIENTATION_HORIZONTAL};
    Gtk::Button m_before{"before"};
    Gtk::Button m_after{"after"};
    std::unique_ptr<RowList> m_list;
    std::vector<double> m_widths;
    std::set<std::size_t> m_painted;
    std::vector<std::size_t> m_activated;
    std::vector<std::size_t> m_tapped;
};

TEST_F(RowListTest, KeysMoveAlongTheRowsAndTheViewFollows) {
    struct Step {
        guint keyval;
        std::size_t expected;
    };
    const std::size_t page = m_list->layout().rowsPerPage(m_list->viewHeight());
    ASSERT_GE(page, 2u);
    const Step steps[] = {
        {GDK_KEY_Up, 0},
        {GDK_KEY_Page_Up, 0},
        {GDK_KEY_Down, 1},
        {GDK_KEY_Page_Down, 1 + page},
        {GDK_KEY_Page_Down, 1 + 2 * page},
        {GDK_KEY_Page_Up, 1 + page},
        {GDK_KEY_End, kLarge - 1},
        {GDK_KEY_Down, kLarge - 1},
        {GDK_KEY_Page_Down, kLarge - 1},
        {GDK_KEY_Page_Up, kLarge - 1 - page},
        {GDK_KEY_Home, 0},
    };
    for (const Step& step : steps) {
        sendKey(m_window, step.keyval);
        EXPECT_EQ(m_list->focusedIndex(), step.expected) << gdk_keyval_name(step.keyval);
        EXPECT_TRUE(focusInView()) << gdk_keyval_name(step.keyval);
    }
    EXPECT_DOUBLE_EQ(m_list->scrollPosition(), 0);
    sendKey(m_window, GDK_KEY_End);
    EXPECT_DOUBLE_EQ(m_list->scrollPosition(),
                     m_list->layout().contentHeight() - m_list->viewHeight());
}

// A screen reader reads the focused row from the list's accessible description: it follows every
// focus move, a model change under the focus, and is empty without names.
TEST_F(RowListTest, FocusedRowIsTheAccessibleDescription) {
    auto description = [this] { return m_list->canvas().get_accessible()->get_description(); };
    EXPECT_EQ(description(), "");
    std::string prefix = "row ";
    m_list->setItemNamer([&prefix](std::size_t index) { return prefix + std::to_string(index); });
    EXPECT_EQ(description(), "row 0");
    sendKey(m_window, GDK_KEY_Down);
    EXPECT_EQ(description(), "row 1");
    sendKey(m_window, GDK_KEY_End);
    EXPECT_EQ(description(), "row " + std::to_string(kLarge - 1));
    m_list->setItemCount(10);
    EXPECT_EQ(description(), "row 9");
    prefix = "channel ";
    m_list->redrawAll();
    EXPECT_EQ(description(), "channel 9");
    m_list->setFocusedIndex(3);
    EXPECT_EQ(description(), "channel 3");
    EXPECT_EQ(m_list->canvas().get_accessible()->get_role(), Atk::ROLE_LIST);
}

TEST_F(RowListTest, SidewaysKeysAreLeftToTheWindow) {
    sendKey(m_window, GDK_KEY_Down);
    sendKey(m_window, GDK_KEY_Right);
    EXPECT_EQ(m_list->focusedIndex(), 1u);
    EXPECT_EQ(m_window.get_focus(), &m_after);

    m_list->focusItems();
    sendKey(m_window, GDK_KEY_Left);
    EXPECT_EQ(m_list->focusedIndex(), 1u);
    EXPECT_EQ(m_window.get_focus(), &m_before);
}

TEST_F(RowListTest, OnlyVisibleRowsArePaintedForALargeModel) {
    auto [first, last] = m_list->visibleRange();
    std::set<std::size_t> painted = repaint();
    ASSERT_FALSE(painted.empty());
    EXPECT_EQ(*painted.begin(), first);
    EXPECT_EQ(*painted.rbegin(), last - 1);
    EXPECT_LT(last - first, 10u);

    for (int i = 0; i < 1000; ++i) {
        sendKey(m_window, GDK_KEY_Page_Down);
    }
    std::tie(first, last) = m_list->visibleRange();
    EXPECT_GE(m_list->focusedIndex(), first);
    EXPECT_LT(m_list->focusedIndex(), last);
    painted = repaint();
    ASSERT_FALSE(painted.empty());
    EXPECT_GE(*painted.begin(), first);
    EXPECT_LT(*painted.rbegin(), last);
}

TEST_F(RowListTest, MainEnterAndClickActivateTheirRows) {
    sendKey(m_window, GDK_KEY_Down);
    tapKey(m_window, GDK_KEY_KP_Enter);
    EXPECT_TRUE(m_activated.empty());
    tapKey(m_window, GDK_KEY_Return);
    EXPECT_EQ(m_activated, std::vector<std::size_t>{1});

    // Row 3 lies below the top padding and three rows.
    CellRect row = m_list->layout().cellRect(3);
    click(m_list->canvas(), row.x + 10, row.y - m_list->scrollPosition() + row.height / 2);
    EXPECT_EQ(m_tapped, std::vector<std::size_t>{3});
    EXPECT_EQ(m_list->focusedIndex(), 1u);
    // The top padding is no row.
    click(m_list->canvas(), 10, 3);
    EXPECT_EQ(m_tapped.size(), 1u);
}

TEST_F(RowListTest, RowHeightFollowsTheWidth) {
    EXPECT_DOUBLE_EQ(m_list->layout().cellHeight(), 80);
    for (int i = 0; i < 50; ++i) {
        sendKey(m_window, GDK_KEY_Down);
    }
    m_window.resize(300, 500);
    ASSERT_TRUE(pumpUntil([this] { return m_widths.back() < 400; }, 3000));
    pumpFor(50);
    EXPECT_DOUBLE_EQ(m_list->layout().cellHeight(), 120);
    EXPECT_DOUBLE_EQ(m_list->layout().contentHeight(), 6 + kLarge * 120.0 + 6);
    EXPECT_EQ(m_list->focusedIndex(), 50u);
    EXPECT_TRUE(focusInView());
}

Gtk::Scrollbar* scrollbarOf(Gtk::Box& list) {
    for (Gtk::Widget* child : list.get_children()) {
        if (auto* scrollbar = dynamic_cast<Gtk::Scrollbar*>(child)) {
            return scrollbar;
        }
    }
    return nullptr;
}

std::pair<int, int> sliderRange(Gtk::Scrollbar& scrollbar) {
    int start = 0;
    int end = 0;
    gtk_range_get_slider_range(GTK_RANGE(scrollbar.gobj()), &start, &end);
    return {start, end};
}

// Each new model moves and sizes the slider as a scrollbar of the same bounds has it, while the
// window is not laid out again: only the list itself is.
TEST_F(RowListTest, ScrollbarFollowsANewModelWithinTheList) {
    Gtk::Scrollbar* scrollbar = scrollbarOf(*m_list);
    ASSERT_NE(scrollbar, nullptr);
    Gtk::Scrollbar reference(Gtk::Adjustment::create(0, 0, 0), Gtk::ORIENTATION_VERTICAL);
    m_box.pack_start(reference, false, false);
    reference.show();
    pumpFor(50);
    int windowLayouts = 0;
    m_window.signal_size_allocate().connect([&](Gtk::Allocation&) { ++windowLayouts; });
    struct Case {
        std::size_t count;
        double scrollFraction;  // of the scrollable span
    };
    const Case cases[] = {{10, 0}, {kLarge, 0.5}, {40, 1}, {0, 0}, {5000, 0.25}, {kLarge, 1}};
    for (const Case& c : cases) {
        windowLayouts = 0;
        m_list->showNewList(c.count);
        auto adjustment = scrollbar->get_adjustment();
        m_list->setScrollPosition(c.scrollFraction *
                                  (adjustment->get_upper() - adjustment->get_page_size()));
        pumpFor(50);
        EXPECT_EQ(windowLayouts, 0) << c.count;
        reference.get_adjustment()->configure(
            adjustment->get_value(), adjustment->get_lower(), adjustment->get_upper(),
            adjustment->get_step_increment(), adjustment->get_page_increment(),
            adjustment->get_page_size());
        pumpFor(50);
        EXPECT_EQ(sliderRange(*scrollbar), sliderRange(reference))
            << c.count << " at " << c.scrollFraction;
    }
}

// A list on a page of a stack that is not shown yet, as on a screen whose results come later.
struct UnshownList {
    Gtk::Window window;
    Gtk::Stack stack;
    Gtk::Label placeholder{"nothing yet"};
    RowList list{channelRows};

    UnshownList() {
        list.setPainter([](const Cairo::RefPtr<Cairo::Context>& cr, std::size_t index, double width,
                           double height, const ItemState& state) {
            cr->set_source_rgb(static_cast<double>(index % 7) / 7, state.focus, 0.5);
            cr->rectangle(2, 2, width - 4, height - 4);
            cr->fill();
        });
        stack.add(placeholder, "placeholder");
        stack.add(list, "list");
        window.add(stack);
        window.set_default_size(700, 500);
        window.show_all();
        stack.set_visible_child("placeholder");
        pumpFor(100);
    }

    // What the list shows once it is shown with `count` rows.
    std::vector<unsigned char> shown(std::size_t count) {
        list.showNewList(count);
        stack.set_visible_child("list");
        pumpFor(100);
        Gtk::Widget& canvas = list.canvas();
        auto image = Cairo::ImageSurface::create(Cairo::FORMAT_ARGB32, canvas.get_allocated_width(),
                                                 canvas.get_allocated_height());
        gtk_widget_draw(canvas.gobj(), Cairo::Context::create(image)->cobj());
        image->flush();
        const unsigned char* data = image->get_data();
        return {data, data + image->get_stride() * image->get_height()};
    }
};

TEST(RowListFirstShowTest, ImagesMadeAheadShowTheSameRows) {
    ASSERT_TRUE(testing::startGtk());
    UnshownList plain;
    UnshownList prepared;
    prepared.list.prepareImages(prepared.stack.get_allocated_width(),
                                prepared.stack.get_allocated_height());
    pumpFor(200);
    const std::vector<unsigned char> expected = plain.shown(kLarge);
    ASSERT_TRUE(std::any_of(expected.begin(), expected.end(), [](unsigned char b) { return b; }));
    EXPECT_TRUE(prepared.shown(kLarge) == expected);
    // And again after being hidden, when the kept images are used again.
    for (UnshownList* shown : {&plain, &prepared}) {
        shown->stack.set_visible_child("placeholder");
        pumpFor(50);
    }
    EXPECT_TRUE(prepared.shown(40) == plain.shown(40));
}

}  // namespace
}  // namespace valdora::engine

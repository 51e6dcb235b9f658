// The virtualised tile grid: where focus goes at the edges, that the view follows it, that only
// visible tiles are painted for a large model, activation by Select and click, metrics that
// follow the width, that rows painted ahead of a step never show a stale look, and that the kept
// rows a scroll moves show, pixel for pixel, what painting every cell now would show.
#include "engine/tile_grid.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "tests/support/gtk_test_env.h"
#include "tests/support/virtual_list_events.h"

namespace valdora::engine {
namespace {

using testing::click;
using testing::pumpUntil;
using testing::sendButton;
using testing::sendKey;
using testing::tapKey;

constexpr std::size_t kLarge = 300000;
using Range = std::pair<std::size_t, std::size_t>;

// Runs the main loop until the focus highlight has faded and nothing is left ready to run (rows
// painted ahead, a queued draw), however long a loaded machine takes for it.
bool settle(const VirtualView& view) {
    return pumpUntil([&] { return !view.fading() && !g_main_context_pending(nullptr); }, 20000);
}

// Shows the grid in an 800 x 600 window with the keyboard focus on its items. The focused look
// needs the keyboard focus, which only an active window gives; without a window manager a window
// is active only while the pointer happens to be over it.
void showFocused(Gtk::Window& window, TileGrid& grid) {
    window.set_default_size(800, 600);
    window.add(grid);
    window.show_all();
    testing::activate(window);
    grid.focusItems();
}

// Ten items in rows of four (0-3, 4-7, 8-9), rows 100 px high; a view of 250 px pages by 2 rows.
VirtualLayout smallLayout(std::size_t count = 10) {
    VirtualLayout layout;
    CollectionMetrics metrics;
    metrics.columns = 4;
    metrics.cellHeight = 100;
    layout.update(count, 400, metrics);
    return layout;
}

TEST(VirtualLayoutTest, MovesStayInsideOrLeaveAtTheEdges) {
    struct Case {
        std::size_t from;
        KeyAction action;
        std::optional<std::size_t> expected;  // nothing: the key leaves the grid
    };
    const Case cases[] = {
        {0, KeyAction::Left, std::nullopt},
        {0, KeyAction::Up, std::nullopt},
        {1, KeyAction::Left, 0},
        {3, KeyAction::Right, std::nullopt},
        {8, KeyAction::Right, 9},
        {9, KeyAction::Right, std::nullopt},
        {5, KeyAction::Down, 9},
        {7, KeyAction::Down, 9},  // below the short last row: its last item
        {9, KeyAction::Down, std::nullopt},
        {6, KeyAction::Up, 2},
        {1, KeyAction::PageDown, 9},
        {9, KeyAction::PageDown, 9},
        {2, KeyAction::PageUp, 2},
        {9, KeyAction::PageUp, 1},
        {5, KeyAction::Home, 0},
        {5, KeyAction::End, 9},
        {5, KeyAction::Select, std::nullopt},
    };
    VirtualLayout layout = smallLayout();
    for (const Case& c : cases) {
        EXPECT_EQ(layout.move(c.from, c.action, 250), c.expected)
            << "from " << c.from << " action " << static_cast<int>(c.action);
    }
    EXPECT_EQ(smallLayout(0).move(0, KeyAction::Down, 250), std::nullopt);
}

TEST(VirtualLayoutTest, GeometryAtPaddingSpacingAndRowBoundaries) {
    VirtualLayout layout;
    CollectionMetrics metrics;
    metrics.columns = 3;
    metrics.paddingX = 10;
    metrics.paddingY = 20;
    metrics.spacing = 10;
    metrics.aspectRatio = 0.5;
    layout.update(7, 328, metrics);  // cells 96 x 192, rows at 20, 222, 424
    EXPECT_DOUBLE_EQ(layout.cellWidth(), 96);
    EXPECT_DOUBLE_EQ(layout.cellHeight(), 192);
    EXPECT_DOUBLE_EQ(layout.contentHeight(), 20 + 3 * 192 + 2 * 10 + 20);

    // A band ending where the second row starts shows only the first row.
    EXPECT_EQ(layout.visibleRange(0, 222), Range(0, 3));
    EXPECT_EQ(layout.visibleRange(0, 223), Range(0, 6));
    // A band starting where the first row ends leaves it out; the short last row ends the range.
    EXPECT_EQ(layout.visibleRange(212, 300), Range(3, 7));
    EXPECT_EQ(layout.visibleRange(5000, 300), Range(0, 0));

    EXPECT_EQ(layout.indexAt(10 + 48, 20 + 5), 0u);
    EXPECT_EQ(layout.indexAt(10 + 96 + 5, 30), VirtualLayout::npos);        // spacing
    EXPECT_EQ(layout.indexAt(5, 30), VirtualLayout::npos);                  // padding
    EXPECT_EQ(layout.indexAt(10 + 106 + 5, 424 + 5), VirtualLayout::npos);  // empty cell
    EXPECT_EQ(layout.indexAt(15, 424 + 5), 6u);

    // The last row brings the bottom padding into view, the first row the top padding.
    EXPECT_DOUBLE_EQ(layout.scrollToShow(6, 0, 300), layout.contentHeight() - 300);
    EXPECT_DOUBLE_EQ(layout.scrollToShow(0, 150, 300), 0);
    EXPECT_DOUBLE_EQ(layout.scrollToShow(4, 0, 300), 222 + 192 - 300);
    EXPECT_DOUBLE_EQ(layout.scrollToShow(4, 230, 300), 222);

    // No width yet: nothing is visible or hit, and nothing divides by zero.
    layout.update(7, 0, metrics);
    EXPECT_EQ(layout.visibleRange(0, 300), Range(0, 0));
    EXPECT_EQ(layout.indexAt(1, 1), VirtualLayout::npos);
}

// A poster-like grid: two columns below 500 px, else four.
CollectionMetrics posterMetrics(double width) {
    CollectionMetrics metrics;
    metrics.columns = width < 500 ? 2 : 4;
    metrics.paddingX = metrics.paddingY = 12;
    metrics.spacing = 12;
    metrics.aspectRatio = 0.67;
    return metrics;
}

class TileGridTest : public ::testing::Test {
protected:
    // GTK starts before the fixture's window is made.
    static void SetUpTestSuite() { ASSERT_TRUE(testing::startGtk()); }

    void SetUp() override {
        m_grid = std::make_unique<TileGrid>([this](double width) {
            m_widths.push_back(width);
            return posterMetrics(width);
        });
        m_grid->setPainter([this](const Cairo::RefPtr<Cairo::Context>& cr, std::size_t index,
                                  double width, double height, const ItemState& state) {
            m_painted.push_back(index);
            if (state.selected) {
                m_paintedSelected.insert(index);
            }
            cr->rectangle(0, 0, width, height);
            cr->set_source_rgb(0.12, 0.16, 0.23);
            cr->fill();
        });
        m_grid->signal_activated().connect([this](std::size_t i) { m_activated.push_back(i); });
        m_grid->signal_tapped().connect([this](std::size_t i) { m_tapped.push_back(i); });
        m_grid->signal_visible_changed().connect([this](std::size_t first, std::size_t last) {
            m_reported = {first, last};
        });
        m_grid->setItemCount(kLarge);
        m_box.pack_start(m_before, false, false);
        m_box.pack_start(*m_grid, true, true);
        m_window.add(m_box);
        m_window.set_default_size(800, 600);
        m_window.show_all();
        m_grid->focusItems();
        ASSERT_TRUE(pumpUntil([this] { return !m_painted.empty(); }, 5000));
    }

    // Every visible tile painted again and nothing else: the painted indices.
    std::set<std::size_t> repaint() {
        EXPECT_TRUE(settle(*m_grid));
        m_painted.clear();
        m_grid->redrawAll();
        pumpUntil([this] { return !m_painted.empty(); }, 3000);
        return {m_painted.begin(), m_painted.end()};
    }

    bool focusInView() const {
        CellRect cell = m_grid->layout().cellRect(m_grid->focusedIndex());
        double top = m_grid->scrollPosition();
        return cell.y >= top && cell.y + cell.height <= top + m_grid->viewHeight();
    }

    Gtk::Window m_window;
    Gtk::Box m_box{Gtk::ORIENTATION_HORIZONTAL};
    Gtk::Button m_before{"before"};
    std::unique_ptr<TileGrid> m_grid;
    std::vector<double> m_widths;
    std::vector<std::size_t> m_painted;
    std::set<std::size_t> m_paintedSelected;
    std::vector<std::size_t> m_activated;
    std::vector<std::size_t> m_tapped;
    std::pair<std::size_t, std::size_t> m_reported{0, 0};
};

TEST_F(TileGridTest, OnlyVisibleTilesArePaintedForALargeModel) {
    auto [first, last] = m_grid->visibleRange();
    ASSERT_LT(first, last);
    EXPECT_LT(last - first, 40u);
    EXPECT_EQ(m_reported, m_grid->visibleRange());

    std::set<std::size_t> painted = repaint();
    ASSERT_FALSE(painted.empty());
    EXPECT_EQ(*painted.begin(), first);
    EXPECT_EQ(*painted.rbegin(), last - 1);
    EXPECT_LE(painted.size(), last - first);

    sendKey(m_window, GDK_KEY_End);
    painted = repaint();
    ASSERT_FALSE(painted.empty());
    EXPECT_EQ(*painted.rbegin(), kLarge - 1);
    EXPECT_GE(*painted.begin(), kLarge - 40);
    EXPECT_EQ(m_reported, m_grid->visibleRange());
}

TEST_F(TileGridTest, ArrowsAndPageKeysMoveTheFocusAndTheViewFollows) {
    const std::size_t columns = m_grid->layout().columns();
    ASSERT_EQ(columns, 4u);
    sendKey(m_window, GDK_KEY_Right);
    sendKey(m_window, GDK_KEY_Down);
    EXPECT_EQ(m_grid->focusedIndex(), 1 + columns);

    const std::size_t page = m_grid->layout().rowsPerPage(m_grid->viewHeight());
    for (int step = 1; step <= 5; ++step) {
        sendKey(m_window, GDK_KEY_Page_Down);
        EXPECT_EQ(m_grid->focusedIndex(), 1 + columns * (1 + page * step));
        EXPECT_TRUE(focusInView()) << "after page step " << step;
    }
    sendKey(m_window, GDK_KEY_Page_Up);
    EXPECT_EQ(m_grid->focusedIndex(), 1 + columns * (1 + page * 4));
    EXPECT_TRUE(focusInView());

    sendKey(m_window, GDK_KEY_End);
    EXPECT_EQ(m_grid->focusedIndex(), kLarge - 1);
    EXPECT_DOUBLE_EQ(m_grid->scrollPosition(),
                     m_grid->layout().contentHeight() - m_grid->viewHeight());
    sendKey(m_window, GDK_KEY_Page_Down);
    sendKey(m_window, GDK_KEY_Down);
    EXPECT_EQ(m_grid->focusedIndex(), kLarge - 1);

    sendKey(m_window, GDK_KEY_Home);
    EXPECT_EQ(m_grid->focusedIndex(), 0u);
    EXPECT_DOUBLE_EQ(m_grid->scrollPosition(), 0);
    sendKey(m_window, GDK_KEY_Up);
    EXPECT_EQ(m_grid->focusedIndex(), 0u);
    EXPECT_TRUE(m_grid->canvas().has_focus() || m_window.get_focus() == &m_grid->canvas());

    // Left in the first column is left to the window, which moves the focus to the neighbour.
    sendKey(m_window, GDK_KEY_Left);
    EXPECT_EQ(m_grid->focusedIndex(), 0u);
    EXPECT_EQ(m_window.get_focus(), &m_before);
}

TEST_F(TileGridTest, SelectActsOnTheFirstKeyDownOnly) {
    struct Step {
        guint keyval;
        bool press;
    };
    struct Case {
        std::string name;
        std::vector<Step> steps;
        std::size_t activations;
    };
    const Case cases[] = {
        {"return pressed and released", {{GDK_KEY_Return, true}, {GDK_KEY_Return, false}}, 1},
        {"return held: repeats do nothing",
         {{GDK_KEY_Return, true},
          {GDK_KEY_Return, true},
          {GDK_KEY_Return, true},
          {GDK_KEY_Return, false}},
         1},
        {"release alone", {{GDK_KEY_Return, false}}, 0},
        {"keypad enter", {{GDK_KEY_KP_Enter, true}, {GDK_KEY_KP_Enter, false}}, 0},
        {"select key", {{GDK_KEY_Select, true}, {GDK_KEY_Select, false}}, 1},
    };
    sendKey(m_window, GDK_KEY_Right);
    for (const Case& c : cases) {
        m_activated.clear();
        for (const Step& step : c.steps) {
            sendKey(m_window, step.keyval, step.press);
        }
        EXPECT_EQ(m_activated.size(), c.activations) << c.name;
        for (std::size_t index : m_activated) {
            EXPECT_EQ(index, 1u) << c.name;
        }
    }
}

TEST_F(TileGridTest, KeyHookSeesKeyUpsAndCanTakeKeysFirst) {
    std::vector<KeyPhase> phases;
    m_grid->setKeyHook([&](std::size_t index, const KeyInput& key) {
        EXPECT_EQ(index, 0u);
        if (key.action == KeyAction::Select) {
            phases.push_back(key.phase);
        }
        return key.action == KeyAction::Down;
    });
    tapKey(m_window, GDK_KEY_Return);
    sendKey(m_window, GDK_KEY_Down);
    EXPECT_EQ(phases, (std::vector<KeyPhase>{KeyPhase::Down, KeyPhase::Up}));
    EXPECT_EQ(m_activated, std::vector<std::size_t>{0});
    EXPECT_EQ(m_grid->focusedIndex(), 0u);
}

TEST_F(TileGridTest, ClickTapsTheTileUnderThePointerAndLeavesTheFocus) {
    sendKey(m_window, GDK_KEY_Page_Down);
    const std::size_t focused = m_grid->focusedIndex();
    const double top = m_grid->scrollPosition();
    auto centre = [&](std::size_t index) {
        CellRect cell = m_grid->layout().cellRect(index);
        return std::make_pair(cell.x + cell.width / 2, cell.y - top + cell.height / 2);
    };
    auto [x, y] = centre(focused + 1);
    click(m_grid->canvas(), x, y);
    EXPECT_EQ(m_tapped, std::vector<std::size_t>{focused + 1});
    EXPECT_EQ(m_grid->focusedIndex(), focused);

    // Pressed on one tile and released on another, or on the padding: no tap.
    m_tapped.clear();
    auto [x2, y2] = centre(focused + 2);
    sendButton(m_grid->canvas(), x, y, true);
    sendButton(m_grid->canvas(), x2, y2, false);
    click(m_grid->canvas(), 4, 4);
    EXPECT_TRUE(m_tapped.empty());
}

TEST_F(TileGridTest, SelectionIsKeptApartFromTheFocus) {
    m_grid->setSelectedIndex(2);
    repaint();
    EXPECT_EQ(m_paintedSelected, std::set<std::size_t>{2});
    EXPECT_EQ(m_grid->focusedIndex(), 0u);

    // A model that shrinks keeps the focus on an item that exists and drops a lost selection.
    sendKey(m_window, GDK_KEY_End);
    m_grid->setSelectedIndex(kLarge - 5);
    m_grid->setItemCount(10);
    EXPECT_EQ(m_grid->focusedIndex(), 9u);
    EXPECT_EQ(m_grid->selectedIndex(), VirtualView::npos);
    EXPECT_TRUE(focusInView());
    std::set<std::size_t> painted = repaint();
    ASSERT_FALSE(painted.empty());
    EXPECT_LT(*painted.rbegin(), 10u);
}

TEST_F(TileGridTest, ANewListStartsAtItsTopWhileANewCountKeepsThePlace) {
    sendKey(m_window, GDK_KEY_End);
    m_grid->setSelectedIndex(kLarge - 2);
    const std::size_t focused = m_grid->focusedIndex();
    const double scrolled = m_grid->scrollPosition();
    ASSERT_GT(scrolled, 0);

    // The same list grown: focus, selection and scroll stay.
    m_grid->setItemCount(kLarge + 10);
    EXPECT_EQ(m_grid->focusedIndex(), focused);
    EXPECT_EQ(m_grid->selectedIndex(), kLarge - 2);
    EXPECT_EQ(m_grid->scrollPosition(), scrolled);

    // Another list, even of the same size: back to its top.
    m_grid->showNewList(kLarge + 10);
    EXPECT_EQ(m_grid->focusedIndex(), 0u);
    EXPECT_EQ(m_grid->selectedIndex(), VirtualView::npos);
    EXPECT_EQ(m_grid->scrollPosition(), 0.0);
    std::set<std::size_t> painted = repaint();
    ASSERT_FALSE(painted.empty());
    EXPECT_EQ(*painted.begin(), 0u);
}

TEST_F(TileGridTest, ResizeAsksTheMetricsForTheNewWidth) {
    ASSERT_FALSE(m_widths.empty());
    EXPECT_GT(m_widths.back(), 500);
    EXPECT_EQ(m_grid->layout().columns(), 4);
    for (int i = 0; i < 200; ++i) {
        sendKey(m_window, GDK_KEY_Down);
    }
    const std::size_t focused = m_grid->focusedIndex();

    m_window.resize(420, 600);
    ASSERT_TRUE(pumpUntil([this] { return m_widths.back() < 500; }, 3000));
    ASSERT_TRUE(settle(*m_grid));
    EXPECT_EQ(m_grid->layout().columns(), 2);
    EXPECT_EQ(m_grid->focusedIndex(), focused);
    EXPECT_TRUE(focusInView());
    EXPECT_DOUBLE_EQ(m_grid->layout().cellHeight(), m_grid->layout().cellWidth() / 0.67);
}

// The rows painted ahead in idle time: bounded to about a page beyond the view, and what they show
// once in view is what a live paint shows (a changed tile, the focused tile).
TEST(TileGridPaintAheadTest, RowsPaintedAheadStayBoundedAndNeverShowAStaleLook) {
    ASSERT_TRUE(testing::startGtk());
    std::map<std::size_t, int> version;  // a tile's look; bumped when "its image arrives"
    std::vector<std::size_t> painted;
    TileGrid grid(posterMetrics);
    grid.setPainter([&](const Cairo::RefPtr<Cairo::Context>& cr, std::size_t index, double width,
                        double height, const ItemState& state) {
        painted.push_back(index);
        if (state.focused) {
            cr->set_source_rgb(1, 0.76, 0.03);
        } else if (version[index] > 0) {
            cr->set_source_rgb(0, 0.8, 0);
        } else {
            cr->set_source_rgb(0.2, 0.2, 0.2);
        }
        cr->rectangle(0, 0, width, height);
        cr->fill();
    });
    grid.setItemCount(kLarge);
    grid.setPaintAhead(true);
    Gtk::Window window;
    showFocused(window, grid);
    ASSERT_TRUE(pumpUntil([&] { return !painted.empty(); }, 5000));
    ASSERT_TRUE(settle(grid));

    const std::size_t columns = grid.layout().columns();
    const std::size_t page = grid.layout().rowsPerPage(grid.viewHeight());
    const std::size_t bound = (grid.visibleRange().second / columns + page + 2) * columns;
    ASSERT_FALSE(painted.empty());
    EXPECT_LT(*std::max_element(painted.begin(), painted.end()), bound);

    // The colour at the centre of a tile as the window shows it now.
    auto colourAt = [&](std::size_t index) {
        const int w = grid.canvas().get_allocated_width();
        const int h = grid.canvas().get_allocated_height();
        auto surface = Cairo::ImageSurface::create(Cairo::FORMAT_ARGB32, w, h);
        gtk_widget_draw(grid.canvas().gobj(), Cairo::Context::create(surface)->cobj());
        surface->flush();
        CellRect cell = grid.layout().cellRect(index);
        const int x = static_cast<int>(cell.x + cell.width / 2);
        const int y = static_cast<int>(cell.y - grid.scrollPosition() + cell.height / 2);
        EXPECT_TRUE(x >= 0 && x < w && y >= 0 && y < h) << "tile " << index << " not in view";
        const unsigned char* pixel = surface->get_data() + y * surface->get_stride() + x * 4;
        return std::array<int, 3>{pixel[2], pixel[1], pixel[0]};
    };
    auto near = [](std::array<int, 3> actual, std::array<int, 3> expected) {
        for (std::size_t i = 0; i < 3; ++i) {
            if (std::abs(actual[i] - expected[i]) > 2) {
                return ::testing::AssertionFailure()
                       << actual[0] << "," << actual[1] << "," << actual[2];
            }
        }
        return ::testing::AssertionSuccess();
    };
    const std::array<int, 3> kGrey{51, 51, 51}, kGreen{0, 204, 0}, kAmber{255, 194, 8};

    // A tile below the view changes while its row is cached; the steps must show the change.
    const std::size_t changed = grid.visibleRange().second + columns + 1;
    version[changed] = 1;
    grid.redrawItem(changed);
    auto centreShown = [&](std::size_t index) {
        CellRect cell = grid.layout().cellRect(index);
        double centre = cell.y + cell.height / 2 - grid.scrollPosition();
        return centre >= 0 && centre < grid.viewHeight();
    };
    for (int step = 0; step < 5 && !centreShown(changed); ++step) {
        sendKey(window, GDK_KEY_Page_Down);
        ASSERT_TRUE(settle(grid));
    }
    ASSERT_TRUE(centreShown(changed));
    EXPECT_TRUE(near(colourAt(changed), kGreen));
    EXPECT_TRUE(near(colourAt(grid.focusedIndex()), kAmber));
    const std::size_t plain = grid.focusedIndex() == changed + 1 ? changed + 2 : changed + 1;
    EXPECT_TRUE(near(colourAt(plain), kGrey));

    // A change of every tile at once, then a step back: nothing painted before shows.
    for (std::size_t i = 0; i < bound; ++i) {
        version[i] = 1;
    }
    grid.redrawAll();
    ASSERT_TRUE(settle(grid));
    sendKey(window, GDK_KEY_Page_Up);
    ASSERT_TRUE(settle(grid));
    EXPECT_TRUE(near(colourAt(grid.focusedIndex() + 1), kGreen));
}

// A tile still fading out when the focus moves on again is drawn once more, in its plain look:
// nothing else would take its highlight off the window.
TEST(TileGridFocusFadeTest, ATileLeftWhileFadingOutIsDrawnAgain) {
    ASSERT_TRUE(testing::startGtk());
    std::vector<std::pair<std::size_t, ItemState>> painted;
    TileGrid grid(posterMetrics);
    grid.setPainter([&](const Cairo::RefPtr<Cairo::Context>& cr, std::size_t index, double width,
                        double height, const ItemState& state) {
        painted.emplace_back(index, state);
        cr->rectangle(0, 0, width, height);
        cr->set_source_rgb(0.2, 0.2, 0.2);
        cr->fill();
    });
    grid.setItemCount(kLarge);
    // The parts of the window that the canvas draws, before the grid draws into them.
    std::vector<Gdk::Rectangle> drawn;
    grid.canvas().signal_draw().connect(
        [&](const Cairo::RefPtr<Cairo::Context>& cr) {
            cairo_rectangle_list_t* clip = cairo_copy_clip_rectangle_list(cr->cobj());
            for (int i = 0; clip->status == CAIRO_STATUS_SUCCESS && i < clip->num_rectangles; ++i) {
                const cairo_rectangle_t& r = clip->rectangles[i];
                drawn.emplace_back(static_cast<int>(r.x), static_cast<int>(r.y),
                                   static_cast<int>(r.width), static_cast<int>(r.height));
            }
            cairo_rectangle_list_destroy(clip);
            return false;
        },
        false);
    Gtk::Window window;
    showFocused(window, grid);
    // Waits until `index` has been painted in the state that `shown` accepts.
    auto paintedAs = [&](std::size_t index, const std::function<bool(const ItemState&)>& shown) {
        return pumpUntil(
            [&] {
                return std::any_of(painted.begin(), painted.end(), [&](const auto& cell) {
                    return cell.first == index && shown(cell.second);
                });
            },
            20000);
    };
    auto fadedIn = [](const ItemState& state) { return state.focused && state.focus == 1; };
    auto fadingOut = [](const ItemState& state) { return !state.focused && state.focus > 0; };
    auto drawnAgain = [&](std::size_t index) {
        CellRect cell = grid.layout().cellRect(index);
        const int x = static_cast<int>(cell.x + cell.width / 2);
        const int y = static_cast<int>(cell.y + cell.height / 2 - grid.scrollPosition());
        return std::any_of(drawn.begin(), drawn.end(), [&](const Gdk::Rectangle& area) {
            return x >= area.get_x() && x < area.get_x() + area.get_width() && y >= area.get_y() &&
                   y < area.get_y() + area.get_height();
        });
    };
    ASSERT_TRUE(paintedAs(0, fadedIn));

    // The second move comes while the first tile still shows its highlight fading out.
    sendKey(window, GDK_KEY_Right);
    ASSERT_TRUE(paintedAs(0, fadingOut));
    drawn.clear();
    sendKey(window, GDK_KEY_Right);
    ASSERT_TRUE(paintedAs(2, fadedIn));
    ASSERT_TRUE(settle(grid));
    EXPECT_TRUE(drawnAgain(0));
    EXPECT_TRUE(drawnAgain(1));
}

// The grid as it draws itself after each step, against every visible cell painted straight into
// an empty image in its state of the moment: equal to the last pixel. Cells start on fractional
// pixels, and touch each other where the spacing is 0, so their shared edge pixels blend.
TEST(TileGridKeptRowsTest, EachStepShowsWhatPaintingEveryCellNowShows) {
    ASSERT_TRUE(testing::startGtk());
    struct Case {
        std::string name;
        double spacing;
        bool paintAhead;
    };
    const Case cases[] = {
        {"apart, painted when in view", 12, false},
        {"apart, painted ahead", 12, true},
        {"touching, painted when in view", 0, false},
        {"touching, painted ahead", 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::map<std::size_t, int> version;
        auto painter = [&](const Cairo::RefPtr<Cairo::Context>& cr, std::size_t index, double width,
                           double height, const ItemState& state) {
            cr->set_source_rgb((index * 53 % 256) / 255.0, (index * 97 % 256) / 255.0,
                               version[index] > 0 ? 0.9 : 0.3);
            cr->paint();
            cr->arc(width / 2, height / 2, width / 3, 0, 2 * M_PI);
            cr->set_source_rgba(1, 1, 1, state.selected ? 0.8 : 0.3);
            cr->fill();
            if (state.focus > 0) {
                cr->rectangle(1.5, 1.5, width - 3, height - 3);
                cr->set_line_width(1 + 2 * state.focus);
                cr->set_source_rgba(1, 0.76, 0.03, state.focused ? 1 : 0.5);
                cr->stroke();
            }
        };
        TileGrid grid([&](double) {
            CollectionMetrics metrics;
            metrics.columns = 3;
            metrics.paddingX = 7.3;
            metrics.paddingY = 5;
            metrics.spacing = c.spacing;
            metrics.aspectRatio = 0.7;
            return metrics;
        });
        grid.setPainter(painter);
        grid.setItemCount(kLarge);
        grid.setPaintAhead(c.paintAhead);
        Gtk::Window window;
        window.set_default_size(640, 480);
        window.add(grid);
        window.show_all();
        testing::activate(window);
        grid.focusItems();
        ASSERT_TRUE(pumpUntil([&] { return grid.visibleRange().second > 0; }, 5000));
        ASSERT_TRUE(settle(grid));

        // Painted straight, the focus shows faded in by `fade`, and `previous` faded out by as
        // much.
        auto drawn = [&](bool straight, std::size_t previous, double fade) {
            const int w = grid.canvas().get_allocated_width();
            const int h = grid.canvas().get_allocated_height();
            auto surface = Cairo::ImageSurface::create(Cairo::FORMAT_ARGB32, w, h);
            auto cr = Cairo::Context::create(surface);
            if (!straight) {
                gtk_widget_draw(grid.canvas().gobj(), cr->cobj());
                surface->flush();
                return surface;
            }
            const bool hasFocus = grid.canvas().has_focus();
            auto [first, last] = grid.visibleRange();
            const std::size_t columns = grid.layout().columns();
            for (std::size_t i = first; i < last; ++i) {
                CellRect cell = grid.layout().cellRect(i);
                double y = std::round(grid.layout().cellRect(i / columns * columns).y -
                                      grid.scrollPosition());
                const bool focused = i == grid.focusedIndex() && hasFocus;
                const double strength =
                    focused ? fade : (hasFocus && i == previous ? 1 - fade : 0.0);
                cr->save();
                cr->translate(cell.x, y);
                cr->rectangle(0, 0, cell.width, cell.height);
                cr->clip();
                painter(cr, i, cell.width, cell.height,
                        {focused, i == grid.selectedIndex(), strength});
                cr->restore();
            }
            surface->flush();
            return surface;
        };
        auto same = [&](const std::string& step, std::size_t previous = TileGrid::npos,
                        double fade = 1) {
            auto shown = drawn(false, previous, fade);
            auto expected = drawn(true, previous, fade);
            const int stride = shown->get_stride();
            for (int y = 0; y < shown->get_height(); ++y) {
                for (int x = 0; x < shown->get_width(); ++x) {
                    const unsigned char* a = shown->get_data() + y * stride + x * 4;
                    const unsigned char* b = expected->get_data() + y * stride + x * 4;
                    // Where touching rows overlap on one pixel, their layers blend in another
                    // order, which 8-bit arithmetic may round one level apart.
                    if (!std::equal(a, a + 4, b,
                                    [](int p, int q) { return std::abs(p - q) <= 1; })) {
                        ADD_FAILURE() << step << ": pixel " << x << "," << y << " is " << int(a[2])
                                      << "," << int(a[1]) << "," << int(a[0]) << "," << int(a[3])
                                      << ", painted straight " << int(b[2]) << "," << int(b[1])
                                      << "," << int(b[0]) << "," << int(b[3]);
                        return;
                    }
                }
            }
        };
        ASSERT_TRUE(grid.canvas().has_focus());
        same("first paint");
        const struct {
            const char* name;
            guint key;
        } steps[] = {{"down", GDK_KEY_Down},           {"right", GDK_KEY_Right},
                     {"page down", GDK_KEY_Page_Down}, {"page down", GDK_KEY_Page_Down},
                     {"down", GDK_KEY_Down},           {"page up", GDK_KEY_Page_Up}};
        for (const auto& step : steps) {
            sendKey(window, step.key);
            ASSERT_TRUE(settle(grid));
            same(step.name);
        }
        // The neighbour of the focused tile chosen, then the tile on the other side changed.
        const std::size_t focused = grid.focusedIndex();
        grid.setSelectedIndex(focused + 1);
        ASSERT_TRUE(settle(grid));
        same("selected beside the focus");
        version[focused - 1] = 1;
        grid.redrawItem(focused - 1);
        ASSERT_TRUE(settle(grid));
        same("a changed tile");
        // The first draw of page steps, before the fade moves on: one against the direction of
        // travel, then one along it, whose live cells may have been painted ahead.
        for (const char* step :
             {"first draw of a page step back", "first draw of a page step on"}) {
            const std::size_t previous = grid.focusedIndex();
            sendKey(window, GDK_KEY_Page_Down);
            same(step, previous, 0);
            ASSERT_TRUE(settle(grid));
        }
    }
}

}  // namespace
}  // namespace valdora::engine

// The multi-view in a window under Xvfb with four local clips made by ffmpeg: the restored slots
// draw video (read back from the window), a tile chosen by key and then by pointer becomes the
// only one heard, the picker fills a slot, and closing releases every libmpv instance.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/core/ui/valdora_app.h"
#include "app/media/download_engine.h"
#include "app/multiview/multi_view_rules.h"
#include "app/multiview/multi_view_state.h"
#include "app/multiview/ui/channel_picker_panel.h"
#include "app/multiview/ui/mpv_slot_player.h"
#include "app/multiview/ui/multi_view_screen.h"
#include "app/widgets/app_host.h"
#include "engine/navigator.h"
#include "engine/plugin_services.h"
#include "engine/view.h"
#include "platform/files.h"
#include "platform/settings_store.h"
#include "platform/task.h"
#include "plugins/video_output/video_output_plugin.h"
#include "tests/support/gtk_test_env.h"
#include "tests/support/test_env.h"

namespace valdora::multiview {
namespace {

using catalogue::ChannelRecord;
using catalogue::Field;
using testing::pumpFor;
using testing::pumpUntil;

// The spread of colours in a region of the window: a tile on its plain background reads low,
// a test pattern high.
struct Region {
    long sum = 0;
    int distinct = 0;
};

Region readRegion(Gtk::Window& window, const Gtk::Widget& widget) {
    int x = 0, y = 0;
    const_cast<Gtk::Widget&>(widget).translate_coordinates(window, 0, 0, x, y);
    const int w = widget.get_allocated_width(), h = widget.get_allocated_height();
    Region region;
    if (w < 8 || h < 8) {
        return region;
    }
    auto image = Glib::wrap(gdk_pixbuf_get_from_window(window.get_window()->gobj(), x + w / 4,
                                                       y + h / 4, w / 2, h / 2));
    if (!image) {
        return region;
    }
    std::vector<int> seen;
    for (int py = 0; py < image->get_height(); py += 4) {
        for (int px = 0; px < image->get_width(); px += 4) {
            const guint8* p =
                image->get_pixels() + py * image->get_rowstride() + px * image->get_n_channels();
            const int colour = (p[0] >> 5) << 6 | (p[1] >> 5) << 3 | (p[2] >> 5);
            region.sum += p[0] * 3 + p[1] * 5 + p[2] * 7;
            if (std::find(seen.begin(), seen.end(), colour) == seen.end()) {
                seen.push_back(colour);
            }
        }
    }
    region.distinct = static_cast<int>(seen.size());
    return region;
}

// A click through the X server (XTest), at a share of the widget's area.
void realClick(Gtk::Widget& widget, double shareX, double shareY) {
    ASSERT_TRUE(pumpUntil(
        [&] { return widget.get_mapped() && widget.get_allocation().get_x() >= 0; }, 3000))
        << "nothing to click";
    int x = 0, y = 0;
    widget.get_window()->get_origin(x, y);
    // A widget with a window of its own starts at its window's origin.
    const Gtk::Allocation a = widget.get_allocation();
    const int px =
        x + (widget.get_has_window() ? 0 : a.get_x()) + static_cast<int>(a.get_width() * shareX);
    const int py =
        y + (widget.get_has_window() ? 0 : a.get_y()) + static_cast<int>(a.get_height() * shareY);
    const std::string command =
        "xdotool mousemove --sync " + std::to_string(px) + " " + std::to_string(py) + " click 1";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
}

// A primary-button drag through the X server from one share of the widget's area to another,
// in small steps as a hand moves.
void realDrag(Gtk::Widget& widget, double fromX, double fromY, double toX, double toY) {
    int x = 0, y = 0;
    widget.get_window()->get_origin(x, y);
    const Gtk::Allocation a = widget.get_allocation();
    auto at = [&](double shareX, double shareY) {
        const int px = x + (widget.get_has_window() ? 0 : a.get_x()) +
                       static_cast<int>(a.get_width() * shareX);
        const int py = y + (widget.get_has_window() ? 0 : a.get_y()) +
                       static_cast<int>(a.get_height() * shareY);
        return std::to_string(px) + " " + std::to_string(py);
    };
    std::string command = "xdotool mousemove --sync " + at(fromX, fromY) + " mousedown 1";
    for (int step = 1; step <= 8; ++step) {
        const double t = step / 8.0;
        command += " sleep 0.03 mousemove --sync " +
                   at(fromX + (toX - fromX) * t, fromY + (toY - fromY) * t);
    }
    command += " sleep 0.05 mouseup 1";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
}

double volumeOf(SlotPlayer* player) {
    if (!player) {
        return -1;
    }
    auto text = player->propertyText("volume");
    if (!platform::runUntilDone(text, 2000)) {
        return -1;
    }
    try {
        return std::stod(text.result());
    } catch (...) {
        return -1;
    }
}

// What the tile's frame paints over the video view's area when drawn alone: the share of the
// area's pixels, away from its rounded corners, that the frame covers at all.
double frameOverPicture(Gtk::Widget& frame, Gtk::Widget& video) {
    constexpr int kCorner = 12;
    int vx = 0, vy = 0;
    video.translate_coordinates(frame, 0, 0, vx, vy);
    const int vw = video.get_allocated_width(), vh = video.get_allocated_height();
    auto surface = Cairo::ImageSurface::create(Cairo::FORMAT_ARGB32, frame.get_allocated_width(),
                                               frame.get_allocated_height());
    {
        auto cr = Cairo::Context::create(surface);
        gtk_widget_draw(frame.gobj(), cr->cobj());
    }
    surface->flush();
    long covered = 0, counted = 0;
    for (int y = vy; y < vy + vh; ++y) {
        for (int x = vx; x < vx + vw; ++x) {
            const bool corner = (x < vx + kCorner || x >= vx + vw - kCorner) &&
                                (y < vy + kCorner || y >= vy + vh - kCorner);
            if (corner || x < 0 || y < 0 || x >= surface->get_width() ||
                y >= surface->get_height()) {
                continue;
            }
            const unsigned char alpha = surface->get_data()[y * surface->get_stride() + x * 4 + 3];
            covered += alpha != 0;
            ++counted;
        }
    }
    return counted ? static_cast<double>(covered) / static_cast<double>(counted) : 1.0;
}

// The CSS background colour of a widget in its current state.
Gdk::RGBA backgroundOf(Gtk::Widget& widget) {
    GdkRGBA* color = nullptr;
    auto context = widget.get_style_context();
    gtk_style_context_get(context->gobj(), gtk_style_context_get_state(context->gobj()),
                          "background-color", &color, nullptr);
    Gdk::RGBA result(color, true);
    gdk_rgba_free(color);
    return result;
}

class MultiViewWindow : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        if (!testing::startGtk()) {
            return;
        }
        // The clips are downloaded files: the only local files a player opens.
        const std::string downloads = testing::makeTempDir("clips");
        media::setDownloadsDirLookup([downloads] { return downloads; });
        const std::string dir = media::downloadFolder();
        ASSERT_TRUE(platform::files::ensureDir(dir));
        // Moving patterns, each in its own colours.
        const char* patterns[] = {"testsrc", "testsrc2", "testsrc,hue=h=120", "testsrc2,negate",
                                  "testsrc,hue=h=240"};
        clips = new std::vector<std::string>();
        for (int i = 0; i < 5; ++i) {
            std::string file = dir + "/clip" + std::to_string(i) + ".mkv";
            std::string pattern = patterns[i];
            const std::size_t comma = pattern.find(',');
            std::string source = pattern.substr(0, comma) + "=size=320x180:rate=25";
            std::string filter =
                comma == std::string::npos ? "" : " -vf " + pattern.substr(comma + 1);
            std::string command = "ffmpeg -nostdin -v error -f lavfi -i " + source + filter +
                                  " -t 60 -c:v mpeg4 -g 25 -q:v 6 -y '" + file + "'";
            ASSERT_EQ(std::system(command.c_str()), 0) << command;
            clips->push_back(file);
        }
        // One clip carries a subtitle track with one line for its whole length.
        const std::string subtitles = dir + "/line.srt";
        ASSERT_EQ(std::system(("printf '1\\n00:00:00,000 --> 00:01:00,000\\n" +
                               std::string(kSubtitleLine) + "\\n' > '" + subtitles + "'")
                                  .c_str()),
                  0);
        const std::string file = dir + "/subtitled.mkv";
        const std::string command =
            "ffmpeg -nostdin -v error -f lavfi -i testsrc2=size=320x180:rate=25 -i '" + subtitles +
            "' -t 60 -c:v mpeg4 -g 25 -q:v 6 -c:s srt -disposition:s:0 default -y '" + file + "'";
        ASSERT_EQ(std::system(command.c_str()), 0) << command;
        clips->push_back(file);
    }

    void SetUp() override {
        ASSERT_TRUE(testing::startGtk()) << "no display";
        MultiViewScreen::setExtraPlayerOptions({{"ao", "null"}});
        // The tiles' looks come from the theme, as in the application's window.
        core::ValdoraApp::applyTheme();
        window = std::make_unique<Gtk::Window>();
        window->get_style_context()->add_class("valdora-root");
        window->set_default_size(1000, 640);
        view = engine::View::create(std::make_shared<engine::Project>());
        view->setEntry([](engine::View*, int, const char* const*) { return 0; });
        window->add(*view);
        video_output_plugin_register_with_registrar(
            view->pluginRegistry().registrarFor(engine::kVideoOutputPlugin).get());
        widgets::setHostView(view);
        view->setRoot(navigator);
        navigator.push(std::make_unique<engine::Screen>());
        window->show_all();
        testing::activate(*window);

        std::vector<ChannelRecord> records;
        const char* names[] = {"Alpha", "Bravo", "Charlie", "Delta", "Echo", "Foxtrot"};
        for (int i = 0; i < 6; ++i) {
            records.push_back(ChannelRecord{{"name", names[i]},
                                            {"url", (*clips)[static_cast<std::size_t>(i)]},
                                            {"category", "Clips"},
                                            {"type", "Live"}});
        }
        channels = std::make_shared<const std::vector<ChannelRecord>>(records);
        auto& store = platform::settings();
        store.setInt(kLayoutCountKey, 4);
        for (int i = 0; i < 4; ++i) {
            store.setString(slotUrlKey(i), (*clips)[static_cast<std::size_t>(i)]);
        }
    }

    void TearDown() override {
        while (navigator.pop()) {
        }
        pumpUntil([] { return MpvSlotPlayer::instances() == 0; }, 10000);
        pumpFor(300);
        window->remove();
        widgets::setHostView(nullptr);
        window.reset();
    }

    MultiViewScreen& open() {
        auto screen = std::make_unique<MultiViewScreen>(channels);
        auto* raw = screen.get();
        navigator.push(std::move(screen));
        return *raw;
    }

    static bool everySlotShowsVideo(MultiViewScreen& screen) {
        return pumpUntil(
            [&] {
                for (int i = 0; i < 4; ++i) {
                    if (!screen.tile(i).showsVideo()) {
                        return false;
                    }
                }
                return true;
            },
            20000);
    }

    static constexpr const char* kSubtitleLine = "A line for the slot";
    static std::vector<std::string>* clips;
    std::unique_ptr<Gtk::Window> window;
    engine::View* view = nullptr;
    engine::Navigator navigator;
    catalogue::Catalogue channels;
};

std::vector<std::string>* MultiViewWindow::clips = nullptr;

TEST_F(MultiViewWindow, FourClipsPlaySideBySideOneIsHeardThePickerFillsASlotAndCloseReleasesAll) {
    MultiViewScreen& screen = open();
    MultiViewScreenState& state = screen.state();
    ASSERT_TRUE(everySlotShowsVideo(screen)) << "not every restored slot got its video view";
    EXPECT_EQ(state.layoutCount(), 4);

    // Each tile shows a moving picture, not its plain background.
    std::vector<Region> first(4);
    ASSERT_TRUE(pumpUntil(
        [&] {
            pumpFor(100);
            for (int i = 0; i < 4; ++i) {
                first[i] = readRegion(*window, screen.tile(i).focusTarget());
                if (first[i].distinct < 4) {
                    return false;
                }
            }
            return true;
        },
        20000))
        << "a tile drew no picture";
    EXPECT_TRUE(pumpUntil(
        [&] {
            pumpFor(200);
            for (int i = 0; i < 4; ++i) {
                if (readRegion(*window, screen.tile(i).focusTarget()).sum == first[i].sum) {
                    return false;
                }
            }
            return true;
        },
        20000))
        << "a tile's picture never changed";

    auto volumes = [&] {
        std::vector<int> out;
        for (int i = 0; i < 4; ++i) {
            out.push_back(static_cast<int>(volumeOf(state.player(i))));
        }
        return out;
    };
    EXPECT_EQ(volumes(), (std::vector<int>{100, 0, 0, 0}));

    // Enter on a focused tile makes it the one heard.
    screen.tile(2).focusTarget().grab_focus();
    testing::tapKey(*window, GDK_KEY_Return);
    pumpFor(100);
    EXPECT_EQ(state.activeSlot(), 2);
    EXPECT_EQ(volumes(), (std::vector<int>{0, 0, 100, 0}));

    // A real pointer press on another tile's picture selects it: nothing painted over the
    // tile may take it.
    realClick(screen.tile(1).focusTarget(), 1.0 / 3, 0.5);
    EXPECT_TRUE(pumpUntil([&] { return state.activeSlot() == 1; }, 3000));
    EXPECT_EQ(volumes(), (std::vector<int>{0, 100, 0, 0}));

    // The picker: search, Down into the list, Enter picks and the slot plays the pick.
    realClick(screen.tile(1).changeButton(), 0.5, 0.5);
    ASSERT_TRUE(pumpUntil([&] { return screen.picker() != nullptr; }, 3000));
    ASSERT_NE(screen.picker(), nullptr);
    pumpFor(400);
    ChannelPickerPanel& picker = *screen.picker();
    EXPECT_EQ(picker.shown().size(), 1u);
    picker.searchField().grab_focus();
    picker.searchField().set_text("ech");
    pumpFor(50);
    ASSERT_EQ(picker.shown().size(), 1u);
    ASSERT_EQ(picker.shown()[0].second.size(), 1u);
    testing::tapKey(*window, GDK_KEY_Down);
    pumpFor(50);
    testing::tapKey(*window, GDK_KEY_Return);
    ASSERT_TRUE(pumpUntil([&] { return screen.picker() == nullptr; }, 2000));
    EXPECT_TRUE(pumpUntil([&] { return !screen.pickerLayerShown(); }, 2000))
        << "the closed picker still covers the tiles";
    ASSERT_TRUE(state.slotChannel(1));
    EXPECT_EQ(state.slotChannel(1)->get(Field::Name), "Echo");
    EXPECT_TRUE(pumpUntil([&] { return screen.tile(1).showsVideo(); }, 20000));
    EXPECT_EQ(platform::settings().getString(slotUrlKey(1)), (*clips)[4]);
    EXPECT_TRUE(pumpUntil([&] { return volumeOf(state.player(1)) == 100; }, 5000));

    // Back closes the screen; no libmpv instance outlives it.
    EXPECT_GT(MpvSlotPlayer::instances(), 0);
    navigator.back();
    EXPECT_TRUE(pumpUntil([&] { return navigator.depth() == 1; }, 10000)) << "never popped";
    EXPECT_TRUE(pumpUntil([] { return MpvSlotPlayer::instances() == 0; }, 10000))
        << MpvSlotPlayer::instances() << " players left";
}

// A slot draws the subtitles of its stream over its picture, and the application going to the
// background (the window minimised) pauses every slot.
TEST_F(MultiViewWindow, SlotsDrawSubtitlesAndPauseWhenTheWindowIsMinimised) {
    platform::settings().setString(slotUrlKey(0), (*clips)[5]);
    MultiViewScreen& screen = open();
    ASSERT_TRUE(everySlotShowsVideo(screen)) << "not every restored slot got its video view";
    EXPECT_TRUE(pumpUntil([&] { return screen.tile(0).subtitleShown() == kSubtitleLine; }, 20000))
        << "the slot shows " << screen.tile(0).subtitleShown();
    EXPECT_EQ(screen.tile(1).subtitleShown(), "");

    auto paused = [&](int slot) {
        auto text = screen.state().player(slot)->propertyText("pause");
        return platform::runUntilDone(text, 2000) && text.result() == "yes";
    };
    for (int i = 0; i < 4; ++i) {
        ASSERT_FALSE(paused(i)) << "slot " << i << " is paused before";
    }
    GdkEvent* event = gdk_event_new(GDK_WINDOW_STATE);
    event->window_state.window = GDK_WINDOW(g_object_ref(window->get_window()->gobj()));
    event->window_state.changed_mask = GDK_WINDOW_STATE_ICONIFIED;
    event->window_state.new_window_state = GDK_WINDOW_STATE_ICONIFIED;
    gtk_main_do_event(event);
    gdk_event_free(event);
    for (int i = 0; i < 4; ++i) {
        EXPECT_TRUE(pumpUntil([&] { return paused(i); }, 3000)) << "slot " << i << " plays on";
    }
}

// What a screen reader reads: whether the accessible of `widget` says it has the focus.
bool focusedForScreenReaders(Gtk::Widget& widget) {
    AtkStateSet* states = atk_object_ref_state_set(widget.get_accessible()->gobj());
    const bool focused = atk_state_set_contains_state(states, ATK_STATE_FOCUSED);
    g_object_unref(states);
    return focused;
}

// While four slots play, the picker hands the keyboard focus back to the tile it was opened
// from, however it closes, and the tile reports it to assistive tools: GTK records the focused
// widget for them from an idle source, which the videos' repaints must leave its turn.
TEST_F(MultiViewWindow, ThePickerGivesTheFocusBackToItsTileWhichScreenReadersSee) {
    MultiViewScreen& screen = open();
    ASSERT_TRUE(everySlotShowsVideo(screen)) << "not every restored slot got its video view";
    struct Way {
        const char* name;
        int slot;
        std::function<void()> close;
    };
    const Way ways[] = {
        {"Escape", 2, [&] { testing::tapKey(*window, GDK_KEY_Escape); }},
        {"a pick", 3,
         [&] {
             screen.picker()->searchField().set_text("Alpha");
             pumpFor(50);
             testing::tapKey(*window, GDK_KEY_Down);
             pumpFor(50);
             testing::tapKey(*window, GDK_KEY_Return);
         }},
    };
    for (const Way& way : ways) {
        SCOPED_TRACE(way.name);
        screen._openChannelPicker(way.slot);
        ASSERT_TRUE(pumpUntil([&] { return screen.picker() != nullptr; }, 3000));
        pumpFor(300);
        way.close();
        ASSERT_TRUE(pumpUntil([&] { return screen.picker() == nullptr; }, 2000));
        Gtk::Widget& tile = screen.tile(way.slot).focusTarget();
        EXPECT_EQ(window->get_focus(), &tile);
        EXPECT_TRUE(pumpUntil([&] { return focusedForScreenReaders(tile); }, 3000))
            << "the tile holds the focus but does not say so";
    }
}

// The picture stays inside its tile's frame, whatever the tile's look: the frame's border and
// focus ring are drawn around the video view, never over it. The round buttons over the picture
// are solid, so that they read whole over black side bars.
TEST_F(MultiViewWindow, TheFrameLiesAroundThePictureAndTheRoundButtonsAreSolid) {
    MultiViewScreen& screen = open();
    MultiViewScreenState& state = screen.state();
    ASSERT_TRUE(everySlotShowsVideo(screen)) << "not every restored slot got its video view";
    // Slot 1 is the active one; slot 2 takes the keyboard focus.
    screen.tile(1).focusTarget().grab_focus();
    pumpFor(300);
    ASSERT_EQ(state.activeSlot(), 0);
    for (int i = 0; i < 4; ++i) {
        auto* player = dynamic_cast<MpvSlotPlayer*>(state.player(i));
        ASSERT_NE(player, nullptr);
        Gtk::Widget* video = player->videoView();
        ASSERT_NE(video, nullptr);
        ASSERT_GT(video->get_allocated_width(), 100);
        EXPECT_EQ(frameOverPicture(screen.tile(i).frame(), *video), 0.0)
            << "the frame of slot " << i + 1 << " is drawn over its picture";
    }

    SlotTile& tile = screen.tile(0);
    std::vector<Gtk::Widget*> buttons{&tile.removeButton(), &tile.changeButton()};
    for (Gtk::Widget* child : dynamic_cast<Gtk::Container&>(tile.channelButtons()).get_children()) {
        buttons.push_back(child);
    }
    ASSERT_EQ(buttons.size(), 4u);
    for (Gtk::Widget* button : buttons) {
        const Gdk::RGBA background = backgroundOf(*button);
        const std::string name = button->get_accessible()->get_name();
        EXPECT_EQ(background.get_alpha(), 1.0) << name << " is see-through";
        EXPECT_GT(background.get_red() + background.get_green() + background.get_blue(), 0.2)
            << name << " is as dark as a black side bar";
    }
}

// The picker's tab bar and list follow a mouse drag; the drag picks nothing, while a click
// still does.
TEST(MultiViewPicker, TheTabBarAndTheListScrollByDraggingWithTheMouse) {
    ASSERT_TRUE(testing::startGtk()) << "no display";
    std::vector<ChannelRecord> records;
    for (int category = 0; category < 12; ++category) {
        for (int entry = 0; entry < 40; ++entry) {
            const std::string name =
                "Channel " + std::to_string(category) + "-" + std::to_string(entry);
            records.push_back(ChannelRecord{{"name", name},
                                            {"url", "http://127.0.0.1:9/" + name},
                                            {"category", "Category " + std::to_string(category)},
                                            {"type", "Live"}});
        }
    }
    const PickerCatalogue catalogue = groupForPicker(records);
    std::vector<std::string> picked;
    Gtk::Window window;
    window.set_default_size(400, 600);
    ChannelPickerPanel panel(
        0, catalogue, [&](ChannelRecord record) { picked.emplace_back(record.get(Field::Name)); },
        [] {});
    window.add(panel);
    window.show_all();
    testing::activate(window);
    ASSERT_TRUE(pumpUntil([&] { return panel.list().get_allocated_height() > 300; }, 5000));
    pumpFor(300);

    realDrag(panel.list().canvas(), 0.5, 0.8, 0.5, 0.2);
    EXPECT_TRUE(pumpUntil([&] { return panel.list().scrollPosition() > 100; }, 3000))
        << "the list did not follow the drag: " << panel.list().scrollPosition();
    pumpFor(200);
    EXPECT_TRUE(picked.empty()) << "the drag picked " << picked.front();

    auto tabs = panel.tabScroller().get_hadjustment();
    ASSERT_GT(tabs->get_upper(), tabs->get_page_size()) << "the tabs all fit: nothing to drag";
    realDrag(panel.tabScroller(), 0.8, 0.5, 0.2, 0.5);
    EXPECT_TRUE(pumpUntil([&] { return tabs->get_value() > 50; }, 3000))
        << "the tab bar did not follow the drag: " << tabs->get_value();
    pumpFor(200);
    EXPECT_EQ(panel.selectedTab(), 0u) << "the drag chose a tab";

    realClick(panel.list().canvas(), 0.5, 0.5);
    EXPECT_TRUE(pumpUntil([&] { return !picked.empty(); }, 3000)) << "a click no longer picks";
    window.remove();
}

}  // namespace
}  // namespace valdora::multiview

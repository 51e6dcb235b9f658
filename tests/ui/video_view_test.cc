// A player drawn into the video view: a small file made with ffmpeg plays, the frames read back
// from the window change, and a GTK label stays drawn over them.
#include <gdk/gdk.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "app/media/download_engine.h"
#include "app/media/player_config.h"
#include "app/widgets/app_host.h"
#include "app/widgets/mpv_player.h"
#include "engine/plugin_services.h"
#include "engine/view.h"
#include "platform/files.h"
#include "platform/task.h"
#include "plugins/video_output/video_output_plugin.h"
#include "tests/support/gtk_test_env.h"
#include "tests/support/test_env.h"

namespace valdora::player {
namespace {

using testing::pumpFor;
using testing::pumpUntil;

// Plays a generated clip through the video output plugin and judges the result by the pixels of
// the window. The test makes the file, builds a view with a player and a label on top, opens the
// clip, and then compares snapshots until the picture differs. Snapshots are reduced to one
// weighted number per region, so no reference image is needed. At the end the player is released,
// and a late call on it must fail without hanging. The host view and the download folder lookup
// are process-wide and are reset last.
struct Pixel {
    int r = 0, g = 0, b = 0;
};

// The window must be realized. The wrapper takes over the new pixbuf, and it is empty when GDK
// could not read the window, so polling callers check it first.
Glib::RefPtr<Gdk::Pixbuf> snapshot(Gtk::Window& window) {
    auto gdkWindow = window.get_window();
    return Glib::wrap(gdk_pixbuf_get_from_window(gdkWindow->gobj(), 0, 0, gdkWindow->get_width(),
                                                 gdkWindow->get_height()));
}

Pixel pixelAt(const Glib::RefPtr<Gdk::Pixbuf>& image, int x, int y) {
    // Rows can be padded, so the offset uses the rowstride and not width times channels.
    // Coordinates are not checked and must lie inside the image.
    const guint8* p =
        image->get_pixels() + y * image->get_rowstride() + x * image->get_n_channels();
    return {p[0], p[1], p[2]};
}

// Sum of the bytes of a region: enough to tell two frames of the test pattern apart.
long regionSum(const Glib::RefPtr<Gdk::Pixbuf>& image, int x0, int y0, int w, int h) {
    long sum = 0;
    for (int y = y0; y < y0 + h; ++y) {
        for (int x = x0; x < x0 + w; ++x) {
            Pixel p = pixelAt(image, x, y);
            // Different weights keep a change of colour visible when the brightness stays equal:
            // (10,0,0) adds 30 but (0,10,0) adds 50. The largest sum for 200 by 200 pixels is
            // 153,000,000, which fits a 32-bit long.
            sum += p.r * 3 + p.g * 5 + p.b * 7;
        }
    }
    return sum;
}

TEST(VideoView, PlaysAFileWithChangingFramesUnderALabel) {
    ASSERT_TRUE(testing::startGtk()) << "no display";
    // A downloaded file: the only local file a player opens.
    const std::string downloads = testing::makeTempDir("video");
    media::setDownloadsDirLookup([downloads] { return downloads; });
    ASSERT_TRUE(platform::files::ensureDir(media::downloadFolder()));
    std::string media = media::downloadFolder() + "/pattern.mkv";
    // Four seconds at 25 frames per second give 100 frames of a moving pattern. A missing or
    // failing ffmpeg returns non-zero and stops the test below.
    std::string command =
        "ffmpeg -nostdin -v error -f lavfi -i testsrc=size=320x240:rate=25 "
        "-t 4 -c:v mpeg4 -q:v 5 -y '" +
        media + "'";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;

    Gtk::Window window;
    window.set_default_size(480, 360);
    auto* view = engine::View::create(std::make_shared<engine::Project>());
    view->setEntry([](engine::View*, int, const char* const*) { return 0; });
    window.add(*view);
    video_output_plugin_register_with_registrar(
        view->pluginRegistry().registrarFor(engine::kVideoOutputPlugin).get());
    widgets::setHostView(view);

    // The null audio output needs no sound device, and the endless loop keeps frames coming
    // although the waits below can last longer than the four-second clip.
    std::shared_ptr<widgets::MpvPlayer> player =
        widgets::MpvPlayer::create(32 * 1024 * 1024, media, {{"ao", "null"}, {"loop-file", "inf"}});
    player->setProperty("video-sync", "audio");
    Gtk::Widget& video =
        player->attachVideoOutput(media::buildVideoControllerConfig(media::resolveHwdec("auto")));
    view->setRoot(video);

    auto css = Gtk::CssProvider::create();
    // Text and background share one colour, so the probed pixel is magenta even where it falls on
    // a letter.
    css->load_from_data("label.overlay-probe { background-color: #FF00FF; color: #FF00FF; }");
    Gtk::Label label("  over the video  ");
    label.get_style_context()->add_provider(css, GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
    label.get_style_context()->add_class("overlay-probe");
    label.set_halign(Gtk::ALIGN_START);
    label.set_valign(Gtk::ALIGN_START);
    label.set_size_request(80, 40);
    view->add_overlay(label);
    window.show_all();

    bool loaded = false;
    std::string error;
    // Connected before open(), so neither signal can be missed. Either one ends the wait, and an
    // error is then reported with its text.
    player->signalFileLoaded().connect([&] { loaded = true; });
    player->signalError().connect([&](const std::string& text) { error = text; });
    player->open(media);
    ASSERT_TRUE(pumpUntil([&] { return loaded || !error.empty(); }, 20000)) << "never loaded";
    ASSERT_TRUE(error.empty()) << error;

    // The region right of the label and below it shows only video.
    auto videoRegion = [&](const Glib::RefPtr<Gdk::Pixbuf>& image) {
        // Covers x 120 to 319 and y 80 to 279.
        return regionSum(image, 120, 80, 200, 200);
    };
    Glib::RefPtr<Gdk::Pixbuf> first;
    ASSERT_TRUE(pumpUntil(
        [&] {
            pumpFor(100);
            first = snapshot(window);
            // A black region sums to 0, so this waits for the first visible picture and keeps it
            // as the fixed reference for the comparison below.
            return first && videoRegion(first) > 0;
        },
        20000))
        << "no picture drawn";
    bool changed = pumpUntil(
        [&] {
            pumpFor(200);
            auto later = snapshot(window);
            return later && videoRegion(later) != videoRegion(first);
        },
        20000);
    EXPECT_TRUE(changed) << "the frames never changed";

    // Taken after the frames have changed, so the magenta pixel shows that the label stays on top
    // while video is being drawn.
    auto last = snapshot(window);
    Pixel labelPixel = pixelAt(last, 10, 10);
    EXPECT_EQ(labelPixel.r, 255);
    EXPECT_EQ(labelPixel.g, 0);
    EXPECT_EQ(labelPixel.b, 255);

    auto dispose = media::disposePlayerSafely(player);
    ASSERT_TRUE(platform::runUntilDone(dispose, 20000));
    EXPECT_EQ(view->get_child(), nullptr) << "the released player's view left the window";
    // A request to a released player must still complete, but with an exception as its result.
    auto afterRelease = player->propertyText("pause");
    ASSERT_TRUE(platform::runUntilDone(afterRelease));
    EXPECT_ANY_THROW(afterRelease.result());
    window.remove();
    widgets::setHostView(nullptr);
    media::setDownloadsDirLookup({});
}

}  // namespace
}  // namespace valdora::player

// The one-frame wait: it completes after a painted frame even while every frame runs late (a
// busy spinner on software GL), and by its time-out where no frame comes.
#include "engine/frame_wait.h"

#include <gtest/gtest.h>

#include "tests/support/gtk_test_env.h"

namespace valdora::engine {
namespace {

using testing::pumpFor;

// Paints slower than the frame rate and asks for the next frame on every tick, so the frame
// clock always has a frame due.
class SlowPainter : public Gtk::DrawingArea {
public:
    explicit SlowPainter(bool animate) {
        set_size_request(200, 200);
        if (animate) {
            add_tick_callback([this](const Glib::RefPtr<Gdk::FrameClock>&) {
                queue_draw();
                return true;
            });
        }
    }
    int paints = 0;

protected:
    bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override {
        ++paints;
        g_usleep(30000);
        cr->set_source_rgb(0.1, 0.2, 0.3);
        cr->paint();
        return true;
    }
};

TEST(FrameWait, CompletesAfterAPaintedFrameWhetherOrNotFramesRunLate) {
    ASSERT_TRUE(testing::startGtk()) << "no display";
    for (bool animate : {true, false}) {
        SCOPED_TRACE(animate ? "every frame late" : "idle window");
        Gtk::Window window;
        SlowPainter painter(animate);
        window.add(painter);
        window.show_all();
        ASSERT_TRUE(testing::pumpUntil([&] { return painter.paints > 0; }, 5000));
        pumpFor(100);
        const int paintsBefore = painter.paints;
        painter.queue_draw();
        // Longer than the test waits: only a painted frame completes it.
        auto wait = afterNextFrame(painter, 60000);
        EXPECT_TRUE(platform::runUntilDone(wait, 3000)) << "the wait never completed";
        EXPECT_GT(painter.paints, paintsBefore) << "completed before a frame was painted";
    }
}

TEST(FrameWait, AWidgetThatIsNotShownWaitsOnlyForTheTimeOut) {
    ASSERT_TRUE(testing::startGtk()) << "no display";
    Gtk::Label unrealised("not shown");
    auto wait = afterNextFrame(unrealised, 50);
    EXPECT_TRUE(platform::runUntilDone(wait, 3000));
}

}  // namespace
}  // namespace valdora::engine

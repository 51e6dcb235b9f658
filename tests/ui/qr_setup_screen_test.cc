// The quick-setup screen in a real window with its service on port 8765: two quick submissions
// store only the first profile, which becomes active and whose dashboard replaces the stack two
// seconds later; an unreadable stored list is never replaced; a low window gets the compact
// sizes; leaving the screen stops the service; five wrong PINs stop the service taking anything
// until the user goes on, and the new PIN then shown works.
#include "app/quicksetup/ui/qr_setup_screen.h"

#include <gtest/gtest.h>
#include <libsoup/soup.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <memory>
#include <string>
#include <utility>

#include "app/base/app_notifiers.h"
#include "app/base/stored_url.h"
#include "app/core/active_profile.h"
#include "app/core/profile_list.h"
#include "app/home/ui/dashboard_screen.h"
#include "app/quicksetup/qr_setup_handler.h"
#include "app/quicksetup/qr_setup_page.h"
#include "app/quicksetup/ui/qr_code_view.h"
#include "engine/navigator.h"
#include "engine/overlays.h"
#include "platform/settings_store.h"
#include "tests/support/gtk_test_env.h"
#include "tests/support/test_env.h"

namespace valdora::quicksetup {
namespace {

using testing::pumpFor;
using testing::pumpUntil;

// Sends one submission to the service at `address` (the screen's QR address: it takes
// submissions sent there only); *status gets the answer's status.
void post(SoupSession* session, const std::string& address, const std::string& body, int* status) {
    // Returns at once; the answer arrives while the main loop runs. `status` has to start at 0 and
    // stay alive until then, because callers pump until it is no longer 0. It ends as the HTTP
    // status, or as -1 if no answer came.
    SoupMessage* message = soup_message_new("POST", (address + "/submit").c_str());
    GBytes* bytes = g_bytes_new(body.data(), body.size());
    soup_message_set_request_body_from_bytes(message, "application/json", bytes);
    // The message holds its own reference to the bytes, so the one made here can go.
    g_bytes_unref(bytes);
    soup_session_send_and_read_async(
        session, message, G_PRIORITY_DEFAULT, nullptr,
        [](GObject* source, GAsyncResult* result, gpointer data) {
            // The result is null only if the exchange itself failed, for example when nothing
            // listens on the port. An answer such as 400 or 500 still has a body object, even an
            // empty one, so its status is passed on.
            GBytes* answer =
                soup_session_send_and_read_finish(SOUP_SESSION(source), result, nullptr);
            SoupMessage* sent = soup_session_get_async_result_message(SOUP_SESSION(source), result);
            *static_cast<int*>(data) =
                answer ? static_cast<int>(soup_message_get_status(sent)) : -1;
            if (answer) {
                g_bytes_unref(answer);
            }
        },
        status);
    // The session keeps the message until the request is done, so this reference is not needed for
    // the callback.
    g_object_unref(message);
}

// The challenge word and the url are both encrypted with the PIN, while the name goes in the
// clear. The known word is what lets the service tell a wrong PIN from a right one.
std::string submission(const std::string& pin, const std::string& name, const std::string& url) {
    return nlohmann::json{
        {"challenge", encrypt(kChallengeWord, pin)}, {"name", name}, {"m3uUrl", encrypt(url, pin)}}
        .dump();
}

class QrSetupScreenTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ASSERT_TRUE(testing::startGtk()) << "no display"; }
    void SetUp() override {
        platform::useSettingsStore(
            platform::SettingsStore::open(testing::makeTempDir("store") + "/settings.db"));
        base::appLanguage().set("en");
        // The tree is put together here but not shown: open() first sets the height, which differs
        // between the tests.
        root.get_style_context()->add_class("valdora-root");
        root.add(navigator);
        window.add(root);
        session = soup_session_new();
    }
    void TearDown() override { g_object_unref(session); }

    // Pushes an empty screen below the setup screen, so the stack is two deep, and waits until the
    // screen is past Detecting. It may then be waiting for a phone or have failed to get its port,
    // so each test checks the state it needs. The pointer belongs to the navigator and is valid
    // only while the screen is on the stack.
    QrSetupScreen* open(int height) {
        window.set_default_size(1280, height);
        window.show_all();
        navigator.push(std::make_unique<engine::Screen>());
        auto screen = std::make_unique<QrSetupScreen>();
        QrSetupScreen* shown = screen.get();
        navigator.push(std::move(screen));
        EXPECT_TRUE(
            pumpUntil([&] { return shown->shown() != QrSetupScreen::Shown::Detecting; }, 10000));
        return shown;
    }

    Gtk::Window window;
    Gtk::Overlay root;
    engine::Navigator navigator;
    SoupSession* session = nullptr;
};

TEST_F(QrSetupScreenTest, TheFirstProfileIsStoredMadeActiveAndOpened) {
    QrSetupScreen* screen = open(720);
    ASSERT_EQ(screen->shown(), QrSetupScreen::Shown::Waiting) << "port 8765 or no address";
    // The PIN is text, and this range means four digits without a leading zero.
    EXPECT_GE(std::stoi(screen->pin()), 1000);
    EXPECT_LE(std::stoi(screen->pin()), 9999);
    EXPECT_TRUE(screen->qrAddress().starts_with("http://"));
    EXPECT_TRUE(screen->qrAddress().ends_with(":8765"));
    EXPECT_FALSE(screen->compact());

    int first = 0;
    int second = 0;
    const std::string address = screen->qrAddress();
    // Both requests are started before the loop runs again, so they are under way together and the
    // second does not wait for the first answer.
    post(session, address, submission(screen->pin(), "Phone", "http://127.0.0.1:9/a.m3u"), &first);
    post(session, address, submission(screen->pin(), "Second", "http://127.0.0.1:9/b.m3u"),
         &second);
    ASSERT_TRUE(pumpUntil([&] { return first != 0 && second != 0; }, 10000));
    // Taking the smaller and the larger status makes the check independent of the order of
    // arrival: 200 and 500 pass either way round. A failed connection would show as -1 in the
    // smaller one.
    EXPECT_EQ(std::min(first, second), 200) << "the phone whose profile is stored hears so";
    EXPECT_EQ(std::max(first, second), 500) << "the other one is not told it was saved";
    ASSERT_TRUE(pumpUntil([&] { return screen->shown() == QrSetupScreen::Shown::Received; }, 5000));
    // Only the first to arrive is stored (the two requests may arrive in either order).
    std::vector<core::ProfileRecord> stored = core::readProfileList();
    ASSERT_EQ(stored.size(), 1u);
    // The list keeps the url encoded, so it is decoded before it is compared with what the phone
    // sent. The active key below holds the encoded form and is compared as it stands.
    const std::string url = base::_decodeUrl(stored[0].at("url"));
    EXPECT_TRUE(url == "http://127.0.0.1:9/a.m3u" || url == "http://127.0.0.1:9/b.m3u") << url;
    EXPECT_EQ(stored[0].size(), 2u) << "name and url only";
    EXPECT_EQ(platform::settings().getString(core::kActiveProfileUrlKey), stored[0].at("url"));
    // The cast gives null while another screen is on top, so the wait ends when the dashboard has
    // taken its place.
    ASSERT_TRUE(
        pumpUntil([&] { return dynamic_cast<home::DashboardScreen*>(navigator.top()); }, 6000));
    // The stack was two deep, so a depth of 1 means that the empty screen and the setup screen are
    // both gone. `screen` must not be used from here on.
    EXPECT_EQ(navigator.depth(), 1u);
    EXPECT_EQ(static_cast<home::DashboardScreen*>(navigator.top())->url(), url);
    pumpFor(100);
}

TEST_F(QrSetupScreenTest, AnUnreadableStoredListIsNeverReplaced) {
    // This is not valid JSON, so the list cannot be read. Writing a new list over it would lose
    // whatever it held, so the submission has to fail and the text has to stay as it is.
    ASSERT_TRUE(platform::settings().setString(core::kProfilesKey, "{broken"));
    QrSetupScreen* screen = open(480);
    ASSERT_EQ(screen->shown(), QrSetupScreen::Shown::Waiting);
    EXPECT_TRUE(pumpUntil([&] { return screen->compact(); }, 5000));
    auto* code = dynamic_cast<QrCodeView*>(testing::findWidget(
        *screen, [](Gtk::Widget& w) { return dynamic_cast<QrCodeView*>(&w) != nullptr; }));
    ASSERT_NE(code, nullptr);
    int width = 0;
    int height = 0;
    // Reads the size the view asks for and not the one it was given, so the check does not depend
    // on how the window shares out its space.
    code->get_size_request(width, height);
    EXPECT_EQ(width, 140) << "a window lower than 500 px gets the compact sizes";

    int status = 0;
    const std::string address = screen->qrAddress();
    post(session, address, submission(screen->pin(), "Phone", "http://127.0.0.1:9/a.m3u"), &status);
    // The refusal shows up in two places, as a snack bar for the user and as a status for the
    // phone. Either may come first, so each has its own wait.
    ASSERT_TRUE(pumpUntil([&] { return engine::shownSnackBar(navigator) != nullptr; }, 10000));
    ASSERT_TRUE(pumpUntil([&] { return status != 0; }, 10000));
    EXPECT_EQ(status, 500) << "the phone is not told the refused profile was saved";
    EXPECT_EQ(platform::settings().getString(core::kProfilesKey), "{broken");
    EXPECT_EQ(screen->shown(), QrSetupScreen::Shown::Waiting) << "ready for another try";
    EXPECT_FALSE(platform::settings().contains(core::kActiveProfileUrlKey));

    // Leaving the screen stops the service.
    navigator.pop();
    // Gives the service time to close its port before the next request is sent.
    pumpFor(100);
    int after = 0;
    // Uses the address saved earlier, as `screen` is gone after the pop. The PIN does not matter,
    // since the connection itself is expected to fail.
    post(session, address, submission("1000", "x", "http://127.0.0.1:9/a.m3u"), &after);
    ASSERT_TRUE(pumpUntil([&] { return after != 0; }, 10000));
    EXPECT_EQ(after, -1) << "nothing listens any more";
}

// Sends one submission and waits for its status.
int sendAndWait(SoupSession* session, const std::string& address, const std::string& body) {
    int status = 0;
    post(session, address, body, &status);
    EXPECT_TRUE(pumpUntil([&] { return status != 0; }, 10000));
    return status;
}

TEST_F(QrSetupScreenTest, FiveWrongPinsWaitForTheUserToGoOnWithANewPin) {
    QrSetupScreen* screen = open(720);
    ASSERT_EQ(screen->shown(), QrSetupScreen::Shown::Waiting);
    const std::string address = screen->qrAddress();
    const std::string pin = screen->pin();
    // Picks a PIN that is sure to be wrong: 1111, or 2222 if the screen happens to show 1111.
    const std::string wrong = pin == "1111" ? "2222" : "1111";
    // Each wrong guess is answered with 400, the last one included. The lock shows in the screen's
    // state afterwards and not in that answer.
    for (int i = 0; i < kWrongPinLimit; ++i) {
        // One guess a second is checked; sooner ones are refused unchecked.
        pumpFor(static_cast<int>(kPinCheckGap.count()) + 50);
        EXPECT_EQ(sendAndWait(session, address, submission(wrong, "x", "http://127.0.0.1:9/a.m3u")),
                  400);
    }
    ASSERT_TRUE(
        pumpUntil([&] { return screen->shown() == QrSetupScreen::Shown::LockedOut; }, 5000));
    EXPECT_EQ(screen->pin(), pin) << "the PIN changes only when the user goes on";
    auto* said = dynamic_cast<Gtk::Label*>(
        testing::findWidget(*screen, [](Gtk::Widget& w) { return w.get_name() == "qr-status"; }));
    ASSERT_NE(said, nullptr);
    EXPECT_EQ(said->get_text(),
              "Too many wrong PINs were entered, so the setup page accepts nothing for now. If "
              "that was not you, someone on your network may be trying to guess the PIN.");
    // Waits out the gap between guesses once more, so that the refusal is due to the lock and not
    // to a submission sent too soon.
    pumpFor(static_cast<int>(kPinCheckGap.count()) + 50);
    EXPECT_EQ(sendAndWait(session, address, submission(pin, "x", "http://127.0.0.1:9/a.m3u")), 429)
        << "nothing is taken, not even the right PIN";

    auto* goOn = dynamic_cast<Gtk::Button*>(
        testing::findWidget(*screen, [](Gtk::Widget& w) { return w.get_name() == "qr-continue"; }));
    ASSERT_NE(goOn, nullptr);
    EXPECT_EQ(goOn->get_label(), "Continue with a new PIN");
    EXPECT_TRUE(goOn->is_focus()) << "the remote's Enter takes it";
    goOn->clicked();
    pumpFor(50);
    EXPECT_EQ(screen->shown(), QrSetupScreen::Shown::Waiting);
    // Going on changes the PIN but not the address, so a phone that has the page open can send to
    // the same place.
    EXPECT_EQ(screen->qrAddress(), address);
    // Reads the PIN from the screen again, because `pin` still holds the old one.
    EXPECT_EQ(sendAndWait(session, address,
                          submission(screen->pin(), "Phone", "http://127.0.0.1:9/a.m3u")),
              200);
    ASSERT_TRUE(pumpUntil([&] { return screen->shown() == QrSetupScreen::Shown::Received; }, 5000));
    EXPECT_EQ(core::readProfileList().size(), 1u);
}

// The red circle of a port already taken, drawn in its own area: its ring stays inside, so
// nothing of it reaches the area's outermost pixels, where a ring too wide is cut flat.
TEST_F(QrSetupScreenTest, ThePortInUseShowsItsWholeRedCircle) {
    // Takes the port before the screen is opened, so the screen's own service cannot listen on it.
    GSocketListener* holder = g_socket_listener_new();
    ASSERT_TRUE(g_socket_listener_add_inet_port(holder, 8765, nullptr, nullptr)) << "8765 taken";
    QrSetupScreen* screen = open(720);
    // open() returns as soon as the screen is past Detecting, and that may still be Waiting. The
    // failure to get the port can follow a little later.
    ASSERT_TRUE(pumpUntil([&] { return screen->shown() != QrSetupScreen::Shown::Waiting; }, 5000));
    ASSERT_EQ(screen->shown(), QrSetupScreen::Shown::PortInUse);
    Gtk::Widget* circle =
        testing::findWidget(*screen, [](Gtk::Widget& w) { return w.get_name() == "qr-error"; });
    ASSERT_NE(circle, nullptr);
    ASSERT_TRUE(pumpUntil([&] { return circle->get_allocated_width() > 1; }, 5000));
    const int width = circle->get_allocated_width();
    const int height = circle->get_allocated_height();
    ASSERT_GT(width, 100);
    // A new ARGB32 surface is fully transparent, so a pixel keeps alpha 0 unless the widget paints
    // on it.
    auto surface = Cairo::ImageSurface::create(Cairo::FORMAT_ARGB32, width, height);
    // Draws the widget with its own top left corner at 0,0, wherever it stands in the window, so
    // pixel positions are relative to the circle's area.
    gtk_widget_draw(circle->gobj(), Cairo::Context::create(surface)->cobj());
    // Cairo must finish pending drawing before the pixel memory is read directly.
    surface->flush();
    // A pixel is a 32-bit word with alpha in its highest byte, which is byte 3 on a little-endian
    // machine. With a stride of 480, the pixel at x 2, y 1 has its alpha at 480 + 8 + 3 = 491.
    auto alpha = [&](int x, int y) {
        return surface->get_data()[y * surface->get_stride() + x * 4 + 3];
    };
    // Looks at the middle of each side of the square, where a circle comes closest to the edge.
    // For an area of 120 by 120 these are 0,60 and 119,60 and 60,0 and 60,119.
    const int side = std::min(width, height);
    for (const auto& [x, y] : {std::pair{0, side / 2}, std::pair{side - 1, side / 2},
                               std::pair{side / 2, 0}, std::pair{side / 2, side - 1}}) {
        EXPECT_EQ(alpha(x, y), 0) << "the ring reaches the edge at " << x << "," << y;
    }
    // Closing frees the port for whatever opens the service next.
    g_socket_listener_close(holder);
    g_object_unref(holder);
}

}  // namespace
}  // namespace valdora::quicksetup

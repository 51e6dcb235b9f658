// Start-up in a window as the launcher builds it: the window appears with the first frame, the
// root view holds its first route, F11 toggles full screen once per press, and a language
// change rebuilds every route.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/base/app_notifiers.h"
#include "app/core/ui/startup.h"
#include "app/core/ui/startup_decider.h"
#include "app/core/ui/valdora_app.h"
#include "app/widgets/app_host.h"
#include "engine/plugin_services.h"
#include "engine/view.h"
#include "platform/settings_store.h"
#include "plugins/video_engine/video_engine_plugin.h"
#include "tests/support/gtk_test_env.h"
#include "tests/support/test_env.h"

// Runs the start-up path in actual GTK windows and checks what a user would see. The two start-up
// tests give a view the program's entry, let its first-frame signal show the hidden window,
// realize the view, provide the plugins and then pump the main loop until the awaited widget is
// mapped. The other tests leave the entry out and drive the key handler or the root widget
// directly. The host view is process-wide, so tests that end up with one set it back to null.
extern "C" int valdora_app_main(valdora::engine::View* view, int argc, const char* const* argv);

namespace valdora::core {
namespace {

using testing::pumpFor;
using testing::pumpUntil;

// Window control that answers at once and records what it was asked to do.
class RecordingWindowManager : public engine::WindowManager {
public:
    // What isFullScreen() reports and setFullScreen() changes. It starts false, so the first
    // toggle has to ask for true.
    bool fullScreen = false;
    bool failing = false;
    std::vector<bool> requests;

    platform::Task<void> ensureInitialized() override { co_return; }
    platform::Task<bool> isFullScreen() override {
        // The co_return below makes this a coroutine, so the exception goes to the task's promise
        // and reaches the code that awaits the answer. setFullScreen() has no such branch: a
        // toggle that fails here leaves no entry in requests.
        if (failing) {
            throw std::runtime_error("no window");
        }
        co_return fullScreen;
    }
    platform::Task<void> setFullScreen(bool value) override {
        // Keeps the requests in order, so a key that toggled twice would show up as an extra
        // entry, which the final state alone could hide.
        requests.push_back(value);
        fullScreen = value;
        co_return;
    }
};

class Startup : public ::testing::Test {
protected:
    // A fatal failure in SetUp makes gtest skip the test body, so no test touches GTK without a
    // display.
    void SetUp() override { ASSERT_TRUE(testing::startGtk()) << "no display"; }
};

TEST_F(Startup, TheWindowIsShownWithTheFirstFrameAt1280x720WithTheRootView) {
    Gtk::Window window;
    window.set_default_size(1280, 720);
    auto project = std::make_shared<engine::Project>();
    // Ends in a null pointer, as argv arrays do, because no count is passed along.
    const char* args[] = {"one", "two", nullptr};
    project->setEntrypointArguments(args);
    engine::View* view = engine::View::create(project);
    view->setEntry(&valdora_app_main);
    window.add(*view);
    view->show();

    // Starts true, the failing value, so the check below also fails if the handler never runs.
    bool mappedBeforeFirstFrame = true;
    view->signalFirstFrame().connect([&] {
        // Must be read before show(), which maps the window and would make the answer true in any
        // case.
        mappedBeforeFirstFrame = window.get_mapped();
        window.show();
    });
    // GTK realizes the unrealized parent as well, so the window gets its GDK window here while it
    // stays unmapped.
    gtk_widget_realize(GTK_WIDGET(view->gobj()));
    auto windowManager = std::make_shared<RecordingWindowManager>();
    view->pluginRegistry().registrarFor(engine::kWindowManagerPlugin)->provide(windowManager);
    video_engine_plugin_register_with_registrar(
        view->pluginRegistry().registrarFor(engine::kVideoEnginePlugin).get());

    // The loop has not been pumped since the view was realized, so this shows that realizing and
    // registering plugins do not bring the window up by themselves.
    EXPECT_FALSE(window.get_mapped());
    ASSERT_TRUE(pumpUntil([&] { return window.get_mapped(); }, 20000));
    EXPECT_FALSE(mappedBeforeFirstFrame);
    // The size may settle after mapping. The result is ignored on purpose: the two expectations
    // below print the actual numbers on a timeout.
    pumpUntil([&] { return window.get_allocated_width() == 1280; }, 5000);
    EXPECT_EQ(window.get_allocated_width(), 1280);
    EXPECT_EQ(window.get_allocated_height(), 720);

    auto* root = dynamic_cast<ValdoraApp*>(view->get_child());
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->navigator().depth(), 1u);
    EXPECT_NE(dynamic_cast<StartupDecider*>(root->navigator().top()), nullptr);
    // The sandbox's locale is C.UTF-8, no interface language: Turkish, and fixed in the store.
    EXPECT_EQ(base::appLanguage().value(), "tr");
    EXPECT_EQ(platform::settings().getString("app_lang"), "tr");
    EXPECT_EQ(widgets::hostView(), view);
    // The view leaves the window while both still exist, and the global host pointer is cleared so
    // that no later test finds this one's view.
    window.remove();
    widgets::setHostView(nullptr);
}

// The focused widget when it lies inside `screen` and is a control, not a container.
Gtk::Widget* focusedControl(Gtk::Window& window, Gtk::Widget& screen) {
    // Gives null for no focus, for a focus outside the screen and for the screen itself, since a
    // widget is not its own ancestor. Subclasses of Gtk::Button, such as toggle buttons, count as
    // controls.
    Gtk::Widget* focus = window.get_focus();
    if (!focus || !focus->is_ancestor(screen) || !focus->get_can_focus()) {
        return nullptr;
    }
    return dynamic_cast<Gtk::Button*>(focus) || dynamic_cast<Gtk::Entry*>(focus) ? focus : nullptr;
}

TEST_F(Startup, TheFirstKeyOfTheFirstScreenLandsOnAControlAndTypingReachesAField) {
    struct Case {
        const char* name;
        guint firstKey;
    };
    for (const Case& c : {Case{"tab", GDK_KEY_Tab}, Case{"arrow", GDK_KEY_Down}}) {
        SCOPED_TRACE(c.name);
        // Each case gets its own store, so nothing kept by the first start can steer the second
        // one away from the welcome screen.
        platform::useSettingsStore(
            platform::SettingsStore::open(testing::makeTempDir("focus") + "/settings.db"));
        Gtk::Window window;
        window.set_default_size(1280, 720);
        engine::View* view = engine::View::create(std::make_shared<engine::Project>());
        view->setEntry(&valdora_app_main);
        window.add(*view);
        view->show();
        view->signalFirstFrame().connect([&] { window.show(); });
        gtk_widget_realize(GTK_WIDGET(view->gobj()));
        auto windowManager = std::make_shared<RecordingWindowManager>();
        view->pluginRegistry().registrarFor(engine::kWindowManagerPlugin)->provide(windowManager);
        Gtk::Widget* welcome = nullptr;
        ASSERT_TRUE(pumpUntil(
            [&] {
                // Searched again on each poll, because the screen may not exist yet. Being in the
                // tree is not enough; the wait ends once it is mapped.
                welcome = testing::findWidget(
                    *view, [](Gtk::Widget& w) { return w.get_name() == "welcome-screen"; });
                return welcome && welcome->get_mapped();
            },
            20000));
        testing::activate(window);
        pumpFor(100);
        EXPECT_FALSE(view->get_can_focus()) << "the root view must pass the focus on";

        testing::tapKey(window, c.firstKey);
        Gtk::Widget* first = focusedControl(window, *welcome);
        ASSERT_NE(first, nullptr) << "the first key left the focus on no control";
        testing::tapKey(window, GDK_KEY_Tab);
        Gtk::Widget* second = focusedControl(window, *welcome);
        EXPECT_NE(second, nullptr);
        EXPECT_NE(second, first) << "Tab did not move the focus";

        // Presses nothing if the second control is already a field, otherwise at most 12 more
        // Tabs. The limit keeps a focus cycle without a field from looping for good.
        for (int presses = 0; presses < 12 && !dynamic_cast<Gtk::Entry*>(window.get_focus());
             ++presses) {
            testing::tapKey(window, GDK_KEY_Tab);
        }
        auto* field = dynamic_cast<Gtk::Entry*>(window.get_focus());
        ASSERT_NE(field, nullptr) << "Tab never reached a field";
        testing::tapKey(window, GDK_KEY_a);
        EXPECT_EQ(field->get_text(), "a") << "typed text went nowhere";
        window.remove();
        widgets::setHostView(nullptr);
    }
}

GdkEvent* keyEvent(Gtk::Window& window, GdkEventType type, guint keyval, guint16 keycode) {
    GdkEvent* event = gdk_event_new(type);
    // gdk_event_free() drops a reference on the event's window, so one is taken here; without it
    // the window would lose a reference it still needs. The window must be realized before this
    // call, and the caller frees the event.
    event->key.window = GDK_WINDOW(g_object_ref(window.get_window()->gobj()));
    event->key.keyval = keyval;
    event->key.hardware_keycode = keycode;
    event->key.send_event = TRUE;
    event->key.time = GDK_CURRENT_TIME;
    // A hand-made event carries no device, so it gets the seat's keyboard, as a real key press
    // would have.
    gdk_event_set_device(event, gdk_seat_get_keyboard(gdk_display_get_default_seat(
                                    gdk_window_get_display(event->key.window))));
    return event;
}

void send(Gtk::Window& window, GdkEventType type, guint keyval, guint16 keycode) {
    GdkEvent* event = keyEvent(window, type, keyval, keycode);
    // Hands the event straight to the top-level window, where key events arrive before the focused
    // widget sees them. The short pump afterwards gives the asynchronous toggle time to finish
    // before the caller checks.
    gtk_widget_event(GTK_WIDGET(window.gobj()), event);
    gdk_event_free(event);
    pumpFor(20);
}

TEST_F(Startup, F11TogglesOncePerPressWhicheverWidgetHasTheFocus) {
    Gtk::Window window;
    auto* view = engine::View::create(std::make_shared<engine::Project>());
    // An entry that does nothing, so the handler installed below is tested without the rest of the
    // application.
    view->setEntry([](engine::View*, int, const char* const*) { return 0; });
    Gtk::Entry entry;
    view->setRoot(entry);
    window.add(*view);
    window.show_all();
    entry.grab_focus();
    auto windowManager = std::make_shared<RecordingWindowManager>();
    view->pluginRegistry().registrarFor(engine::kWindowManagerPlugin)->provide(windowManager);
    widgets::setHostView(view);
    installGlobalKeyHandler(window);
    pumpFor(50);

    constexpr guint16 f11 = 95, a = 38;
    // Three presses and one release are one held key: the first press finds fullScreen false and
    // requests true, and the repeats add nothing.
    send(window, GDK_KEY_PRESS, GDK_KEY_F11, f11);
    send(window, GDK_KEY_PRESS, GDK_KEY_F11, f11);  // held: repeats
    send(window, GDK_KEY_PRESS, GDK_KEY_F11, f11);
    send(window, GDK_KEY_RELEASE, GDK_KEY_F11, f11);
    EXPECT_EQ(windowManager->requests, (std::vector<bool>{true}));
    send(window, GDK_KEY_PRESS, GDK_KEY_a, a);
    send(window, GDK_KEY_RELEASE, GDK_KEY_a, a);
    // The release above ended the first press, so this one counts as new. fullScreen is now true,
    // which makes the second request false.
    send(window, GDK_KEY_PRESS, GDK_KEY_F11, f11);
    send(window, GDK_KEY_RELEASE, GDK_KEY_F11, f11);
    EXPECT_EQ(windowManager->requests, (std::vector<bool>{true, false}));
    EXPECT_EQ(entry.get_text(), "a") << "other keys still reach the focused widget";

    // Window control failing: one log line, the state stays.
    windowManager->failing = true;
    ::testing::internal::CaptureStderr();
    send(window, GDK_KEY_PRESS, GDK_KEY_F11, f11);
    send(window, GDK_KEY_RELEASE, GDK_KEY_F11, f11);
    std::string logged = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(logged.find("[Window] Tam ekran değiştirilemedi: no window"), std::string::npos)
        << logged;
    // The query threw before a new value could be requested, so the two earlier entries are still
    // the whole list.
    EXPECT_EQ(windowManager->requests.size(), 2u);
    widgets::setHostView(nullptr);
}

// A route that counts its rebuilds and the language it saw.
class CountingScreen : public engine::Screen {
public:
    int rebuilds = 0;
    std::string language;
    void rebuild() override {
        ++rebuilds;
        // Read during the rebuild, which proves that the new language is already in place when
        // routes are asked to rebuild.
        language = base::appLanguage().value();
    }
};

TEST_F(Startup, ALanguageChangeRebuildsEveryRouteAndKeepsTheStack) {
    // Set before the routes exist, so that this change is not counted and "de" below is a real
    // change.
    base::appLanguage().set("tr");
    ValdoraApp app;
    auto first = std::make_unique<CountingScreen>();
    auto second = std::make_unique<CountingScreen>();
    // The navigator takes ownership on push; these plain pointers stay usable as long as the
    // routes remain on its stack.
    CountingScreen* firstRoute = first.get();
    CountingScreen* secondRoute = second.get();
    app.navigator().push(std::move(first));
    app.navigator().push(std::move(second));

    base::appLanguage().set("de");
    // The application's own first route plus the two pushed here.
    EXPECT_EQ(app.navigator().depth(), 3u);
    EXPECT_EQ(app.navigator().top(), secondRoute);
    EXPECT_EQ(firstRoute->rebuilds, 1);
    EXPECT_EQ(secondRoute->rebuilds, 1);
    EXPECT_EQ(firstRoute->language, "de");

    base::appLanguage().set("de");
    EXPECT_EQ(secondRoute->rebuilds, 1) << "an unchanged value rebuilds nothing";
}

TEST_F(Startup, TheShellIsDarkSlateWithTheTheme) {
    ValdoraApp app;
    GdkRGBA* background = nullptr;
    gtk_style_context_get(app.get_style_context()->gobj(), GTK_STATE_FLAG_NORMAL,
                          "background-color", &background, nullptr);
    ASSERT_NE(background, nullptr);
    // The channels run from 0 to 1, so adding 0.5 before the cast rounds to the nearest byte:
    // 23/255 becomes 23.5 and is cut to 23, which is 0x17.
    EXPECT_EQ(static_cast<int>(background->red * 255 + 0.5), 0x0F);
    EXPECT_EQ(static_cast<int>(background->green * 255 + 0.5), 0x17);
    EXPECT_EQ(static_cast<int>(background->blue * 255 + 0.5), 0x2A);
    gdk_rgba_free(background);
    gboolean dark = FALSE;
    g_object_get(gtk_settings_get_default(), "gtk-application-prefer-dark-theme", &dark, nullptr);
    EXPECT_TRUE(dark);
}

}  // namespace
}  // namespace valdora::core

// The program as users start it: each start is its own process with its own window, mapped at
// 1280 x 720 and titled with the program's name.
#include <gtest/gtest.h>

#include <dlfcn.h>
#include <gtk/gtk.h>
#include <signal.h>
#include <sys/wait.h>

#include <chrono>
#include <string>
#include <vector>

// After gtest: Xlib's macros (None, Status) clash with its names.
#include <gdk/gdkx.h>

namespace {

// Xlib comes with GDK; it is looked up at run time because the tests do not link it directly.
struct Xlib {
    decltype(&XQueryTree) queryTree = nullptr;
    decltype(&XFetchName) fetchName = nullptr;
    decltype(&XGetWindowAttributes) windowAttributes = nullptr;
    decltype(&XFree) free = nullptr;
    bool load() {
        queryTree = reinterpret_cast<decltype(queryTree)>(dlsym(RTLD_DEFAULT, "XQueryTree"));
        fetchName = reinterpret_cast<decltype(fetchName)>(dlsym(RTLD_DEFAULT, "XFetchName"));
        windowAttributes = reinterpret_cast<decltype(windowAttributes)>(
            dlsym(RTLD_DEFAULT, "XGetWindowAttributes"));
        free = reinterpret_cast<decltype(free)>(dlsym(RTLD_DEFAULT, "XFree"));
        return queryTree && fetchName && windowAttributes && free;
    }
};

struct ShownWindow {
    int width = 0;
    int height = 0;
};

std::vector<ShownWindow> readPlayerWindows(const Xlib& x, Display* display) {
    std::vector<ShownWindow> shown;
    Window root = DefaultRootWindow(display), parent = 0, *children = nullptr;
    unsigned count = 0;
    if (!x.queryTree(display, root, &root, &parent, &children, &count)) {
        return shown;
    }
    for (unsigned i = 0; i < count; ++i) {
        char* name = nullptr;
        if (x.fetchName(display, children[i], &name) && name) {
            XWindowAttributes attributes;
            if (std::string(name) == "valdora_iptv_player" &&
                x.windowAttributes(display, children[i], &attributes) &&
                attributes.map_state == IsViewable) {
                shown.push_back({attributes.width, attributes.height});
            }
            x.free(name);
        }
    }
    if (children) {
        x.free(children);
    }
    return shown;
}

// Top-level windows named "valdora_iptv_player" that are mapped now. Windows of other test
// programs on the same display may vanish while they are read: those errors are ignored.
std::vector<ShownWindow> shownPlayerWindows(const Xlib& x, Display* display) {
    GdkDisplay* gdkDisplay = gdk_display_get_default();
    gdk_x11_display_error_trap_push(gdkDisplay);
    std::vector<ShownWindow> shown = readPlayerWindows(x, display);
    gdk_x11_display_error_trap_pop_ignored(gdkDisplay);
    return shown;
}

std::string programPath() {
    g_autofree char* exe = g_file_read_link("/proc/self/exe", nullptr);
    g_autofree char* dir = g_path_get_dirname(exe);
    return std::string(dir) + "/valdora_iptv_player";
}

bool running(GPid pid) {
    return waitpid(pid, nullptr, WNOHANG) == 0;
}

TEST(Launcher, TwoStartsGiveTwoProcessesWithAWindowEach) {
    ASSERT_TRUE(gtk_init_check(nullptr, nullptr)) << "no display";
    Display* display = gdk_x11_display_get_xdisplay(gdk_display_get_default());
    Xlib x;
    ASSERT_TRUE(x.load());
    // Other test programs may share the display; only the two new windows count.
    std::size_t before = shownPlayerWindows(x, display).size();

    std::string program = programPath();
    std::vector<GPid> pids;
    for (const char* extra : {"first", "second"}) {
        std::vector<char*> argv = {program.data(), const_cast<char*>(extra), nullptr};
        GPid pid = 0;
        g_autoptr(GError) error = nullptr;
        // Children that outlive a failed test must not hold the test's output open.
        const auto flags = static_cast<GSpawnFlags>(
            G_SPAWN_DO_NOT_REAP_CHILD | G_SPAWN_STDOUT_TO_DEV_NULL | G_SPAWN_STDERR_TO_DEV_NULL);
        ASSERT_TRUE(
            g_spawn_async(nullptr, argv.data(), nullptr, flags, nullptr, nullptr, &pid, &error))
            << (error ? error->message : "");
        pids.push_back(pid);
    }

    std::vector<ShownWindow> shown;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(40);
    while (shown.size() < before + 2 && std::chrono::steady_clock::now() < deadline) {
        g_usleep(100 * 1000);
        shown = shownPlayerWindows(x, display);
    }
    ASSERT_EQ(shown.size(), before + 2);
    for (const auto& window : shown) {
        EXPECT_EQ(window.width, 1280);
        EXPECT_EQ(window.height, 720);
    }
    // A unique application's second start would have handed over and ended by now.
    g_usleep(500 * 1000);
    for (GPid pid : pids) {
        EXPECT_TRUE(running(pid)) << "process " << pid << " ended";
    }
    for (GPid pid : pids) {
        kill(pid, SIGTERM);
        waitpid(pid, nullptr, 0);
        g_spawn_close_pid(pid);
    }
}

}  // namespace

// The launcher's rules: the arguments handed to the application and the header-bar choice.
#include <glib.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/core/startup_launch.h"

namespace valdora::core {
namespace {

// Runs copyEntrypointArguments and useHeaderBar over tables of cases, plus the null argument
// vector. The helper passes in a null-terminated vector, reads the returned copy up to its own
// null and frees it with g_strfreev, so the copy and its strings must both come from GLib's
// allocator.
std::vector<std::string> copied(std::vector<const char*> argv) {
    // The closing null follows the argv convention and also keeps data() non-null, so the {} case
    // tests a vector holding nothing but the null.
    argv.push_back(nullptr);
    char** copy = copyEntrypointArguments(const_cast<char**>(argv.data()));
    std::vector<std::string> result;
    for (char** it = copy; *it; ++it) {
        result.emplace_back(*it);
    }
    g_strfreev(copy);
    return result;
}

TEST(EntrypointArguments, DropTheProgramNameAndKeepTheRestInOrder) {
    struct Case {
        std::vector<const char*> argv;
        std::vector<std::string> expected;
    } cases[] = {
        {{"valdora_iptv_player"}, {}},
        {{"valdora_iptv_player", "--first", "second arg"}, {"--first", "second arg"}},
        {{"valdora_iptv_player", ""}, {""}},
        {{}, {}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(copied(c.argv), c.expected) << "argc " << c.argv.size();
    }
}

TEST(EntrypointArguments, ANullVectorGivesAnEmptyOne) {
    char** copy = copyEntrypointArguments(nullptr);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy[0], nullptr);
    g_strfreev(copy);
}

// The name matters only with a screen on X11: there "GNOME Shell" gives a header bar and the other
// listed names, the empty one included, give a plain title.
TEST(HeaderBarRule, PlainTitleOnlyOnX11UnderAnotherWindowManager) {
    struct Case {
        bool hasScreen;
        bool x11;
        const char* wm;
        bool headerBar;
    } cases[] = {
        {false, false, "", true},
        {true, false, "", true},  // Wayland
        {true, true, "GNOME Shell", true},
        {true, true, "Xfwm4", false},
        {true, true, "unknown", false},      // X11 without a window manager
        {true, true, "gnome shell", false},  // the name is compared exactly
        {true, true, "", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(useHeaderBar(c.hasScreen, c.x11, c.wm), c.headerBar)
            << c.hasScreen << " " << c.x11 << " '" << c.wm << "'";
    }
}

}  // namespace
}  // namespace valdora::core

// The main of every test program: sandboxes the user's folders before anything reads them.
#include <glib.h>
#include <glib/gstdio.h>
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/clock.h"
#include "tests/support/test_env.h"

namespace valdora::testing {

namespace {
// Set once by setUpSandbox(); makeTempDir() builds its paths on it, so it must be filled before a
// test starts.
std::string g_root;

void removeTree(const std::string& path) {
    GDir* dir = g_dir_open(path.c_str(), 0, nullptr);
    if (dir) {
        while (const char* name = g_dir_read_name(dir)) {
            std::string child = path + "/" + name;
            // The directory test follows symbolic links, so links are ruled out separately: the
            // link itself is removed and the folder it points to, perhaps outside the sandbox,
            // keeps its files.
            if (g_file_test(child.c_str(), G_FILE_TEST_IS_DIR) &&
                !g_file_test(child.c_str(), G_FILE_TEST_IS_SYMLINK)) {
                removeTree(child);
            } else {
                g_remove(child.c_str());
            }
        }
        g_dir_close(dir);
    }
    g_rmdir(path.c_str());
}

// VALDORA_TEST_CLOCK=HH:MM moves the clock every unit reads to that local time of today, so the
// suite can prove that no test depends on the hour it runs at.
void placeClockAt(const char* hourMinute) {
    int hour = 0;
    int minute = 0;
    if (!hourMinute || std::sscanf(hourMinute, "%d:%d", &hour, &minute) != 2)
        return;
    GDateTime* now = g_date_time_new_now_local();
    // The seconds are kept, so only hour and minute shift: at 14:20:05, "23:50" gives 23:50:05 and
    // an offset of 9.5 hours, or 34,200,000,000 microseconds. An earlier hour gives a negative
    // offset.
    GDateTime* target = g_date_time_new_local(g_date_time_get_year(now), g_date_time_get_month(now),
                                              g_date_time_get_day_of_month(now), hour, minute,
                                              g_date_time_get_seconds(now));
    const GTimeSpan shift = g_date_time_difference(target, now);
    g_date_time_unref(target);
    g_date_time_unref(now);
    platform::setWallClockOffset(std::chrono::microseconds(shift));
    std::fprintf(stderr, "[test] the clock reads %02d:%02d local time (%s)\n", hour, minute,
                 g_getenv("TZ"));
}

void setUpSandbox() {
    char* root = g_dir_make_tmp("valdora-test-XXXXXX", nullptr);
    g_root = root;
    g_free(root);
    const char* dirs[][2] = {{"HOME", "/home"},
                             {"XDG_DATA_HOME", "/home/.local/share"},
                             {"XDG_CACHE_HOME", "/home/.cache"},
                             {"XDG_CONFIG_HOME", "/home/.config"},
                             {"XDG_STATE_HOME", "/home/.local/state"},
                             {"XDG_RUNTIME_DIR", "/runtime"}};
    for (auto& [var, sub] : dirs) {
        std::string path = g_root + sub;
        g_mkdir_with_parents(path.c_str(), 0700);
        g_setenv(var, path.c_str(), TRUE);
    }
    const char* zone = g_getenv("VALDORA_TEST_TZ");
    g_setenv("TZ", zone && *zone ? zone : "Europe/Istanbul", TRUE);
    g_setenv("LANG", "C.UTF-8", TRUE);
    // LC_ALL would override LANG when a library later sets the locale from the environment.
    g_unsetenv("LC_ALL");
    std::setlocale(LC_ALL, "C.UTF-8");
    // The zone must be in force before the clock is placed, because placeClockAt() works in local
    // time.
    tzset();
    placeClockAt(g_getenv("VALDORA_TEST_CLOCK"));
}

}  // namespace

const std::string& sandboxRoot() {
    return g_root;
}

std::string makeTempDir(const std::string& prefix) {
    std::string templ = g_root + "/" + prefix + "-XXXXXX";
    // The X's are replaced in place, which is why the template is a mutable string. The result is
    // empty when the folder cannot be made.
    char* made = g_mkdtemp_full(templ.data(), 0700);
    return made ? std::string(made) : std::string();
}

std::string readAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

void writeAll(const std::string& path, const std::string& content) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << content;
    // A failed assertion returns from this function alone; the test is marked as failed but its
    // caller carries on.
    ASSERT_TRUE(out.good()) << "cannot write " << path;
}

std::string capturedStderr(const std::function<void()>& fn) {
    std::string path = makeTempDir("stderr") + "/log.txt";
    // Text buffered earlier goes to the real standard error, not into the capture.
    std::fflush(stderr);
    int saved = dup(2);
    FILE* out = std::fopen(path.c_str(), "w");
    // Redirecting the descriptor also catches output that bypasses stdio.
    dup2(fileno(out), 2);
    fn();
    std::fflush(stderr);
    dup2(saved, 2);
    close(saved);
    std::fclose(out);
    return readAll(path);
}

ScopedTimeZone::ScopedTimeZone(const char* zone)
    : m_previous(g_getenv("TZ") ? g_getenv("TZ") : "") {
    g_setenv("TZ", zone, TRUE);
    // Makes the C library read the changed TZ; the destructor does the same for the restored one.
    tzset();
}

ScopedTimeZone::~ScopedTimeZone() {
    g_setenv("TZ", m_previous.c_str(), TRUE);
    tzset();
}

}  // namespace valdora::testing

int main(int argc, char** argv) {
    // Comes first because GLib remembers the user's folders once they have been asked for.
    valdora::testing::setUpSandbox();
    ::testing::InitGoogleTest(&argc, argv);
    int rc = RUN_ALL_TESTS();
    valdora::testing::removeTree(valdora::testing::sandboxRoot());
    return rc;
}

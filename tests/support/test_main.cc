// The main of every test program: sandboxes the user's folders before anything reads them.
#include <glib.h>
#include <glib/gstdio.h>
#include <gtest/gtest.h>

#include <unistd.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "tests/support/test_env.h"

namespace valdora::testing {

namespace {
std::string g_root;

void removeTree(const std::string& path) {
    GDir* dir = g_dir_open(path.c_str(), 0, nullptr);
    if (dir) {
        while (const char* name = g_dir_read_name(dir)) {
            std::string child = path + "/" + name;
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
    g_setenv("TZ", "Europe/Istanbul", TRUE);
    g_setenv("LANG", "C.UTF-8", TRUE);
    g_unsetenv("LC_ALL");
    std::setlocale(LC_ALL, "C.UTF-8");
    tzset();
}
}  // namespace

const std::string& sandboxRoot() { return g_root; }

std::string makeTempDir(const std::string& prefix) {
    std::string templ = g_root + "/" + prefix + "-XXXXXX";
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
    ASSERT_TRUE(out.good()) << "cannot write " << path;
}

std::string capturedStderr(const std::function<void()>& fn) {
    std::string path = makeTempDir("stderr") + "/log.txt";
    std::fflush(stderr);
    int saved = dup(2);
    FILE* out = std::fopen(path.c_str(), "w");
    dup2(fileno(out), 2);
    fn();
    std::fflush(stderr);
    dup2(saved, 2);
    close(saved);
    std::fclose(out);
    return readAll(path);
}

}  // namespace valdora::testing

int main(int argc, char** argv) {
    valdora::testing::setUpSandbox();
    ::testing::InitGoogleTest(&argc, argv);
    int rc = RUN_ALL_TESTS();
    valdora::testing::removeTree(valdora::testing::sandboxRoot());
    return rc;
}

// The playlist parse and background work when the system refuses to start a thread: this
// program's own pthread_create stands in front of the C library's and refuses on demand.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <pthread.h>

#include <atomic>
#include <cerrno>
#include <string>
#include <system_error>

#include "app/catalogue/m3u_parser.h"
#include "platform/task.h"

namespace {

// Threads still allowed to start; below zero, no limit.
std::atomic<int> g_threadsAllowed{-1};

}  // namespace

// C linkage and the same signature let calls from this program bind here instead of to the
// library.
extern "C" int pthread_create(pthread_t* thread, const pthread_attr_t* attributes,
                              void* (*start)(void*), void* argument) {
    using Create = int (*)(pthread_t*, const pthread_attr_t*, void* (*)(void*), void*);
    // RTLD_NEXT finds the next definition after this one; calling pthread_create by name would
    // recurse. The look-up is done once.
    static const auto real = reinterpret_cast<Create>(dlsym(RTLD_NEXT, "pthread_create"));
    int left = g_threadsAllowed.load();
    while (left >= 0) {
        // EAGAIN is the code for lacking resources, which std::thread reports as
        // std::system_error.
        if (left == 0)
            return EAGAIN;
        // A failed exchange reloads left, so the loop checks for zero again and two callers cannot
        // both take the last permit.
        if (g_threadsAllowed.compare_exchange_weak(left, left - 1))
            break;
    }
    return real(thread, attributes, start, argument);
}

namespace valdora::catalogue {
namespace {

class RefusedThreads : public ::testing::Test {
protected:
    // Runs even after a failed ASSERT, so a limit cannot leak into the next test.
    void TearDown() override { g_threadsAllowed = -1; }
};

std::string cacheText(const PlaylistParseResult& result) {
    std::string out = result.epgUrl + "\n";
    for (const ChannelRecord& record : result.channels) {
        for (std::size_t i = 0; i < record.size(); ++i) {
            out += std::string(record.keyAt(i)) + "=" + std::string(record.valueAt(i)) + ";";
        }
        out += "\n";
    }
    return out;
}

TEST_F(RefusedThreads, ParseFallsBackToFewerThreadsDownToTheCallingOne) {
    std::string text = "#EXTM3U url-tvg=\"http://g/e.xml\"\n";
    for (int i = 0; i < 64; ++i) {
        text += "#EXTINF:-1 group-title=\"G" + std::to_string(i % 5) + "\",Channel " +
                std::to_string(i) + "\nhttp://h/live/u/p/" + std::to_string(i) + ".ts\n";
    }
    // The reference is made before any limit is set. Finding the last channel in it shows that the
    // comparisons below are not between empty texts.
    const std::string whole = cacheText(parseM3UInChunks(text, 1, 1));
    ASSERT_NE(whole.find("Channel 63"), std::string::npos);
    for (int allowed : {0, 2, 5}) {
        // Set anew each round because every started thread lowers it. Zero leaves just the calling
        // thread.
        g_threadsAllowed = allowed;
        EXPECT_EQ(cacheText(parseM3UInChunks(text, 8, 1)), whole) << allowed << " threads";
    }
}

// The lambda writes through a reference, so the caller's flag must outlive the task.
platform::Task<int> workOnce(bool& ran) {
    co_return co_await platform::onWorker([&ran] {
        ran = true;
        return 1;
    });
}

TEST_F(RefusedThreads, WorkerThatCannotStartEndsItsTaskWithAnError) {
    bool ran = false;
    g_threadsAllowed = 0;
    platform::Task<int> task = workOnce(ran);
    ASSERT_TRUE(platform::runUntilDone(task, 5000));
    // Lifted before the checks, which need no limit. The flag staying false shows the work was not
    // run on the calling thread instead.
    g_threadsAllowed = -1;
    EXPECT_THROW(task.result(), std::system_error);
    EXPECT_FALSE(ran);
}

}  // namespace
}  // namespace valdora::catalogue

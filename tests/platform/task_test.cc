// Task, sleepFor and onWorker: resumption on the main loop, results and exceptions carried back.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "platform/lifetime.h"
#include "platform/task.h"
#include "tests/support/test_env.h"

namespace valdora::platform {
namespace {

Task<int> doubledOnWorker(int x) {
    co_return co_await onWorker([x] { return x * 2; });
}

Task<std::string> sequence(std::vector<std::string>& trace) {
    trace.push_back("start");
    co_await sleepFor(5);
    trace.push_back("slept");
    int v = co_await doubledOnWorker(21);
    trace.push_back("worker " + std::to_string(v));
    co_return "done";
}

TEST(Task, RunsStepsInOrderAndReturnsItsValue) {
    std::vector<std::string> trace;
    auto task = sequence(trace);
    ASSERT_TRUE(runUntilDone(task));
    EXPECT_EQ(task.result(), "done");
    EXPECT_EQ(trace, (std::vector<std::string>{"start", "slept", "worker 42"}));
}

TEST(Task, WorkerRunsOffTheMainThreadAndResumesOnIt) {
    auto mainThread = std::this_thread::get_id();
    auto body = [&]() -> Task<bool> {
        auto workerThread = co_await onWorker([] { return std::this_thread::get_id(); });
        co_return workerThread != mainThread&& std::this_thread::get_id() == mainThread;
    };
    auto task = body();
    ASSERT_TRUE(runUntilDone(task));
    EXPECT_TRUE(task.result());
}

TEST(Task, WorkerExceptionIsRethrownAtTheAwait) {
    auto body = []() -> Task<std::string> {
        try {
            co_await onWorker([]() -> int { throw std::runtime_error("broken input"); });
        } catch (const std::runtime_error& e) {
            co_return e.what();
        }
        co_return "no exception";
    };
    auto task = body();
    ASSERT_TRUE(runUntilDone(task));
    EXPECT_EQ(task.result(), "broken input");
}

TEST(Task, ExceptionInsideTaskReachesTheAwaiter) {
    auto inner = []() -> Task<void> {
        co_await sleepFor(1);
        throw std::logic_error("inner");
    };
    auto outer = [&]() -> Task<bool> {
        try {
            co_await inner();
        } catch (const std::logic_error&) {
            co_return true;
        }
        co_return false;
    };
    auto task = outer();
    ASSERT_TRUE(runUntilDone(task));
    EXPECT_TRUE(task.result());
}

TEST(Task, DroppedTaskRunsToItsEnd) {
    int steps = 0;
    auto body = [](int& counter) -> Task<void> {
        co_await sleepFor(2);
        ++counter;
        co_await onWorker([] {});
        ++counter;
    };
    body(steps).detach();
    auto wait = []() -> Task<void> { co_await sleepFor(100); };
    auto waiter = wait();
    ASSERT_TRUE(runUntilDone(waiter));
    EXPECT_EQ(steps, 2);
}

Task<void> failsAfter(unsigned ms) {
    if (ms > 0) {
        co_await sleepFor(ms);
    }
    throw std::runtime_error("http://user:secret@host/list.m3u");
}

TEST(Task, ExceptionEndingADetachedTaskIsLoggedWithWhereItWasLetGo) {
    // Ended before it was let go, and ended later on the main loop.
    for (unsigned ms : {0u, 5u}) {
        const std::string log = testing::capturedStderr([&] {
            failsAfter(ms).detach();
            auto wait = []() -> Task<void> { co_await sleepFor(50); };
            auto waiter = wait();
            ASSERT_TRUE(runUntilDone(waiter));
        });
        EXPECT_NE(log.find("(task task_test.cc:"), std::string::npos) << ms << ": " << log;
        EXPECT_NE(log.find("): std::runtime_error\n"), std::string::npos) << ms << ": " << log;
        EXPECT_EQ(log.find("secret"), std::string::npos) << log;
    }
    // An exception that its awaiter read is not reported again.
    const std::string read = testing::capturedStderr([] {
        auto task = failsAfter(0);
        EXPECT_THROW(task.result(), std::runtime_error);
    });
    EXPECT_EQ(read, "");
}

TEST(Task, RunUntilDoneGivesUpAfterItsTimeOut) {
    auto slow = []() -> Task<void> { co_await sleepFor(2000); };
    auto task = slow();
    EXPECT_FALSE(runUntilDone(task, 20));
}

TEST(Lifetime, WatchReadsFalseOnceTheOwnerIsGone) {
    auto owner = std::make_unique<Lifetime>();
    auto watch = owner->watch();
    EXPECT_TRUE(watch.alive());
    owner.reset();
    EXPECT_FALSE(watch.alive());
}

}  // namespace
}  // namespace valdora::platform

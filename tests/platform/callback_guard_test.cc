// Exceptions stop at the functions that C code calls: the guard logs the exception's kind, never
// its message, and the caller's fallback stands; a main-loop callback that throws leaves the loop
// running.
#include "platform/callback_guard.h"

#include <gtest/gtest.h>

#include <glib.h>

#include <new>
#include <stdexcept>
#include <string>

#include <nlohmann/json.hpp>

#include "app/base/debounce.h"
#include "tests/support/test_env.h"

namespace valdora::platform {
namespace {

TEST(CallbackGuard, LogsTheKindOfWhatWasThrownAndReturnsTheFallback) {
    struct Case {
        const char* name;
        std::function<int()> body;
        int expected;
        std::string logged;  // a part of the one log line, or "" for none
    } cases[] = {
        {"value", [] { return 7; }, 7, ""},
        {"std exception",
         []() -> int { throw std::runtime_error("http://user:secret@host/list.m3u"); }, -1,
         "[Hata] Yakalanmamış istisna (test): std::runtime_error\n"},
        {"json",
         [] {
             return static_cast<int>(nlohmann::json("Fran\xE7"
                                                    "ais")
                                         .dump()
                                         .size());
         },
         -1, "::detail::type_error\n"},
        {"not an exception", []() -> int { throw 42; }, -1,
         "[Hata] Yakalanmamış istisna (test): int\n"},
    };
    for (const Case& c : cases) {
        int result = 0;
        const std::string log =
            testing::capturedStderr([&] { result = guarded("test", -1, c.body); });
        EXPECT_EQ(result, c.expected) << c.name;
        EXPECT_EQ(log.empty(), c.logged.empty()) << c.name;
        EXPECT_NE(log.find(c.logged), std::string::npos) << c.name << ": " << log;
        EXPECT_EQ(log.find("secret"), std::string::npos) << c.name;
    }
}

TEST(CallbackGuard, EndStepRunsOnlyWhenTheCallbackThrows) {
    for (bool throws : {false, true}) {
        bool ended = false;
        const std::string log = testing::capturedStderr([&] {
            guardedOrEnd(
                "test",
                [&] {
                    if (throws)
                        throw std::bad_alloc();
                },
                [&] { ended = true; });
        });
        EXPECT_EQ(ended, throws);
        EXPECT_EQ(log, throws ? "[Hata] Yakalanmamış istisna (test): std::bad_alloc\n" : "");
    }
}

TEST(CallbackGuard, AMainLoopCallbackThatThrowsLeavesTheLoopRunning) {
    base::Debounce failing;
    base::Debounce next;
    bool ran = false;
    const std::string log = testing::capturedStderr([&] {
        failing.start(1, [] { throw std::logic_error("broken"); });
        next.start(5, [&] { ran = true; });
        while (!ran)
            g_main_context_iteration(nullptr, TRUE);
    });
    EXPECT_TRUE(ran);
    EXPECT_EQ(log, "[Hata] Yakalanmamış istisna (debounce): std::logic_error\n");
}

}  // namespace
}  // namespace valdora::platform

// The Enter rules of posters and live rows over sequences of key phases and times.
#include "app/browser/key_rule.h"

#include <gtest/gtest.h>

#include <sstream>
#include <vector>

namespace valdora::browser {
namespace {

struct Step {
    EnterPhase phase;
    std::int64_t atMs;
    bool opens;
    bool consumed;
};

std::string describe(const std::vector<Step>& steps, std::size_t failed) {
    std::ostringstream out;
    for (std::size_t i = 0; i < steps.size(); ++i) {
        const char* name = steps[i].phase == EnterPhase::Down     ? "down"
                           : steps[i].phase == EnterPhase::Repeat ? "repeat"
                                                                  : "up";
        out << (i == failed ? "> " : "  ") << name << "@" << steps[i].atMs << " opens "
            << steps[i].opens << " consumed " << steps[i].consumed << "\n";
    }
    return out.str();
}

TEST(KeyRuleTest, PosterOpensOnDownAndOnALateOrLoneUp) {
    const std::int64_t t = 1'700'000'000'000;
    const std::vector<std::vector<Step>> sequences = {
        // A quick press: the key-down opens, the key-up passes on.
        {{EnterPhase::Down, t, true, true}, {EnterPhase::Up, t + 150, false, false}},
        // Held: repeats pass on, a key-up within 1.2 s does nothing.
        {{EnterPhase::Down, t, true, true},
         {EnterPhase::Repeat, t + 500, false, false},
         {EnterPhase::Repeat, t + 1000, false, false},
         {EnterPhase::Up, t + 1200, false, false}},
        // Held longer than 1.2 s: the key-up opens again.
        {{EnterPhase::Down, t, true, true},
         {EnterPhase::Repeat, t + 600, false, false},
         {EnterPhase::Up, t + 1201, true, true}},
        // A key-up with no key-down seen (the key went down elsewhere) opens.
        {{EnterPhase::Up, t, true, true}},
        // The key-up clears the stored time: a second lone key-up opens too.
        {{EnterPhase::Down, t, true, true},
         {EnterPhase::Up, t + 100, false, false},
         {EnterPhase::Up, t + 200, true, true}},
    };
    for (const auto& steps : sequences) {
        std::int64_t enterDownAt = 0;
        for (std::size_t i = 0; i < steps.size(); ++i) {
            EnterDecision d = posterEnterKey(steps[i].phase, steps[i].atMs, enterDownAt);
            ASSERT_TRUE(d.open == steps[i].opens && d.consumed == steps[i].consumed)
                << describe(steps, i);
        }
        EXPECT_EQ(enterDownAt, steps.back().phase == EnterPhase::Up ? 0 : steps.back().atMs);
    }
}

TEST(KeyRuleTest, LiveRowOpensOnTheKeyDownOnly) {
    struct Case {
        EnterPhase phase;
        bool opens;
    } cases[] = {{EnterPhase::Down, true}, {EnterPhase::Repeat, false}, {EnterPhase::Up, false}};
    for (const auto& c : cases) {
        EnterDecision d = liveRowEnterKey(c.phase);
        EXPECT_EQ(d.open, c.opens);
        EXPECT_EQ(d.consumed, c.opens);
    }
}

}  // namespace
}  // namespace valdora::browser

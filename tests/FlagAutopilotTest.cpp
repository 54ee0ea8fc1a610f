// The autopilot's Flag play through the front door: with five opponents ramming whoever comes
// within 15 m, a careful driver lives to the timer in most arenas, and the pay-out follows the
// way the match ended.
#include <gtest/gtest.h>


#include <cstdio>
#include <nlohmann/json.hpp>
#include <string>

#include "support/CommandRun.h"
#include "support/TempDir.h"

namespace {

nlohmann::json sim(const std::string& args) {
    support::TempDir tmp;
    const std::string command = std::string(DERBY_BINARY) + " sim --quiet --data-dir " + tmp.file("data") + " " + args;
    const support::CommandRun run = support::runCommand(command);
    EXPECT_TRUE(run.ok()) << args << ": " << run.out;
    return run.lastJson();
}

TEST(FlagAutopilotTest, WithFiveOpponentsMostArenasReachTheTimerAndThePayOutFollowsTheEnd) {
    // Over several seeds, so that one changed collision doesn't decide the test.
    int timeUps = 0, runs = 0;
    for (int seed : {1, 2, 3, 4}) {
        for (int arena : {0, 1, 2}) {
            ++runs;
            const std::string args = "--mode 2 --players 6 --autopilot --limit 600 --seed " + std::to_string(seed) +
                                     " --arena " + std::to_string(arena);
            SCOPED_TRACE(args);
            const nlohmann::json r = sim(args);
            ASSERT_TRUE(r.is_object());
            ASSERT_TRUE(r.contains("flags")) << r.dump();
            const std::string ended = r["endedBy"];
            if (ended == "timeUp") {
                ++timeUps;
                EXPECT_GE(r["gameSeconds"].get<double>(), 179.0);
                EXPECT_GE(r["flags"].get<int>(), 1) << "it still goes for the flags";
                EXPECT_EQ(r["coins"].get<int>(), 10 * r["flags"].get<int>());
            } else {
                EXPECT_EQ(ended, "lost") << "a Flag match ends by its timer or by the player's destruction";
                EXPECT_EQ(r["coins"].get<int>(), 0);
            }
        }
    }
    EXPECT_GT(2 * timeUps, runs) << "the player's car is wrecked before the timer in most matches";
}

} // namespace

// A Shooting match played by the autopilot ends (won or lost) well before the time limit:
// the player's gun fires at opponents in range, and the armed opponents fire back.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <nlohmann/json.hpp>
#include <string>

#include "support/TempDir.h"

namespace {

nlohmann::json sim(const std::string& args) {
    support::TempDir data;
    const std::string cmd = std::string(DERBY_BINARY) + " sim --quiet --data-dir " + data.dir() + " " + args;
    std::string out;
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) return {};
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    pclose(p);
    return nlohmann::json::parse(out, nullptr, false);
}

TEST(ShootingMatchTest, AutopilotEndsLevelZeroWellBeforeTheLimit) {
    // A seed the autopilot wins with; the arena's hazards change how a seed plays out.
    const nlohmann::json r = sim("--mode 1 --level 0 --seed 1 --autopilot");
    ASSERT_TRUE(r.is_object()) << "no JSON result";
    EXPECT_NE(r["outcome"], "limit");
    EXPECT_LT(r["gameSeconds"].get<double>(), 300.0);
    EXPECT_EQ(r["outcome"], "won");
    EXPECT_EQ(r["kills"], 2);
}

// Level 5 has a second wave; the autopilot once left the player's car jumping the arena's wall
// under the wave change's low gravity and falling for good, so the match ran to the limit.
// With the arena's hazards few seeds live to the second wave; seed 9 does.
TEST(ShootingMatchTest, AutopilotLetsGoDuringTheWaveChange) {
    const nlohmann::json r = sim("--mode 1 --level 5 --seed 9 --autopilot");
    ASSERT_TRUE(r.is_object()) << "no JSON result";
    EXPECT_NE(r["outcome"], "limit");
    EXPECT_LT(r["gameSeconds"].get<double>(), 400.0);
    EXPECT_GE(r["kills"].get<int>(), 4) << "the second wave was not reached";
}

} // namespace

// `derby sim` end to end: a new player's first Derby match with the autopilot.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>

#include "support/TempDir.h"

namespace fs = std::filesystem;

namespace {

nlohmann::json sim(const std::string& args, const std::string& dataDir) {
    fs::remove_all(dataDir);
    std::string cmd = std::string(DERBY_BINARY) + " sim --quiet --data-dir " + dataDir + " " + args;
    FILE* p = popen(cmd.c_str(), "r");
    std::string out;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    int status = pclose(p);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << out;
    return nlohmann::json::parse(out);
}

TEST(SimTest, SameSeedSameResultAndAWinPaysAndUnlocks) {
    support::TempDir tmp; // of its own: other checkouts may run the suite at the same time
    const std::string dir = tmp.file("data");
    const std::string args = "--mode 0 --level 0 --autopilot --seed 1";
    nlohmann::json a = sim(args, dir);
    nlohmann::json b = sim(args, dir);
    EXPECT_EQ(a.dump(), b.dump()) << "the same seed replays exactly";
    ASSERT_TRUE(a.contains("hash"));
    ASSERT_EQ(a["outcome"], "won") << a.dump();
    EXPECT_EQ(a["coins"], 100);
    EXPECT_EQ(a["kills"], 2);
    EXPECT_EQ(a["keysChanged"]["LevelLockFormMode1"]["from"], 0);
    EXPECT_EQ(a["keysChanged"]["LevelLockFormMode1"]["to"], 1);
    EXPECT_EQ(a["keysChanged"]["Coins"]["to"], 100);

    // A seed the autopilot loses with; a change of AI timing may need another.
    nlohmann::json lost = sim("--mode 0 --level 0 --autopilot --seed 14", dir);
    EXPECT_EQ(lost["outcome"], "lost") << lost.dump();
    EXPECT_EQ(lost["coins"], 0);
    EXPECT_FALSE(lost["keysChanged"].contains("LevelLockFormMode1"));
    fs::remove_all(dir);
}

TEST(SimTest, NeverHangsPastItsLimit) {
    support::TempDir tmp;
    const std::string dir = tmp.file("data");
    nlohmann::json r = sim("--mode 0 --level 0 --seed 3 --limit 20", dir); // nobody drives the player
    EXPECT_LE(r["gameSeconds"].get<double>(), 21.0);
    fs::remove_all(dir);
}

TEST(SimTest, ReportsTheLevelThatWasPlayedNotTheRawSavedKey) {
    support::TempDir tmp;
    const std::string dir = tmp.file("data");
    std::ifstream in(std::string(DERBY_TEST_DIR) + "/../data/levels/derby.json");
    const size_t levels = nlohmann::json::parse(in)["levels"].size();
    nlohmann::json r = sim("--mode 0 --level 99999 --seed 1 --limit 1", dir);
    fs::remove_all(dir);
    // The HUD's SelectedLevel holds the level the loader fell back to, not the saved key.
    EXPECT_GE(r["level"].get<int>(), 0) << r.dump();
    EXPECT_LT(r["level"].get<int>(), static_cast<int>(levels)) << r.dump();
}

// Derby level 15's first wave has a patroller, the faster car, that laps the arena and never
// rams. The autopilot used to lap the same route behind it and never catch it: once the
// rammers were gone the match ran to the limit.
TEST(SimTest, AutopilotHuntsAPatrollerDownAndTheMatchEnds) {
    support::TempDir tmp;
    const std::string dir = tmp.file("data");
    for (int seed : {1, 2, 3}) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        nlohmann::json r = sim("--mode 0 --level 15 --autopilot --limit 600 --seed " + std::to_string(seed), dir);
        EXPECT_NE(r["endedBy"], "limit") << r.dump();
        double playerGone = 1e9, rammersGone = 0;
        const nlohmann::json* patroller = nullptr;
        for (const auto& v : r["vehicles"]) {
            if (v["side"] == "player" && v.contains("destroyedAt")) playerGone = v["destroyedAt"].get<double>();
            if (v["name"] == "Opponent3") patroller = &v;
            else if (v["side"] == "opponent" && v["from"].get<double>() < 1)
                rammersGone = std::max(rammersGone, v.value("destroyedAt", 1e9));
        }
        ASSERT_TRUE(patroller) << r.dump();
        if (playerGone > rammersGone) {
            EXPECT_TRUE(patroller->contains("destroyedAt")) << r.dump();
        }
    }
    fs::remove_all(dir);
}

} // namespace

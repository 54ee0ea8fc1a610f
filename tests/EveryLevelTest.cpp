// Every level of every mode, and Flag in each arena, played for a few seconds through
// `derby sim`: each opponent (and VS team-mate) still has its AI on and has driven off.
#include <gtest/gtest.h>


#include <cstdio>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "support/CommandRun.h"
#include "support/TempDir.h"

namespace {

constexpr int kSeconds = 8;        // game seconds played
constexpr double kDrivenOff = 3.0; // metres from where the car was first seen

// modeIndex is what --mode takes and mode is only for names and messages; the two must be kept in
// step.
struct Level {
    const char* mode;
    int modeIndex;
    int level; // for Flag, the arena
};

void PrintTo(const Level& l, std::ostream* os) { *os << l.mode << " " << l.level; }

int levelCount(const char* file) {
    std::ifstream in(std::string(DERBY_TEST_DIR) + "/../data/levels/" + file);
    // Runs during registration. A missing or broken file throws there and does not pass as a mode
    // without levels.
    return static_cast<int>(nlohmann::json::parse(in)["levels"].size());
}

std::vector<Level> everyLevel() {
    // The counts come from the data files, so a level added there is tested without a change here.
    // Flag's three arenas are fixed in the code.
    std::vector<Level> out;
    for (int i = 0, n = levelCount("derby.json"); i < n; ++i) out.push_back({"Derby", 0, i});
    for (int i = 0, n = levelCount("shooting.json"); i < n; ++i) out.push_back({"Shooting", 1, i});
    for (int i = 0, n = levelCount("vs.json"); i < n; ++i) out.push_back({"VS", 3, i});
    for (int arena = 0; arena < 3; ++arena) out.push_back({"Flag", 2, arena});
    return out;
}

// VS level 4 gives "--mode 3 --seed 1 --limit 8 --level 4"; Flag arena 2 ends in "--arena 2
// --players 6" and passes no level, which is why the test expects level 0 for it.
std::string args(const Level& l) {
    std::string a = "--mode " + std::to_string(l.modeIndex) + " --seed 1 --limit " + std::to_string(kSeconds);
    // Flag with the most opponents it takes.
    if (l.modeIndex == 2) return a + " --arena " + std::to_string(l.level) + " --players 6";
    return a + " --level " + std::to_string(l.level);
}

class EveryLevel : public ::testing::TestWithParam<Level> {};

TEST_P(EveryLevel, EachAICarKeepsItsAIAndDrivesOff) {
    const Level& l = GetParam();
    support::TempDir data;
    const std::string cmd = std::string(DERBY_BINARY) + " sim --quiet --data-dir " + data.dir() + " " + args(l);
    const support::CommandRun run = support::runCommand(cmd);
    ASSERT_TRUE(run.ok()) << cmd << "\n" << run.out;
    const nlohmann::json r = nlohmann::json::parse(run.out, nullptr, false);
    ASSERT_TRUE(r.is_object() && r.contains("vehicles")) << run.out;
    EXPECT_EQ(r["level"], l.modeIndex == 2 ? 0 : l.level) << "the level asked for was built";

    // Faults are gathered first, so one failure names every car at fault.
    std::vector<std::string> faults;
    int aiCars = 0;
    for (const auto& v : r["vehicles"]) {
        // Everyone but the player counts, team-mates included.
        if (v["side"] == "player") continue;
        ++aiCars;
        const std::string name = v["name"];
        // The key's presence is the signal. r is const, and looking up a missing key in a const
        // object is undefined, so the other keys read here must always be printed.
        if (v.contains("aiOffAt")) faults.push_back(name + ": AI off at " + v["aiOffAt"].dump() + " s");
        // Null is tested first because get<double>() throws on it; a car without a distance counts
        // as not driven off.
        if (v["moved"].is_null() || v["moved"].get<double>() < kDrivenOff)
            faults.push_back(name + ": moved " + v["moved"].dump() + " m in " + std::to_string(kSeconds) + " s");
    }
    if (!r["nan"].is_null()) faults.push_back("NaN pose: " + r["nan"].dump());
    // With no cars the loop finds no fault, and the test would pass on an empty arena.
    if (aiCars == 0) faults.push_back("no opponents");

    std::string all;
    for (const std::string& f : faults) all += "\n  " + f;
    EXPECT_TRUE(faults.empty()) << cmd << all;
}

INSTANTIATE_TEST_SUITE_P(AllModes, EveryLevel, ::testing::ValuesIn(everyLevel()),
                         [](const ::testing::TestParamInfo<Level>& info) {
                             // Mode and level together make the name unique, as in "Derby_0".
                             return std::string(info.param.mode) + "_" + std::to_string(info.param.level);
                         });

} // namespace

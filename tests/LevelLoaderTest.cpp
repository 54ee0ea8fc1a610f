// The level loader: each mode builds its arena, player, level object and opponents from the
// saved keys; saved indices out of range fall back with a warning instead of crashing.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "content/ArenaData.h"
#include "content/GameplaySceneBuilder.h"
#include "content/LevelData.h"
#include "content/VehicleData.h"
#include "engine/core/Engine.h"
#include "engine/nav/NavSystem.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/render/RenderSettings.h"
#include "engine/store/Prefs.h"
#include "game/match/GamePlayHud.h"
#include "game/match/LevelLoader.h"
#include "game/match/MatchState.h"
#include "game/match/LevelRewards.h"
#include "game/state/Constant.h"
#include "game/vehicles/AICarController.h"
#include "game/vehicles/HealthScript.h"
#include "support/GameSceneTest.h"
#include "support/LogCapture.h"

using namespace engine;

namespace {

// The saved keys of one match. The test tables fill it by position, so {0, 2, 5, 0, 0} means mode
// 0, arena 2, level 5, bus 0 and no player count. Reordering the fields would silently change
// those cases.
struct Keys {
    int mode = 0, env = 0, level = 0, bus = 0, players = 0;
};

class LevelLoaderTest : public support::GameSceneTest {
protected:
    // A fresh gameplay scene for the keys, run to just after the loader's start.
    void play(const Keys& k) {
        // Drops the lines of the previous scene, so the warning counts checked by the tests belong
        // to the match about to be built.
        log.lines.clear();
        // Ends the old scene before the new Runtime is constructed. A plain assignment would
        // construct the new one first and have both alive for a moment.
        rt.reset();
        rt = std::make_unique<Runtime>();
        rt->addSystem<PhysicsWorld>();
        rt->addSystem<NavSystem>();
        // The keys are stored exactly as given, with no limits applied, so values out of range
        // reach the loader as a damaged save would.
        Prefs::setInt("ModeSelection", k.mode);
        Prefs::setInt("EnvironmentSelection", k.env);
        Prefs::setInt("SelectedLevel", k.level);
        Prefs::setInt("SelectedBus", k.bus);
        Prefs::setInt("PlayerCount", k.players);
        rt->build([] { GameplaySceneBuilder::build(); });
        rt->runFrames(2);
        loader = rt->findObjectOfType<LevelLoader>();
        // A failed ASSERT leaves this helper but not the calling test.
        ASSERT_NE(loader, nullptr);
    }
    // This and the two helpers below turn a missing object into "none", so a test can compare
    // names without touching a null. For the level it is also the expected answer in Flag mode,
    // which builds no level object.
    std::string arenaName() const { return loader->arena ? loader->arena->name() : "none"; }
    std::string levelName() const { return loader->level ? loader->level->name() : "none"; }
    std::string playerName() const {
        GameObject* p = rt->findWithTag("Player");
        return p ? p->name() : "none";
    }
    int enemies() const { return static_cast<int>(rt->findAllWithTag("Enemy").size()); }

    std::unique_ptr<Runtime> rt;
    // Points into the current scene and is looked up again by each play().
    LevelLoader* loader = nullptr;
    std::vector<std::string> warnings() const { return log.warnings(); }

    support::LogCapture log;
};

// The player's car carries the name of its garage entry, so comparing names shows which bus was
// built. The index is not checked.
const std::string& garageName(int i) { return VehicleData::builtIn().garage[static_cast<size_t>(i)].name; }

TEST_F(LevelLoaderTest, EachModeBuildsItsMatchFromTheKeys) {
    const auto& derby = LevelData::derby();
    const auto& shooting = LevelData::shooting();
    struct Case {
        const char* what;
        Keys keys;
        const char* arena;
        const char* level;
        int enemies;
        int skipButton;
    };
    // The expected arena depends on the mode. Derby swaps its two, so saved 0 plays in entry 2 and
    // saved 2 in entry 0; Shooting ignores the key and uses 1; Flag takes the key as it is. Flag
    // opponents are the players less one, at most five: 2 gives 1, 6 gives 5, 9 still gives 5 and
    // 1 gives none.
    const Case cases[] = {
        {"Derby on arena 0 plays in entry 2", {0, 0, 0, 3, 0}, "Environment2", "DerbyLevel0",
         static_cast<int>(derby[0].opponents.size()), 1},
        {"Derby on arena 2 plays in entry 0", {0, 2, 5, 0, 0}, "Environment0", "DerbyLevel5",
         static_cast<int>(derby[5].opponents.size()), 1},
        {"Shooting always plays in arena 1", {1, 2, 3, 7, 0}, "Environment1", "ShootingLevel3",
         static_cast<int>(shooting[3].opponents.size()), 1},
        {"Flag with two players has one opponent", {2, 1, 0, 2, 2}, "Environment1", "none", 1, 0},
        {"Flag with six players has five", {2, 2, 0, 2, 6}, "Environment2", "none", 5, 0},
        {"Flag never has more than five", {2, 0, 0, 2, 9}, "Environment0", "none", 5, 0},
        {"Flag with one player has none", {2, 0, 0, 2, 1}, "Environment0", "none", 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Reset before the build, so a 1 found afterwards was written by this match. Derby and
        // Shooting must set it, while Flag must leave the 0 in place.
        Prefs::setInt("SkipButton", 0);
        play(c.keys);
        EXPECT_EQ(loader->mode, c.keys.mode);
        EXPECT_EQ(arenaName(), c.arena);
        EXPECT_EQ(levelName(), c.level);
        EXPECT_EQ(playerName(), garageName(c.keys.bus));
        EXPECT_EQ(enemies(), c.enemies);
        EXPECT_EQ(Prefs::getInt("SkipButton"), c.skipButton);
        // The message is evaluated on failure, when the list has at least one entry, so front() is
        // not called on an empty list.
        EXPECT_TRUE(warnings().empty()) << warnings().front();
        GameObject* player = rt->findWithTag("Player");
        ASSERT_NE(player, nullptr);
        // The half metre allows for movement in the first two frames. Height is not compared,
        // since the car may still be dropping to the floor.
        Vector3 spawn = loader->playerposition->transform().position();
        EXPECT_NEAR(player->transform().position().x, spawn.x, 0.5f);
        EXPECT_NEAR(player->transform().position().z, spawn.z, 0.5f);
        if (c.keys.mode == 2) {
            // Stops the test before the loop indexes rows that do not exist. There must be one row
            // per opponent, with its index equal to its place in the list, as the respawn goes by
            // that index.
            ASSERT_EQ(static_cast<int>(loader->flagNPCCharacters.size()), c.enemies);
            for (int i = 0; i < c.enemies; ++i) {
                const FlagNPCStruct& r = loader->flagNPCCharacters[static_cast<size_t>(i)];
                EXPECT_EQ(r.index, i);
                EXPECT_EQ(r.flagCount, 0);
                ASSERT_TRUE(r.NPC);
                EXPECT_EQ(r.name, r.NPC->name());
                EXPECT_EQ(r.NPC->getComponent<AICarController>()->follow, AICarController::FollowType::Flag);
            }
        } else {
            // The kill objective starts on the first wave's count.
            const auto& list = c.keys.mode == 0 ? derby : shooting;
            // The counter is static and outlives a scene, so this also shows that the new match
            // set it again and did not keep the previous case's number.
            EXPECT_EQ(Constant::EnemyTaskLevelBase, list[static_cast<size_t>(c.keys.level)].WaveTask[0]);
        }
        // Everybody lands on the floor inside the fence.
        rt->advance(1.5);
        // "Environment" has eleven letters, so character 11 is the digit: "Environment2" gives 2.
        // This works for single-digit arenas.
        const ArenaData arena = ArenaData::loadIndex(c.arena[11] - '0');
        for (const char* tag : {"Player", "Enemy"})
            for (GameObject* car : rt->findAllWithTag(tag)) {
                Vector3 p = car->transform().position();
                EXPECT_TRUE(arena.inside(p.x, p.z)) << car->name();
                // Together with the next line this keeps the car's height between 0.2 and 2.0,
                // which rules out a car sunk into the floor as well as one still falling.
                EXPECT_GT(p.y, 0.2f) << car->name();
                EXPECT_LT(p.y, 2.0f) << car->name();
            }
    }
}

TEST_F(LevelLoaderTest, SavedIndicesOutOfRangeFallBackWithAWarning) {
    struct Case {
        Keys keys;
        const char* warning;
        const char* arena;
        const char* level;
        int bus;
    };
    // Each row has a single bad key, so exactly one warning is expected and the good keys must
    // survive: level 16 falls back to 0 but bus 4 stays. The levels tried are one past the end, 16
    // for Derby, 20 for Shooting and 10 for VS. A replaced arena key then goes through the usual
    // mapping, so Derby's bad 1 becomes 0 and plays in Environment2.
    const Case cases[] = {
        {{0, 0, 0, 42, 0}, "LevelLoader: saved \"SelectedBus\" = 42 is out of range (0 to 14); using 0", "Environment2",
         "DerbyLevel0", 0},
        {{1, 0, 0, -3, 0}, "LevelLoader: saved \"SelectedBus\" = -3 is out of range (0 to 14); using 0", "Environment1",
         "ShootingLevel0", 0},
        {{0, 2, 16, 4, 0}, "LevelLoader: saved \"SelectedLevel\" = 16 is out of range (0 to 15); using 0", "Environment0",
         "DerbyLevel0", 4},
        {{1, 0, 20, 4, 0}, "LevelLoader: saved \"SelectedLevel\" = 20 is out of range (0 to 19); using 0", "Environment1",
         "ShootingLevel0", 4},
        {{3, 0, 10, 0, 0}, "LevelLoader: saved \"SelectedLevel\" = 10 is out of range (0 to 9); using 0", "Environment0",
         "VsLevel0", 0},
        {{0, 1, 0, 0, 0}, "LevelLoader: saved \"EnvironmentSelection\" = 1 is not a Derby arena (0 or 2); using 0",
         "Environment2", "DerbyLevel0", 0},
        {{2, 7, 0, 0, 3}, "LevelLoader: saved \"EnvironmentSelection\" = 7 is out of range (0 to 2); using 0",
         "Environment0", "none", 0},
        {{3, -1, 0, 0, 0}, "LevelLoader: saved \"EnvironmentSelection\" = -1 is out of range (0 to 2); using 0",
         "Environment0", "VsLevel0", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.warning);
        play(c.keys);
        // Has to stop the test on a mismatch, as the next line reads the first warning.
        ASSERT_EQ(warnings().size(), 1u);
        EXPECT_EQ(warnings()[0], c.warning);
        EXPECT_EQ(arenaName(), c.arena);
        EXPECT_EQ(levelName(), c.level);
        EXPECT_EQ(playerName(), garageName(c.bus));
    }
}

// Opponents' full health, in creation order.
std::vector<float> opponentHealth(Runtime& rt) {
    std::vector<float> out;
    // Reads the full health, not the current one, so damage taken in the first frames cannot upset
    // a comparison. An opponent without a HealthScript is left out of the list.
    for (GameObject* e : rt.findAllWithTag("Enemy"))
        if (auto* h = e->getComponent<HealthScript>()) out.push_back(h->startingHealth);
    return out;
}

TEST_F(LevelLoaderTest, AnOutOfRangeLevelIsLevelZeroForTheWholeMatch) {
    // The loader, the HUD and every vehicle's health bonus use the one level built.
    for (int mode : {0, 1, 3}) {
        // The reference match, played with a valid level 0. Its health values and name are copied
        // out, because the next play() destroys this scene.
        play({mode, 0, 0, 0, 0});
        const std::vector<float> levelZero = opponentHealth(*rt);
        const std::string levelZeroName = levelName();
        // Without this, two empty lists would compare equal and the test would prove nothing.
        ASSERT_FALSE(levelZero.empty());
        // Covers both ends of int as well as milder values. The smallest int is written as a
        // subtraction because 2147483648 does not fit an int before the minus sign is applied.
        for (int saved : {2147483647, -1000, 99999, -2147483647 - 1}) {
            SCOPED_TRACE("mode " + std::to_string(mode) + " level " + std::to_string(saved));
            play({mode, 0, saved, 0, 0});
            EXPECT_EQ(levelName(), levelZeroName);
            auto* hud = rt->findObjectOfType<GamePlayHud>();
            ASSERT_NE(hud, nullptr);
            EXPECT_EQ(hud->SelectedLevel, 0);
            // Exact equality is right here: the same level must give the same health, so a
            // difference means that some vehicle used the raw saved number.
            EXPECT_EQ(opponentHealth(*rt), levelZero);
            GameObject* player = rt->findWithTag("Player");
            ASSERT_NE(player, nullptr);
            // A ceiling for the player's health, which must not grow with a huge saved level.
            EXPECT_LT(player->getComponent<HealthScript>()->startingHealth, 1000.0f);
        }
    }
}

TEST_F(LevelLoaderTest, ExtremeFlagKeysGiveASaneMatch) {
    // The first two numbers are the saved keys and the rest what the match must make of them.
    // Three players give two opponents and three on the HUD. A time of 0 or below becomes the
    // default, a huge one is cut to the longest, and 1 is kept without a warning.
    struct Case { int players, matchTime; int opponents, hudPlayers, time; size_t warned; } cases[] = {
        {-2147483647 - 1, 180, 0, 0, 180, 2},  // the loader and the HUD each warn once
        {2147483647, 180, 5, 6, 180, 0},       // more than six is six, as the menu means it
        {3, 0, 2, 3, MatchState::kDefaultMatchTime, 1},
        {3, -2147483647 - 1, 2, 3, MatchState::kDefaultMatchTime, 1},
        {3, 2147483647, 2, 3, MatchState::kLongestMatchTime, 1},
        {3, 1, 2, 3, 1, 0}, // short matches stay as asked
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("players " + std::to_string(c.players) + " time " + std::to_string(c.matchTime));
        // play() does not write this key, so it has to be set before the scene is built.
        Prefs::setInt("MatchTime", c.matchTime);
        play({2, 0, 0, 0, c.players});
        EXPECT_EQ(enemies(), c.opponents);
        auto* hud = rt->findObjectOfType<GamePlayHud>();
        ASSERT_NE(hud, nullptr);
        EXPECT_EQ(hud->state.PlayerCount, c.hudPlayers);
        EXPECT_EQ(hud->state.matchTime, c.time);
        EXPECT_EQ(warnings().size(), c.warned);
        EXPECT_TRUE(hud->state.gameTimeStart);
        // The one-second match is left out, since it would be over before the three seconds below
        // have passed.
        if (c.time > 1) {
            rt->advance(3);
            EXPECT_FALSE(hud->matchEnded) << "the timer runs";
            // After about three seconds a 180 s match must show more than 175 and less than 179,
            // so the timer is neither stuck nor running far too fast.
            EXPECT_LT(hud->state.localMatchTime, c.time - 1);
            EXPECT_GT(hud->state.localMatchTime, c.time - 5);
        }
    }
}

TEST_F(LevelLoaderTest, LevelObjectsCarryTheirWavesBossesAndRewards) {
    // Derby 8 has a boss in its second wave and a rocket reward.
    play({0, 2, 8, 0, 0});
    const LevelData::Level& data = LevelData::derby()[8];
    GameObject* level = loader->level.get();
    ASSERT_NE(level, nullptr);
    int bosses = 0, waiting = 0;
    for (Transform* t : level->transform().children()) {
        GameObject& o = t->gameObject();
        if (!o.compareTag("Enemy")) continue;
        // Second-wave opponents already exist under the level object but are switched off until
        // their turn, so the inactive ones must number exactly wave2.
        if (!o.activeSelf()) ++waiting;
        if (o.getComponent<HealthScript>()->isBoss) ++bosses;
    }
    EXPECT_EQ(waiting, static_cast<int>(data.wave2.size()));
    EXPECT_EQ(bosses, 1);
    EXPECT_NE(rt->find("DerbyLevel8/BossPanel", true), nullptr);
    auto* rewards = level->getComponent<LevelRewards>();
    ASSERT_NE(rewards, nullptr);
    // Must stop the test if there is no row, because the next line takes a reference to the first.
    ASSERT_EQ(rewards->rewardAssignments.size(), 1u);
    const RewardAssignment& row = rewards->rewardAssignments[0];
    EXPECT_EQ(row.levelNo, 8);
    EXPECT_EQ(row.modeType, ModeType::Durby);
    EXPECT_EQ(row.rewardType, RewardType::Items);
    EXPECT_EQ(row.itemsType, ItemsType::Rockets);
    EXPECT_EQ(row.value, 3);
    Value v;
    // Reads the same number by its text path, to show that list entries can be reached by name and
    // give the value seen directly above.
    ASSERT_TRUE(rewards->readField("rewardAssignments[0].value", v));
    EXPECT_EQ(v.asInt(), 3);
}

TEST_F(LevelLoaderTest, DestroyedFlagOpponentComesBackTenSecondsLater) {
    Prefs::setInt("MatchTime", 180); // the match must outlast the wait
    play({2, 0, 0, 0, 3});
    ASSERT_EQ(loader->flagNPCCharacters.size(), 2u);
    // A reference into the loader's own list, so later checks see the row being refilled in place.
    // It holds as long as the list is not resized.
    FlagNPCStruct& r = loader->flagNPCCharacters[1];
    const std::string name = r.name;
    // Kept to compare addresses; it must not be read through after the wait, when the slot holds
    // another car.
    GameObject* first = r.NPC.get();
    // A count other than zero, so the reset to 0 after the return can be seen.
    r.flagCount = 4;
    // Starts the return by name for row 1. Despite the 30 in the name the wait is ten seconds: at
    // 9.9 s the row must still hold the old car, and at 10.1 s a new one.
    ASSERT_TRUE(loader->callOperation("CarInitAfter30", {1}));
    rt->advance(9.9);
    EXPECT_EQ(r.NPC.get(), first);
    rt->advance(0.2);
    ASSERT_TRUE(r.NPC);
    EXPECT_NE(r.NPC.get(), first);
    EXPECT_EQ(r.flagCount, 0);
    EXPECT_EQ(r.index, 1);
    EXPECT_EQ(r.name, name);
    // The new car must stand at the start place of its own row, not that of another opponent.
    EXPECT_NEAR(r.NPC->transform().position().x, loader->EnemyFlagCars[1].position.x, 0.5f);
}

TEST(LevelLoaderDataTest, DifficultyRisesAndBadFilesAreRefusedWithTheField) {
    const auto& derby = LevelData::derby();
    const auto& shooting = LevelData::shooting();
    ASSERT_EQ(derby.size(), static_cast<size_t>(LevelData::DerbyLevels));
    ASSERT_EQ(shooting.size(), static_cast<size_t>(LevelData::ShootingLevels));
    ASSERT_EQ(LevelData::vs().levels.size(), static_cast<size_t>(LevelData::VsLevels));
    for (const auto* list : {&derby, &shooting}) {
        // Starts again for each mode, so Shooting is not measured against the last Derby level.
        size_t last = 0;
        for (const auto& l : *list) {
            size_t kills = 0;
            // A level's difficulty is taken as the sum of its waves, so waves of 2 and 3 would
            // count as 5. Equal totals in neighbouring levels are allowed, a drop is not.
            for (int w : l.WaveTask) kills += static_cast<size_t>(w);
            EXPECT_GE(kills, last) << "level " << l.index;
            last = kills;
        }
        EXPECT_FALSE(list->front().hasBoss());
        EXPECT_TRUE(list->back().hasBoss());
    }

    const std::string file = ::testing::TempDir() + "bad_levels.json";
    {
        std::FILE* f = std::fopen(file.c_str(), "w");
        // Asks for three kills in the first wave with one opponent listed, which could not be
        // completed.
        std::fputs(R"({"levels": [{"index": 0, "WaveTask": [3], "opponents": [{"vehicle": 0, "position": [0, 10]}]}]})", f);
        // Closing writes the buffered text out, so it must happen before the loader opens the
        // file.
        std::fclose(f);
    }
    try {
        LevelData::loadKill(file, 15, {});
        FAIL() << "a first wave larger than its opponents was accepted";
    } catch (const std::exception& e) {
        // Compares the whole message, so the file, the field's path and the limit of 1 taken from
        // the opponents must all be named.
        EXPECT_EQ(std::string(e.what()),
                  file + ": field \"levels[0].WaveTask\": expected a first wave no larger than the opponents (1)");
    }
}

} // namespace

// The arena's sky reaches the scene's render settings in every mode, whatever draws it.
TEST_F(LevelLoaderTest, EachArenasSkyIsTheScenesSky) {
    struct Case { const char* what; Keys keys; const char* arena; } cases[] = {
        {"Derby on arena 0", {0, 0, 0, 0, 0}, "Environment2"},
        {"Derby on arena 2", {0, 2, 0, 0, 0}, "Environment0"},
        {"Shooting", {1, 0, 0, 0, 0}, "Environment1"},
        {"VS arena 0", {3, 0, 0, 0, 0}, "Environment0"},
        {"VS arena 1", {3, 1, 0, 0, 0}, "Environment1"},
        {"VS arena 2", {3, 2, 0, 0, 0}, "Environment2"},
        {"Flag arena 2", {2, 2, 0, 0, 2}, "Environment2"},
    };
    // The expected sky comes from the data of the arena actually played, not the saved key, so
    // Derby with key 0 is checked against arena 2. Both the loader's copy and the render settings
    // must agree with it.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        play(c.keys);
        ASSERT_EQ(arenaName(), c.arena);
        const std::string sky = ArenaData::loadIndex(c.arena[11] - '0').sky;
        EXPECT_EQ(loader->skyBox, sky);
        EXPECT_EQ(RenderSettings::sky(), sky);
    }
    // Arena 2 is the night one: Derby plays it when arena 0 is chosen.
    play({0, 0, 0, 0, 0});
    // Pins one sky by name. The cases above compare with the data and would still pass if every
    // arena had the same sky.
    EXPECT_EQ(RenderSettings::sky(), "night");
}

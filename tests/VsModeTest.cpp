// VS matches: three opponents and the player's two team-mates with their tags, signs and
// follow types, the spawn-point group of each arena, the five teams and the opponents' skin.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "content/GameplaySceneBuilder.h"
#include "content/LevelData.h"
#include "content/VehicleData.h"
#include "engine/core/Engine.h"
#include "engine/nav/NavSystem.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/store/Prefs.h"
#include "game/match/GamePlayHud.h"
#include "game/match/LevelLoader.h"
#include "game/match/VSTypeLevelBaseHandler.h"
#include "game/state/Constant.h"
#include "game/vehicles/AICarController.h"
#include "game/vehicles/HealthScript.h"
#include "support/GameSceneTest.h"

using namespace engine;

namespace {

// Fixture for matches built from saved choices. play() writes the choices, builds a fresh gameplay
// scene and leaves the results in the members, which the tests then inspect. The two raw pointers
// refer to objects of the current runtime, so each play() call replaces them and nothing taken
// from an earlier scene may be used afterwards.
class VsModeTest : public support::GameSceneTest {
protected:
    // Returns void because the ASSERT macros need a void function; results go out through loader
    // and handler.
    void play(int arena, int level, int team, int bus, int teamSkin = 0) {
        // The old runtime is destroyed before the new one is constructed. Assigning alone would
        // build the second while the first was still alive.
        rt.reset();
        rt = std::make_unique<Runtime>();
        rt->addSystem<PhysicsWorld>();
        rt->addSystem<NavSystem>();
        // The choices have to be saved before build(), since the scene takes its mode, arena,
        // level, team and vehicle from them.
        Prefs::setInt("ModeSelection", 3);
        Prefs::setInt("EnvironmentSelection", arena);
        Prefs::setInt("SelectedLevel", level);
        Prefs::setInt("Vs_Selected_Team", team);
        Prefs::setInt("SelectedBus", bus);
        Prefs::setInt("Vs_Mode_Team_Skin", teamSkin);
        rt->build([] { GameplaySceneBuilder::build(); });
        rt->runFrames(2);
        loader = rt->findObjectOfType<LevelLoader>();
        ASSERT_NE(loader, nullptr);
        handler = loader->VsLevelHandler.get();
        ASSERT_NE(handler, nullptr);
    }
    // The car must carry an AICarController; there is no null check here.
    static AICarController::FollowType follow(GameObject& car) { return car.getComponent<AICarController>()->follow; }
    // False both for an empty reference and for an inactive object, so EXPECT_FALSE(shown(...))
    // accepts a sign that is missing as well as one that is hidden.
    static bool shown(const Ref<GameObject>& o) { return o && o->activeSelf(); }

    std::unique_ptr<Runtime> rt;
    LevelLoader* loader = nullptr;
    VSTypeLevelBaseHandler* handler = nullptr;
};

TEST_F(VsModeTest, ThreeOpponentsAndTheTwoTeamMatesOfThePlayersTeam) {
    // Team 1 is vehicles 3, 4, 5 and the player drives 4, the team's second car.
    play(0, 6, 1, 4);
    const auto& vs = LevelData::vs();
    // The list holds the whole team, the player's own vehicle included: 4 sits at index 1.
    EXPECT_EQ(handler->AiPlayerNumbers, (std::vector<int>{3, 4, 5}));
    EXPECT_EQ(handler->enemyNumbers, vs.levels[6].enemyNumbers);
    EXPECT_EQ(loader->level->name(), "VsLevel6");
    GameObject* player = rt->findWithTag("Player");
    ASSERT_NE(player, nullptr);
    EXPECT_EQ(player->name(), VehicleData::builtIn().garage[4].name);

    ASSERT_EQ(loader->VSModeEnemyVehicles.size(), 3u);
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE("opponent " + std::to_string(i));
        GameObject* car = loader->VSModeEnemyVehicles[static_cast<size_t>(i)].get();
        ASSERT_NE(car, nullptr);
        EXPECT_TRUE(car->compareTag("Enemy"));
        // Two lookups: enemyNumbers[i] gives an index into EnemyVSCars, and that entry's name must
        // be the name of the spawned car.
        EXPECT_EQ(car->name(), loader->EnemyVSCars[static_cast<size_t>(handler->enemyNumbers[static_cast<size_t>(i)])].name);
        EXPECT_EQ(follow(*car), AICarController::FollowType::Player);
        EXPECT_TRUE(shown(car->getComponent<HealthScript>()->vsModeEnemySign));
        EXPECT_FALSE(shown(car->getComponent<HealthScript>()->vsModeFrndSign));
    }

    ASSERT_EQ(loader->VSModeAIVehicles.size(), 3u);
    // The slot stays in the list but empty, so positions still match AiPlayerNumbers: slot 0 is
    // vehicle 3, slot 1 the player's 4, slot 2 vehicle 5.
    EXPECT_FALSE(loader->VSModeAIVehicles[1]) << "the player's own team car is not created again";
    for (int i : {0, 2}) {
        SCOPED_TRACE("team-mate " + std::to_string(i));
        GameObject* car = loader->VSModeAIVehicles[static_cast<size_t>(i)].get();
        ASSERT_NE(car, nullptr);
        EXPECT_EQ(car->name(), VehicleData::builtIn().garage[static_cast<size_t>(handler->AiPlayerNumbers[static_cast<size_t>(i)])].name);
        EXPECT_TRUE(car->compareTag("AIPlayerCharacter"));
        // The cabin is a separate child object with its own tag, so it has to be retagged along
        // with the car's root.
        EXPECT_TRUE(car->transform().find("Cabin")->gameObject().compareTag("AIPlayerCharacter"));
        EXPECT_EQ(LevelLoader::GetChildObject(car->transform(), "EnemyCollider"), nullptr);
        EXPECT_EQ(follow(*car), AICarController::FollowType::Enemy);
        auto* health = car->getComponent<HealthScript>();
        EXPECT_TRUE(shown(health->vsModeFrndSign));
        EXPECT_FALSE(shown(health->indicationMark));
        EXPECT_FALSE(shown(health->vsModeEnemySign));
    }
    EXPECT_EQ(rt->findAllWithTag("AIPlayerCharacter").size(), 4u); // two cars, two cabins
    // Only the root of an opponent has this tag, unlike the team-mates, whose cabins are counted
    // too.
    EXPECT_EQ(rt->findAllWithTag("Enemy").size(), 3u);
}

// Damages vehicles through HealthScript and follows the effect to the HUD's counters, the end of
// the match and the saved coins. The order of hits matters, because the counters are checked
// between them.
TEST_F(VsModeTest, DestroyedVehiclesReachTheHudAndTheLastOpponentWinsWithTheScoreSavedAtOnce) {
    // Loaded by name, as the game does: vehicle health tells the HUD only in the gameplay scene.
    rt.reset();
    rt = std::make_unique<Runtime>();
    rt->addSystem<PhysicsWorld>();
    rt->addSystem<NavSystem>();
    Prefs::setInt("ModeSelection", 3);
    Prefs::setInt("Vs_Selected_Team", 1);
    Prefs::setInt("SelectedBus", 4);
    rt->registerScene(Constant::GameplayScreen, [] { GameplaySceneBuilder::build(); });
    rt->loadSceneNow(Constant::GameplayScreen);
    rt->runFrames(2);
    loader = rt->findObjectOfType<LevelLoader>();
    ASSERT_NE(loader, nullptr);
    auto* hud = rt->findObjectOfType<GamePlayHud>();
    ASSERT_NE(hud, nullptr);
    // Set after the scene is running, to give a known balance: 7 plus the score of 400 makes the
    // 407 expected below.
    Prefs::setInt("Coins", 7);
    auto destroy = [](const Ref<GameObject>& car) {
        ASSERT_TRUE(car);
        car->getComponent<HealthScript>()->Damage(1e6f);
    };
    destroy(loader->VSModeAIVehicles[0]);
    // The counter holds the team-mates still alive: two at the start, one after this loss.
    EXPECT_EQ(hud->state.VSModeAICarCount, 1);
    destroy(loader->VSModeEnemyVehicles[0]);
    destroy(loader->VSModeEnemyVehicles[1]);
    destroy(loader->VSModeEnemyVehicles[1]); // hit again: counted once
    // Three opponents less two destroyed leaves one. Had the repeated hit counted, this would be 0
    // with an opponent still driving.
    EXPECT_EQ(hud->state.VSModeEnemyCarCount, 1);
    // A frame runs so that the HUD could end the match; it must not while one opponent is left.
    rt->runFrames(1);
    EXPECT_FALSE(hud->matchEnded);
    destroy(loader->VSModeEnemyVehicles[2]);
    rt->runFrames(1);
    ASSERT_TRUE(hud->matchEnded);
    EXPECT_FALSE(hud->matchFailed);
    EXPECT_EQ(hud->state.VSModeScore, 400);
    EXPECT_EQ(Prefs::getInt("Coins"), 407) << "paid when the win is decided";
    EXPECT_EQ(Prefs::getInt("LevelLockFormMode3"), 1);
}

TEST_F(VsModeTest, EachArenaUsesItsSpawnPointGroup) {
    struct Case { int arena; const char* group; };
    for (const Case& c : {Case{0, "Env1and2"}, Case{1, "Env1and2"}, Case{2, "Env3"}}) {
        SCOPED_TRACE(c.arena);
        play(c.arena, 0, 0, 0);
        const std::string level = "VsLevel0/" + std::string(c.group);
        // Pairs each reference in the handler with the object name it should resolve to. The
        // pointers are into the current handler, so the table is rebuilt after each play().
        const std::pair<const Ref<GameObject>*, std::string> points[] = {
            {&handler->PlayerPos, "PlayerPos"},       {&handler->aiPlayerPos1, "aiPlayerPos1"},
            {&handler->aiPlayerPos2, "aiPlayerPos2"}, {&handler->aiPlayerPos3, "aiPlayerPos3"},
            {&handler->enemyPos1, "enemyPos1"},       {&handler->enemyPos2, "enemyPos2"},
            {&handler->enemyPos3, "enemyPos3"}};
        // No slash is added between group and point, so the first path is
        // "VsLevel0/Env1and2PlayerPos": the group is a prefix of the object's name, not a parent.
        for (const auto& [point, name] : points) EXPECT_EQ(point->get(), rt->find(level + name, true)) << name;
        // Vehicles start on the chosen points: the player, and opponent 0.
        Vector3 at = handler->PlayerPos->transform().position();
        Vector3 p = rt->findWithTag("Player")->transform().position();
        // Only x and z are compared, within half a unit, because play() has already run two
        // frames; height is left out.
        EXPECT_NEAR(p.x, at.x, 0.5f);
        EXPECT_NEAR(p.z, at.z, 0.5f);
        at = handler->enemyPos1->transform().position();
        p = loader->VSModeEnemyVehicles[0]->transform().position();
        EXPECT_NEAR(p.x, at.x, 0.5f);
        EXPECT_NEAR(p.z, at.z, 0.5f);
        EXPECT_EQ(loader->arena->name(), "Environment" + std::to_string(c.arena));
    }
}

TEST_F(VsModeTest, FiveTeamsOfThreeGarageCarsAndTheHandlerPicksTheSavedOne) {
    const auto& teams = LevelData::vs().teams;
    ASSERT_EQ(teams.size(), static_cast<size_t>(LevelData::VsTeams));
    std::set<int> cars;
    for (const auto& t : teams) cars.insert(t.begin(), t.end());
    // Five teams of three give 15 entries, so 15 distinct values mean no car belongs to two teams.
    // With 14 as the highest, the numbers run from 0 to 14 without a gap.
    EXPECT_EQ(cars.size(), 15u);
    EXPECT_EQ(*cars.rbegin(), 14);

    // Hides the fixture's rt, which stays empty in this test.
    Runtime rt;
    for (int team = 0; team < 5; ++team) {
        SCOPED_TRACE(team);
        Prefs::setInt("Vs_Selected_Team", team);
        VSTypeLevelBaseHandler* h = nullptr;
        rt.build([&] {
            h = &GameObject::create("VsLevel").addComponent<VSTypeLevelBaseHandler>();
            // The teams are added after addComponent returns, so the handler can only make its
            // choice later than that.
            for (const auto& t : teams) h->vsTeam.push_back(VsMode{{t[0], t[1], t[2]}});
        });
        const auto& t = teams[static_cast<size_t>(team)];
        EXPECT_EQ(h->AiPlayerNumbers, (std::vector<int>{t[0], t[1], t[2]}));
    }
}

TEST_F(VsModeTest, OpponentsNeverWearThePlayersTeamSkin) {
    Runtime rt;
    LevelLoader& loaderOnly = GameObject::create("LevelLoader").addComponent<LevelLoader>();
    for (int skin : {0, 1, 2}) {
        Prefs::setInt("Vs_Mode_Team_Skin", skin);
        // The draw is random, so it is repeated. A uniform pick from 0 to 2 that ignored the skin
        // would get through 50 draws about twice in a billion runs.
        for (int draw = 0; draw < 50; ++draw) {
            loaderOnly.VsRndNumber();
            // With skin 1 saved, for example, only 0 and 2 are acceptable.
            EXPECT_NE(loaderOnly.rndNum, skin);
            EXPECT_GE(loaderOnly.rndNum, 0);
            EXPECT_LE(loaderOnly.rndNum, 2);
        }
    }
}

} // namespace

// A vehicle that falls out of the arena (over a wall under the wave change's low gravity,
// through a gap) is destroyed once it is well below the floor, so the match can still end.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "content/GameplaySceneBuilder.h"
#include "engine/core/Engine.h"
#include "engine/nav/NavSystem.h"
#include "engine/physics/Physics.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/store/Prefs.h"
#include "game/match/GamePlayHud.h"
#include "game/state/Constant.h"
#include "game/state/Tags.h"
#include "game/vehicles/HealthScript.h"
#include "game/weapons/CarController.h"
#include "support/GameSceneTest.h"

using namespace engine;

namespace {

class OutOfWorldTest : public support::GameSceneTest {
protected:
    void play(int mode) {
        rt = std::make_unique<Runtime>();
        rt->addSystem<PhysicsWorld>();
        rt->addSystem<NavSystem>();
        Prefs::setInt("ModeSelection", mode);
        Prefs::setInt("EnvironmentSelection", 0);
        Prefs::setInt("SelectedLevel", 0);
        Prefs::setInt("SelectedBus", 0);
        rt->registerScene(Constant::GameplayScreen, [] { GameplaySceneBuilder::build(); });
        rt->loadSceneNow(Constant::GameplayScreen);
        rt->runFrames(2);
        hud = rt->findObjectOfType<GamePlayHud>();
        ASSERT_NE(hud, nullptr);
        rt->advance(1.0);
    }
    // Drops the car outside the fence, below the floor, and lets it fall.
    void pushOut(GameObject& car, float y) {
        car.transform().setPosition({300, y, 300});
        Physics::syncTransforms();
    }
    std::unique_ptr<Runtime> rt;
    GamePlayHud* hud = nullptr;
};

TEST_F(OutOfWorldTest, AnOpponentThatFallsOutIsDestroyedAndCounts) {
    for (int mode : {0, 1, 3}) {
        SCOPED_TRACE("mode " + std::to_string(mode));
        play(mode);
        std::vector<GameObject*> opponents;
        for (GameObject* e : rt->findAllWithTag(Tags::Enemy))
            if (e->getComponent<HealthScript>()) opponents.push_back(e);
        ASSERT_GE(opponents.size(), 2u);
        auto& h = *opponents[0]->getComponent<HealthScript>();
        h.startingHealth = h.currentHealth = 1e9f; // a fall destroys whatever the health
        const int before = Constant::EnemyTaskLevelBase;
        pushOut(*opponents[0], -5); // falling, not yet out of the world
        rt->advance(0.1);
        EXPECT_FALSE(h.wreck);
        rt->advance(3.0);
        EXPECT_LT(opponents[0]->transform().position().y, HealthScript::kOutOfWorldY);
        EXPECT_TRUE(h.wreck);
        if (mode != 3) EXPECT_EQ(Constant::EnemyTaskLevelBase, before - 1);
        else EXPECT_EQ(hud->state.VSModeEnemyCarCount, 2);
        EXPECT_FALSE(hud->matchEnded);
        // The rest fall too: the match is won.
        for (size_t i = 1; i < opponents.size(); ++i) pushOut(*opponents[i], HealthScript::kOutOfWorldY - 1);
        rt->advance(1.0);
        EXPECT_TRUE(hud->matchEnded);
        EXPECT_FALSE(hud->matchFailed);
    }
}

TEST_F(OutOfWorldTest, ThePlayerThatFallsOutIsDestroyedEvenUnderAShield) {
    play(0);
    GameObject* player = rt->findWithTag(Tags::Player);
    ASSERT_NE(player, nullptr);
    auto* shield = player->getComponentInChildren<CarController>();
    ASSERT_NE(shield, nullptr);
    shield->IsSheildActive = true;
    pushOut(*player, HealthScript::kOutOfWorldY - 1);
    rt->advance(0.5);
    EXPECT_LE(player->getComponent<HealthScript>()->currentHealth, 0);
    EXPECT_TRUE(hud->matchEnded);
    EXPECT_TRUE(hud->matchFailed);
}

} // namespace

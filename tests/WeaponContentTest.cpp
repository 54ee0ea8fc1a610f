// The weapons as the gameplay scene builds them: the player's rocket and shield on a real
// car, the pick-ups in every arena, which opponents carry missile launchers.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "content/GameplaySceneBuilder.h"
#include "engine/core/Engine.h"
#include "engine/nav/NavSystem.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/store/Prefs.h"
#include "game/match/GamePlayHud.h"
#include "game/match/LevelLoader.h"
#include "game/vehicles/HealthScript.h"
#include "game/weapons/CarController.h"
#include "game/weapons/MissileSystem.h"
#include "game/weapons/Rocket3D.h"
#include "game/weapons/shield3D.h"
#include "support/GameSceneTest.h"

using namespace engine;

namespace {

// Each play() replaces the runtime, so hud and any object pointer taken from an earlier match must
// not be used after it.
class WeaponContentTest : public support::GameSceneTest {
protected:
    // The ASSERTs at the end return from play() only; the calling test goes on.
    void play(int mode, int level, int arena = 0, int rockets = 0, int shields = 0) {
        // The old runtime is destroyed first; plain assignment would construct the new one while
        // the old still lived.
        rt.reset();
        rt = std::make_unique<Runtime>();
        rt->addSystem<PhysicsWorld>();
        rt->addSystem<NavSystem>();
        // Preferences go in before the build, so the scene is made with this mode, arena and
        // stock.
        Prefs::setInt("ModeSelection", mode);
        Prefs::setInt("EnvironmentSelection", arena);
        Prefs::setInt("SelectedLevel", level);
        Prefs::setInt("Rockets", rockets);
        Prefs::setInt("Shields", shields);
        rt->build([] { GameplaySceneBuilder::build(); });
        rt->runFrames(2);
        hud = rt->findObjectOfType<GamePlayHud>();
        ASSERT_NE(hud, nullptr);
        ASSERT_NE(hud->Player.get(), nullptr);
    }
    std::unique_ptr<Runtime> rt;
    GamePlayHud* hud = nullptr;
};

TEST_F(WeaponContentTest, ThePlayersRocketLeavesItsOwnCarUnharmed) {
    play(0, 0, 2, 1, 0);
    GameObject& car = *hud->Player;
    auto* health = car.getComponent<HealthScript>();
    const float before = health->currentHealth;
    hud->FireRocket();
    EXPECT_EQ(hud->state.totalRockets, 0);
    rt->runFrames(2);
    GameObject* r = rt->find("Rocket");
    ASSERT_NE(r, nullptr) << "one rocket in flight";
    // A dot product above 0.99 means within about 8 degrees of the car's heading.
    EXPECT_GT(Vector3::dot(r->transform().forward(), car.transform().forward()), 0.99f) << "ahead of the car";
    // Gives the rocket three seconds of flight in which it could still hurt the car that fired it.
    rt->advance(3);
    EXPECT_FLOAT_EQ(health->currentHealth, before);
}

TEST_F(WeaponContentTest, TheShieldSphereShowsWhileTheShieldIsUp) {
    play(0, 0, 2, 0, 1);
    auto* pu = hud->Player->getComponent<CarController>();
    ASSERT_NE(pu, nullptr);
    ASSERT_NE(pu->Shield.get(), nullptr);
    EXPECT_FALSE(pu->Shield->activeInHierarchy());
    hud->ShieldActiveButton();
    EXPECT_TRUE(pu->Shield->activeInHierarchy());
    EXPECT_TRUE(pu->IsSheildActive);
    // Pins only that the shield is down by 10.2 seconds, not the moment it drops.
    rt->advance(10.2);
    EXPECT_FALSE(pu->Shield->activeInHierarchy());
    EXPECT_EQ(hud->state.totalShields, 0);
}

// Asks for at least one of each kind, so adding pick-ups to an arena does not break it.
TEST_F(WeaponContentTest, EveryArenaHasShieldAndRocketPickups) {
    for (int arena : {0, 1, 2}) {
        SCOPED_TRACE(arena);
        play(2, 0, arena); // Flag plays in the chosen arena
        EXPECT_GE(rt->findObjectsOfType<shield3D>().size(), 1u);
        EXPECT_GE(rt->findObjectsOfType<Rocket3D>().size(), 1u);
    }
}

// Levels 9 and 10 sit on either side of the threshold: none, then exactly one. For VS the rule is
// looser: launchers may exist but must be inactive, and finding none passes too.
TEST_F(WeaponContentTest, ShootingOpponentsCarryMissilesFromLevelTenAndVsTeamMatesNone) {
    play(1, 9);
    EXPECT_TRUE(rt->findObjectsOfType<MissileSystem>().empty());
    play(1, 10);
    EXPECT_EQ(rt->findObjectsOfType<MissileSystem>().size(), 1u);
    play(3, 0);
    for (MissileSystem* m : rt->findObjectsOfType<MissileSystem>())
        EXPECT_FALSE(m->gameObject().activeInHierarchy());
}

} // namespace

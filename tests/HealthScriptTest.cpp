// Vehicle health: the level bonus, the destruction threshold, smoke, the once-only steps of an
// opponent's destruction, the wreck timings, the shield and the HUD calls.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/audio/AudioSource.h"
#include "engine/core/Engine.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/Rigidbody.h"
#include "engine/store/Prefs.h"
#include "engine/vehicle/VehicleController.h"
#include "game/cinematics/SlowMoCameraEffect.h"
#include "game/state/Constant.h"
#include "game/state/PrefStrings.h"
#include "game/match/FlagModeScript.h"
#include "game/match/MatchEvents.h"
#include "game/vehicles/AICarController.h"
#include "game/vehicles/EnemyDamage.h"
#include "game/vehicles/HealthScript.h"
#include "game/weapons/CarController.h"
#include "game/weapons/MissileSystem.h"
#include "game/weapons/ShootController.h"

using namespace engine;

namespace {

// A recording match HUD, found as the HUD is: by its type name, told through MatchEvents.
class GamePlayHud : public Component, public MatchEvents {
    DERBY_COMPONENT(GamePlayHud)
public:
    std::vector<float> healthShown;
    int failedDialogs = 0;
    int VSModeAICarCount = 2;
    int VSModeEnemyCarCount = 3;
    int level = 0;
    // Values are kept as they arrive, so tests can check the number of updates, their order and
    // even a fraction below zero.
    void playerHealthChanged(float f) override { healthShown.push_back(f); }
    void playerDestroyed() override { ++failedDialogs; }
    // One call serves both sides: a team mate lowers the first count and any other side the
    // second.
    void vsVehicleDestroyed(Side side) override { --(side == Side::TeamMate ? VSModeAICarCount : VSModeEnemyCarCount); }
    int matchLevel() const override { return level; }
};

// Stand-ins for the components other subsystems own, found by their type names.

struct Vehicle {
    // The pointers are only for looking at the objects, which belong to the scene and must not be
    // used after it is gone.
    GameObject* root = nullptr;
    HealthScript* health = nullptr;
    GameObject *bar = nullptr, *smoke = nullptr, *wheel = nullptr, *wreck = nullptr, *intact = nullptr;
    GameObject* gun = nullptr;
};

class HealthScriptTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Saved values and the static match state outlive a test, so both are reset here. Without
        // that, a mode or level left by one test would change the starting health in the next.
        Prefs::resetForTests();
        Constant::reset();
        // The scenes are empty. They exist so that a test can make one of them current by name, as
        // the health component acts differently inside and outside the gameplay scene.
        rt.registerScene(Constant::GameplayScreen, [] {});
        rt.registerScene(Constant::HomeScreen, [] {});
    }

    void enterScene(const std::string& name) { rt.loadSceneNow(name); }
    // Runs whole frames until the game clock reaches t.
    void runUntil(double t) {
        while (Time::time() < t) rt.runFrames(1);
    }

    // A vehicle with every visual the health component drives, started by one frame.
    Vehicle makeVehicle(const std::string& tag, float health = 100, bool boss = false) {
        Vehicle v;
        rt.build([&] {
            v.root = &GameObject::create(tag + "Car");
            v.root->setTag(tag);
            auto& rb = v.root->addComponent<Rigidbody>();
            // The car has no ground under it and would fall during the longer runs.
            rb.setUseGravity(false);
            v.root->addComponent<BoxCollider>().setSize({2, 1, 4});
            v.root->addComponent<VehicleController>();
            v.root->addComponent<AICarController>();
            v.root->addComponent<EnemyDamage>();
            v.root->addComponent<AudioSource>();
            // The parts hang below the vehicle and begin in the state given. The smoke and the
            // wreck are off, so a later check that finds them on proves that the health component
            // switched them.
            auto child = [&](const char* name, bool active) {
                GameObject& o = GameObject::create(name, &v.root->transform());
                o.setActive(active);
                return &o;
            };
            v.bar = child("HealthBar", true);
            // The three axes have different sizes, so a test can tell that only the depth follows
            // health.
            v.bar->transform().setLocalScale({2, 0.5f, 1});
            v.smoke = child("Smoke", false);
            v.wheel = child("Wheels", true);
            v.wreck = child("Wreck", false);
            v.intact = child("Body", true);
            v.gun = child("Gun", true);
            // The shooting script sits on a child, so stopping the guns means searching below the
            // vehicle's root.
            v.gun->addComponent<ShootController>();
            v.health = &v.root->addComponent<HealthScript>();
            // Starting health and the boss mark have to be in place before the first frame,
            // because the level bonus is worked out from them then.
            v.health->startingHealth = health;
            v.health->isBoss = boss;
            v.health->HealthBar = v.bar;
            v.health->SmokeParticle = v.smoke;
            v.health->Wheel = v.wheel;
            v.health->destroyedObjects = v.wreck;
            v.health->NotDestroyedObjects = v.intact;
        });
        rt.runFrames(1);
        return v;
    }

    GamePlayHud& makeHud() {
        GameObject& o = GameObject::create("Canvas");
        // The tag and the component's type name are how the HUD is found. Tests create it before
        // the vehicle, since the vehicle takes its link to the HUD as it starts.
        o.setTag("Menu");
        return o.addComponent<GamePlayHud>();
    }

    Runtime rt;
};

TEST_F(HealthScriptTest, LevelBonusAppliesInDerbyAndShootingOnly) {
    struct Case {
        int mode;
        const char* tag;
        bool boss;
        // The saved level is 3. The player gains 20 a level, so 100 becomes 160, and an ordinary
        // opponent gains 5 a level and reaches 115. Bosses, team mates and the other two modes
        // keep 100.
        float expected;
    } cases[] = {
        {0, "Player", false, 160}, {1, "Player", false, 160}, {0, "Enemy", false, 115},
        {1, "Enemy", false, 115},  {0, "Enemy", true, 100},   {0, "AIPlayerCharacter", false, 100},
        {2, "Player", false, 100}, {3, "Enemy", false, 100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.tag) + " in mode " + std::to_string(c.mode));
        Prefs::setInt(PrefStrings::ModeSelection, c.mode);
        Prefs::setInt(PrefStrings::SelectedLevel, 3);
        Vehicle v = makeVehicle(c.tag, 100, c.boss);
        EXPECT_EQ(v.health->mode, c.mode);
        EXPECT_FLOAT_EQ(v.health->startingHealth, c.expected);
        EXPECT_FLOAT_EQ(v.health->currentHealth, c.expected);
    }
}

TEST_F(HealthScriptTest, LevelBonusUsesTheLevelTheMatchWasBuiltWith) {
    // Saved levels the loader refused: the match plays level 0 and so must the bonus.
    struct Case { bool inMatch; int saved; int matchLevel; float player, enemy; } cases[] = {
        {true, 2147483647, 0, 100, 100}, {true, -1000, 0, 100, 100}, {true, 99999, 2, 140, 110},
        {false, 2147483647, 0, 100, 100}, {false, -1000, 0, 100, 100}, {false, -2147483647 - 1, 0, 100, 100},
        {false, 4, 0, 180, 120},
    };
    // Error output is muted for the levels refused on purpose and switched on again at the end,
    // because the setting is shared by the whole process.
    Log::setStderrEnabled(false);
    // In a match the HUD's level decides: 99999 is saved but level 2 was built, giving 140 and
    // 110. Without a match the saved level is used if it is valid, so 4 gives 180 and 120, and the
    // rest fall back to level 0. The lowest int is written as a subtraction because its digits
    // alone do not fit an int.
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.saved) + (c.inMatch ? " in a match" : " without a match"));
        enterScene(c.inMatch ? Constant::GameplayScreen : Constant::HomeScreen);
        if (c.inMatch) rt.build([&] { makeHud().level = c.matchLevel; });
        Prefs::setInt(PrefStrings::ModeSelection, 0);
        Prefs::setInt(PrefStrings::SelectedLevel, c.saved);
        EXPECT_FLOAT_EQ(makeVehicle("Player").health->startingHealth, c.player);
        EXPECT_FLOAT_EQ(makeVehicle("Enemy").health->startingHealth, c.enemy);
    }
    Log::setStderrEnabled(true);
}

TEST_F(HealthScriptTest, VsMatchHidesTheMissileLauncherAtStart) {
    Prefs::setInt(PrefStrings::ModeSelection, 3);
    GameObject* launcher = nullptr;
    rt.build([&] {
        GameObject& car = GameObject::create("car");
        car.setTag("Enemy");
        launcher = &GameObject::create("launcher", &car.transform());
        // The launcher is attached before the first frame, as it is hidden during the component's
        // start.
        car.addComponent<HealthScript>().missileLaunchSys = launcher;
    });
    rt.runFrames(1);
    EXPECT_FALSE(launcher->activeSelf());
}

TEST_F(HealthScriptTest, HealthExactlyZeroIsAliveAndAnyFurtherDamageDestroys) {
    Constant::EnemyTaskLevelBase = 4;
    Vehicle v = makeVehicle("Enemy");
    // The call goes through the component's name and the operation's name, which checks that route
    // together with the damage. The later hit uses the method directly.
    v.root->getComponentByName("HealthScript")->callOperation("Damage", {100.0f}); // as scripts do
    // Destruction needs health below zero. A hit of 100 on 100 leaves exactly 0 and changes
    // nothing but the bar, and the further 0.01 is what wrecks the car.
    EXPECT_FLOAT_EQ(v.health->currentHealth, 0);
    EXPECT_TRUE(v.health->enabled());
    EXPECT_EQ(Constant::EnemyTaskLevelBase, 4);
    EXPECT_FLOAT_EQ(v.bar->transform().localScale().z, 0);
    EXPECT_FLOAT_EQ(v.bar->transform().localScale().x, 2) << "only the bar's depth shows health";

    v.health->Damage(0.01f);
    EXPECT_FALSE(v.health->enabled());
    // The count of opponents to defeat falls by one at the destruction, not at the earlier hit
    // that emptied the bar.
    EXPECT_EQ(Constant::EnemyTaskLevelBase, 3);
    EXPECT_FALSE(v.bar->activeSelf());
    EXPECT_FALSE(v.wheel->activeSelf());
    EXPECT_FALSE(v.root->getComponent<VehicleController>()->enabled());
    EXPECT_FALSE(v.root->getComponent<AICarController>()->enabled());
    EXPECT_FALSE(v.root->getComponent<EnemyDamage>()->enabled());
    EXPECT_TRUE(v.gun->getComponentByName("ShootController")->enabled()) << "guns stop in Shooting matches only";
}

TEST_F(HealthScriptTest, SmokeShowsAtHalfHealthAndStopsWhenRepaired) {
    enterScene(Constant::GameplayScreen);
    makeHud();
    for (const char* tag : {"Enemy", "Player", "AIPlayerCharacter"}) {
        SCOPED_TRACE(tag);
        Vehicle v = makeVehicle(tag);
        // 49 damage leaves 51 of 100, just above half, and one more point reaches the limit, which
        // itself counts as smoking.
        v.health->Damage(49);
        EXPECT_FALSE(v.smoke->activeSelf());
        v.health->Damage(1);
        EXPECT_TRUE(v.smoke->activeSelf()) << "exactly half smokes";
        rt.runFrames(1);
        EXPECT_TRUE(v.smoke->activeSelf());
        // Health is written directly, with no call to the component. The smoke can stop only
        // because the component looks at its health again on the next frame.
        v.health->currentHealth = 50.5f; // the health pick-up's way
        rt.runFrames(1);
        EXPECT_FALSE(v.smoke->activeSelf());
    }
}

TEST_F(HealthScriptTest, OpponentDestructionStepsRunOnceEvenWhenHitAgain) {
    struct Case {
        int mode;
        const char* tag;
        int flagDrops, aiCount, enemyCount;
        // Tells whether the gun script is still enabled afterwards. It is false in mode 1 only.
        bool gunRuns;
    } cases[] = {
        {0, "Enemy", 0, 2, 3, true},
        {1, "Enemy", 0, 2, 3, false},
        {2, "Enemy", 1, 2, 3, true},
        {3, "Enemy", 0, 2, 2, true},
        {3, "AIPlayerCharacter", 0, 1, 3, true},
    };
    enterScene(Constant::GameplayScreen);
    GamePlayHud& hud = makeHud();
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.tag) + " in mode " + std::to_string(c.mode));
        Prefs::setInt(PrefStrings::ModeSelection, c.mode);
        // The HUD is shared by the cases, so its counts are set back before each one.
        hud.VSModeAICarCount = 2;
        hud.VSModeEnemyCarCount = 3;
        Constant::EnemyTaskLevelBase = 5;
        Vehicle v = makeVehicle(c.tag);
        int drops = 0; // bundles the car's flag component left behind
        // The prefab's callback counts each bundle created from it, so a drop can be seen without
        // looking for the object. Only the opponent in mode 2 leaves one.
        v.root->addComponent<FlagModeScript>().FladDroperPrefab = Prefab{"Bundle", {}, {}, [&](GameObject&) { ++drops; }};
        auto& slowMo = v.root->addComponent<SlowMoCameraEffect>();
        // The three hits show what is done once and what is repeated. The first takes 100 to -50
        // and health is then reset to 0. The second falls in the same frame and the third a frame
        // later, giving -40, while the counts and the flag drop must not move again.
        v.health->Damage(150);
        v.health->Damage(20);
        rt.runFrames(1);
        v.health->Damage(20);
        EXPECT_FLOAT_EQ(v.health->currentHealth, -40) << "a wreck still loses health after the reset to 0";
        EXPECT_TRUE(v.smoke->activeSelf());
        EXPECT_EQ(Constant::EnemyTaskLevelBase, 4);
        EXPECT_EQ(drops, c.flagDrops);
        EXPECT_EQ(hud.VSModeAICarCount, c.aiCount);
        EXPECT_EQ(hud.VSModeEnemyCarCount, c.enemyCount);
        EXPECT_TRUE(slowMo.running());
        EXPECT_EQ(v.gun->getComponentByName("ShootController")->enabled(), c.gunRuns);
        EXPECT_TRUE(hud.healthShown.empty()) << "the HUD bar is the player's";
    }
}

TEST_F(HealthScriptTest, WreckSequenceRetagsADerbyOpponentAndHidesIt) {
    rt.setFrameDelta(1.0f / 128); // a binary frame time keeps the clock exact
    for (int mode : {0, 1}) {
        SCOPED_TRACE("mode " + std::to_string(mode));
        Prefs::setInt(PrefStrings::ModeSelection, mode);
        Vehicle v = makeVehicle("Enemy");
        // 4410 samples in one channel at 44100 a second make a sound of 0.1 seconds.
        auto clip = AudioClip::create("boom", std::vector<float>(4410, 0.1f), 1, 44100);
        v.health->DestroySoundClip = clip;
        const double destroyedAt = Time::time();
        // The hit leaves -1, which is then set to 0. The sound and the hiding of the intact body
        // happen at once, while the wreck model waits.
        v.health->Damage(101);
        auto* source = v.root->getComponent<AudioSource>();
        EXPECT_EQ(source->clip, clip);
        EXPECT_TRUE(source->isPlaying());
        EXPECT_FLOAT_EQ(v.health->currentHealth, 0);
        EXPECT_FALSE(v.intact->activeSelf());

        // A frame lasts about 0.008 seconds, so this stops before 0.298 and still short of the 0.3
        // second step. The second wait ends just after it.
        runUntil(destroyedAt + 0.29);
        EXPECT_FALSE(v.wreck->activeSelf());
        EXPECT_EQ(v.root->tag(), "Enemy");
        runUntil(destroyedAt + 0.31);
        EXPECT_TRUE(v.wreck->activeSelf());
        // The new tag comes together with the wreck model, and in mode 0 only. In mode 1 the car
        // stays an opponent until it disappears.
        EXPECT_EQ(v.root->tag(), mode == 0 ? "Player" : "Enemy");
        runUntil(destroyedAt + 3.79);
        EXPECT_TRUE(v.root->activeSelf());
        // The whole vehicle is switched off 3.8 seconds after the destruction, which is 3.5
        // seconds after the wreck appeared.
        runUntil(destroyedAt + 3.81);
        EXPECT_FALSE(v.root->activeSelf());
    }
}

TEST_F(HealthScriptTest, ADerbyWreckTaggedPlayerNeverFailsTheMatch) {
    enterScene(Constant::GameplayScreen);
    GamePlayHud& hud = makeHud();
    Prefs::setInt(PrefStrings::ModeSelection, 0);
    Vehicle v = makeVehicle("Enemy");
    v.health->Damage(101);
    // Half a second is past the 0.3 second step, so the wreck already carries the player's tag
    // when it is hit again.
    rt.advance(0.5);
    ASSERT_EQ(v.root->tag(), "Player");
    // The tag alone would now send the hit down the player's path and end the match. The component
    // therefore has to know that it began as an opponent, though its health still drops from 0 to
    // -50.
    v.health->Damage(50); // bumped again after the re-tag
    EXPECT_EQ(hud.failedDialogs, 0);
    EXPECT_LT(v.health->currentHealth, 0) << "it still loses health";
}

TEST_F(HealthScriptTest, ShieldKeepsThePlayersHealthButRefreshesTheHudBar) {
    enterScene(Constant::GameplayScreen);
    GamePlayHud& hud = makeHud();
    Vehicle v = makeVehicle("Player");
    EXPECT_EQ(v.health->Menu.get(), &hud);
    // The shield component is added after the vehicle has started, and no frame runs before the
    // hit, so it has to be looked up when damage arrives.
    auto& shield = v.root->addComponent<CarController>();
    shield.IsSheildActive = true;
    v.health->Damage(30);
    EXPECT_FLOAT_EQ(v.health->currentHealth, 100);
    shield.IsSheildActive = false;
    v.health->Damage(30);
    EXPECT_FLOAT_EQ(v.health->currentHealth, 70);
    // The shielded hit still reports 1.0 to the HUD, and the second hit reports 70 of 100 as 0.7.
    // Two entries show that neither hit went unreported.
    EXPECT_EQ(hud.healthShown, (std::vector<float>{1.0f, 0.7f}));
}

TEST_F(HealthScriptTest, PlayerDestructionFailsTheMatchOnEveryFatalHit) {
    Prefs::setInt(PrefStrings::ModeSelection, 1);
    enterScene(Constant::GameplayScreen);
    GamePlayHud& hud = makeHud();
    // Two launchers are made because the player's destruction has to tell each of them, not just
    // the first one found.
    auto& launcherA = GameObject::create("launcherA").addComponent<MissileSystem>();
    auto& launcherB = GameObject::create("launcherB").addComponent<MissileSystem>();
    Vehicle v = makeVehicle("Player");
    auto& slowMo = v.root->addComponent<SlowMoCameraEffect>();
    v.health->Damage(150);
    // The HUD gets the fraction before health is reset: 100 less 150 is -50, or -0.5 of the start.
    // The value is not held at zero.
    EXPECT_EQ(hud.healthShown, (std::vector<float>{-0.5f}));
    EXPECT_EQ(hud.failedDialogs, 1);
    EXPECT_FALSE(launcherA.playerActive);
    EXPECT_FALSE(launcherB.playerActive);
    EXPECT_FALSE(v.gun->getComponentByName("ShootController")->enabled());
    EXPECT_TRUE(slowMo.running());
    // Unlike an opponent's, the player's health component stays enabled, which is why the next hit
    // is handled as fatal again.
    EXPECT_TRUE(v.health->enabled());

    v.health->Damage(5); // health was reset to 0: below zero again
    EXPECT_EQ(hud.failedDialogs, 2);
    EXPECT_TRUE(slowMo.running());
    rt.advance(5.9); // slow motion stretches the first 2 of the 3.8 game seconds to 4
    EXPECT_FALSE(slowMo.running());
    EXPECT_FALSE(v.root->activeSelf());
}

TEST_F(HealthScriptTest, OutsideTheGameplaySceneThePlayerIsOnlyHidden) {
    enterScene(Constant::HomeScreen);
    // A HUD is present in the scene, yet the vehicle must not link to it, because the home scene
    // is the current one.
    GamePlayHud& hud = makeHud();
    auto& launcher = GameObject::create("launcher").addComponent<MissileSystem>();
    Vehicle v = makeVehicle("Player");
    EXPECT_TRUE(v.health->Menu.empty());
    // The first hit leaves 40, which is enough for smoke, and the second leaves -20 and destroys
    // the car. Neither may reach the HUD or the launcher.
    v.health->Damage(60);
    EXPECT_TRUE(v.smoke->activeSelf());
    v.health->Damage(60);
    EXPECT_TRUE(hud.healthShown.empty());
    EXPECT_EQ(hud.failedDialogs, 0);
    EXPECT_TRUE(launcher.playerActive);
    // This vehicle has no slow motion component, so game time runs at its normal speed and 3.9
    // seconds are enough to pass the 3.8 at which it is hidden.
    rt.advance(3.9);
    EXPECT_FALSE(v.root->activeSelf());
}

TEST_F(HealthScriptTest, OtherTagsOnlyLoseHealth) {
    Constant::EnemyTaskLevelBase = 1;
    Vehicle v = makeVehicle("Untagged");
    v.health->Damage(150);
    // Health stays at -50, since the reset to 0 belongs to the destruction steps and a vehicle
    // with this tag never enters them.
    EXPECT_FLOAT_EQ(v.health->currentHealth, -50);
    EXPECT_TRUE(v.health->enabled());
    EXPECT_FALSE(v.smoke->activeSelf());
    EXPECT_EQ(Constant::EnemyTaskLevelBase, 1);
    // Four seconds are longer than the 3.8 a wreck takes to vanish, so a sequence started by
    // mistake would have hidden the vehicle by now.
    rt.advance(4);
    EXPECT_TRUE(v.root->activeSelf());
}

} // namespace

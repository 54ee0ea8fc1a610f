// The gun turret: cadence, range and cone, never the shooter, letting go of a target, manual
// fire until release, the hidden gun of a disabled turret, the simpler opponent gun's
// delayed hit, and the HUD reaching the player's own gun.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "content/HudBuilder.h"
#include "engine/core/Engine.h"
#include "engine/input/Input.h"
#include "engine/ui/Button.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/Physics.h"
#include "engine/store/Prefs.h"
#include "engine/weapons/WeaponLauncher.h"
#include "game/match/GamePlayHud.h"
#include "game/state/Constant.h"
#include "game/state/PrefStrings.h"
#include "game/vehicles/HealthScript.h"
#include "game/vehicles/PlayerDriver.h"
#include "game/weapons/Enmeyshooter.h"
#include "game/weapons/ShootController.h"

using namespace engine;

namespace {

// Checks the ShootController and Enmeyshooter guns by building small scenes of tagged box cars and
// reading how much health they lose. The fixture owns the Runtime, and its helpers build cars and
// guns in it and hand back references. Cadence is checked by calling fixedUpdate by hand, which
// gives exact step counts, while holding and releasing are checked over running frames. Build
// order matters: a car comes before its gun, and some tests depend on what exists when a component
// starts. The last tests work the gun through the HUD, a key and a button.
constexpr float kDamage = 7;

class ShootControllerTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Saved settings and the Constant state are shared by the whole process, so both are
        // cleared before a test builds its scene. The mode is set after the reset, which would
        // otherwise wipe it.
        Prefs::resetForTests();
        Constant::reset();
        Prefs::setInt(PrefStrings::ModeSelection, 1); // Shooting: no level bonus at level 0
        Log::setStderrEnabled(false);
    }
    void TearDown() override { Log::setStderrEnabled(true); }

    // A car-sized box with health, facing +z unless turned.
    GameObject& car(const std::string& tag, const Vector3& at, float heading = 0) {
        GameObject* o = nullptr;
        rt.build([&] {
            o = &GameObject::create(tag + "Car");
            o->setTag(tag);
            o->transform().setPositionAndRotation(at, Quaternion::euler(0, heading, 0));
            o->addComponent<BoxCollider>().setSize({2, 1, 4});
            auto& h = o->addComponent<HealthScript>();
            // Both values are set to the same 1000, because lost() measures damage from that
            // number. Changing it here means changing it there too.
            h.startingHealth = h.currentHealth = 1000;
        });
        rt.runFrames(1);
        return *o;
    }

    // A gun on top of the car, its muzzle at the gun's pose, looking along the car.
    ShootController& gun(GameObject& on, bool automatic, bool npc = false) {
        ShootController* g = nullptr;
        rt.build([&] {
            GameObject& mount = GameObject::create("Gun", &on.transform());
            mount.transform().setLocalPosition({0, 0, 0});
            GameObject& muzzle = GameObject::create("Muzzle", &mount.transform());
            g = &mount.addComponent<ShootController>();
            // The gun is wired up inside the build call, before the frame below runs, so its first
            // frame already sees the muzzle, damage and mode.
            g->bulletSpwanPoint = &muzzle;
            g->damahevalue = kDamage;
            g->AutoShootingMode = automatic;
            g->IsThisNPC = npc;
        });
        rt.runFrames(1);
        return *g;
    }

    // The object must carry a HealthScript, since the result is used without a null check. The
    // values are small whole numbers that a float holds exactly, so 1000 - 993 compares equal to
    // 7.
    static float lost(const GameObject& o) { return 1000 - o.getComponent<HealthScript>()->currentHealth; }

    // Physics steps by hand: the gun's step with the fixed 0.02 s.
    static void steps(ShootController& g, int n) {
        // Only this gun's step is called. No frame runs, so code that waits on Time::time() does
        // not progress here.
        for (int i = 0; i < n; ++i) g.fixedUpdate();
    }

    void runFor(double seconds) {
        // Whole frames are run until the clock reaches the end, so the wait can overshoot by part
        // of a frame. Checks that follow should leave that much room.
        const double end = Time::time() + seconds;
        while (Time::time() < end) rt.runFrames(1);
    }

    Runtime rt;
};

TEST_F(ShootControllerTest, HeldFireHurtsByTheGunsDamageOncePerShotInterval) {
    GameObject& shooter = car("Player", {0, 0, 0});
    GameObject& target = car("Enemy", {0, 0, 20});
    ShootController& g = gun(shooter, false);
    g.Shooting_Button_Down();

    // Both sides of the interval: just short of it gathers, reaching it fires.
    g.waitTime = g.FiringSpeed - 0.001f;
    // The step compares the gathered time first and adds its 0.02 s afterwards. Starting 0.001 s
    // short, the first step only gathers, and the second finds the interval reached and fires.
    steps(g, 1);
    EXPECT_EQ(lost(target), 0) << "a shot before the interval is up";
    steps(g, 1);
    EXPECT_EQ(lost(target), kDamage) << "the shot once the interval is reached";
    EXPECT_FLOAT_EQ(g.waitTime, Time::fixedDeltaTime()) << "the cadence restarts with the shot";

    // Held on: the shot step starts the next 0.5 s, so shots are 25 steps of 0.02 s apart.
    const float before = lost(target);
    int shots = 0, lastShot = 0;
    // The shot above left 0.02 s gathered, so step 25 begins with 0.50 s and fires. 150 steps
    // therefore give shots at 25, 50 and so on up to 150, six in all.
    for (int step = 1; step <= 25 * 6; ++step) {
        const float was = lost(target);
        g.fixedUpdate();
        if (lost(target) > was) {
            // The first shot in the loop has no earlier one to measure from, so the spacing is
            // checked from the second shot on.
            if (shots > 0) {
                EXPECT_EQ(step - lastShot, 25) << "shot " << shots;
            }
            EXPECT_FLOAT_EQ(lost(target) - was, kDamage);
            lastShot = step;
            ++shots;
        }
    }
    EXPECT_EQ(shots, 6);
    EXPECT_FLOAT_EQ(lost(target) - before, 6 * kDamage);
}

TEST_F(ShootControllerTest, FirstShotComesAfterOneIntervalOfPermittedFire) {
    GameObject& shooter = car("Player", {0, 0, 0});
    GameObject& target = car("Enemy", {0, 0, 20});
    ShootController& g = gun(shooter, false);
    // 100 steps are 2 s, four full intervals. Had time gathered without the button, the gun would
    // fire as soon as it was pressed.
    steps(g, 100);
    EXPECT_EQ(lost(target), 0) << "no fire without the button";
    EXPECT_EQ(g.waitTime, 0) << "time gathers only while firing is permitted";
    g.Shooting_Button_Down();
    // From zero, 25 steps gather 0.5 s, but the comparison comes before the addition, so the shot
    // falls on step 26.
    steps(g, 25);
    EXPECT_EQ(lost(target), 0);
    steps(g, 1);
    EXPECT_EQ(lost(target), kDamage);
}

TEST_F(ShootControllerTest, ManualFireLastsUntilTheButtonIsReleased) {
    GameObject& shooter = car("Player", {0, 0, 0});
    GameObject& target = car("Enemy", {0, 0, 30});
    ShootController& g = gun(shooter, false);
    g.Shooting_Button_Down();
    // Shots fall at about 0.52, 1.02, 1.52, 2.02 and 2.52 s, which makes five within the 3 s. The
    // check asks for at least that many, so frame timing does not matter.
    runFor(3.0);
    const float whileHeld = lost(target);
    EXPECT_GE(whileHeld, 5 * kDamage) << "a manual gun keeps firing while held, with no target search";
    EXPECT_TRUE(g.isTargeted);
    g.Shooting_Button_Up();
    runFor(3.0);
    EXPECT_EQ(lost(target), whileHeld) << "released, the gun is silent";
}

TEST_F(ShootControllerTest, TargetInsideRangeAndConeIncludingTheBoundaries) {
    struct Case { const char* what; float distance, angle; bool targeted; } cases[] = {
        {"straight ahead", 50, 0, true},
        {"at exactly the range", 100, 0, true},
        {"just beyond the range", 100.05f, 0, false},
        {"at exactly the half-angle", 60, 30, true},
        {"just outside the half-angle", 60, 30.2f, false},
        {"at the half-angle on the other side", 60, -30, true},
        {"behind", 20, 180, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GameObject& shooter = car("Player", {0, 0, 0});
        // The angle is measured from +z, the way the car faces, so x takes the sine and z the
        // cosine. At 60 units and 30 degrees the target stands at about (30, 0, 52).
        const float a = c.angle * Mathf::Deg2Rad;
        // The target is placed by the gun's own position, so the boundary is the gun's.
        GameObject& target = car("Enemy", {std::sin(a) * c.distance, 0, std::cos(a) * c.distance});
        ShootController& g = gun(shooter, true);
        g.rang = 100;
        g.shootAngle = 30;
        g.fixedUpdate();
        EXPECT_EQ(g.isTargeted, c.targeted);
        EXPECT_EQ(g.selectedTarget.get() == &target, c.targeted);
        // Both cars are removed and a frame is run before the next case. An enemy left straight
        // ahead would be targeted in the cases that expect none.
        destroy(shooter);
        destroy(target);
        rt.runFrames(1);
    }
}

TEST_F(ShootControllerTest, TheLastTargetInRangeWinsWhateverTheDistance) {
    GameObject& shooter = car("Player", {0, 0, 0});
    car("Enemy", {0, 0, 10});
    // The enemy at 10 is nearer and the one at 150 is created later, so this one wins only by
    // being the last within range. The range is not set here, so the gun's default has to lie
    // between 80 and 150.
    GameObject& far = car("Enemy", {0, 0, 80});
    car("Enemy", {0, 0, 150}); // out of range: not taken
    ShootController& g = gun(shooter, true);
    g.fixedUpdate();
    EXPECT_EQ(g.currentTarget.get(), &far);
}

TEST_F(ShootControllerTest, TheShotNeverHitsTheShooter) {
    // The barrel turned toward a target behind: the ray crosses the shooter's own cabin.
    GameObject& shooter = car("Enemy", {0, 0, 0});
    GameObject* cabin = nullptr;
    rt.build([&] {
        cabin = &GameObject::create("Cabin", &shooter.transform());
        // The cabin fills z from -4 to -2, right behind the car's own box and between the muzzle
        // and the target at -25.
        cabin->transform().setLocalPosition({0, 0, -3});
        cabin->addComponent<BoxCollider>().setSize({2, 2, 2});
    });
    GameObject& target = car("Player", {0, 0, -25});
    ShootController& g = gun(shooter, false);
    g.bulletSpwanPoint->transform().setRotation(Quaternion::euler(0, 180, 0));
    rt.runFrames(1);
    // The cabin was added and the barrel turned after the car's first frame, so physics must catch
    // up before the ray is cast.
    Physics::syncTransforms();
    g.Shooting_Button_Down();
    // Setting the gathered time to the full interval makes the very next step fire.
    g.waitTime = g.FiringSpeed;
    g.fixedUpdate();
    EXPECT_EQ(lost(shooter), 0) << "the shooter hurt itself";
    EXPECT_EQ(lost(target), kDamage) << "the shot stopped in the shooter's own cabin";
    EXPECT_EQ(g.shotRay(), &target);
}

TEST_F(ShootControllerTest, TriggerVolumesDoNotStopAShot) {
    // A push field or pick-up volume in front of the target is not solid.
    GameObject& shooter = car("Player", {0, 0, 0});
    GameObject& target = car("Enemy", {0, 0, 20});
    rt.build([&] {
        GameObject& field = GameObject::create("PushField", &target.transform());
        // The field is centred at z = 16 and reaches from 14.5 to 17.5, while the target's front
        // is at 18. The ray has to pass through it to return the car.
        field.transform().setLocalPosition({0, 0, -4});
        auto& box = field.addComponent<BoxCollider>();
        box.setSize({4, 2, 3});
        box.setTrigger(true);
    });
    ShootController& g = gun(shooter, false);
    Physics::syncTransforms();
    EXPECT_EQ(g.shotRay(), &target);
}

TEST_F(ShootControllerTest, TargetIsLetGoTwoSecondsAfterAShot) {
    GameObject& shooter = car("Player", {0, 0, 0});
    GameObject& target = car("Enemy", {0, 0, 20});
    ShootController& g = gun(shooter, true);
    while (lost(target) == 0 && Time::time() < 5) rt.runFrames(1);
    ASSERT_GT(lost(target), 0) << "the automatic gun never fired";
    // The time is read after the frame in which the damage showed, so it can be slightly later
    // than the shot. The limits of 1.9 and 2.1 s leave room for that.
    const double shotAt = Time::time();
    // Out of the cone (behind the gun), still in range: the gun holds and fires along its barrel.
    target.transform().setPosition({0, 0, -20});
    Physics::syncTransforms();
    while (Time::time() < shotAt + 1.9) rt.runFrames(1);
    EXPECT_TRUE(g.isTargeted) << "let go before two seconds";
    while (Time::time() < shotAt + 2.1) rt.runFrames(1);
    EXPECT_FALSE(g.isTargeted) << "still held after two seconds";
    const float after = lost(target);
    // Two more seconds show that the target, still in range but behind the gun, is neither picked
    // again nor hit.
    runFor(2.0);
    EXPECT_EQ(lost(target), after);
}

TEST_F(ShootControllerTest, ADisabledGunHidesItsGun) {
    GameObject& shooter = car("Player", {0, 0, 0});
    ShootController& g = gun(shooter, false);
    GameObject* barrel = nullptr;
    rt.build([&] { barrel = &GameObject::create("Barrel", &shooter.transform()); });
    g.GunGameObjectForDisable = barrel;
    g.setEnabled(false);
    EXPECT_FALSE(barrel->activeSelf());

    // With none set, disabling is harmless.
    ShootController& bare = gun(car("Enemy", {10, 0, 0}), false);
    // This gun has no GunGameObjectForDisable, so disabling it must cope with the empty reference.
    bare.setEnabled(false);
    EXPECT_FALSE(bare.enabled());
}

TEST_F(ShootControllerTest, AWeaponLauncherGatesEveryGun) {
    GameObject& shooter = car("Enemy", {0, 0, 0});
    GameObject& target = car("Player", {0, 0, 20});
    ShootController& g = gun(shooter, false);
    // The launcher arrives with the player's vehicle, after the gun started.
    engine::WeaponLauncher* launcher = nullptr;
    // The launcher sits on the target's car, not the shooter's, and still holds the shooter's gun
    // back.
    rt.build([&] { launcher = &target.addComponent<engine::WeaponLauncher>(); });
    g.Shooting_Button_Down();
    steps(g, 60);
    EXPECT_EQ(lost(target), 0) << "fired while the launcher forbids it";
    launcher->enemyCanShoot = true;
    // Exactly one hit shows that no time gathered while firing was forbidden. Had it gathered, the
    // first step would fire and step 26 would fire again, making the loss 14.
    steps(g, 26);
    EXPECT_EQ(lost(target), kDamage);
}

class EnmeyshooterTest : public ShootControllerTest {
protected:
    // Unlike car and gun, this runs no frame, so a test can note the time before the turret's
    // first one.
    Enmeyshooter& shooter(const Vector3& at) {
        Enmeyshooter* s = nullptr;
        rt.build([&] {
            GameObject& o = GameObject::create("Turret");
            o.transform().setPosition(at);
            s = &o.addComponent<Enmeyshooter>();
            s->damahevalue = kDamage;
        });
        return *s;
    }
};

TEST_F(EnmeyshooterTest, HitsTheFirstTimeOneSecondAfterAiming) {
    // The player is about 14.1 units away and 45 degrees off the turret's forward direction, so
    // the turret has to turn before it can hit.
    GameObject& player = car("Player", {0, 0, 10});
    Enmeyshooter& s = shooter({-10, 0, 0}); // not facing the player yet
    const double start = Time::time();
    while (Time::time() < start + 0.95) rt.runFrames(1);
    EXPECT_EQ(lost(player), 0) << "hit before the second was up";
    EXPECT_EQ(s.currentTarget.get(), &player);
    while (Time::time() < start + 1.1) rt.runFrames(1);
    EXPECT_GE(lost(player), kDamage) << "the aimed shot never landed";
}

TEST_F(EnmeyshooterTest, IgnoresAPlayerOutOfRangeOrArrivedLater) {
    GameObject& far = car("Player", {0, 0, 31});
    shooter({0, 0, 0});
    // This frame lets the turret start while only the distant player exists. The later one stands
    // 10 units away, well within reach, so only its late arrival keeps it unhurt.
    rt.runFrames(1);
    GameObject& late = car("Player", {0, 0, -10});
    runFor(3.0);
    EXPECT_EQ(lost(far), 0);
    EXPECT_EQ(lost(late), 0) << "the player list is taken once, at start";
}

class HudGunTest : public ShootControllerTest {};

TEST_F(HudGunTest, FireReachesThePlayersOwnGunBuiltAfterTheHud) {
    GamePlayHud* hud = nullptr;
    // An opponent's gun exists when the HUD starts; the player's car comes later.
    GameObject& opponent = car("Enemy", {20, 0, 0});
    ShootController& theirs = gun(opponent, false, true);
    rt.build([&] { hud = HudBuilder::build().getComponent<GamePlayHud>(); });
    // The HUD gets its first frame while the opponent's gun is the only one, so a gun looked up
    // just once at that point would be the wrong one.
    rt.runFrames(1);
    GameObject& player = car("Player", {0, 0, 0});
    ShootController& mine = gun(player, false);

    hud->gun_fire();
    EXPECT_TRUE(mine.isTargeted) << "the player's gun did not fire";
    EXPECT_FALSE(theirs.isTargeted) << "the HUD fired an opponent's gun";
    EXPECT_EQ(hud->fire.get(), &mine);
    hud->gun_release();
    EXPECT_FALSE(mine.isTargeted);
}

TEST_F(HudGunTest, TheFireKeyFiresWhileHeldAndStopsOnRelease) {
    rt.build([&] { HudBuilder::build(); });
    rt.runFrames(1);
    GameObject& player = car("Player", {0, 0, 0});
    GameObject& target = car("Enemy", {0, 0, 20});
    rt.build([&] { player.addComponent<PlayerDriver>(); });
    ShootController& g = gun(player, false);
    Input::setKeyForTests("f", true);
    // Shots at about 0.52, 1.02 and 1.52 s give the three hits asked for below.
    runFor(2.0);
    EXPECT_TRUE(g.isTargeted);
    const float held = lost(target);
    EXPECT_GE(held, 3 * kDamage) << "holding the key did not fire";
    Input::setKeyForTests("f", false);
    rt.runFrames(1);
    EXPECT_FALSE(g.isTargeted) << "the gun kept firing after the key was let go";
    runFor(2.0);
    EXPECT_EQ(lost(target), held);
    // The simulated key state is cleared so that only the button can work the gun from here on.
    Input::reset();

    // The on-screen button: fires from its press, stops when the finger lifts.
    Button* fire = nullptr;
    for (Transform* c : findWithTag("Menu")->transform().children())
        if (c->gameObject().name() == "FireButton") fire = c->gameObject().getComponent<Button>();
    ASSERT_NE(fire, nullptr);
    // A real touch is both a press and a hold, so both are simulated. The held state then has to
    // last until the finger lifts.
    fire->press();
    fire->setHeld(true);
    rt.runFrames(1);
    EXPECT_TRUE(g.isTargeted);
    fire->setHeld(false);
    rt.runFrames(1);
    EXPECT_FALSE(g.isTargeted) << "the gun kept firing after the on-screen button was let go";
}

} // namespace

// The engine's weapon kit as the game drives it: launchers (rounds, reload, fire interval, the
// fire permission), the controller's LaunchWeapon rules, hit-scan rays that never hit the
// shooter, and the automatic aim's choice of target.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/Event.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/Camera.h"
#include "engine/weapons/AutoAim.h"
#include "engine/weapons/WeaponController.h"
#include "engine/weapons/WeaponLauncher.h"
#include "support/PhysicsScene.h"

using namespace engine;

namespace {

using Scene = support::PhysicsScene;
using support::box;
using support::DamageLog;

// Puts a launcher on the object and raises its permission at once. A freshly added launcher has
// canShoot down, so without this line a test's Shoot calls would be refused whatever its rounds
// and timing.
WeaponLauncher& launcher(GameObject& on) {
    auto& l = on.addComponent<WeaponLauncher>();
    l.canShoot = true;
    return l;
}

// ---------------------------------------------------------------- event

TEST(EventTest, ListenersMayRemoveAndAddWhileRaised) {
    Event<int> e;
    std::vector<std::string> heard;
    // Declared before the first listener because that lambda captures it by reference. The real
    // token is stored further down, before the raise, so the listener reads the right value when
    // it runs.
    Event<int>::Token second = 0;
    e.add([&](int v) {
        heard.push_back("first " + std::to_string(v));
        e.remove(second);                                 // not called any more, this time either
        e.add([&](int w) { heard.push_back("late " + std::to_string(w)); }); // waits for the next
    });
    second = e.add([&](int v) { heard.push_back("second " + std::to_string(v)); });
    e.raise(1);
    EXPECT_EQ(heard, (std::vector<std::string>{"first 1"}));
    // Two listeners, less the removed second, plus one late: 2 - 1 + 1 = 2. Each further raise
    // would add another late listener, since the first one adds it whenever it is called.
    EXPECT_EQ(e.size(), 2);
    e.remove(12345); // unknown: ignored
    EXPECT_EQ(e.size(), 2);
}

// ---------------------------------------------------------------- launcher

// The fire interval, the last round, the reload and its end, each on both sides of its moment.
TEST(WeaponLauncherTest, FireIntervalAmmoAndReloadBoundaries) {
    Scene s;
    GameObject& gun = GameObject::create("Gun");
    WeaponLauncher& l = launcher(gun);
    l.AmmoMax = l.Ammo = 3;
    l.FireRate = 0.5f;
    l.ReloadTime = 2.0f;
    int reloaded = 0, empty = 0, shots = 0;
    l.OnReloaded.add([&] { ++reloaded; });
    l.OnOutOfAmmo.add([&] { ++empty; });
    l.OnShot.add([&](const Vector3&, const Quaternion&) { ++shots; });

    // One row per try to shoot, with the time in seconds. A single launcher goes through the rows
    // in order, so each ammoAfter depends on the rows above it and a row can't be moved or dropped
    // alone.
    struct Step {
        double t;
        bool fires;
        int ammoAfter;
    };
    // With an interval of 0.5, the shot at 10.0 blocks 10.499 but not 10.5, and that one blocks
    // 10.9 but not 11.0. The reload takes 2 s from 11.0, so at 13.0 the magazine is back to 3 and
    // the same call spends one, leaving 2.
    const Step steps[] = {
        {10.0, true, 2},  {10.499, false, 2}, {10.5, true, 1}, {10.9, false, 1},
        {11.0, true, 0},  // the last round: the reload starts now, until 13.0
        {11.5, false, 0}, {12.999, false, 0}, {13.0, true, 2},
    };
    for (const Step& st : steps) {
        SCOPED_TRACE(st.t);
        Scene::at(st.t);
        EXPECT_EQ(l.Shoot(), st.fires);
        EXPECT_EQ(l.Ammo, st.ammoAfter);
        // ReloadingProcess counts down: it is 1 when the reload starts and falls to 0 at its end.
        if (st.t == 11.0) {
            EXPECT_TRUE(l.isReloading());
            EXPECT_FLOAT_EQ(l.ReloadingProcess, 1.0f);
        }
        // The share of the reload still to go is (13.0 - 12.999) / 2.0 = 0.0005. The tolerance is
        // smaller than that value, so a progress already at 0 would fail here.
        if (st.t == 12.999) {
            EXPECT_NEAR(l.ReloadingProcess, 0.0005f, 1e-4f);
        }
    }
    // The shots are those at 10.0, 10.5, 11.0 and 13.0; the refused tries must not raise OnShot.
    EXPECT_EQ(shots, 4);
    EXPECT_EQ(reloaded, 1);
    EXPECT_EQ(empty, 0); // the reload began with the last round; no shot was refused for want of one
    EXPECT_FLOAT_EQ(l.ReloadingProcess, 0.0f);
}

// Both cases start with no rounds and are refused with one OnOutOfAmmo. They part ways afterwards:
// with Reloads set, the refused shot itself starts the reload, otherwise the launcher stays empty
// for good.
TEST(WeaponLauncherTest, AnEmptyMagazineRefusesAndReloadsOnlyWhenAllowed) {
    struct Case {
        const char* name;
        bool reloads;
        int ammoAt14;
    };
    for (const Case& tc : {Case{"reloads", true, 5}, Case{"a stock: no reload", false, 0}}) {
        SCOPED_TRACE(tc.name);
        Scene s;
        GameObject& gun = GameObject::create("Gun");
        WeaponLauncher& l = launcher(gun);
        l.AmmoMax = 5;
        l.Ammo = 0; // the game emptied it
        l.Reloads = tc.reloads;
        l.ReloadTime = 1;
        int empty = 0;
        l.OnOutOfAmmo.add([&] { ++empty; });
        Scene::at(13);
        EXPECT_FALSE(l.Shoot());
        EXPECT_EQ(empty, 1);
        EXPECT_EQ(l.isReloading(), tc.reloads);
        Scene::at(14);
        // The reload of 1 s began at 13 and is due now. Ending it through update rather than Shoot
        // lets the full magazine of 5 be seen before the next shot takes a round.
        l.update();
        EXPECT_EQ(l.Ammo, tc.ammoAt14);
        EXPECT_EQ(l.Shoot(), tc.reloads);
    }
}

TEST(WeaponLauncherTest, FiresOnlyWhileCanShootIsUp) {
    Scene s;
    GameObject& camObj = GameObject::create("Main Camera");
    Camera& cam = camObj.addComponent<Camera>();
    GameObject& gun = GameObject::create("Gun");
    auto& l = gun.addComponent<WeaponLauncher>();
    EXPECT_FALSE(l.canShoot) << "a launcher waits for the match to begin";
    int shots = 0;
    l.OnShot.add([&](const Vector3&, const Quaternion&) { ++shots; });
    Scene::at(1);
    EXPECT_FALSE(l.Shoot());
    // A refused shot must cost nothing, so the launcher still holds the 30 rounds it was created
    // with.
    EXPECT_EQ(l.Ammo, 30);
    // Besides raising the permission, the call has to find the camera by itself: the test does not
    // assign aimCamera anywhere.
    l.InitFromGamePlay();
    EXPECT_TRUE(l.canShoot);
    EXPECT_EQ(l.aimCamera.get(), &cam);
    EXPECT_TRUE(l.Shoot());
    l.canShoot = false;
    // Four seconds after the only shot the fire interval is over, as the default one lets a
    // launcher fire once a second in the InfinityAmmo test. The refusal below therefore comes from
    // canShoot.
    Scene::at(5);
    EXPECT_FALSE(l.Shoot());
    EXPECT_EQ(shots, 1);
    EXPECT_EQ(l.Ammo, 29);
}

TEST(WeaponLauncherTest, InfinityAmmoKeepsItsRounds) {
    Scene s;
    GameObject& gun = GameObject::create("Gun");
    WeaponLauncher& l = launcher(gun);
    l.InfinityAmmo = true;
    // A single round makes the check strict: if a shot spent it, the second try would already find
    // the magazine empty. The first try is at time 0, so a launcher that has not fired yet must
    // not wait out an interval.
    l.Ammo = 1;
    for (int i = 0; i < 5; ++i) {
        Scene::at(i);
        EXPECT_TRUE(l.Shoot());
    }
    EXPECT_EQ(l.Ammo, 1);
}

// ---------------------------------------------------------------- controller

struct Armed {
    // Plain borrowed pointers: the struct does not own or destroy the objects, so it must not be
    // used after the test's scene is gone.
    GameObject* car;
    WeaponController* controller;
    std::vector<WeaponLauncher*> guns;
};

// Builds a car with the controller on its root and each launcher on a child of its own. The
// controller is added before the guns exist, so tests run one frame before they rely on its list
// of weapons.
Armed armedCar(int launchers) {
    Armed a;
    a.car = &GameObject::create("Car");
    a.controller = &a.car->addComponent<WeaponController>();
    for (int i = 0; i < launchers; ++i) {
        GameObject& g = GameObject::create("Gun" + std::to_string(i), &a.car->transform());
        WeaponLauncher& l = launcher(g);
        l.WeaponType = i + 1;
        // No interval between shots, so a refusal in the controller tests can't come from firing
        // too soon.
        l.FireRate = 0;
        a.guns.push_back(&l);
    }
    return a;
}

TEST(WeaponControllerTest, SwitchWeaponWrapsAndReportsChanges) {
    Scene s;
    Armed a = armedCar(3);
    s.rt.runFrames(1);
    ASSERT_EQ(a.controller->Weapons.size(), 3u);
    EXPECT_EQ(a.controller->GetCurrentWeapon(), a.guns[0]);
    std::vector<int> changes;
    a.controller->OnChangeCurrentWeapon.add([&](int i) { changes.push_back(i); });

    struct Case {
        int ask, current;
    };
    // Indices wrap around the three weapons in both directions: 3 gives 0, 7 gives 1, -1 gives 2
    // and -4 gives 2, as -4 + 6 = 2. The % operator alone would not do, since in C++ -4 % 3 is -1.
    for (Case c : {Case{1, 1}, Case{3, 0}, Case{-1, 2}, Case{2, 2}, Case{7, 1}, Case{-4, 2}}) {
        a.controller->SwitchWeapon(c.ask);
        EXPECT_EQ(a.controller->CurrentWeapon, c.current) << "asked " << c.ask;
    }
    // Six requests give five events, and each carries the index after wrapping, not the number
    // asked for.
    EXPECT_EQ(changes, (std::vector<int>{1, 0, 2, 1, 2})) << "switching to the current one is no change";
}

TEST(WeaponControllerTest, LaunchWeaponByIndexMakesItCurrentAndFires) {
    Scene s;
    Armed a = armedCar(2);
    s.rt.runFrames(1);
    // The literal 1 is an int and means a weapon index, while true or false follows the quite
    // different rules of the next test. Changing the argument's type changes what the call does.
    EXPECT_TRUE(a.controller->LaunchWeapon(1));
    EXPECT_EQ(a.controller->CurrentWeapon, 1);
    EXPECT_EQ(a.guns[1]->Ammo, 29);
    EXPECT_EQ(a.guns[0]->Ammo, 30);
}

// fire = true raises enemyCanShoot and fires; false only lowers it, even when the launcher
// could fire; enemyCanShoot follows the request even when the shot itself is refused.
TEST(WeaponControllerTest, LaunchWeaponBoolRaisesOrOnlyLowersEnemyCanShoot) {
    // The vectors calls and enemyCanShootAfter run in parallel, one entry per call, and must have
    // the same length because the loop indexes both with one counter.
    struct Case {
        const char* name;
        bool canShoot;
        std::vector<bool> calls;
        std::vector<bool> enemyCanShootAfter;
        int shots;
    };
    const Case cases[] = {
        {"fire", true, {true, true}, {true, true}, 2},
        {"hold", true, {true, false, false}, {true, false, false}, 1},
        {"false never fires", true, {false, false}, {false, false}, 0},
        {"gun not allowed yet", false, {true, false}, {true, false}, 0},
    };
    for (const Case& tc : cases) {
        SCOPED_TRACE(tc.name);
        Scene s;
        Armed a = armedCar(1);
        // Set again here because armedCar has already raised the permission on its guns.
        a.guns[0]->canShoot = tc.canShoot;
        s.rt.runFrames(1);
        for (size_t i = 0; i < tc.calls.size(); ++i) {
            Scene::at(10.0 + static_cast<double>(i));
            a.controller->LaunchWeapon(tc.calls[i]);
            EXPECT_EQ(a.guns[0]->enemyCanShoot, tc.enemyCanShootAfter[i]) << "call " << i;
        }
        // Shots are counted as rounds missing from the full 30. That works while a case fires too
        // few to empty the magazine and start a reload.
        EXPECT_EQ(30 - a.guns[0]->Ammo, tc.shots);
    }
}

TEST(WeaponControllerTest, WithoutLaunchersNothingHappens) {
    Scene s;
    GameObject& car = GameObject::create("Car");
    auto& c = car.addComponent<WeaponController>();
    s.rt.runFrames(1);
    EXPECT_EQ(c.GetCurrentWeapon(), nullptr);
    EXPECT_FALSE(c.LaunchWeapon(true));
    EXPECT_FALSE(c.LaunchWeapon(2));
    // With no weapons there is nothing to wrap around, and a modulo by zero would be undefined.
    // The request must leave the index at 0.
    c.SwitchWeapon(1);
    EXPECT_EQ(c.CurrentWeapon, 0);
}

// ---------------------------------------------------------------- hit-scan

// A car with a body, a child collider in its compound, and a turret child with its own body.
struct Shooter {
    GameObject* car;
    GameObject* turret;
    WeaponLauncher* gun;
};

// Sizes are full extents: the car reaches from z -2 to 2, the bumper from 2.0 to 2.4, and the
// turret from y 0.5 to 1.3. The muzzle position is relative to the turret, so a y of -0.9 brings
// it down to the car's centre. The bodies are kinematic so that gravity does not move them while
// frames run.
Shooter shooterCar(const Vector3& muzzleLocal) {
    Shooter sh;
    sh.car = &box("Car", {0, 0, 0}, {2, 1, 4});
    sh.car->addComponent<Rigidbody>().setKinematic(true);
    box("Bumper", {0, 0, 2.2f}, {2, 0.5f, 0.4f}, &sh.car->transform());
    sh.turret = &box("Turret", {0, 0.9f, 0}, {1, 0.8f, 1}, &sh.car->transform());
    sh.turret->addComponent<Rigidbody>().setKinematic(true);
    GameObject& m = GameObject::create("Muzzle", &sh.turret->transform());
    m.transform().setLocalPosition(muzzleLocal);
    sh.gun = &launcher(*sh.turret);
    sh.gun->muzzle = &m;
    sh.gun->Damage = 7;
    sh.gun->Range = 100;
    return sh;
}

// Each ray starts inside or behind the shooter's own colliders and has to pass them all. Skipping
// just the launcher's own body would not do, because the turret, the car and the bumper belong to
// two different bodies.
TEST(HitScanTest, NeverHitsTheShootersHierarchy) {
    struct Case {
        const char* name;
        Vector3 muzzleLocal; // under the turret, which sits 0.9 above the car's centre
    };
    const Case cases[] = {
        {"inside the turret", {0, 0, 0}},
        {"inside the car's body", {0, -0.9f, 0}},
        {"behind the car, through car and bumper", {0, -0.9f, -6}},
    };
    for (const Case& tc : cases) {
        SCOPED_TRACE(tc.name);
        Scene s;
        Shooter sh = shooterCar(tc.muzzleLocal);
        GameObject& target = box("Target", {0, 0, 20}, {4, 4, 1});
        auto& log = target.addComponent<DamageLog>();
        std::vector<WeaponHit> hits;
        sh.gun->OnHit.add([&](const WeaponHit& h) { hits.push_back(h); });
        s.rt.runFrames(1);
        Scene::at(100);
        ASSERT_TRUE(sh.gun->Shoot());
        ASSERT_EQ(hits.size(), 1u);
        EXPECT_EQ(hits[0].object, &target);
        // The target is centred at z 20 and 1 deep, so its near face lies at 19.5 and its normal
        // points back at the shooter along -Z.
        EXPECT_NEAR(hits[0].point.z, 19.5f, 0.05f);
        EXPECT_NEAR(hits[0].normal.z, -1.0f, 1e-3f);
        EXPECT_FLOAT_EQ(hits[0].damage, 7);
        // Damage must reach the components of the object hit, once and in full, and not just the
        // listeners of OnHit.
        EXPECT_EQ(log.amounts, (std::vector<float>{7}));
    }
}

// Cars kept under a folder object: the shooter is the car (the highest body), not the folder,
// so the other cars in it can be hit.
TEST(HitScanTest, TheShooterIsItsVehicleNotAFolderAboveIt) {
    Scene s;
    GameObject& folder = GameObject::create("Vehicles");
    Shooter sh = shooterCar({0, 0, 0});
    sh.car->transform().setParent(&folder.transform());
    GameObject& other = box("Other", {0, 0, 20}, {4, 4, 1}, &folder.transform());
    // The other car has a body of its own, like the shooter, so the folder is the one thing that
    // links them.
    other.addComponent<Rigidbody>().setKinematic(true);
    EXPECT_EQ(&sh.gun->shooter(), sh.car);
    std::string hitName;
    sh.gun->OnHit.add([&](const WeaponHit& h) { hitName = h.object->name(); });
    s.rt.runFrames(1);
    Scene::at(100);
    ASSERT_TRUE(sh.gun->Shoot());
    EXPECT_EQ(hitName, "Other");
}

TEST(HitScanTest, HonoursLayerMaskAndRange) {
    struct Case {
        const char* name;
        LayerMask mask;
        float range;
        const char* expect; // name of the object hit, or "" for none
    };
    const Case cases[] = {
        {"all layers: the wall", kAllLayers, 100, "Wall"},
        {"wall's layer left out: the target", ~layerBit(3), 100, "Target"},
        {"target's layer only", layerBit(5), 100, "Target"},
        {"neither layer", ~(layerBit(3) | layerBit(5)), 100, ""},
        {"target out of range", ~layerBit(3), 19, ""},
    };
    // Seen from the muzzle at z 0, the wall's near face is at 9.9 on layer 3 and the target's at
    // 19.5 on layer 5. Leaving out layer 3 lets the ray through the wall, and a range of 19 then
    // ends 0.5 short of the target.
    for (const Case& tc : cases) {
        SCOPED_TRACE(tc.name);
        Scene s;
        Shooter sh = shooterCar({0, -0.9f, 0});
        sh.gun->mask = tc.mask;
        sh.gun->Range = tc.range;
        GameObject& wall = box("Wall", {0, 0, 10}, {6, 6, 0.2f});
        wall.setLayer(3);
        GameObject& target = box("Target", {0, 0, 20}, {4, 4, 1});
        target.setLayer(5);
        std::string hitName;
        sh.gun->OnHit.add([&](const WeaponHit& h) { hitName = h.object->name(); });
        s.rt.runFrames(1);
        Scene::at(100);
        ASSERT_TRUE(sh.gun->Shoot()) << "a miss is still a shot";
        EXPECT_EQ(hitName, tc.expect);
    }
}

TEST(HitScanTest, SpreadStaysInsideItsCone) {
    Scene s;
    // A fixed seed gives the same 300 directions on every run, so the limits on the widest angle
    // can't pass one time and fail another.
    Random::seed(7);
    Shooter sh = shooterCar({0, 0, 0});
    sh.gun->Spread = 5;
    sh.gun->FireRate = 0;
    sh.gun->InfinityAmmo = true;
    // At a distance of 29.5 a ray 5 degrees off its axis strays by about 2.6, far less than the
    // wall's half width of 50. Every shot therefore has to hit, and a lower count would mean a ray
    // left the cone or was lost.
    box("Wall", {0, 0, 30}, {100, 100, 1});
    float widest = 0;
    int hits = 0;
    // The muzzle sits at the turret's centre, so this is where the rays start. Angles measured
    // from another point would not be those of the spread.
    Vector3 origin = sh.turret->transform().position();
    sh.gun->OnHit.add([&](const WeaponHit& h) {
        ++hits;
        widest = std::max(widest, Vector3::angle(h.point - origin, Vector3::forward()));
    });
    s.rt.runFrames(1);
    // The clock stands still during the loop. Having no fire interval and no use of rounds is what
    // lets all 300 shots go off at one moment.
    for (int i = 0; i < 300; ++i) sh.gun->Shoot();
    EXPECT_EQ(hits, 300);
    // The extra hundredth of a degree allows for float rounding in the hit point and the angle.
    EXPECT_LE(widest, 5.01f);
    EXPECT_GT(widest, 3.5f) << "the cone is used, not only its axis";
}

// ---------------------------------------------------------------- auto aim

struct Aimer {
    GameObject* car;
    AutoAim* aim;
    WeaponLauncher* gun;
    int shots = 0;
};

// A car at the origin looking along +Z, with a gun that may fire every frame.
void makeAimer(Aimer& a) {
    a.car = &box("Player", {0, 0, 0}, {2, 1, 4});
    a.car->addComponent<Rigidbody>().setKinematic(true);
    GameObject& g = GameObject::create("Gun", &a.car->transform());
    a.gun = &launcher(g);
    a.gun->FireRate = 0;
    a.gun->InfinityAmmo = true;
    a.gun->Range = 1; // the shots themselves do not matter here
    a.car->addComponent<WeaponController>();
    a.aim = &a.car->addComponent<AutoAim>();
    a.aim->TargetTag = {"Enemy", "Boss"};
    a.aim->Distance = 100;
    a.aim->aimAngle = 30;
    a.aim->shotDistance = 50;
    // The listener keeps a reference to the caller's Aimer to count its shots. That is why the
    // function fills an Aimer in place instead of returning one: it must stay at its address for
    // as long as the gun may fire.
    a.gun->OnShot.add([&a](const Vector3&, const Quaternion&) { ++a.shots; });
}

// Makes a unit box that the aim can choose, since the default tag is one of the two in TargetTag.
// Obstacles and decoys are made with box directly and carry no such tag.
GameObject& enemy(const std::string& name, const Vector3& pos, const std::string& tag = "Enemy") {
    GameObject& o = box(name, pos, {1, 1, 1});
    o.setTag(tag);
    return o;
}

TEST(AutoAimTest, PicksTheNearestInRangeInsideTheConeAndInSight) {
    Scene s;
    Aimer a;
    makeAimer(a);
    enemy("Far", {0, 0, 40});
    // Near lies about 8.5 degrees off the axis, well inside the cone. The line to it passes z 13
    // at x 1.95, just clear of the wall, which ends at 1.5. Moving either one can hide it.
    GameObject& best = enemy("Near", {3, 0, 20}, "Boss");
    enemy("Behind", {0, 0, -8});
    enemy("Wide", {12, 0, 12});     // 45 degrees off
    enemy("Hidden", {0, 0, 15});
    // Covers the straight line to Hidden, which at 15 would otherwise be nearer than the expected
    // target.
    box("Wall", {0, 0, 13}, {3, 3, 0.2f});
    enemy("OutOfRange", {0, 0, 101});
    GameObject& untagged = box("Crate", {0, 0, 5}, {1, 1, 1});
    (void)untagged;
    s.rt.runFrames(2);
    EXPECT_EQ(a.aim->target(), &best);
    // The distance runs between the centres of the two objects, sqrt(409) or about 20.2, not to
    // the surface of the target.
    EXPECT_NEAR(a.aim->targetDistance(), std::sqrt(9.0f + 400.0f), 1e-3f);
}

TEST(AutoAimTest, ACarInAFolderStillSeesTheOthersInIt) {
    Scene s;
    GameObject& folder = GameObject::create("Vehicles");
    Aimer a;
    makeAimer(a);
    a.car->transform().setParent(&folder.transform());
    GameObject& foe = enemy("Foe", {0, 0, 20});
    foe.transform().setParent(&folder.transform());
    // With a body of its own the foe counts as a separate vehicle. If the aim took the folder for
    // its own car, it would overlook the foe as a part of itself.
    foe.addComponent<Rigidbody>().setKinematic(true);
    s.rt.runFrames(2);
    EXPECT_EQ(a.aim->target(), &foe);
}

TEST(AutoAimTest, HoldsItsTargetForTheHoldTimeThenChoosesAgain) {
    Scene s;
    Aimer a;
    makeAimer(a);
    GameObject& first = enemy("First", {0, 0, 30});
    s.rt.runFrames(1);
    ASSERT_EQ(a.aim->target(), &first);
    double chosen = Time::time();
    // The newcomer is nearer and also stands right in the line to First. Neither fact may end the
    // hold early.
    GameObject& nearer = enemy("Nearer", {0, 0, 10});
    // 3 s is 150 frames of 0.02 s: held after 149 more, replaced after 151.
    s.rt.runFrames(149);
    EXPECT_EQ(a.aim->target(), &first) << "at " << Time::time() - chosen;
    // Now 151 frames, or 3.02 s, have passed since the choice. Frame 150 falls on the limit
    // itself, where rounding of the summed time could decide either way, so it is left unchecked.
    s.rt.runFrames(2);
    EXPECT_EQ(a.aim->target(), &nearer) << "at " << Time::time() - chosen;
}

TEST(AutoAimTest, DropsATargetThatIsRemovedOrDeactivated) {
    for (bool remove : {true, false}) {
        SCOPED_TRACE(remove ? "removed" : "deactivated");
        Scene s;
        Aimer a;
        makeAimer(a);
        GameObject& t = enemy("T", {0, 0, 30});
        s.rt.runFrames(1);
        ASSERT_EQ(a.aim->target(), &t);
        if (remove)
            destroy(t);
        else
            t.setActive(false);
        // Asks for a new search directly, before another frame has run, so the object must already
        // be ruled out as a candidate. The held target is checked separately, after the frames
        // below.
        EXPECT_EQ(a.aim->findTarget(), nullptr) << "not even in the frame of its removal";
        s.rt.runFrames(2);
        EXPECT_EQ(a.aim->target(), nullptr);
        // Losing the target must also lower the launcher's flag, or it would go on signalling fire
        // with nothing to aim at.
        EXPECT_FALSE(a.gun->enemyCanShoot);
    }
}

// Every frame: LaunchWeapon(true) while it holds a target chosen within shotDistance, else false.
TEST(AutoAimTest, FiresEveryFrameOnlyAtATargetChosenCloseEnough) {
    struct Case {
        const char* name;
        float targetZ;      // 0: no target
        float shotDistance;
        bool enemyCanShoot;
        int shotsIn10Frames;
    };
    const Case cases[] = {
        {"close target", 30, 50, true, 10},
        {"target beyond shot distance", 30, 20, false, 0},
        {"no target", 0, 50, false, 0},
    };
    for (const Case& tc : cases) {
        SCOPED_TRACE(tc.name);
        Scene s;
        Aimer a;
        makeAimer(a);
        a.aim->shotDistance = tc.shotDistance;
        a.gun->enemyCanShoot = !tc.enemyCanShoot; // the aim must set it either way
        if (tc.targetZ > 0) enemy("T", {0, 0, tc.targetZ});
        s.rt.runFrames(10);
        EXPECT_EQ(a.gun->enemyCanShoot, tc.enemyCanShoot);
        // Ten frames give ten shots, so the first frame both chooses the target and fires. In the
        // second case the target at 30 can be chosen but lies beyond the shot distance of 20.
        EXPECT_EQ(a.shots, tc.shotsIn10Frames);
    }
}

// The distance that counts is the one at the moment of choice: a target driving off stays a
// shooting target until the hold ends.
TEST(AutoAimTest, ShotDecisionUsesTheDistanceAtChoice) {
    Scene s;
    Aimer a;
    makeAimer(a);
    GameObject& t = enemy("T", {0, 0, 30});
    s.rt.runFrames(1);
    // At 80 the target is past the shot distance of 50 but still within the aim's Distance of 100.
    t.transform().setPosition({0, 0, 80});
    s.rt.runFrames(10);
    EXPECT_TRUE(a.gun->enemyCanShoot);
    // One frame at distance 30 and ten at 80 make eleven shots. They span 0.22 s, well inside the
    // 3 s hold, so no new choice is made in between.
    EXPECT_EQ(a.shots, 11);
}

} // namespace

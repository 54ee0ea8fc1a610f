// The self-steering missile on the weapons kit's projectile: its speed figure, lock cone,
// seeker, lifetime, and the rocket alarm it keeps on its target while following it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"
#include "engine/weapons/Projectile.h"
#include "engine/weapons/ProjectileDamage.h"
#include "engine/weapons/WeaponLauncher.h"
#include "game/state/Tags.h"
#include "game/vehicles/HealthScript.h"
#include "game/weapons/DamageManager.h"
#include "game/weapons/MoverMissile.h"
#include "game/weapons/WeaponAlarm.h"

using namespace engine;

namespace {

// Length of one frame in seconds; the expected speeds and durations below are worked out from it.
constexpr float kStep = 0.02f;

// Gives each test its own runtime with a physics world. Gravity is off, so a missile's velocity
// comes from its own steering alone.
class MoverMissileTest : public ::testing::Test {
protected:
    Runtime rt;
    // Must stay below rt, since members are initialised in order and this one is made from it.
    PhysicsWorld& world = rt.addSystem<PhysicsWorld>();
    void SetUp() override {
        rt.setFrameDelta(kStep);
        world.setGravity({});
    }
    // A missile at the origin facing +z, no jitter.
    MoverMissile& missile(bool explodes = false) {
        MoverMissile* m = nullptr;
        rt.build([&] {
            GameObject& o = GameObject::create("Missile");
            o.addComponent<Projectile>();
            // The damage component is optional because its presence changes when the missile goes
            // off at the end of its life.
            if (explodes) o.addComponent<ProjectileDamage>();
            m = &o.addComponent<MoverMissile>();
            m->Noise = {};
            m->TargetTag = {Tags::Player};
        });
        return *m;
    }
    // A target with the tag that missile() looks for and an alarm, but no collider or body, so
    // nothing can hit it. When given, rocketLog gets one entry per alarm event; the callback keeps
    // the pointer, so the vector must outlive the car.
    GameObject& car(const Vector3& at, std::vector<bool>* rocketLog = nullptr) {
        GameObject* o = nullptr;
        rt.build([&] {
            o = &GameObject::create("Car");
            o->setTag(Tags::Player);
            o->transform().setPosition(at);
            auto& a = o->addComponent<WeaponAlarm>();
            if (rocketLog) a.OnRocketAlarm.add([rocketLog](bool on) { rocketLog->push_back(on); });
        });
        return *o;
    }
    // The object must have a WeaponAlarm; it is dereferenced unchecked.
    static bool alarmed(const GameObject& o) { return o.getComponent<WeaponAlarm>()->rocketAlarm(); }
};

TEST_F(MoverMissileTest, FliesAtItsSpeedFigurePerStepAndRampsItUp) {
    MoverMissile& m = missile();
    m.Speed = 70;
    m.SpeedMax = 80;
    m.SpeedMult = 5;
    rt.runFrames(2);
    const Vector3 v = m.getComponent<Projectile>()->velocity();
    // One ramp has reached the velocity after two frames: 70 + 5 * 0.02 = 70.1, times 0.02 =
    // 1.402. A second ramp would add 0.002, which is outside the tolerance.
    EXPECT_NEAR(v.z, (70 + 5 * kStep) * kStep, 1e-3f) << "the speed figure is per physics step";
    EXPECT_NEAR(v.x, 0, 1e-5f);
    EXPECT_GT(m.Speed, 70);
    m.Speed = 80;
    rt.runFrames(1);
    EXPECT_FLOAT_EQ(m.Speed, 80) << "ramped past SpeedMax";
}

// The target is given by hand and the seeker is left alone, so this covers only keeping and losing
// a lock.
TEST_F(MoverMissileTest, KeepsATargetInsideItsLockConeAndDropsOneThatLeavesIt) {
    GameObject& side = car({20, 0, 25}); // about 39 degrees off: dot 0.78
    MoverMissile& m = missile();
    rt.runFrames(1);
    m.Target(&side);
    // Checked before another frame runs: setting the target raises the alarm at once.
    EXPECT_TRUE(alarmed(side));
    rt.runFrames(3);
    EXPECT_EQ(m.Target(), &side);
    // Worked out from the missile's present pose, because it has flown and turned in the meantime.
    side.transform().setPosition(m.transform().position() - m.transform().forward() * 20); // behind it
    rt.runFrames(1);
    EXPECT_EQ(m.Target(), nullptr);
    EXPECT_FALSE(alarmed(side)) << "a target that left the cone still hears the missile";
}

TEST_F(MoverMissileTest, TheSeekerTakesTheNearestInsideConeAndRange) {
    struct Case {
        std::vector<Vector3> cars;
        int chosen; // index, -1 for none
    };
    const std::vector<Case> cases = {
        {{{0, 0, 50}, {28, 0, 28}, {0, 0, -20}}, 1}, // the one at 40 units 45 degrees off beats 50 ahead; behind is out
        {{{0, 0, 70}}, -1},                          // the range is exclusive
        {{{0, 0, 69}, {0, 0, 69}}, 0},               // equal distances: the first found
    };
    for (size_t i = 0; i < cases.size(); ++i) {
        std::vector<GameObject*> cars;
        for (const Vector3& at : cases[i].cars) cars.push_back(&car(at));
        MoverMissile& m = missile();
        m.Seeker = true;
        // Standing still keeps the distances exact; a missile that moved toward the car at 70
        // would bring it inside the range.
        m.Speed = m.SpeedMax = 0; // stays where it is
        rt.runFrames(1);
        GameObject* want = cases[i].chosen < 0 ? nullptr : cars[static_cast<size_t>(cases[i].chosen)];
        EXPECT_EQ(m.Target(), want) << "case " << i;
        EXPECT_EQ(m.locked, want != nullptr) << "case " << i;
        // The missile and cars go before the next case, and the frame below lets the removal
        // finish, or the seeker could pick a car left over from this one.
        destroy(m.gameObject());
        for (GameObject* c : cars) destroy(*c);
        rt.runFrames(1);
    }
}

TEST_F(MoverMissileTest, GoesOffHalfASecondEarlyWithADamageComponentElseAtItsLifetime) {
    for (bool explodes : {true, false}) {
        MoverMissile& m = missile(explodes);
        m.LifeTime = 2;
        m.Speed = m.SpeedMax = 0;
        // Becomes null once the missile is gone, which ends the wait below; the limit of 10 s
        // stops the loop if it never goes. After the loop m refers to a destroyed object, so the
        // start time is read before it.
        Ref<GameObject> o(&m.gameObject());
        rt.runFrames(1);
        const double start = m.timeCount;
        while (o && Time::time() < start + 10) rt.runFrames(1);
        // With damage the lifetime of 2 s is cut by 0.5 s. The tolerance of 0.05 s is two and a
        // half frames.
        const double expected = explodes ? 1.5 : 2.0;
        EXPECT_NEAR(Time::time() - start, expected, 0.05) << (explodes ? "with" : "without") << " a damage component";
    }
}

// Each missile that locks on sends its own "on", but the first to go sends no "off" while the
// other still follows. Hence two true entries and a single false.
TEST_F(MoverMissileTest, TwoMissilesOnOneCarTheAlarmGoesOffWhenBothHaveGone) {
    std::vector<bool> log;
    GameObject& target = car({0, 0, 30}, &log);
    MoverMissile& a = missile();
    MoverMissile& b = missile();
    // At zero speed neither missile moves, so only the destroy calls below can end a lock.
    a.Speed = a.SpeedMax = b.Speed = b.SpeedMax = 0;
    rt.runFrames(1);
    a.Target(&target);
    b.Target(&target);
    destroy(a.gameObject());
    rt.runFrames(1);
    EXPECT_TRUE(alarmed(target));
    destroy(b.gameObject());
    rt.runFrames(1);
    EXPECT_FALSE(alarmed(target));
    EXPECT_EQ(log, (std::vector<bool>{true, true, false}));
}

TEST_F(MoverMissileTest, ATargetDestroyedInFlightHearsNothingMore) {
    // The car is destroyed and, in the same frame before it is gone, its missile lets go.
    std::vector<bool> log;
    GameObject& target = car({0, 0, 30}, &log);
    MoverMissile& a = missile();
    a.Speed = a.SpeedMax = 0;
    rt.runFrames(1);
    a.Target(&target);
    // Destruction takes effect later in the frame, so the car can still be reached when the
    // missile lets go on the next line. That release must add no false to the log.
    destroy(target);
    a.Target(nullptr);
    rt.runFrames(1);
    EXPECT_EQ(log, (std::vector<bool>{true})) << "an alarm reached a destroyed car";

    // A missile that outlives its car lets it go without a word.
    GameObject& other = car({0, 0, 30});
    MoverMissile& m = missile();
    m.Speed = m.SpeedMax = 0;
    rt.runFrames(1);
    m.Target(&other);
    destroy(other);
    // Here nobody clears the target: the missile itself must read it as gone. Destroying the
    // missile afterwards then runs its release with no car left to tell.
    rt.runFrames(2);
    EXPECT_EQ(m.Target(), nullptr);
    destroy(m.gameObject());
    rt.runFrames(1);
}

// The whole path: the launcher builds a missile from the prefab, the seeker locks on, the steering
// brings it to the car, and the hit passes through the damage components into the health.
TEST_F(MoverMissileTest, AKitLaunchedMissileSeeksACarAndItsHitReachesTheCarsHealth) {
    GameObject* shooter = nullptr;
    GameObject* target = nullptr;
    WeaponLauncher* launcher = nullptr;
    rt.build([&] {
        shooter = &GameObject::create("Shooter");
        shooter->addComponent<BoxCollider>().setSize({2, 1, 4});
        // Kinematic, so neither car drifts or is pushed; the muzzle and the target stay where they
        // are placed.
        shooter->addComponent<Rigidbody>().setKinematic(true);
        GameObject& muzzle = GameObject::create("Launcher", &shooter->transform());
        muzzle.transform().setLocalPosition({0, 0, 3});
        launcher = &muzzle.addComponent<WeaponLauncher>();
        launcher->canShoot = true;
        launcher->mode = WeaponLauncher::Mode::Projectile;
        // The callback sets up each launched missile, so the speed, seeker and tag are in place
        // before its first frame.
        launcher->projectile = Prefab{"Missile", {}, Quaternion::identity(), [](GameObject& root) {
                                          root.addComponent<Projectile>();
                                          root.addComponent<ProjectileDamage>().Damage = 12;
                                          auto& m = root.addComponent<MoverMissile>();
                                          m.Noise = {};
                                          m.Speed = m.SpeedMax = 1500; // 30 m/s at 0.02 s steps
                                          m.Seeker = true;
                                          m.TargetTag = {Tags::Enemy};
                                      }};
        target = &GameObject::create("EnemyCar");
        target->setTag(Tags::Enemy);
        // Seen from the muzzle at z = 3 the car is 6 across and 27 ahead, about 12.5 degrees off,
        // so a missile that did not steer would pass it by.
        target->transform().setPosition({6, 0, 30}); // off the muzzle's line, inside the cone
        target->addComponent<BoxCollider>().setSize({2, 1, 4});
        target->addComponent<Rigidbody>().setKinematic(true);
        target->addComponent<WeaponAlarm>();
        target->addComponent<HealthScript>();
        target->addComponent<DamageManager>();
    });
    rt.runFrames(1);
    ASSERT_TRUE(launcher->Shoot());
    std::vector<bool> log;
    // Added after the shot and still expected to hear the first "on", so the lock must come in a
    // later frame and not inside Shoot().
    target->getComponent<WeaponAlarm>()->OnRocketAlarm.add([&](bool on) { log.push_back(on); });
    // Stops at the first loss of health, or after 150 frames, which is 3 s. The flight of about 28
    // units at 30 m/s takes roughly 1 s.
    for (int i = 0; i < 150 && target->getComponent<HealthScript>()->currentHealth == 100; ++i) rt.runFrames(1);
    EXPECT_FLOAT_EQ(target->getComponent<HealthScript>()->currentHealth, 100 - 12);
    // One more frame lets the spent missile be removed and release its alarm before the log is
    // read.
    rt.runFrames(1);
    EXPECT_EQ(log, (std::vector<bool>{true, false})) << "followed, then let go when it went off";
    EXPECT_FALSE(target->getComponent<WeaponAlarm>()->rocketAlarm());
}

} // namespace

// Rockets and missiles: the launcher's 30-unit rule and 5 s rhythm, the missile's turn limit
// and hit, the rocket's strike and near-miss damage, its owner, and no tunnelling.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/SphereCollider.h"
#include "engine/render/ParticleSystem.h"
#include "engine/store/Prefs.h"
#include "game/state/Constant.h"
#include "game/vehicles/HealthScript.h"
#include "game/weapons/MissileSystem.h"
#include "game/weapons/RocketController.h"
#include "game/weapons/RocketScript.h"
#include "game/weapons/rocketController.h"

using namespace engine;

namespace {

// Builds small worlds of cars, rockets and launchers with made-up prefabs, steps them by frames or
// seconds, then reads health, object lookups and recorded blast positions. Tests create objects
// inside rt->build and advance time afterwards. Several tests call SetUp again for each case,
// which replaces the Runtime but leaves explosions and missiles as they were, so those loops clear
// whichever one they check.
class RocketTest : public ::testing::Test {
protected:
    // Prefs, Constant and Log are reached through static calls, so their state would outlast a
    // Runtime and has to be reset here. Gravity is zero so that a projectile without a target to
    // chase keeps its height and line.
    void SetUp() override {
        Prefs::resetForTests();
        Constant::reset();
        Log::setStderrEnabled(false);
        rt = std::make_unique<Runtime>();
        rt->addSystem<PhysicsWorld>().setGravity({});
        rt->setFrameDelta(0.02f); // one physics step per frame
    }
    void TearDown() override { Log::setStderrEnabled(true); }

    // A floating car with health, on a body of its own.
    GameObject& car(const std::string& tag, const Vector3& at) {
        GameObject& c = GameObject::create(tag + "Car");
        c.setTag(tag);
        c.transform().setPosition(at);
        auto& rb = c.addComponent<Rigidbody>();
        rb.setUseGravity(false);
        rb.setMass(1500);
        // Full size, not half: the car reaches 1 to each side and 2 to front and back of its
        // centre. Distances in the tests below rely on this, so a car at z = 40 is first met at z
        // = 38.
        c.addComponent<BoxCollider>().setSize({2, 1.2f, 4});
        c.addComponent<HealthScript>();
        return c;
    }
    static float health(GameObject& c) { return c.getComponent<HealthScript>()->currentHealth; }

    // Each blast adds its position to explosions as the instance is built, so the list's size
    // counts blasts and its entries show where they happened. The callback captures the fixture,
    // as do the rocket and missile prefabs that carry it.
    Prefab explosion() {
        return Prefab{"Explosion", {}, {}, [this](GameObject& o) { explosions.push_back(o.transform().position()); }};
    }
    // The straight rocket as the content builds it: small solid sphere, proximity trigger.
    Prefab rocket(float speed = 60) {
        return Prefab{"Rocket", {}, {}, [this, speed](GameObject& o) {
                          auto& rb = o.addComponent<Rigidbody>();
                          rb.setUseGravity(false);
                          rb.setMass(10);
                          o.addComponent<SphereCollider>().setRadius(0.25f);
                          // The trigger sits on a child with its own, wider sphere: 2 units
                          // against the body's 0.25. A car between those two distances from the
                          // path can be grazed without being struck.
                          GameObject& near = GameObject::create("Proximity", &o.transform());
                          auto& t = near.addComponent<SphereCollider>();
                          t.setRadius(2);
                          t.setTrigger(true);
                          // Differs from the missile's RocketController only in the case of its
                          // first letter; the two are separate components with different fields.
                          auto& r = o.addComponent<rocketController>();
                          r.launchSpeed = speed;
                          r.explosion = explosion();
                      }};
    }
    Prefab missile(float turn = 2, float speed = 25) {
        return Prefab{"Missile", {}, {}, [this, turn, speed](GameObject& o) {
                          ++missiles;
                          auto& rb = o.addComponent<Rigidbody>();
                          rb.setUseGravity(false);
                          o.addComponent<SphereCollider>().setRadius(0.25f);
                          auto& m = o.addComponent<RocketController>();
                          m.turn = turn;
                          m.rocketVelocity = speed;
                          m.Explositin = explosion();
                      }};
    }

    std::unique_ptr<Runtime> rt;
    std::vector<Vector3> explosions;
    int missiles = 0;
};

TEST_F(RocketTest, TheLauncherFiresEveryFiveSecondsAtATargetAtLeastThirtyAway) {
    struct Case { float d; int shots; };
    // 30 itself must fire, so the limit is inclusive, and 29.9 checks the near side of it.
    for (Case c : {Case{31, 2}, Case{30, 2}, Case{29.9f, 0}}) {
        SCOPED_TRACE(c.d);
        SetUp();
        missiles = 0;
        MissileSystem* launcher = nullptr;
        rt->build([&] {
            GameObject& player = GameObject::create("Target");
            player.setTag("Player");
            player.transform().setPosition({0, 0, c.d});
            GameObject& l = GameObject::create("Launcher");
            launcher = &l.addComponent<MissileSystem>();
            // Never arrives: its count is all this case needs.
            launcher->missile = Prefab{"Missile", {}, {}, [this](GameObject&) { ++missiles; }};
        });
        rt->advance(4.9);
        EXPECT_EQ(missiles, 0) << "nothing before the first check";
        // 10.9 s have now passed, which covers the checks at 5 s and 10 s, hence two shots.
        rt->advance(6);
        EXPECT_EQ(missiles, c.shots) << "one per check, a check every 5 s";
        launcher->playerActive = false; // the player's car was destroyed
        // Runs to 20.9 s, past the checks due at 15 s and 20 s, so an unchanged count shows that
        // the flag stops the firing.
        rt->advance(10);
        EXPECT_EQ(missiles, c.shots);
    }
}

TEST_F(RocketTest, TheLauncherTakesTheLastTargetFarEnough) {
    MissileSystem* launcher = nullptr;
    GameObject *a = nullptr, *b = nullptr;
    rt->build([&] {
        a = &GameObject::create("A");
        a->setTag("Player");
        a->transform().setPosition({0, 0, 40});
        b = &GameObject::create("B");
        b->setTag("Player");
        b->transform().setPosition({40, 0, 0});
        launcher = &GameObject::create("Launcher").addComponent<MissileSystem>();
    });
    // Set by hand to fix the order. Both stand 40 away, so distance can't decide and b wins by
    // coming last.
    launcher->targets = {a, b};
    EXPECT_EQ(launcher->CheckEnemyDistance(), b);
    b->transform().setPosition({10, 0, 0});
    // Cleared so that the second answer can't be left over from the first. With b only 10 away, a
    // is the one target still far enough.
    launcher->currentTarget = nullptr;
    EXPECT_EQ(launcher->CheckEnemyDistance(), a);
}

TEST_F(RocketTest, AMissileTurnsAtMostItsLimitPerStepAndHitsForTen) {
    GameObject* target = nullptr;
    GameObject* m = nullptr;
    rt->build([&] {
        target = &car("AIPlayerCharacter", {40, 0, 0}); // due right, 90 degrees off its nose
        // The car helper uses its tag for the name too, so this changes the tag alone and the name
        // stays AIPlayerCharacterCar.
        target->setTag("Player");
        m = &instantiate(missile(2, 25), {0, 0, 0}, Quaternion::identity());
    });
    Vector3 last = m->transform().forward();
    for (int step = 0; step < 20; ++step) {
        rt->runFrames(1);
        const Vector3 now = m->transform().forward();
        // Rounding can push the dot product of two unit vectors just past 1, where acos gives NaN,
        // so it is clamped first. The factor turns radians into degrees, and the 0.01 of slack
        // below allows for float error.
        const float turned = std::acos(std::clamp(Vector3::dot(last, now), -1.0f, 1.0f)) * 57.29578f;
        EXPECT_LE(turned, 2.01f) << "step " << step;
        last = now;
    }
    // 20 steps of 2 degrees give at most 40, whose cosine is about 0.77; 0.5 would mean 60
    // degrees.
    EXPECT_GT(Vector3::dot(last, Vector3::forward()), 0.5f) << "still turning: 40 degrees in 20 steps";
    rt->advance(10);
    EXPECT_FLOAT_EQ(health(*target), 90);
    EXPECT_EQ(explosions.size(), 1u);
    EXPECT_TRUE(rt->find("Missile") == nullptr) << "gone after its blast";
}

TEST_F(RocketTest, AMissileStrikesEveryVehicleRoleAndExplodesOnAWallWithoutDamage) {
    struct Case { const char* tag; float left; };
    // The untagged car plays the wall: it is solid and has health, so a missile that wrongly dealt
    // damage would show.
    for (Case c : {Case{"Enemy", 90}, Case{"AIPlayerCharacter", 90}, Case{"Untagged", 100}}) {
        SCOPED_TRACE(c.tag);
        SetUp();
        explosions.clear();
        GameObject* struck = nullptr;
        rt->build([&] {
            struck = &car(c.tag, {0, 0, 20});
            // Has no collider, so the single blast has to come from the car in between.
            GameObject& player = GameObject::create("FarTarget"); // beyond the car
            player.setTag("Player");
            player.transform().setPosition({0, 0, 60});
            instantiate(missile(), {0, 0, 0}, Quaternion::identity());
        });
        rt->advance(3);
        EXPECT_FLOAT_EQ(health(*struck), c.left);
        EXPECT_EQ(explosions.size(), 1u);
    }
}

TEST_F(RocketTest, AMissileWhoseTargetIsRemovedInFlightFindsTheNextOrFliesOn) {
    GameObject *first = nullptr, *second = nullptr, *m = nullptr;
    rt->build([&] {
        first = &car("Player", {0, 0, 60});
        second = &car("Player", {60, 0, 0});
        m = &instantiate(missile(), {0, 0, 0}, Quaternion::identity());
    });
    rt->advance(0.5);
    destroy(*first);
    rt->advance(0.5);
    EXPECT_EQ(m->getComponent<RocketController>()->rocketTraget.get(), second);
    destroy(*second);
    rt->advance(0.5);
    // An ASSERT, because the next line reads through m, which is valid only while the missile
    // exists.
    ASSERT_NE(rt->find("Missile"), nullptr) << "no target: flies on";
    EXPECT_TRUE(m->getComponent<RocketController>()->rocketTraget.empty());
}

TEST_F(RocketTest, ARocketHitsAVehicleForFiftyAndPassingPlayersForFive) {
    struct Case { const char* tag; float passed, struck; };
    // A car beside the path takes the near miss; the one ahead takes the strike (a Player ahead
    // is grazed by the trigger first: 5 + 50).
    for (Case c : {Case{"Enemy", 100, 50}, Case{"Player", 95, 45}, Case{"AIPlayerCharacter", 100, 100}}) {
        SCOPED_TRACE(c.tag);
        SetUp();
        explosions.clear();
        GameObject *beside = nullptr, *ahead = nullptr;
        rt->build([&] {
            // Its near side is at x = 2.6 - 1 = 1.6, inside the trigger's radius of 2 but well
            // clear of the body's 0.25.
            beside = &car(c.tag, {2.6f, 0, 15});
            ahead = &car(c.tag, {0, 0, 40});
            instantiate(rocket(), {0, 0, 0}, Quaternion::identity());
        });
        // At 60 units a second the car ahead, whose face is at z = 38, is reached in under 0.7 s.
        rt->advance(2);
        EXPECT_FLOAT_EQ(health(*beside), c.passed);
        EXPECT_FLOAT_EQ(health(*ahead), c.struck);
        EXPECT_EQ(explosions.size(), 1u);
        EXPECT_EQ(rt->find("Rocket"), nullptr);
    }
}

TEST_F(RocketTest, ARocketIgnoresTheCarThatFiredIt) {
    GameObject *shooter = nullptr, *target = nullptr;
    rt->build([&] {
        shooter = &car("Player", {0, 0, 0});
        target = &car("Enemy", {0, 0, 30});
        // Launched from inside its own car, as a spawn point on the bonnet would.
        GameObject& r = instantiate(rocket(), {0, 0, 1}, Quaternion::identity());
        // Set inside the build, before any physics step, since the rocket starts overlapping its
        // shooter's box. The shooter is tagged Player, so without an owner it would qualify for
        // both the strike and the near miss.
        r.getComponent<rocketController>()->owner = shooter;
    });
    rt->advance(2);
    EXPECT_FLOAT_EQ(health(*shooter), 100) << "no strike and no near-miss damage from its own rocket";
    EXPECT_FLOAT_EQ(health(*target), 50);
}

TEST_F(RocketTest, NoSpeedCarriesARocketOrMissileThroughAThinWall) {
    // 40000 m/s is what the one-step push of 2e7 gave a 10 kg rocket.
    const float speeds[] = {20, 60, 150, 400, 1000, 5000, 40000};
    for (bool homing : {false, true})
        for (float v : speeds) {
            SCOPED_TRACE((homing ? "missile at " : "rocket at ") + std::to_string(v));
            SetUp();
            explosions.clear();
            GameObject* p = nullptr;
            GameObject* behind = nullptr;
            rt->build([&] {
                GameObject& wall = GameObject::create("Wall");
                wall.transform().setPosition({0, 0, 25});
                wall.addComponent<BoxCollider>().setSize({10, 10, 0.2f});
                behind = &car("Player", {0, 0, 60}); // the missile's target, behind the wall
                p = &instantiate(homing ? missile(2, v) : rocket(v), {0, 0, 0}, Quaternion::identity());
            });
            float furthest = 0;
            // The lookup guards p, which is read only while the projectile exists. The slowest
            // needs about 62 frames to reach the wall, so 200 leaves ample room and still ends the
            // loop if nothing is hit.
            for (int i = 0; i < 200 && rt->find(homing ? "Missile" : "Rocket"); ++i) {
                furthest = std::max(furthest, p->transform().position().z);
                rt->runFrames(1);
            }
            // The wall's face is at 25 - 0.1 = 24.9. A sphere of radius 0.25 touches it with its
            // centre at 24.65, which the 0.3 tolerance takes in.
            EXPECT_LE(furthest, 24.9f + 0.3f) << "never beyond the wall's face";
            // Stops the test here if no blast was recorded, as the next line indexes the first
            // entry.
            ASSERT_EQ(explosions.size(), 1u);
            EXPECT_NEAR(explosions[0].z, 24.9f, 0.3f);
            EXPECT_FLOAT_EQ(health(*behind), 100);
        }
}

TEST_F(RocketTest, AFlatRocketGoesOnceItsLifeIsUpAndItsTrailsLingerThreeSeconds) {
    GameObject *r = nullptr, *trail = nullptr, *plain = nullptr;
    rt->build([&] {
        r = &GameObject::create("FlatRocket");
        r->addComponent<Rigidbody>().setUseGravity(false);
        auto& s = r->addComponent<RocketScript>();
        s.velX = -5;
        s.lifeTime = 2;
        trail = &GameObject::create("Trail", &r->transform());
        trail->addComponent<ParticleSystem>();
        // A child without particles, to show that it is left behind and removed on the same terms
        // as the trail.
        plain = &GameObject::create("Plain", &r->transform());
    });
    EXPECT_LT(r->transform().localScale().x, 0) << "mirrored when flying left";
    rt->advance(1.9);
    EXPECT_NE(rt->find("FlatRocket"), nullptr);
    // The removal is pending under this method name as a string, so renaming the method means
    // changing it here too.
    EXPECT_EQ(rt->find("FlatRocket")->getComponent<RocketScript>()->isInvoking("destroyGameobject"), true);
    // 2.1 s in, just past the life of 2. From here objects are looked up by name, because r no
    // longer points to a live object.
    rt->advance(0.2);
    EXPECT_EQ(rt->find("FlatRocket"), nullptr);
    ASSERT_NE(rt->find("Trail"), nullptr) << "left where it was";
    // The trail stays but emits nothing new, so it can fade out during its remaining time.
    EXPECT_FALSE(rt->find("Trail")->getComponent<ParticleSystem>()->emitting);
    EXPECT_NE(rt->find("Plain"), nullptr);
    // 5.1 s in, past the 2 s of life plus the 3 s of lingering.
    rt->advance(3);
    EXPECT_EQ(rt->find("Trail"), nullptr);
    EXPECT_EQ(rt->find("Plain"), nullptr);
}

} // namespace

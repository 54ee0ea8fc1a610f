// Projectiles of the weapon kit in real physics worlds: swept flight that never tunnels a thin
// wall, the owner's car ignored, launch speed independent of mass, lifetime, the damage they
// deal (direct and area: falloff, line of sight, once per object) and homing's turn limit.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/SphereCollider.h"
#include "engine/weapons/Homing.h"
#include "engine/weapons/Projectile.h"
#include "engine/weapons/ProjectileDamage.h"
#include "engine/weapons/WeaponLauncher.h"
#include "support/PhysicsScene.h"

using namespace engine;

namespace {

using Scene = support::PhysicsScene;
using support::box;
using support::DamageLog;

// Length of one frame in these scenes: 50 frames make 1 s.
constexpr float kStep = 0.02f;
// Degrees to radians, for the cos and sin calls.
constexpr float kDeg = 0.017453292519943295f;

// What a projectile did, kept after it is gone.
struct Flight {
    // A hit holds a pointer to the struck object, which may be gone by the time a test looks. The
    // name is therefore copied as text at the moment of the hit.
    std::vector<WeaponHit> hits;
    std::vector<std::string> hitNames;
    int expired = 0;
    // Starts far below any real position, so the first note replaces it.
    float farthestX = -1e9f;
};

// Records the farthest point the projectile was ever seen at, every frame phase.
struct Watch : Component {
    DERBY_COMPONENT(Watch)
public:
    // Set by shot() right after the component is added. note() uses it unchecked, so it must be in
    // place before the first frame runs.
    Flight* flight = nullptr;
    // Noted in all three phases, so a projectile that passed a wall and was put back later in the
    // same frame would still be caught.
    void fixedUpdate() override { note(); }
    void update() override { note(); }
    void lateUpdate() override { note(); }
    void note() { flight->farthestX = std::max(flight->farthestX, transform().position().x); }
};

// Builds a bullet, launches it and records its events in f. The listeners keep a reference to f,
// so it must live as long as frames are run. The returned projectile is removed once it hits or
// expires; tests that change its radius or lifetime do so before the first frame.
Projectile& shot(Flight& f, const Vector3& pos, const Vector3& velocity, bool withBody, GameObject* owner = nullptr) {
    GameObject* made = nullptr;
    Runtime::get().build([&] {
        GameObject& p = GameObject::create("Bullet");
        p.transform().setPosition(pos);
        if (withBody) {
            // With a body the bullet is light and its sphere is a trigger, so it does not push
            // what it meets.
            p.addComponent<Rigidbody>().setMass(0.05f);
            p.addComponent<SphereCollider>().setTrigger(true);
        }
        p.addComponent<Projectile>();
        p.addComponent<Watch>().flight = &f;
        made = &p;
    });
    auto& pr = *made->getComponent<Projectile>();
    pr.launch(velocity, owner);
    pr.OnHit.add([&f](const WeaponHit& h) {
        f.hits.push_back(h);
        f.hitNames.push_back(h.object ? h.object->name() : "");
    });
    pr.OnExpired.add([&f] { ++f.expired; });
    return pr;
}

// ---------------------------------------------------------------- swept flight

// A 0.2 m wall 20 m away; speeds up to 100 m per step, angles up to 80 degrees off its normal,
// with and without a body: always struck at its front face, never seen behind it.
TEST(ProjectileTest, NeverPassesThroughAThinWall) {
    // At 0.02 s a step these speeds cover 0.6 m to 100 m. Even the slowest step is longer than the
    // wall is thick, so checking only the end points could miss it.
    const float speeds[] = {30, 150, 600, 2000, 5000};
    const float angles[] = {0, 30, 60, 80};
    for (bool withBody : {false, true})
        for (float speed : speeds)
            for (float angle : angles) {
                SCOPED_TRACE(std::string(withBody ? "body " : "no body ") + std::to_string(speed) + " m/s at " +
                             std::to_string(angle) + " deg");
                Scene s;
                // Centred at 20.1 with a thickness of 0.2, which puts the front face at exactly x
                // = 20, the value checked below.
                GameObject& wall = box("Wall", {20.1f, 0, 0}, {0.2f, 40, 400});
                (void)wall;
                Flight f;
                // The slight climb makes this longer than one unit, so it is normalized before the
                // speed is applied. At 80 degrees the path meets the wall about 113 m to the side
                // and 11.5 m up, inside its half sizes of 200 m and 20 m.
                Vector3 dir{std::cos(angle * kDeg), 0.1f, std::sin(angle * kDeg)};
                shot(f, {0, 0, 0}, dir.normalized() * speed, withBody);
                // 6 s of flight. The slowest case, 30 m/s at 80 degrees, closes on the wall at
                // about 5.2 m/s and needs about 3.9 s.
                s.rt.runFrames(300);
                ASSERT_EQ(f.hitNames, (std::vector<std::string>{"Wall"}));
                EXPECT_NEAR(f.hits[0].point.x, 20.0f, 0.02f);
                EXPECT_NEAR(f.hits[0].normal.x, -1.0f, 1e-3f);
                EXPECT_LE(f.farthestX, 20.0f + 1e-3f);
                EXPECT_EQ(s.rt.findObjectOfTypeName("Projectile"), nullptr) << "removed after its hit";
            }
}

// The sphere version grazes what the centre would pass.
TEST(ProjectileTest, ARadiusHitsWhatTheCentreWouldPass) {
    struct Case {
        float radius, gap; // gap: from the path to the post's near edge
        bool hits;
    };
    for (Case c : {Case{0, 0.3f, false}, Case{0.35f, 0.3f, true}, Case{0.3f, 0.5f, false}}) {
        SCOPED_TRACE(std::to_string(c.radius) + " by " + std::to_string(c.gap));
        Scene s;
        // The post is 0.2 wide, so a centre at gap + 0.1 puts its near edge exactly gap away from
        // the path. A radius of 0.35 reaches across a gap of 0.3, while 0.3 falls short of 0.5.
        box("Post", {10, 0, c.gap + 0.1f}, {0.2f, 4, 0.2f});
        Flight f;
        Projectile& p = shot(f, {0, 0, 0}, {400, 0, 0}, false);
        p.radius = c.radius;
        // 0.2 s at 400 m/s is 80 m, far beyond the post at 10 m. The 20 frames last 0.4 s, so a
        // miss also has time to expire, and a flight ends either in a hit or in an expiry.
        p.lifeTime = 0.2f;
        s.rt.runFrames(20);
        EXPECT_EQ(f.hits.size(), c.hits ? 1u : 0u);
        EXPECT_EQ(f.expired, c.hits ? 0 : 1);
    }
}

// Fired from inside its own car, through a child collider and a turret with its own body.
TEST(ProjectileTest, IgnoresItsOwnersWholeHierarchy) {
    for (bool withBody : {false, true}) {
        SCOPED_TRACE(withBody ? "body" : "no body");
        Scene s;
        GameObject& car = box("Car", {0, 0, 0}, {4, 1, 2});
        car.addComponent<Rigidbody>().setKinematic(true);
        // Along the path the car reaches from -2 to 2, the turret from 0.5 to 1.5 and the bumper
        // from 2 to 2.4. A shot from -1.5 has to leave all three before it meets the target's face
        // at 14.5.
        box("Bumper", {2.2f, 0, 0}, {0.4f, 0.5f, 2}, &car.transform());
        GameObject& turret = box("Turret", {1, 0, 0}, {1, 0.8f, 1}, &car.transform());
        turret.addComponent<Rigidbody>().setKinematic(true);
        box("Target", {15, 0, 0}, {1, 4, 4});
        s.rt.runFrames(1);
        Flight f;
        shot(f, {-1.5f, 0, 0}, {300, 0, 0}, withBody, &car);
        s.rt.runFrames(10);
        EXPECT_EQ(f.hitNames, (std::vector<std::string>{"Target"}));

        // The same shot with no owner stops at the car: the skipping is what saves it.
        Flight g;
        // Starts half a metre behind the car instead of inside it, so the path enters the car's
        // box from outside.
        shot(g, {-2.5f, 0, 0}, {300, 0, 0}, withBody, nullptr);
        s.rt.runFrames(10);
        EXPECT_EQ(g.hitNames, (std::vector<std::string>{"Car"}));
    }
}

TEST(ProjectileTest, ExpiresAfterItsLifetime) {
    Scene s;
    Flight f;
    Projectile& p = shot(f, {0, 0, 0}, {50, 0, 0}, true);
    p.lifeTime = 0.5f;
    // 24 frames are 0.48 s and 27 are 0.54 s. The limit of 0.5 s lies between, with room for
    // rounding in the summed time.
    s.rt.runFrames(24);
    EXPECT_EQ(f.expired, 0);
    s.rt.runFrames(3);
    EXPECT_EQ(f.expired, 1);
    EXPECT_TRUE(f.hits.empty());
    EXPECT_EQ(s.rt.findObjectOfTypeName("Projectile"), nullptr);
}

// ---------------------------------------------------------------- launcher in projectile mode

Prefab rocket(float mass, float damage) {
    Prefab p;
    p.name = "Rocket";
    // Runs later, when the launcher makes its projectile and rocket() has long returned, so mass
    // and damage are captured by value.
    p.build = [mass, damage](GameObject& root) {
        root.addComponent<Rigidbody>().setMass(mass);
        root.addComponent<SphereCollider>().setTrigger(true);
        root.addComponent<Projectile>();
        root.addComponent<ProjectileDamage>().Damage = damage;
    };
    return p;
}

// A launch speed, not a push: the same speed whatever the projectile weighs.
TEST(ProjectileLauncherTest, LaunchSpeedDoesNotDependOnMass) {
    for (float mass : {0.1f, 10.0f, 1000.0f}) {
        SCOPED_TRACE(mass);
        Scene s;
        GameObject& car = box("Car", {0, 0, 0}, {2, 1, 4});
        car.addComponent<Rigidbody>().setKinematic(true);
        auto& l = car.addComponent<WeaponLauncher>();
        l.canShoot = true;
        l.mode = WeaponLauncher::Mode::Projectile;
        l.projectile = rocket(mass, 50);
        l.launchSpeed = 120;
        GameObject* launched = nullptr;
        // Shoot() only tells whether it fired, so this event is how the test gets hold of the
        // projectile.
        l.OnProjectileLaunched.add([&](GameObject& p) { launched = &p; });
        s.rt.runFrames(1);
        ASSERT_TRUE(l.Shoot());
        ASSERT_NE(launched, nullptr);
        Vector3 start = launched->transform().position();
        s.rt.runFrames(5);
        // 120 m/s for 5 frames of 0.02 s is 12 m, measured from where the projectile stood right
        // after the shot.
        EXPECT_NEAR(Vector3::distance(launched->transform().position(), start), 120 * 5 * kStep, 1e-3f);
        EXPECT_NEAR(launched->getComponent<Projectile>()->velocity().z, 120, 1e-3f);
    }
}

TEST(ProjectileLauncherTest, ItsProjectileDamagesTheTargetAndNotTheShooter) {
    Scene s;
    GameObject& car = box("Car", {0, 0, 0}, {2, 1, 4});
    car.addComponent<Rigidbody>().setKinematic(true);
    auto& own = car.addComponent<DamageLog>();
    GameObject& muzzle = GameObject::create("Muzzle", &car.transform());
    // The car reaches from z = -2 to 2, so the rocket crosses 3 m of its own car before it is
    // clear.
    muzzle.transform().setLocalPosition({0, 0, -1}); // inside the car
    auto& l = car.addComponent<WeaponLauncher>();
    l.canShoot = true;
    l.mode = WeaponLauncher::Mode::Projectile;
    l.projectile = rocket(1, 50);
    l.muzzle = &muzzle;
    GameObject& target = box("Target", {0, 0, 30}, {4, 4, 1});
    auto& hurt = target.addComponent<DamageLog>();
    std::vector<std::string> heard;
    // The launcher passes on the hits of projectiles it fired, with the object and the damage, so
    // a listener need not follow each rocket.
    l.OnHit.add([&](const WeaponHit& h) { heard.push_back(h.object->name() + " " + std::to_string(int(h.damage))); });
    s.rt.runFrames(1);
    ASSERT_TRUE(l.Shoot());
    s.rt.runFrames(30);
    // Exactly 50: a direct hit has no falloff.
    EXPECT_EQ(hurt.amounts, (std::vector<float>{50}));
    EXPECT_TRUE(own.amounts.empty());
    EXPECT_EQ(heard, (std::vector<std::string>{"Target 50"}));
}

// ---------------------------------------------------------------- area damage

struct Blast {
    // Declared first, so the scene and its runtime exist before the constructor body builds the
    // bomb, and are the last member to be destroyed.
    Scene s;
    GameObject* bomb = nullptr;
    ProjectileDamage* damage = nullptr;
    std::vector<std::pair<std::string, float>> heard;

    Blast(const Vector3& at, float amount, float radius) {
        Runtime::get().build([&] {
            bomb = &GameObject::create("Bomb");
            bomb->transform().setPosition(at);
            damage = &bomb->addComponent<ProjectileDamage>();
        });
        // Nothing is dealt until a test calls Active(), so targets, walls and filters can be added
        // after the bomb.
        damage->Damage = amount;
        damage->Explosive = true;
        damage->Radius = radius;
        damage->OnDamage.add([this](GameObject& o, float a) { heard.emplace_back(o.name(), a); });
    }
};

// Damage × (1 − d / radius), d from the blast to the nearest face of the object; nothing at
// or past the radius.
TEST(AreaDamageTest, FallsOffLinearlyWithDistance) {
    struct Case {
        float nearFace;
        Vector3 dir;
        float expect; // < 0: untouched
    };
    const Case cases[] = {{0, {1, 0, 0}, 100},    {2.5f, {0, 0, 1}, 75}, {5, {-1, 0, 0}, 50},
                          {9.5f, {0, 0, -1}, 5},  {7.5f, {0, 1, 0}, 25}, {10.5f, {1, 0, 0}, -1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.nearFace);
        Blast b({0, 0, 0}, 100, 10);
        // The box is 1 m wide, so its centre goes half a metre beyond the wanted near face. At 2.5
        // m the damage is 100 * (1 - 2.5 / 10) = 75.
        auto& log = box("T", c.dir * (c.nearFace + 0.5f), {1, 1, 1}).addComponent<DamageLog>();
        b.s.rt.runFrames(1);
        b.damage->Active();
        // Past the radius there must be no damage message at all, not one with an amount of zero.
        if (c.expect < 0) {
            EXPECT_TRUE(log.amounts.empty());
            continue;
        }
        ASSERT_EQ(log.amounts.size(), 1u);
        // Damage drops by 10 per metre here, so 0.6 allows for 6 cm of error in the measured
        // distance.
        EXPECT_NEAR(log.amounts[0], c.expect, 0.6f);
    }
}

TEST(AreaDamageTest, AWallBetweenBlocksIt) {
    for (bool wall : {false, true}) {
        SCOPED_TRACE(wall ? "wall" : "open");
        Blast b({0, 0, 0}, 100, 10);
        auto& log = box("T", {5, 0, 0}, {1, 1, 1}).addComponent<DamageLog>();
        // Stands at 2.4 to 2.6 m, between the blast and the box's near face at 4.5 m, and is tall
        // and wide enough to cover it.
        if (wall) box("Wall", {2.5f, 0, 0}, {0.2f, 5, 5});
        b.s.rt.runFrames(1);
        b.damage->Active();
        EXPECT_EQ(log.amounts.size(), wall ? 0u : 1u);
        if (wall) {
            // The wall has no DamageLog and is still reported: OnDamage names each object the
            // blast reaches, whether or not it listens.
            ASSERT_EQ(b.heard.size(), 1u) << "the wall itself stands in the blast";
            EXPECT_EQ(b.heard[0].first, "Wall");
        }
    }
}

TEST(AreaDamageTest, EachObjectOnceHoweverManyColliders) {
    Blast b({0, 0, 0}, 100, 10);
    GameObject& car = box("Car", {4, 0, 0}, {1, 1, 1});
    car.addComponent<Rigidbody>().setKinematic(true);
    // The door and the roof are objects of their own, but they hang under the car's body and count
    // as part of the car. Together with the crate that makes two reports for five colliders.
    box("Door", {4, 0, 1}, {1, 1, 1}, &car.transform());
    box("Roof", {4, 1, 0}, {1, 1, 1}, &car.transform());
    auto& carLog = car.addComponent<DamageLog>();
    GameObject& crate = box("Crate", {-4, 0, 0}, {1, 1, 1});
    crate.addComponent<BoxCollider>().setCenter({0, 0, 1}); // a second collider on the same object
    auto& crateLog = crate.addComponent<DamageLog>();
    b.s.rt.runFrames(1);
    b.damage->Active();
    EXPECT_EQ(carLog.amounts.size(), 1u);
    EXPECT_EQ(crateLog.amounts.size(), 1u);
    EXPECT_EQ(b.heard.size(), 2u);
    EXPECT_EQ(b.s.rt.findObjectOfTypeName("ProjectileDamage"), b.damage) << "removal waits for the frame's end";
    b.s.rt.runFrames(1);
    EXPECT_EQ(b.s.rt.findObjectOfTypeName("ProjectileDamage"), nullptr);
}

TEST(AreaDamageTest, TheGamesFilterChoosesWhoIsHurt) {
    Blast b({0, 0, 0}, 100, 10);
    GameObject& friendly = box("Friend", {3, 0, 0});
    friendly.setTag("Player");
    auto& f = friendly.addComponent<DamageLog>();
    auto& e = box("Foe", {-3, 0, 0}).addComponent<DamageLog>();
    // Returning false spares the object. Both boxes stand 3 m from the blast, so only the filter
    // can make the difference.
    b.damage->DoDamageCheck = [](GameObject& o) { return !o.compareTag("Player"); };
    b.s.rt.runFrames(1);
    b.damage->Active();
    EXPECT_TRUE(f.amounts.empty());
    EXPECT_EQ(e.amounts.size(), 1u);
}

// An object removed earlier in the same frame is still findable until the frame ends; a blast
// must not message it.
TEST(AreaDamageTest, SkipsAnObjectBeingRemoved) {
    Blast b({0, 0, 0}, 100, 10);
    GameObject& wreck = box("Wreck", {3, 0, 0});
    auto& w = wreck.addComponent<DamageLog>();
    auto& e = box("Foe", {-3, 0, 0}).addComponent<DamageLog>();
    b.s.rt.runFrames(1);
    // No frame may run between this and the blast, as the end of a frame would complete the
    // removal and leave nothing to skip.
    destroy(wreck);
    b.damage->Active();
    EXPECT_TRUE(w.amounts.empty());
    EXPECT_EQ(e.amounts.size(), 1u);
}

// A direct hit by a plain projectile hurts the struck object only.
TEST(AreaDamageTest, APlainProjectileHurtsOnlyWhatItStrikes) {
    Scene s;
    auto& struck = box("Struck", {10, 0, 0}, {1, 4, 4}).addComponent<DamageLog>();
    // Its near side is 2.5 m from the line of flight, so only an area effect could reach it.
    auto& beside = box("Beside", {9, 0, 3}, {1, 1, 1}).addComponent<DamageLog>();
    Flight f;
    Projectile& p = shot(f, {0, 0, 0}, {200, 0, 0}, false);
    p.gameObject().addComponent<ProjectileDamage>().Damage = 12;
    // 5 frames at 200 m/s cover 20 m, well past the struck face at 9.5 m.
    s.rt.runFrames(5);
    EXPECT_EQ(struck.amounts, (std::vector<float>{12}));
    EXPECT_TRUE(beside.amounts.empty());
}

// ---------------------------------------------------------------- homing

struct TurnLog : Component {
    DERBY_COMPONENT(TurnLog)
public:
    std::vector<Vector3> velocities;
    // Once a frame, so the log has one entry per frame, which the count of 50 below relies on.
    void lateUpdate() override { velocities.push_back(getComponent<Projectile>()->velocity()); }
};

TEST(HomingTest, TurnsNoFasterThanItsRateAndKeepsItsSpeed) {
    Scene s;
    GameObject& target = GameObject::create("Target");
    // Far enough away that the aim stays near 90 degrees off the launch. One second at 60 degrees
    // a second cannot finish the turn, so every frame should use the full rate.
    target.transform().setPosition({0, 0, 200}); // 90 degrees to the side of its launch
    Flight f;
    Projectile& p = shot(f, {0, 0, 0}, {50, 0, 0}, false);
    // Long enough that the flight does not expire during the test.
    p.lifeTime = 100;
    auto& h = p.gameObject().addComponent<Homing>();
    h.target = &target;
    h.turnRate = 60;
    auto& log = p.gameObject().addComponent<TurnLog>();
    s.rt.runFrames(50); // 1 s
    ASSERT_EQ(log.velocities.size(), 50u);
    // Starts from the launch velocity, so the turn made in the first frame counts too.
    Vector3 prev{50, 0, 0};
    float total = 0;
    for (const Vector3& v : log.velocities) {
        float turned = Vector3::angle(prev, v);
        // The limit per frame is 60 * 0.02 = 1.2 degrees, and 50 such frames add up to the 60
        // degrees expected below.
        EXPECT_LE(turned, 60 * kStep + 1e-2f);
        EXPECT_NEAR(v.magnitude(), 50, 1e-2f);
        total += turned;
        prev = v;
    }
    EXPECT_NEAR(total, 60, 1.0f) << "turning at its full rate while far off its aim";
    // The object must be turned along with its velocity, not just moved along the curve.
    EXPECT_NEAR(Vector3::angle(p.transform().forward(), prev), 0, 0.1f) << "faces its flight";
}

TEST(HomingTest, StopsHomingWhenTheTargetIsGone) {
    for (bool remove : {true, false}) {
        SCOPED_TRACE(remove ? "removed" : "deactivated");
        Scene s;
        GameObject& target = GameObject::create("Target");
        target.transform().setPosition({0, 0, 200});
        Flight f;
        Projectile& p = shot(f, {0, 0, 0}, {50, 0, 0}, false);
        p.lifeTime = 100;
        auto& h = p.gameObject().addComponent<Homing>();
        h.target = &target;
        auto& log = p.gameObject().addComponent<TurnLog>();
        s.rt.runFrames(10);
        if (remove)
            destroy(target);
        else
            target.setActive(false);
        s.rt.runFrames(1);
        // Taken one frame after the target went, which gives homing that frame to notice. Any bend
        // during the next 20 frames then shows as an angle.
        Vector3 then = p.velocity();
        // Only the deactivated target may be touched here; the removed one is gone after the frame
        // above.
        if (!remove) target.setActive(true); // back again: homing has ended for good
        s.rt.runFrames(20);
        EXPECT_FALSE(h.homing());
        EXPECT_NEAR(Vector3::angle(then, p.velocity()), 0, 1e-3f);
        (void)log;
    }
}

} // namespace

// Collision damage on real contacts: the ramming table, the one-second gate, weak contacts,
// hazards; and the small contact components (props, bonnet parts, tyres, sparks, numbers).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/audio/AudioSource.h"
#include "engine/core/Engine.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/Rigidbody.h"
#include "engine/store/Prefs.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "engine/vehicle/VehicleController.h"
#include "game/state/Constant.h"
#include "game/vehicles/CarCrashRules.h"
#include "game/vehicles/HealthScript.h"
#include "game/vehicles/HitColliderEffect.h"
#include "game/vehicles/ProbesDamage.h"
#include "game/vehicles/UIDamageText.h"
#include "game/vehicles/partsdamage.h"
#include "game/vehicles/tyrecollision.h"

using namespace engine;

namespace {

// Fixture for tests that drive real contacts through the physics step. Each test gets its own
// fixture, so its own runtime and scene. The usual order is floor, cars, settle, counter readings,
// then a push. Counters and clock times are compared with values read after settling, because the
// first touch of the floor goes through the same collision handling.
class CollisionDamageTest : public ::testing::Test {
protected:
    void SetUp() override {
        Prefs::resetForTests();
        Constant::reset();
        rt.setFrameDelta(1.0f / 128); // a binary frame time keeps the clock exact
    }

    // A slippery floor, so a car keeps the speed it is given until it hits something.
    void makeGround() {
        // The box is 1 m thick and centred at y = -0.5, so its top lies at y = 0. A car body 1 m
        // high and placed at y = 0.5 therefore starts exactly on it. At 400 m wide it has room for
        // rows of cases set 20 m apart.
        GameObject& g = GameObject::create("Ground");
        g.transform().setPosition({0, -0.5f, 0});
        auto& box = g.addComponent<BoxCollider>();
        box.setSize({400, 1, 400});
        box.setFriction(0);
    }

    // Plain pointers into the scene, kept so that tests can read the parts of a car directly. They
    // own nothing and are valid only while the car exists.
    struct Car {
        GameObject* root;
        Rigidbody* rb;
        VehicleController* vc;
        CarCrashRules* rules;
        HealthScript* health;
        // A running total since the car was built, not the loss of the latest hit: two hits of 20
        // read as 20 and then 40.
        float lost() const { return health->startingHealth - health->currentHealth; }
    };

    // Builds a car that moves predictably: no drag, downforce or friction slows it, and frozen
    // rotation keeps hits straight along z. The body is 4 m long and centred on the given point,
    // so its faces are 2 m ahead of and behind that point. Gaps in the tests follow from this.
    Car makeCar(const std::string& tag, const Vector3& at) {
        Car c{};
        rt.build([&] {
            c.root = &GameObject::create(tag + "Car");
            c.root->setTag(tag);
            c.root->transform().setPosition(at);
            c.rb = &c.root->addComponent<Rigidbody>();
            c.rb->setMass(1000);
            // Without this an impact could turn the cars, and later contacts would no longer be
            // face to face.
            c.rb->setFreezeRotation(true, true, true);
            auto& box = c.root->addComponent<BoxCollider>();
            box.setSize({2, 1, 4});
            box.setFriction(0);
            c.vc = &c.root->addComponent<VehicleController>();
            c.vc->rollingDrag = 0;
            c.vc->downforce = 0;
            c.rules = &c.root->addComponent<CarCrashRules>();
            c.health = &c.root->addComponent<HealthScript>();
            c.health->startingHealth = 1000; // never destroyed here
        });
        return c;
    }

    // Lets the cars settle on the floor and their gates reopen after that first touch.
    void settle() { rt.advance(1.25); }

    // Takes an absolute clock time and runs whole frames, so it may stop up to one frame late, and
    // it returns at once if the time has passed. Checks around a deadline need a margin wider than
    // a frame, which is under 0.008 s at the default setting.
    void runUntil(double t) {
        while (Time::time() < t) rt.runFrames(1);
    }

    Runtime rt;
};

// Each car has its own rules component, yet a ram must be charged once. The table covers both
// directions between the sides and two pairs within a side. Pairs within a side lose nothing but
// still give one spark and one sound, which proves that they did touch.
TEST_F(CollisionDamageTest, RammingTableJudgesThePlayersSideOnce) {
    struct Case {
        const char* what;
        const char* moverTag;
        const char* standerTag;
        // Losses of the mover and of the one standing, per m/s of the 10 m/s ram.
        float moverLoss, standerLoss;
    } cases[] = {
        {"player rams a parked opponent", "Player", "Enemy", 1.0f, 2.0f},
        {"team-mate rams a parked opponent", "AIPlayerCharacter", "Enemy", 1.0f, 2.0f},
        {"opponent rams a standing player", "Enemy", "Player", 2.5f, 5.0f},
        {"opponent rams a standing team-mate", "Enemy", "AIPlayerCharacter", 2.5f, 5.0f},
        {"opponent rams an opponent", "Enemy", "Enemy", 0, 0},
        {"player rams a team-mate", "Player", "AIPlayerCharacter", 0, 0},
    };
    makeGround();
    float x = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The centres are 8 m apart and each car reaches 2 m towards the other, leaving a 4 m gap.
        // At 10 m/s the hit comes after about 0.4 s, well inside the second that is run below.
        Car mover = makeCar(c.moverTag, {x, 0.5f, 0});
        Car stander = makeCar(c.standerTag, {x, 0.5f, 8});
        settle();
        // Read after settling, so that anything counted during the first touch of the floor is
        // left out.
        const int sparks = mover.vc->crashSparkCount(), sounds = mover.vc->crashSoundCount();
        mover.rb->setVelocity({0, 0, 10});
        rt.advance(1);
        EXPECT_EQ(mover.vc->crashSparkCount(), sparks + 1);
        EXPECT_EQ(mover.vc->crashSoundCount(), sounds + 1);
        // The table holds the loss per m/s. An opponent ramming a standing player at 10 m/s costs
        // the opponent 10 * 2.5 = 25 and the player 10 * 5 = 50.
        EXPECT_NEAR(mover.lost(), 10 * c.moverLoss, 0.05f);
        EXPECT_NEAR(stander.lost(), 10 * c.standerLoss, 0.05f);
        // Pairs on the same side have zero losses and are skipped, since no side judges damage
        // there.
        if (c.moverLoss > 0) {
            // The judging side read both speeds as they were at the impact, before the solver.
            const bool moverJudges = std::string(c.moverTag) != "Enemy";
            // The judge is the car that is not an opponent, whether it rams or is rammed. Its own
            // speed is thus 10 in the first two rows and 0 in the next two, with the other car's
            // speed the reverse.
            const Car& judge = moverJudges ? mover : stander;
            EXPECT_NEAR(judge.rules->lastSelfSpeed, moverJudges ? 10 : 0, 0.01f);
            EXPECT_NEAR(judge.rules->lastOtherSpeed, moverJudges ? 0 : 10, 0.01f);
        }
        // Earlier pairs stay in the scene, so the next one gets a lane of its own. Cars are 2 m
        // wide and cannot touch across 20 m.
        x += 20;
    }
}

// Follows the gate through one cycle: the first hit closes it, a second hit inside the second is
// ignored, and a third after it reopens counts in full.
TEST_F(CollisionDamageTest, GateHandlesOneCollisionPerSecond) {
    makeGround();
    Car player = makeCar("Player", {0, 0.5f, 0});
    Car enemy = makeCar("Enemy", {0, 0.5f, 8});
    settle();
    const int sparks = player.vc->crashSparkCount(), sounds = player.vc->crashSoundCount();
    // Puts the player 1 m behind the (stopped) opponent, closing at 10 m/s.
    auto ramAgain = [&] {
        // With centres 5 m apart and two half lengths of 2 m, 1 m remains, so contact follows
        // about 0.1 s later. The opponent's speed is cleared below because the earlier push left
        // it moving, which would lower the closing speed.
        player.root->transform().setPosition({0, 0.5f, enemy.root->transform().position().z - 5});
        player.rb->setVelocity({0, 0, 10});
        enemy.rb->setVelocity({});
    };
    // The loop below ends on the frame that shows the new spark. The limit of 3 s only keeps a
    // missed hit from running for ever.
    player.rb->setVelocity({0, 0, 10});
    while (player.vc->crashSparkCount() == sparks && Time::time() < 3) rt.runFrames(1);
    const double first = Time::time();
    // Fatal on failure, because the later checks are timed from this hit.
    ASSERT_TRUE(player.rules->isCollisionEnter);
    EXPECT_NEAR(enemy.lost(), 20, 0.05f);

    // The second ram starts 0.2 s after the first hit and touches at about 0.3 s. By 0.8 s it is
    // long over while the gate is still shut, so unchanged counters mean it was ignored and not
    // merely late.
    runUntil(first + 0.2);
    ramAgain();
    runUntil(first + 0.8);
    EXPECT_EQ(player.vc->crashSparkCount(), sparks + 1) << "a second touch within the second is ignored";
    EXPECT_EQ(player.vc->crashSoundCount(), sounds + 1);
    EXPECT_NEAR(enemy.lost(), 20, 0.05f);

    // The collision came in a fixed step up to 0.02 s before `first`.
    runUntil(first + 0.97);
    // If the hit came 0.02 s before the noted time, the gate reopens at 0.98 s on this clock, and
    // at 1.0 s at the latest. Looking at 0.97 s and 1.01 s brackets that range.
    EXPECT_TRUE(player.rules->isCollisionEnter);
    runUntil(first + 1.01);
    EXPECT_FALSE(player.rules->isCollisionEnter);

    // The same ram as before, now through an open gate: another 20 lost makes 40 in total.
    ramAgain();
    rt.advance(0.5);
    EXPECT_EQ(player.vc->crashSparkCount(), sparks + 2);
    EXPECT_NEAR(enemy.lost(), 40, 0.05f);
}

// A hit at 4.5 m/s is too weak for damage or sound but still sparks and shuts the gate. A harder
// hit right after a light touch is therefore subject to the same one-second wait.
TEST_F(CollisionDamageTest, ContactBelowTheMinimumForceDealsNothingButClosesTheGate) {
    makeGround();
    Car player = makeCar("Player", {0, 0.5f, 0});
    // Leaves a gap of 0.5 m, crossed in about 0.11 s. The checks at 0.5 s thus fall well within
    // the second in which the gate stays shut.
    Car enemy = makeCar("Enemy", {0, 0.5f, 4.5f});
    settle();
    const int sparks = player.vc->crashSparkCount(), sounds = player.vc->crashSoundCount();
    player.rb->setVelocity({0, 0, 4.5f});
    rt.advance(0.5);
    EXPECT_EQ(player.vc->crashSparkCount(), sparks + 1);
    EXPECT_EQ(player.vc->crashSoundCount(), sounds);
    EXPECT_TRUE(player.rules->isCollisionEnter);
    EXPECT_FLOAT_EQ(player.lost(), 0);
    EXPECT_FLOAT_EQ(enemy.lost(), 0);
}

// Each case must add one crash sound, so a loss of zero means a harmless hit and not a car that
// missed its hazard.
TEST_F(CollisionDamageTest, HazardsHurtOnlyThePlayer) {
    struct Case {
        const char* car;
        const char* hazard;
        // The whole loss for the hit, not a loss per m/s as in the ramming table.
        float loss;
    } cases[] = {
        {"Player", "Hurdle", 5}, {"Player", "SpiderHurdle", 10}, {"Player", "Fence", 0},
        {"AIPlayerCharacter", "Hurdle", 0}, {"Enemy", "SpiderHurdle", 0},
    };
    makeGround();
    float x = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.car) + " into " + c.hazard);
        GameObject& hazard = GameObject::create(c.hazard);
        hazard.setTag(c.hazard);
        // A hazard 2 m high centred at y = 1 stands on the floor. Its near face is at z = 5.5 and
        // the car's front at z = 2, so the 3.5 m gap is crossed in 0.35 s.
        hazard.transform().setPosition({x, 1, 6});
        hazard.addComponent<BoxCollider>().setSize({3, 2, 1});
        Car car = makeCar(c.car, {x, 0.5f, 0});
        settle();
        const int sounds = car.vc->crashSoundCount();
        car.rb->setVelocity({0, 0, 10});
        rt.advance(1);
        EXPECT_EQ(car.vc->crashSoundCount(), sounds + 1);
        EXPECT_FLOAT_EQ(car.lost(), c.loss);
        x += 20;
    }
}

// --- Contact components of props and parts

class ContactPartsTest : public CollisionDamageTest {
protected:
    // A floating body thrown at a target.
    GameObject& throwBody(const std::string& tag, const Vector3& from, const Vector3& velocity) {
        GameObject& o = GameObject::create(tag + "Body");
        o.setTag(tag);
        o.transform().setPosition(from);
        auto& rb = o.addComponent<Rigidbody>();
        // There is no floor in these tests, so without this the body would drop and miss its
        // target.
        rb.setUseGravity(false);
        o.addComponent<BoxCollider>();
        o.addComponent<HealthScript>();
        rb.setVelocity(velocity);
        return o;
    }
};

// The hitter's tag decides whether the prop reacts at all and whether the hitter is hurt, while
// the prop's tag decides between explosion and oil. An opponent sets off a drum without losing
// health, and a team-mate leaves it untouched.
TEST_F(ContactPartsTest, PropHurtsOnlyThePlayerAndGoesTwoSecondsAfterItsHit) {
    struct Case {
        const char* hitter;
        const char* propTag;
        float loss;
        bool explodes;
    } cases[] = {
        {"Player", "Untagged", 7, false}, {"Player", "Drum", 7, true},
        {"Enemy", "Drum", 0, true},       {"AIPlayerCharacter", "Drum", 0, false},
    };
    float x = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.hitter) + " hits " + c.propTag);
        GameObject& prop = GameObject::create("prop");
        prop.setTag(c.propTag);
        prop.transform().setPosition({x, 0, 3});
        prop.addComponent<BoxCollider>();
        // The clip lasts 441 / 44100 = 0.01 s, so whether it is playing has to be checked straight
        // after the hit.
        prop.addComponent<AudioSource>().clip = AudioClip::create("bang", std::vector<float>(441, 0.1f), 1, 44100);
        auto& probe = prop.addComponent<ProbesDamage>();
        probe.damage = 7;
        GameObject& boom = GameObject::create("boom", &prop.transform());
        // The explosion starts hidden and the oil visible, the opposite of what an exploding prop
        // must show, so either switch failing is noticed.
        boom.setActive(false);
        GameObject& oil = GameObject::create("oil", &prop.transform());
        probe.Explosion = &boom;
        probe.oil_object = &oil;
        // Tells whether the prop still exists. After its removal the plain references to the prop,
        // its probe and its children must not be used.
        Ref<GameObject> alive(prop);

        GameObject& hitter = throwBody(c.hitter, {x, 0, 0}, {0, 0, 5});
        auto* health = hitter.getComponent<HealthScript>();
        const double start = Time::time();
        while (!probe.isCollision && Time::time() < start + 1) rt.runFrames(1);
        // Copied now, while the probe is certain to exist, since it is removed along with its
        // prop.
        const bool hit = probe.isCollision;
        EXPECT_EQ(hit, std::string(c.hitter) != "AIPlayerCharacter");
        EXPECT_FLOAT_EQ(health->startingHealth - health->currentHealth, c.loss);
        EXPECT_EQ(boom.activeSelf(), c.explodes);
        EXPECT_EQ(oil.activeSelf(), !c.explodes);
        if (hit) {
            EXPECT_TRUE(prop.getComponent<AudioSource>()->isPlaying());
            const double at = Time::time();
            runUntil(at + 1.9);
            EXPECT_TRUE(alive);
            runUntil(at + 2.1);
            EXPECT_FALSE(alive);
        } else {
            // Waits longer than the two seconds after which a hit prop goes, so a delayed removal
            // would show up here.
            runUntil(Time::time() + 2.5);
            EXPECT_TRUE(alive);
        }
        x += 20;
    }
}

// Two bodies with different tags reach the car within 0.6 s. The total must be the damage value
// once, 12; if both counted it would be 24. The health that drops is on the object holding the
// component, not on the thrown body.
TEST_F(ContactPartsTest, BonnetHitHurtsThePartsOwnVehicle) {
    GameObject& car = GameObject::create("car");
    car.addComponent<BoxCollider>();
    auto& health = car.addComponent<HealthScript>();
    car.addComponent<partsdamage>().damaage_value = 12;
    throwBody("fhood", {0, 0, -3}, {0, 0, 5});
    throwBody("Enemy", {3, 0, 0}, {-5, 0, 0});
    rt.advance(1);
    EXPECT_FLOAT_EQ(health.startingHealth - health.currentHealth, 12);
}

// The car arrives along x and the tyre starts at rest. Upward speed of the tyre and backward z
// speed of the car can therefore only come from the contact, not from the throw.
TEST_F(ContactPartsTest, LooseTyreFliesUpAndKnocksTheCarBack) {
    GameObject& tyre = GameObject::create("tyre");
    auto& tyreRb = tyre.addComponent<Rigidbody>();
    tyreRb.setUseGravity(false);
    tyreRb.setMass(1);
    tyre.addComponent<BoxCollider>().setFriction(0);
    tyre.addComponent<tyrecollision>().force = 3;
    rt.runFrames(1);
    GameObject& car = throwBody("Player", {3, 0, 0}, {-5, 0, 0});
    auto* carRb = car.getComponent<Rigidbody>();
    // Both bodies weigh 1, and the thresholds of 2.5 sit a little below the configured force of 3.
    // Friction is off so that rubbing does not blur the result.
    carRb->setMass(1);
    car.getComponent<BoxCollider>()->setFriction(0);
    rt.advance(0.5);
    EXPECT_GT(tyreRb.velocity().y, 2.5f);
    EXPECT_LT(carRb->velocity().z, -2.5f);
}

// The player's only collider is a trigger, so it passes into the wall instead of bouncing off. The
// same wall is used twice and only its tag changes, which leaves the tag as the one cause of the
// different result.
TEST_F(ContactPartsTest, SparksShowOnOpponentsAndFencesForOneAndAHalfSeconds) {
    GameObject& player = GameObject::create("player");
    auto& rb = player.addComponent<Rigidbody>();
    rb.setUseGravity(false);
    GameObject& volume = GameObject::create("sparkVolume", &player.transform());
    volume.addComponent<BoxCollider>().setTrigger(true);
    GameObject& sparks = GameObject::create("sparks");
    auto& effect = volume.addComponent<HitColliderEffect>();
    effect.HitEffect = &sparks;
    rt.runFrames(1);
    EXPECT_FALSE(sparks.activeSelf());

    GameObject& wall = GameObject::create("wall");
    wall.setTag("Untagged");
    wall.transform().setPosition({0, 0, 3});
    wall.addComponent<BoxCollider>();
    rb.setVelocity({0, 0, 5});
    rt.advance(0.5);
    EXPECT_FALSE(sparks.activeSelf()) << "only opponents and fences spark";

    wall.setTag("Fence");
    // Only the position is put back. The speed of 5 m/s is still there, as nothing stopped the
    // body, and carries it into the wall again.
    player.transform().setPosition({0, 0, 0});
    rt.runFrames(2);
    const double start = Time::time();
    while (!sparks.activeSelf() && Time::time() < start + 1) rt.runFrames(1);
    ASSERT_TRUE(sparks.activeSelf());
    // Stops the body while it overlaps the fence, so the sparks go out because their time is up
    // and not because contact ended.
    rb.setVelocity({});
    const double at = Time::time();
    runUntil(at + 1.45);
    EXPECT_TRUE(sparks.activeSelf());
    runUntil(at + 1.55);
    EXPECT_FALSE(sparks.activeSelf());
}

// The number moves 2 units a step on both axes. With a travel of 120 it has gone 118 after 59
// frames and still exists; the 60th frame reaches 120 and removes it. The long travel of 1000
// leaves time to see the shrinking and fading come to rest.
TEST_F(ContactPartsTest, DamageNumberDriftsFadesAndIsRemovedAfterItsTravel) {
    rt.setFrameDelta(1.0f / 60); // numbers step 60 times a second: here once a frame
    struct Case {
        float travel;
        int frames;
        bool removed;
    } cases[] = {{120, 59, false}, {120, 60, true}, {1000, 100, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.frames);
        GameObject& o = GameObject::create("damage");
        auto& rect = o.addComponent<RectTransform>();
        rect.anchoredPosition = {10, 20};
        auto& text = o.addComponent<Text>();
        auto& number = o.addComponent<UIDamageText>();
        number.xMaxPos = number.yMaxPos = c.travel;
        number.StartText("-25");
        Ref<GameObject> alive(o);
        rt.runFrames(c.frames);
        ASSERT_EQ(static_cast<bool>(alive), !c.removed);
        // A removed number took its text and rectangle with it, so the references above may not be
        // read.
        if (c.removed) continue;
        EXPECT_EQ(text.text, "-25");
        EXPECT_FLOAT_EQ(rect.anchoredPosition.y, 20 + 2.0f * c.frames);
        EXPECT_FLOAT_EQ(rect.anchoredPosition.x, 10 + 2.0f * c.frames);
        // Shrinking and fading stop one step past their floors.
        const float scale = o.transform().localScale().x;
        EXPECT_LT(scale, 0.7f + 1e-4f);
        EXPECT_GT(scale, 0.69f - 1e-4f);
        EXPECT_FLOAT_EQ(o.transform().localScale().z, scale);
        // The fade is checked only in the case of 100 frames; after 59 the test makes no claim
        // that it has ended.
        if (c.frames >= 80) {
            EXPECT_LT(text.color.a, 0.3f + 1e-4f);
            EXPECT_GT(text.color.a, 0.29f - 1e-4f);
        }
        rt.destroy(o);
        rt.runFrames(1);
    }
}

// Covers the other way a number ends: by time instead of distance. It is only deactivated here, so
// the object can still be read afterwards.
TEST_F(ContactPartsTest, DamageNumberIsHiddenAfterFiveSeconds) {
    GameObject& o = GameObject::create("damage");
    o.addComponent<RectTransform>();
    o.addComponent<Text>();
    auto& number = o.addComponent<UIDamageText>();
    number.StartText("-5");
    rt.runFrames(1);
    number.waitTime = 1; // a long frame: stepping is over for good
    // One frame plus 4.9 s stays just under five seconds from the start of the text, and the
    // further 0.2 s below goes past it.
    runUntil(Time::time() + 4.9);
    EXPECT_TRUE(o.activeSelf());
    runUntil(Time::time() + 0.2);
    EXPECT_FALSE(o.activeSelf());
}

} // namespace

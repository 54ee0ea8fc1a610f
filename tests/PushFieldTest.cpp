// Push fields: who the trigger lists, the push a boost gives, and the boost reserve at start.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/Rigidbody.h"
#include "engine/store/Prefs.h"
#include "engine/vehicle/VehicleController.h"
#include "game/state/Constant.h"
#include "game/vehicles/CarCrashRules.h"
#include "game/vehicles/HealthScript.h"
#include "game/vehicles/forceOnEnemyCarTrigger.h"
#include "game/vehicles/forceOnEnemyCars.h"

using namespace engine;

namespace {

// Empty component with just the enabled flag the tests watch: a push turns it off together with
// the VehicleController and back on with it.
class AICarController : public Component {
    DERBY_COMPONENT(AICarController)
};

class PushFieldTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Prefs and Constant are reached through static calls rather than through rt, so they are
        // cleared by hand to keep one test's values out of the next.
        Prefs::resetForTests();
        Constant::reset();
        rt.setFrameDelta(1.0f / 128); // a binary frame time keeps the clock exact
    }

    // A floating vehicle: body, box and controller on the root.
    GameObject& makeCar(const std::string& tag, const Vector3& at, float mass = 1500) {
        GameObject& car = GameObject::create(tag + "Car");
        car.setTag(tag);
        car.transform().setPosition(at);
        auto& rb = car.addComponent<Rigidbody>();
        // There is no ground in these scenes; with gravity on, the cars would fall and leave the
        // field by themselves.
        rb.setUseGravity(false);
        rb.setMass(mass);
        car.addComponent<BoxCollider>().setSize({2, 1, 4});
        car.addComponent<VehicleController>();
        return car;
    }

    struct Pusher {
        VehicleController* vc;
        CarCrashRules* rules;
        forceOnEnemyCarTrigger* field;
        BoxCollider* volume;
    };
    // The player's car with a push field 10 m deep in front of it.
    Pusher makePusher() {
        Pusher p{};
        rt.build([&] {
            GameObject& car = makeCar("Player", {0, 0, 0});
            p.rules = &car.addComponent<CarCrashRules>();
            // Made a child of the car because the field's script finds its controller among its
            // parents.
            GameObject& field = GameObject::create("PushField", &car.transform());
            // With a depth of 10 the volume covers z 2 to 12, starting at the nose of the 4 m long
            // car. A target at z 8 spans 6 to 10 and is fully inside.
            field.transform().setLocalPosition({0, 0, 7});
            p.volume = &field.addComponent<BoxCollider>();
            p.volume->setSize({4, 2, 10});
            p.volume->setTrigger(true);
            p.field = &field.addComponent<forceOnEnemyCarTrigger>();
            p.vc = car.getComponent<VehicleController>();
        });
        return p;
    }

    struct Target {
        GameObject* car;
        forceOnEnemyCars* receiver;
        Component* ai;
        Rigidbody* rb;
    };
    Target makeTarget(const std::string& tag, const Vector3& at) {
        Target t{};
        rt.build([&] {
            t.car = &makeCar(tag, at);
            t.ai = &t.car->addComponent<AICarController>();
            t.receiver = &t.car->addComponent<forceOnEnemyCars>();
            t.rb = t.car->getComponent<Rigidbody>();
        });
        return t;
    }

    // Runs whole frames, so it may stop up to one frame late: from t0, a wait of 0.09 s takes 12
    // frames and ends at 0.09375 s, still short of 0.1. Does nothing when t has already passed.
    void runUntil(double t) {
        while (Time::time() < t) rt.runFrames(1);
    }

    bool listed(const CarCrashRules& rules, const GameObject& car) {
        for (auto& r : rules.enemyCars)
            if (r.get() == &car) return true;
        return false;
    }

    Runtime rt;
};

// Calls the trigger by hand with five colliders and expects two cars. The enemy's box and its
// bumper stand for one car and the mate is the second; another "Player" car and a prop tagged
// "Enemy" that is no vehicle stay out.
TEST_F(PushFieldTest, FieldListsOpponentVehiclesOnceByAnyAcceptedCollider) {
    Pusher p = makePusher();
    EXPECT_EQ(p.field->carController.get(), p.vc) << "found among the field's parents";
    Target enemy = makeTarget("Enemy", {20, 0, 0});
    GameObject& bumper = GameObject::create("Bumper", &enemy.car->transform());
    bumper.setTag("EnemyCollider");
    auto& bumperBox = bumper.addComponent<BoxCollider>();
    Target mate = makeTarget("AIPlayerCharacter", {-20, 0, 0});
    GameObject& other = makeCar("Player", {40, 0, 0});
    GameObject& prop = GameObject::create("prop");
    prop.setTag("Enemy");
    auto& propBox = prop.addComponent<BoxCollider>();

    auto* enemyBox = enemy.car->getComponent<BoxCollider>();
    p.field->onTriggerEnter(*enemyBox);
    p.field->onTriggerEnter(bumperBox);
    p.field->onTriggerEnter(*mate.car->getComponent<BoxCollider>());
    p.field->onTriggerEnter(*other.getComponent<BoxCollider>());
    p.field->onTriggerEnter(propBox);
    ASSERT_EQ(p.rules->enemyCars.size(), 2u);
    EXPECT_EQ(p.rules->enemyCars[0].get(), enemy.car);
    EXPECT_EQ(p.rules->enemyCars[1].get(), mate.car);

    p.field->onTriggerExit(bumperBox);
    EXPECT_FALSE(listed(*p.rules, *enemy.car)) << "the first accepted collider to leave removes the car";
    // The car is already off the list and the prop was never on it, so both exits must change
    // nothing and leave the mate as the one entry.
    p.field->onTriggerExit(*enemyBox);
    p.field->onTriggerExit(propBox);
    EXPECT_EQ(p.rules->enemyCars.size(), 1u);
}

// Here physics reports the enter and exit: the car starts inside the volume at z 8 and is then
// moved to z 40, far past its end at z 12.
TEST_F(PushFieldTest, FieldFollowsRealOverlaps) {
    Pusher p = makePusher();
    Target enemy = makeTarget("Enemy", {0, 0, 8});
    rt.runFrames(4);
    EXPECT_TRUE(listed(*p.rules, *enemy.car));
    enemy.car->transform().setPosition({0, 0, 40});
    rt.runFrames(4);
    EXPECT_FALSE(listed(*p.rules, *enemy.car));
}

// The push takes hold 0.1 s after the request and lasts 5 s from there, so it ends at 5.1 s. The
// checks sit on both sides of each change: 0.09 and 0.11, then 5.05 and 5.11.
TEST_F(PushFieldTest, PushMakesTheCarLightAndLimpForFiveSeconds) {
    Pusher p = makePusher();
    Target enemy = makeTarget("Enemy", {0, 0, 8});
    // Placed ahead of the enemy to show that an entry without a receiver doesn't stop the push
    // from reaching the entries after it.
    p.rules->enemyCars.emplace_back(&GameObject::create("no receiver")); // skipped
    p.rules->enemyCars.emplace_back(enemy.car);
    auto* enemyVc = enemy.car->getComponent<VehicleController>();
    rt.runFrames(1);
    ASSERT_FLOAT_EQ(enemy.receiver->mass, 1500);

    const double t0 = Time::time();
    p.rules->onBoostStep(*p.vc, true);
    EXPECT_TRUE(enemy.receiver->added);
    runUntil(t0 + 0.09);
    EXPECT_FLOAT_EQ(enemy.rb->mass(), 1500);
    EXPECT_TRUE(enemyVc->enabled());
    runUntil(t0 + 0.11);
    EXPECT_FLOAT_EQ(enemy.rb->mass(), 100);
    EXPECT_FALSE(enemyVc->enabled());
    EXPECT_FALSE(enemy.ai->enabled());

    runUntil(t0 + 5.05);
    EXPECT_FLOAT_EQ(enemy.rb->mass(), 100);
    enemy.receiver->forceOnRigidbody(); // ignored while limp
    runUntil(t0 + 5.11);
    EXPECT_FLOAT_EQ(enemy.rb->mass(), 1500);
    EXPECT_TRUE(enemyVc->enabled());
    EXPECT_TRUE(enemy.ai->enabled());
    EXPECT_FALSE(enemy.receiver->added);
    // Had the request at 5.05 s been kept, the car would have turned light again by now, 0.1 s
    // after that request or after the first push ended.
    runUntil(t0 + 5.3);
    EXPECT_TRUE(enemyVc->enabled());
    EXPECT_FLOAT_EQ(enemy.rb->mass(), 1500) << "the ignored request left nothing behind";
}

// oneTimeUseForce marks a press as used: the first step with boost sets it and pushes, further
// boost steps do nothing, and a step without boost clears it.
TEST_F(PushFieldTest, OneBoostPressPushesOnceAtItsStart) {
    Pusher p = makePusher();
    Target enemy = makeTarget("Enemy", {0, 0, 8});
    rt.runFrames(4);
    ASSERT_TRUE(listed(*p.rules, *enemy.car));
    p.vc->setEnabled(false); // its own boost step stays out: the steps are driven by hand
    p.rules->onBoostStep(*p.vc, false);
    EXPECT_FALSE(p.rules->oneTimeUseForce);
    p.rules->onBoostStep(*p.vc, true);
    EXPECT_TRUE(p.rules->oneTimeUseForce);
    EXPECT_TRUE(enemy.receiver->added);
    // Outlasts the whole push of 5.1 s, so added is false again and would reveal a second push.
    runUntil(Time::time() + 5.2);
    ASSERT_FALSE(enemy.receiver->added);
    p.rules->onBoostStep(*p.vc, true); // still the same press
    EXPECT_FALSE(enemy.receiver->added);
    p.rules->onBoostStep(*p.vc, false);
    EXPECT_FALSE(p.rules->oneTimeUseForce);
    p.rules->onBoostStep(*p.vc, true);
    EXPECT_TRUE(enemy.receiver->added) << "the next press pushes again";
}

// The same path from the inputs onward: the controller decides that it is boosting and passes its
// steps to the rules.
TEST_F(PushFieldTest, ControllersBoostStepPushesTheCarsInsideTheField) {
    Pusher p = makePusher();
    Target enemy = makeTarget("Enemy", {0, 0, 8});
    rt.runFrames(4);
    ASSERT_TRUE(listed(*p.rules, *enemy.car));
    p.vc->gasInput = 1;
    p.vc->boostInput = 2;
    // Long enough for the 0.1 s delay to pass, so the target is already light while the boost is
    // still held.
    rt.advance(0.2);
    EXPECT_TRUE(p.vc->boosting);
    EXPECT_TRUE(p.rules->oneTimeUseForce);
    EXPECT_FLOAT_EQ(enemy.rb->mass(), 100);
    p.vc->boostInput = 1;
    rt.advance(0.05);
    EXPECT_FALSE(p.rules->oneTimeUseForce) << "letting go ends the press";
}

TEST_F(PushFieldTest, HiddenCarIsNeverPushed) {
    Target enemy = makeTarget("Enemy", {0, 0, 8});
    rt.runFrames(1);
    enemy.car->setActive(false);
    // The request sets added although the car is inactive, and the push never runs to clear it.
    // The request after reactivation is therefore turned away too, and one second later the mass
    // is still 1500.
    enemy.receiver->forceOnRigidbody();
    EXPECT_TRUE(enemy.receiver->added);
    enemy.car->setActive(true);
    enemy.receiver->forceOnRigidbody();
    rt.advance(1);
    EXPECT_FLOAT_EQ(enemy.rb->mass(), 1500);
    EXPECT_TRUE(enemy.car->getComponent<VehicleController>()->enabled());
    EXPECT_TRUE(enemy.receiver->added);
}

TEST_F(PushFieldTest, ControllersComeBackEvenWhenTheCarWasDestroyedDuringThePush) {
    Target enemy = makeTarget("Enemy", {0, 0, 8});
    auto& health = enemy.car->addComponent<HealthScript>();
    rt.runFrames(1);
    const double t0 = Time::time();
    enemy.receiver->forceOnRigidbody();
    runUntil(t0 + 2);
    health.Damage(1000); // hidden 3.8 s later, after the push ends
    // Falls between the end of the push at 5.1 s and the hiding at about 5.8 s: the push hands the
    // controllers back even though the health script is already off.
    runUntil(t0 + 5.2);
    EXPECT_TRUE(enemy.car->getComponent<VehicleController>()->enabled());
    EXPECT_TRUE(enemy.ai->enabled());
    EXPECT_FALSE(health.enabled());
}

TEST_F(PushFieldTest, BoostReserveIsFilledAfterTheControllersOwnStart) {
    // The reserve must come to 300 in either order of adding, so filling it can't rely on which
    // component starts first.
    for (bool controllerFirst : {true, false}) {
        SCOPED_TRACE(controllerFirst ? "controller added first" : "rules added first");
        VehicleController* vc = nullptr;
        rt.build([&] {
            GameObject& car = GameObject::create("car");
            car.addComponent<Rigidbody>().setUseGravity(false);
            car.addComponent<BoxCollider>();
            if (!controllerFirst) car.addComponent<CarCrashRules>();
            vc = &car.addComponent<VehicleController>();
            if (controllerFirst) car.addComponent<CarCrashRules>();
        });
        // Both hooks are in place once the build returns, before any frame has run.
        EXPECT_TRUE(vc->collisionHook && vc->boostHook);
        rt.runFrames(1);
        EXPECT_NEAR(vc->NoS, 300, 1);
    }
}

} // namespace

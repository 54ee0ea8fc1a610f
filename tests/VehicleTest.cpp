// The vehicle package on real physics: a 1400 kg car on four raycast wheels, driven by its
// inputs on a flat static ground, as the game's rules and the AI read it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Collision.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/MeshFilter.h"
#include "engine/vehicle/VehicleController.h"
#include "engine/vehicle/WheelCollider.h"
#include "support/LogCapture.h"

using namespace engine;

namespace {

constexpr float kStep = 0.02f;
// The test car: body 1.8 x 0.9 x 4.2 m around its origin, wheels 0.3 m below it.
constexpr float kWheelX = 0.85f, kWheelY = -0.3f, kWheelZ = 1.35f;
constexpr float kBodyHalfHeight = 0.45f;

struct CarBuild {
    Vector3 position{0, 1.0f, 0};
    bool withWheels = true;
    bool setFields = true; // false: the controller finds its wheels itself
    std::function<void(VehicleController&)> setup;
    std::function<void(GameObject& root)> extra;

    CarBuild& at(Vector3 p) {
        position = p;
        return *this;
    }
    CarBuild& wheels(bool on) {
        withWheels = on;
        return *this;
    }
    CarBuild& fields(bool on) {
        setFields = on;
        return *this;
    }
    CarBuild& with(std::function<void(VehicleController&)> f) {
        setup = std::move(f);
        return *this;
    }
    CarBuild& build(std::function<void(GameObject&)> f) {
        extra = std::move(f);
        return *this;
    }
};

struct Car {
    GameObject* root = nullptr;
    VehicleController* vc = nullptr;
    Rigidbody* body = nullptr;
    std::vector<WheelCollider*> wheels; // FL, FR, RL, RR
};

// A fresh runtime with physics and a large flat static ground whose top is y = 0. One fixed
// step per frame, so frames count physics steps.
struct World {
    Runtime rt;
    PhysicsWorld& physics;
    World() : physics(rt.addSystem<PhysicsWorld>()) {
        rt.setFrameDelta(kStep);
        rt.build([&] {
            GameObject& g = rt.createObject("Ground");
            g.transform().setPosition({0, -0.5f, 0});
            g.addComponent<BoxCollider>().setSize({4000, 1, 4000});
        });
    }

    GameObject& staticBox(const std::string& name, Vector3 at, Vector3 size, bool trigger = false) {
        GameObject* out = nullptr;
        rt.build([&] {
            GameObject& o = rt.createObject(name);
            o.transform().setPosition(at);
            auto& c = o.addComponent<BoxCollider>();
            c.setSize(size);
            c.setTrigger(trigger);
            out = &o;
        });
        return *out;
    }

    Car car(const CarBuild& build = {}) {
        Car c;
        rt.build([&] {
            GameObject& root = rt.createObject("Car");
            root.transform().setPosition(build.position);
            c.body = &root.addComponent<Rigidbody>();
            c.body->setMass(1400);
            root.addComponent<BoxCollider>().setSize({1.8f, 2 * kBodyHalfHeight, 4.2f});
            c.vc = &root.addComponent<VehicleController>();
            if (build.withWheels) {
                struct W {
                    const char* name;
                    float x, z;
                    Ref<WheelCollider> VehicleController::*field;
                };
                const W ws[] = {{"FrontLeftWheel", -kWheelX, kWheelZ, &VehicleController::FrontLeftWheelCollider},
                                {"FrontRightWheel", kWheelX, kWheelZ, &VehicleController::FrontRightWheelCollider},
                                {"RearLeftWheel", -kWheelX, -kWheelZ, &VehicleController::RearLeftWheelCollider},
                                {"RearRightWheel", kWheelX, -kWheelZ, &VehicleController::RearRightWheelCollider}};
                for (const W& w : ws) {
                    GameObject& o = rt.createObject(w.name, &root.transform());
                    o.transform().setLocalPosition({w.x, kWheelY, w.z});
                    auto& wc = o.addComponent<WheelCollider>();
                    wc.steer = w.z > 0;
                    wc.power = w.z < 0;
                    wc.handbrake = w.z < 0;
                    if (build.setFields) c.vc->*(w.field) = &wc;
                    c.wheels.push_back(&wc);
                }
            }
            if (build.setup) build.setup(*c.vc);
            if (build.extra) build.extra(root);
            c.root = &root;
        });
        return c;
    }

    void steps(int n) { rt.runFrames(n); }
    void seconds(double s) { steps(static_cast<int>(std::llround(s / kStep))); }
    // Steps until pred holds or the time runs out; returns whether it held.
    bool stepUntil(double maxSeconds, const std::function<bool()>& pred) {
        for (int i = 0; i < static_cast<int>(maxSeconds / kStep); ++i) {
            if (pred()) return true;
            steps(1);
        }
        return pred();
    }
};

float heading(const Car& c) {
    Vector3 f = c.root->transform().forward();
    return std::atan2(f.x, f.z) * Mathf::Rad2Deg;
}
float upness(const Car& c) { return c.root->transform().up().y; }
float height(const Car& c) { return c.root->transform().position().y; }

// Full throttle until the car is at least at `kmh`.
void accelerateTo(World& w, Car& c, float kmh) {
    c.vc->gasInput = 1;
    ASSERT_TRUE(w.stepUntil(30, [&] { return c.vc->speed >= kmh; })) << "reached only " << c.vc->speed << " km/h";
    c.vc->gasInput = 0;
}

using support::LogCapture;

// Keeps the points of the car's first contacts with the wall, in the car's axes.
struct ContactWatch : Component {
    DERBY_COMPONENT(ContactWatch)
public:
    std::vector<Vector3>* out = nullptr;
    void onCollisionEnter(const Collision& col) override {
        if (col.gameObject().name() != "Wall" || !out->empty()) return;
        for (const ContactPoint& p : col.contacts()) out->push_back(transform().inverseTransformPoint(p.point));
    }
};

// Settled height of the test car, resting on its springs: what "on its wheels" means.
float settledHeight(bool fast = true) {
    World w;
    Car c = w.car(CarBuild().with([fast](VehicleController& vc) { vc.fastWheelRaycast = fast; }));
    w.seconds(3);
    return height(c);
}

} // namespace

// ---------------------------------------------------------------- driving

// On its springs the car rests with its body clear of the ground, every wheel touching.
TEST(VehicleDrivingTest, RestsOnItsWheelsWithTheBodyClearOfTheGround) {
    World w;
    Car c = w.car();
    w.seconds(3);
    EXPECT_EQ(c.vc->wheelCount(), 4);
    for (WheelCollider* wc : c.wheels) EXPECT_TRUE(wc->isGrounded);
    EXPECT_TRUE(c.vc->isGrounded());
    const float bodyBottom = height(c) - kBodyHalfHeight;
    // Hard point 0.3 m below the origin; ray 0.3 + 0.4 m; the springs sag by g / (4 k) ~ 0.08 m.
    EXPECT_NEAR(height(c), 0.3f + 0.4f + 0.3f - 9.81f / 120.0f, 0.03f);
    EXPECT_GT(bodyBottom, 0.35f);
    EXPECT_GT(upness(c), 0.999f);
    EXPECT_LT(c.vc->speed, 0.5f);
}

// Full throttle for 20 s on the flat. The engine force fades to nothing at maxSpeed, so the
// car may not pass it by much (105 % covers the last step's overshoot); the gears, their
// shift pauses and the fading force make a real car reach about 90 % in that time, and
// less than 60 % would mean the engine, the gears or the friction is broken.
TEST(VehicleDrivingTest, ReachesAPlausibleTopSpeedAtFullThrottle) {
    World w;
    Car c = w.car();
    w.seconds(1);
    c.vc->gasInput = 1;
    float top = 0;
    int gearsSeen = 0, lastGear = -1;
    for (int i = 0; i < static_cast<int>(20 / kStep); ++i) {
        w.steps(1);
        top = std::max(top, c.vc->speed);
        if (c.vc->currentGear != lastGear) ++gearsSeen, lastGear = c.vc->currentGear;
    }
    const float maxSpeed = c.vc->maxSpeed;
    EXPECT_GE(top, 0.6f * maxSpeed);
    EXPECT_LE(top, 1.05f * maxSpeed);
    EXPECT_EQ(c.vc->currentGear, c.vc->gearCount - 1) << "in top gear by then";
    EXPECT_EQ(gearsSeen, c.vc->gearCount) << "through every gear, one at a time";
    EXPECT_GT(c.vc->forwardSpeed(), 0);
    EXPECT_LT(std::fabs(c.root->transform().position().x), 1.0f) << "straight ahead";
    EXPECT_GT(upness(c), 0.99f);
}

// While a shift lasts there is no drive: the car does not gain speed, and the window is as
// long as gearShiftTime.
TEST(VehicleDrivingTest, ShiftsWithAShortWindowWithoutDrive) {
    World w;
    Car c = w.car(CarBuild().with([](VehicleController& vc) { vc.gearShiftTime = 0.3f; }));
    w.seconds(1);
    c.vc->gasInput = 1;
    ASSERT_TRUE(w.stepUntil(10, [&] { return c.vc->changingGear; }));
    EXPECT_EQ(c.vc->currentGear, 1);
    // The step that began the shift had no drive already; count those that follow.
    int window = 1;
    float before = c.vc->forwardSpeed();
    float gained = 0;
    for (; window < 100; ++window) {
        w.steps(1);
        if (!c.vc->changingGear) break;
        gained = std::max(gained, c.vc->forwardSpeed() - before);
    }
    EXPECT_NEAR(window * kStep, 0.3f, 1e-4f);
    EXPECT_LT(gained, 0.05f) << "m/s gained while shifting";
    w.seconds(0.5);
    EXPECT_GT(c.vc->forwardSpeed() - before, 1.0f) << "drive is back after the shift";
}

// From 100 km/h, full brakes stop the car. With 5000 N per wheel on 1400 kg (about 1.5 g,
// less where the grip gives out) it takes 25 to 40 m; more than 60 m means weak brakes,
// less than 12 m is beyond what the tyres' grip (friction slip 2) allows.
TEST(VehicleDrivingTest, StopsUnderBrakingWithinAPlausibleDistance) {
    World w;
    Car c = w.car();
    w.seconds(1);
    accelerateTo(w, c, 100);
    const Vector3 from = c.root->transform().position();
    c.vc->brakeInput = 1;
    ASSERT_TRUE(w.stepUntil(10, [&] { return c.vc->speed < 0.5f; }));
    const float distance = Vector3::distance(from, c.root->transform().position());
    EXPECT_GT(distance, 12.0f);
    EXPECT_LT(distance, 60.0f);
    EXPECT_GT(upness(c), 0.98f);
    // Held still with the brake on: it does not creep back (reverse needs direction -1).
    const Vector3 stopped = c.root->transform().position();
    w.seconds(2);
    EXPECT_LT(Vector3::distance(stopped, c.root->transform().position()), 0.1f);
    EXPECT_GE(c.vc->forwardSpeed(), -0.1f);
}

// Steering right (positive) turns the heading right (positive yaw), left turns it left; the
// front wheels report the angle, the rear ones do not steer.
TEST(VehicleDrivingTest, TurnsTheWayItIsSteered) {
    for (float steer : {1.0f, -1.0f}) {
        SCOPED_TRACE(steer);
        World w;
        Car c = w.car();
        w.seconds(1);
        accelerateTo(w, c, 30);
        c.vc->gasInput = 0.3f;
        c.vc->steerInput = steer;
        w.seconds(1.5);
        EXPECT_GT(heading(c) * steer, 20.0f) << "heading " << heading(c);
        EXPECT_GT(c.root->transform().position().x * steer, 0.5f) << "moved to that side";
        EXPECT_GT(c.wheels[0]->steerAngle * steer, 5.0f);
        EXPECT_GT(c.wheels[1]->steerAngle * steer, 5.0f);
        EXPECT_EQ(c.wheels[2]->steerAngle, 0.0f);
    }
}

// At speed the steering narrows from maxSteerAngle toward highSpeedSteerAngle.
TEST(VehicleDrivingTest, SteersLessAtSpeed) {
    World w;
    Car c = w.car();
    w.seconds(1);
    c.vc->steerInput = 1;
    w.steps(2);
    EXPECT_NEAR(c.wheels[0]->steerAngle, c.vc->maxSteerAngle, 0.5f) << "at rest";
    c.vc->steerInput = 0;
    accelerateTo(w, c, 120);
    c.vc->steerInput = 1;
    w.steps(1);
    const float t = c.vc->speed / c.vc->maxSpeed;
    const float expected = c.vc->maxSteerAngle + (c.vc->highSpeedSteerAngle - c.vc->maxSteerAngle) * t;
    EXPECT_NEAR(c.wheels[0]->steerAngle, expected, 1.0f);
    EXPECT_LT(c.wheels[0]->steerAngle, 0.8f * c.vc->maxSteerAngle);
}

// In reverse the brake pedal is the throttle: the car backs up, no faster than
// maxReverseSpeed; the gas pedal does not drive it backwards.
TEST(VehicleDrivingTest, BacksUpInReverseOnTheBrakePedal) {
    World w;
    Car c = w.car(CarBuild().with([](VehicleController& vc) { vc.maxReverseSpeed = 30; }));
    w.seconds(1);
    c.vc->direction = -1;
    c.vc->brakeInput = 1;
    w.seconds(8);
    EXPECT_LT(c.vc->forwardSpeed(), -3.0f);
    EXPECT_LT(c.root->transform().position().z, -10.0f);
    EXPECT_GT(c.vc->speed, 0.6f * 30);
    EXPECT_LE(c.vc->speed, 1.05f * 30);
    EXPECT_EQ(c.vc->currentGear, 0);
    EXPECT_FALSE(c.vc->changingGear);

    // Gas in reverse brakes the backing car.
    c.vc->brakeInput = 0;
    c.vc->gasInput = 1;
    ASSERT_TRUE(w.stepUntil(4, [&] { return c.vc->speed < 0.5f; }));
    w.seconds(1);
    EXPECT_GT(c.vc->forwardSpeed(), -0.2f);
    EXPECT_LT(c.vc->forwardSpeed(), 0.2f) << "the gas does not drive forward in reverse";
}

// Released, the car rolls to a stop and stays there; the same when it cannot be controlled
// (its inputs are ignored) or when the controller is disabled (a wreck).
TEST(VehicleDrivingTest, ComesToRestWhenCoasting) {
    enum class How { Released, NoControl, Disabled };
    struct Case {
        const char* name;
        How how;
    };
    for (const Case& tc : {Case{"released", How::Released}, Case{"canControl off", How::NoControl},
                           Case{"controller disabled", How::Disabled}}) {
        SCOPED_TRACE(tc.name);
        World w;
        Car c = w.car();
        w.seconds(1);
        accelerateTo(w, c, 60);
        const float settled = 0.3f + 0.4f + 0.3f - 9.81f / 120.0f;
        if (tc.how == How::NoControl) {
            c.vc->canControl = false;
            c.vc->gasInput = 1; // ignored
            c.vc->steerInput = 1;
        } else if (tc.how == How::Disabled) {
            c.vc->gasInput = 1; // not read any more
            c.vc->setEnabled(false);
        }
        const Vector3 from = c.root->transform().position();
        ASSERT_TRUE(w.stepUntil(20, [&] { return c.vc->speed < 0.1f; }));
        EXPECT_GT(Vector3::distance(from, c.root->transform().position()), 10.0f) << "it coasted first";
        EXPECT_LT(std::fabs(heading(c)), 3.0f);
        const Vector3 rest = c.root->transform().position();
        w.seconds(2);
        EXPECT_LT(Vector3::distance(rest, c.root->transform().position()), 0.05f);
        EXPECT_NEAR(height(c), settled, 0.03f) << "on its wheels";
    }
}

// Downforce grows with the square of the speed and presses the car onto its springs: at
// 100 km/h, 10 N per (m/s)^2 is 7.7 kN, which 4 x 30 x 1400 N/m of springs take with 4.6 cm.
TEST(VehicleDrivingTest, DownforcePressesTheCarDownAtSpeed) {
    struct Case {
        float downforce;
        float drop; // m lower than at rest
    };
    for (const Case& tc : {Case{0, 0}, Case{10, 10 * 27.78f * 27.78f / (4 * 30 * 1400.0f)}}) {
        SCOPED_TRACE(tc.downforce);
        World w;
        Car c = w.car(CarBuild().with([&](VehicleController& vc) { vc.downforce = tc.downforce; }));
        w.seconds(2);
        const float rest = height(c);
        accelerateTo(w, c, 100);
        c.vc->rollingDrag = 0; // coast at an even speed
        w.seconds(1.5);
        ASSERT_NEAR(c.vc->speed, 100, 5);
        EXPECT_NEAR(rest - height(c), tc.drop, 0.006f);
    }
}

// ---------------------------------------------------------------- tipping

// A full-lock turn at speed on flat ground: the heavy car slides and circles but keeps its
// wheels down (its up vector stays up).
TEST(VehicleStabilityTest, DoesNotTipOverInAFullLockTurnAtSpeed) {
    for (float steer : {1.0f, -1.0f}) {
        SCOPED_TRACE(steer);
        World w;
        Car c = w.car();
        w.seconds(1);
        accelerateTo(w, c, 110);
        c.vc->gasInput = 1;
        c.vc->steerInput = steer;
        float lowest = 1, turned = 0, last = heading(c);
        for (int i = 0; i < static_cast<int>(6 / kStep); ++i) {
            w.steps(1);
            lowest = std::min(lowest, upness(c));
            turned += Mathf::deltaAngle(last, heading(c));
            last = heading(c);
        }
        EXPECT_GT(lowest, 0.85f) << "tilted by " << std::acos(lowest) * Mathf::Rad2Deg << " degrees";
        EXPECT_GT(turned * steer, 90.0f) << "it did turn";
    }
}

// The same car is not locked upright: a hard hit high on its side rolls it over.
TEST(VehicleStabilityTest, IsRolledByAHardSideImpulse) {
    World w;
    Car c = w.car();
    w.seconds(2);
    const Vector3 roof = c.root->transform().position() + Vector3{0, kBodyHalfHeight, 0};
    c.body->addForceAtPosition({1400 * 9.0f, 0, 0}, roof, ForceMode::Impulse);
    float lowest = 1;
    for (int i = 0; i < static_cast<int>(3 / kStep); ++i) {
        w.steps(1);
        lowest = std::min(lowest, upness(c));
    }
    EXPECT_LT(lowest, 0.2f) << "rolled at least onto its side";
}

// ---------------------------------------------------------------- boost

// The boost fires only with boostInput above 1.5, the throttle at 0.8 or more, more than 5
// in reserve and the boost in use; firing consumes the reserve and pushes the car harder,
// otherwise the reserve regenerates up to maxNoS. The hook hears every step.
TEST(VehicleBoostTest, FiresOnlyWhenEveryConditionHolds) {
    struct Case {
        const char* name;
        float boostInput, gas;
        float nos;
        bool useNoS;
        int direction;
        bool fires;
        float regeneration = 10; // per second
    };
    const Case cases[] = {
        {"all conditions", 2.0f, 1.0f, 100, true, 1, true},
        {"throttle at 0.8", 2.0f, 0.8f, 100, true, 1, true},
        {"boost input at 1.5", 1.5f, 1.0f, 100, true, 1, false},
        {"throttle below 0.8", 2.0f, 0.7f, 100, true, 1, false},
        // Regenerating, a reserve at 5 would pass 5 at once and fire in bursts.
        {"reserve at 5", 2.0f, 1.0f, 5, true, 1, false, 0},
        {"reserve just above 5", 2.0f, 1.0f, 5.5f, true, 1, true, 0},
        {"boost not in use", 2.0f, 1.0f, 100, false, 1, false},
        {"reversing", 2.0f, 1.0f, 100, true, -1, false},
    };
    for (const Case& tc : cases) {
        SCOPED_TRACE(tc.name);
        World w;
        std::vector<bool> heard;
        Car c = w.car(CarBuild().with([&](VehicleController& vc) {
            vc.useNoS = tc.useNoS;
            vc.maxNoS = 300;
            vc.NoSRegeneration = tc.regeneration;
            vc.boostHook = [&heard](VehicleController&, bool fired) { heard.push_back(fired); };
        }));
        w.seconds(1);
        heard.clear();
        c.vc->NoS = tc.nos;
        c.vc->boostInput = tc.boostInput;
        // In reverse the brake pedal is the throttle.
        (tc.direction > 0 ? c.vc->gasInput : c.vc->brakeInput) = tc.gas;
        c.vc->direction = tc.direction;
        const float before = c.vc->NoS;
        // Long enough to see the boost, short enough not to drain 5.5 below 5 twice.
        const int n = tc.nos < 10 ? 1 : 25;
        bool boosting = false;
        for (int i = 0; i < n; ++i) {
            w.steps(1);
            boosting = boosting || c.vc->boosting;
        }
        EXPECT_EQ(boosting, tc.fires);
        if (tc.fires) {
            EXPECT_NEAR(before - c.vc->NoS, c.vc->NoSConsumption * n * kStep, 0.01f) << "consumed";
        } else if (tc.useNoS) {
            EXPECT_NEAR(c.vc->NoS - before, tc.regeneration * n * kStep, 0.01f) << "regenerated";
        } else {
            EXPECT_EQ(c.vc->NoS, before);
        }
        if (tc.useNoS) {
            EXPECT_EQ(static_cast<int>(heard.size()), n) << "the hook hears every step";
            EXPECT_EQ(std::count(heard.begin(), heard.end(), true), tc.fires ? n : 0);
        } else {
            EXPECT_TRUE(heard.empty());
        }
    }
}

// Boosting adds its push: the boosted car pulls ahead; the reserve runs dry and stops it,
// then regenerates only up to maxNoS.
TEST(VehicleBoostTest, PushesHarderUntilTheReserveRunsDryThenRegenerates) {
    auto run = [](bool boost, float seconds) {
        auto w = std::make_unique<World>();
        Car c = w->car(CarBuild().with([](VehicleController& vc) {
            vc.NoS = 30;
            vc.maxNoS = 40;
        }));
        w->seconds(1);
        c.vc->gasInput = 1;
        c.vc->boostInput = boost ? 2.0f : 1.0f;
        w->seconds(seconds);
        return c.root->transform().position().z;
    };
    EXPECT_GT(run(true, 0.4f), run(false, 0.4f) + 0.3f);

    World w;
    Car c = w.car(CarBuild().with([](VehicleController& vc) {
        vc.NoS = 30;
        vc.maxNoS = 40;
    }));
    w.seconds(1);
    c.vc->gasInput = 1;
    c.vc->boostInput = 2;
    ASSERT_TRUE(w.stepUntil(2, [&] { return !c.vc->boosting && c.vc->NoS < 30; }));
    EXPECT_LE(c.vc->NoS, 5.0f + c.vc->NoSConsumption * kStep);
    c.vc->boostInput = 1;
    w.seconds(10);
    EXPECT_FLOAT_EQ(c.vc->NoS, 40.0f);
}

// ---------------------------------------------------------------- collisions and triggers

// Into a wall at speed: the package's own handling makes sparks at the first contact and a
// crash sound for a hard hit; a collision hook replaces all of it, and the effects it calls
// count. A soft touch makes sparks but no sound.
TEST(VehicleCollisionTest, HookReplacesTheOwnHandling) {
    struct Case {
        const char* name;
        bool hook;
        float kmh;
        int sparks, sounds;
    };
    for (const Case& tc : {Case{"own handling, hard hit", false, 40, 1, 1},
                           Case{"own handling, soft touch", false, 8, 1, 0}, Case{"hook", true, 40, 0, 0}}) {
        SCOPED_TRACE(tc.name);
        World w;
        w.staticBox("Wall", {0, 1.5f, 20}, {10, 3, 1});
        int hooked = 0;
        float hookSpeed = 0;
        std::vector<Vector3> sparksAt;
        std::vector<float> soundsAt;
        Car c = w.car(CarBuild().with([&](VehicleController& vc) {
            if (tc.hook)
                vc.collisionHook = [&](VehicleController& self, const Collision& col) {
                    ++hooked;
                    hookSpeed = col.relativeVelocity().magnitude();
                    EXPECT_EQ(&self, c.vc);
                };
            vc.onSparks = [&](const Vector3& p) { sparksAt.push_back(p); };
            vc.onCrashSound = [&](float s) { soundsAt.push_back(s); };
        }));
        w.seconds(1);
        // Held near the speed until the nose is at the wall.
        float impactKmh = 0;
        ASSERT_TRUE(w.stepUntil(10, [&] {
            c.vc->gasInput = c.vc->speed < tc.kmh ? 1.0f : 0.0f;
            impactKmh = c.vc->speed;
            return c.root->transform().position().z > 19.5f - 2.1f - 0.05f;
        }));
        EXPECT_NEAR(impactKmh, tc.kmh, 2.0f);
        c.vc->gasInput = 0;
        w.seconds(1);
        EXPECT_EQ(c.vc->crashSparkCount(), tc.sparks);
        EXPECT_EQ(c.vc->crashSoundCount(), tc.sounds);
        EXPECT_EQ(static_cast<int>(sparksAt.size()), tc.sparks);
        EXPECT_EQ(static_cast<int>(soundsAt.size()), tc.sounds);
        if (!sparksAt.empty()) {
            EXPECT_NEAR(sparksAt[0].z, 19.5f, 0.2f) << "at the wall's face";
        }
        if (!soundsAt.empty()) {
            EXPECT_GE(soundsAt[0], c.vc->minimumCollisionForce);
        }
        EXPECT_EQ(hooked, tc.hook ? 1 : 0);
        if (tc.hook) {
            EXPECT_GT(hookSpeed, 5.0f);
        }
    }
}

// Triggers the car passes through reach the trigger hook as enter (0), stay (1), exit (2);
// the wheels do not stand on them.
TEST(VehicleCollisionTest, ForwardsTriggersToTheHook) {
    World w;
    GameObject& gate = w.staticBox("Gate", {0, 0.5f, 12}, {8, 1.0f, 2}, true);
    std::vector<int> phases;
    Car c = w.car(CarBuild().with([&](VehicleController& vc) {
        vc.triggerHook = [&](VehicleController&, Collider& other, int phase) {
            EXPECT_EQ(&other.gameObject(), &gate);
            phases.push_back(phase);
        };
    }));
    w.seconds(1);
    const float rest = height(c);
    c.vc->gasInput = 0.5f;
    float highest = rest;
    for (int i = 0; i < static_cast<int>(4 / kStep); ++i) {
        w.steps(1);
        if (std::fabs(c.root->transform().position().z - 12) < 3) highest = std::max(highest, height(c));
    }
    ASSERT_GT(c.root->transform().position().z, 20.0f);
    ASSERT_GE(phases.size(), 3u);
    EXPECT_EQ(phases.front(), 0);
    EXPECT_EQ(phases.back(), 2);
    EXPECT_EQ(std::count(phases.begin(), phases.end(), 0), 1);
    EXPECT_EQ(std::count(phases.begin(), phases.end(), 2), 1);
    EXPECT_GT(std::count(phases.begin(), phases.end(), 1), 0);
    EXPECT_LT(highest - rest, 0.1f) << "drove through the trigger, not over it";
}

// ---------------------------------------------------------------- raycasters

// The nearby raycaster sees what the world raycaster sees: the same resting height, the same
// path when driving, a raised static platform under the wheels, and no trigger.
TEST(VehicleRaycastTest, NearbyRaycasterMatchesTheWorldRaycaster) {
    struct Run {
        float settled;
        float overBumps; // highest while crossing them
        Vector3 end;
        float onPlatform;
    };
    auto run = [](bool fast) {
        Run r{};
        {
            World w;
            w.staticBox("Sensor", {0, 0.2f, 0}, {6, 0.4f, 8}, true); // under the car: not a floor
            for (float z : {8.0f, 14.0f}) w.staticBox("Bump", {0, 0.05f, z}, {8, 0.1f, 1});
            Car c = w.car(CarBuild().with([fast](VehicleController& vc) { vc.fastWheelRaycast = fast; }));
            w.seconds(3);
            r.settled = height(c);
            r.overBumps = r.settled;
            c.vc->gasInput = 0.8f;
            for (int i = 0; i < static_cast<int>(2.5f / kStep); ++i) {
                w.steps(1);
                r.overBumps = std::max(r.overBumps, height(c));
            }
            c.vc->steerInput = 0.4f;
            w.seconds(2);
            r.end = c.root->transform().position();
        }
        {
            World w;
            w.staticBox("Platform", {0, 0.25f, 0}, {6, 0.5f, 8});
            Car c = w.car(
                CarBuild().at(Vector3{0, 1.6f, 0}).with([fast](VehicleController& vc) { vc.fastWheelRaycast = fast; }));
            w.seconds(3);
            r.onPlatform = height(c);
        }
        return r;
    };
    const Run fast = run(true), world = run(false);
    EXPECT_NEAR(fast.settled, world.settled, 1e-3f);
    EXPECT_NEAR(world.settled, settledHeight(false), 1e-3f) << "the trigger under the car is not a floor";
    EXPECT_NEAR(fast.onPlatform, world.onPlatform, 1e-3f);
    EXPECT_NEAR(fast.onPlatform - fast.settled, 0.5f, 0.02f) << "stands on the platform";
    EXPECT_NEAR(fast.overBumps, world.overBumps, 1e-3f);
    EXPECT_GT(fast.overBumps - fast.settled, 0.015f) << "the bumps lifted it";
    EXPECT_NEAR(Vector3::distance(fast.end, world.end), 0.0f, 0.01f) << "the same path";
    EXPECT_GT(fast.end.z, 16.0f) << "over both bumps";
}

// ---------------------------------------------------------------- set-up and life

// Without its four fields the controller finds the wheels by name, else by where they sit.
TEST(VehicleSetupTest, FindsItsWheelsByNameOrByPosition) {
    for (bool renamed : {false, true}) {
        SCOPED_TRACE(renamed ? "by position" : "by name");
        World w;
        Car c = w.car(CarBuild().fields(false).build([renamed](GameObject& root) {
            if (!renamed) return;
            // Unnamed and out of order: RR, FL, RL, FR.
            std::vector<Transform*> kids = root.transform().children();
            for (Transform* t : kids) t->gameObject().setName("Wheel");
            kids[3]->setSiblingIndex(0);
            kids[0]->setSiblingIndex(3);
        }));
        w.seconds(1);
        EXPECT_EQ(c.vc->FrontLeftWheelCollider.get(), c.wheels[0]);
        EXPECT_EQ(c.vc->FrontRightWheelCollider.get(), c.wheels[1]);
        EXPECT_EQ(c.vc->RearLeftWheelCollider.get(), c.wheels[2]);
        EXPECT_EQ(c.vc->RearRightWheelCollider.get(), c.wheels[3]);
        EXPECT_EQ(c.vc->wheelCount(), 4);
        EXPECT_NEAR(c.vc->FrontLeftWheelCollider->transform().localPosition().x, -kWheelX, 1e-5f);
    }
}

// Without a Rigidbody the controller reports it and does nothing.
TEST(VehicleSetupTest, NeedsARigidbody) {
    LogCapture log;
    World w;
    VehicleController* vc = nullptr;
    w.rt.build([&] {
        GameObject& o = w.rt.createObject("Bare");
        vc = &o.addComponent<VehicleController>();
        vc->gasInput = 1;
    });
    w.seconds(1);
    ASSERT_EQ(log.errors().size(), 1u);
    EXPECT_NE(log.errors()[0].find("Rigidbody"), std::string::npos);
    EXPECT_NE(log.errors()[0].find("Bare"), std::string::npos);
    EXPECT_EQ(vc->rigidbody(), nullptr);
    EXPECT_EQ(vc->speed, 0.0f);
}

// Without wheels it is a sliding box: speed readings and collision hooks still work.
TEST(VehicleSetupTest, WithoutWheelsItIsASlidingBox) {
    World w;
    w.staticBox("Wall", {0, 1, 15}, {10, 2, 1});
    int hooked = 0;
    Car c = w.car(CarBuild().at(Vector3{0, 0.46f, 0}).wheels(false).with([&](VehicleController& vc) {
        vc.collisionHook = [&](VehicleController&, const Collision& col) {
            if (col.gameObject().name() == "Wall") ++hooked;
        };
    }));
    w.seconds(0.5);
    EXPECT_EQ(c.vc->wheelCount(), 0);
    EXPECT_FALSE(c.vc->isGrounded());
    c.body->setVelocity({0, 0, 20});
    w.steps(1);
    EXPECT_GT(c.vc->speed, 50.0f);
    EXPECT_LE(c.vc->speed, 72.5f);
    w.seconds(2);
    EXPECT_EQ(hooked, 1);
}

// A disabled controller (a wreck) leaves the car on its wheels: it does not sink onto its
// body, and a push still rolls it on them before it stops.
TEST(VehicleSetupTest, DisabledControllerKeepsTheCarOnItsWheels) {
    World w;
    Car c = w.car();
    w.seconds(2);
    const float rest = height(c);
    c.vc->setEnabled(false);
    w.seconds(3);
    EXPECT_NEAR(height(c), rest, 0.02f);
    c.body->setVelocity({0, 0, 5});
    w.seconds(0.5);
    EXPECT_GT(c.vc->speed, 5.0f) << "readings go on";
    ASSERT_TRUE(w.stepUntil(10, [&] { return c.vc->speed < 0.1f; }));
    EXPECT_NEAR(height(c), rest, 0.02f);
    EXPECT_GT(height(c) - kBodyHalfHeight, 0.3f);
    for (WheelCollider* wc : c.wheels) EXPECT_TRUE(wc->isGrounded);
}

// Removing the car, its Rigidbody alone, or the whole runtime with cars in it leaves nothing
// dangling in the physics world (run under the sanitizer build to see it).
TEST(VehicleSetupTest, CleansUpWhicheverGoesFirst) {
    {
        World w;
        Car a = w.car();
        Car b = w.car(CarBuild().at(Vector3{10, 1, 0}));
        w.seconds(0.5);
        destroy(*a.root);
        w.seconds(0.5);
        w.rt.destroy(*b.body); // the controller stays, without its body
        b.vc->gasInput = 1;
        w.seconds(0.5);
        EXPECT_EQ(b.vc->rigidbody(), nullptr);
        Car d = w.car(CarBuild().at(Vector3{-10, 1, 0}));
        d.vc->gasInput = 1;
        w.seconds(1);
        EXPECT_GT(d.vc->speed, 5.0f) << "a new car drives among the remains";
    }
    {
        World w;
        Car a = w.car();
        a.vc->gasInput = 1;
        w.seconds(0.5);
        a.root->setActive(false);
        w.seconds(0.5);
        a.root->setActive(true);
        w.seconds(1);
        EXPECT_GT(a.vc->speed, 5.0f) << "back in the world, driving";
    } // the runtime goes with a car in it
}

// ---------------------------------------------------------------- readings and visuals

// The wheel models follow their wheels: at the wheel's centre, spinning forward as the car
// rolls, turned with the steering; rpm and pitch rise with speed.
TEST(VehicleReadingsTest, WheelModelsFollowAndReadingsRise) {
    World w;
    std::vector<GameObject*> models;
    Car c = w.car(CarBuild().build([&](GameObject& root) {
        auto* vc = root.getComponent<VehicleController>();
        vc->poseModelsUndrawn = true; // nothing draws here
        for (auto* field : {&vc->FrontLeftWheelCollider, &vc->FrontRightWheelCollider, &vc->RearLeftWheelCollider,
                            &vc->RearRightWheelCollider}) {
            WheelCollider& wc = **field;
            GameObject& m = Runtime::get().createObject("Model", &wc.transform());
            wc.wheelModel = &m;
            models.push_back(&m);
        }
    }));
    w.seconds(2);
    const Transform& root = c.root->transform();
    for (int i = 0; i < 4; ++i) {
        Vector3 local = root.inverseTransformPoint(models[static_cast<size_t>(i)]->transform().position());
        EXPECT_NEAR(local.y, kWheelY - (c.wheels[0]->suspensionDistance - 9.81f / 120.0f), 0.03f) << "wheel " << i;
        EXPECT_NEAR(std::fabs(local.x), kWheelX, 1e-3f);
    }
    EXPECT_TRUE(c.vc->isGrounded()) << "between steps too, after the models moved";
    const float idlePitch = c.vc->engineSoundPitch();
    EXPECT_NEAR(idlePitch, c.vc->minEngineSoundPitch, 0.02f);

    c.vc->gasInput = 1;
    w.seconds(1);
    w.rt.runFrames(1);
    const float rpm = c.wheels[2]->rpm;
    const float v = c.vc->forwardSpeed();
    EXPECT_NEAR(rpm, v / c.wheels[2]->radius * 60 / (2 * Mathf::PI), 0.1f * rpm) << "rolling without slip";
    EXPECT_GT(c.vc->engineSoundPitch(), idlePitch);
    EXPECT_LE(c.vc->engineSoundPitch(), c.vc->maxEngineSoundPitch);
    // Rolling forward the top of the wheel moves forward: the model's up tilts toward +Z.
    Vector3 a = root.inverseTransformDirection(models[2]->transform().up());
    w.rt.runFrames(1);
    Vector3 b = root.inverseTransformDirection(models[2]->transform().up());
    EXPECT_GT(Vector3::cross(a, b).x, 0.0f) << "spins about +X";

    c.vc->steerInput = 1;
    w.rt.runFrames(2);
    // Steered right the axle turns with it: the model's +X swings toward -Z.
    Vector3 f = root.inverseTransformDirection(models[0]->transform().right());
    EXPECT_LT(f.z, -0.05f) << "front model turned right";
    Vector3 r = root.inverseTransformDirection(models[2]->transform().right());
    EXPECT_NEAR(r.z, 0.0f, 1e-3f) << "rear model does not steer";
}

// ---------------------------------------------------------------- damage

// Into a wall at 40 km/h with damage on: the body mesh dents where the contacts were, inward
// and no deeper than maxDeform however often it is hit; far vertices, the wheel models and
// other users of a shared mesh keep their shape. Without damage nothing dents.
TEST(VehicleDamageTest, DentsTheBodyMeshNearTheContactsCapped) {
    struct Case {
        const char* name;
        bool useDamage;
        int hookRepeats; // 0: the package's own handling
        bool dents;
    };
    for (const Case& tc : {Case{"no damage", false, 0, false}, Case{"own handling", true, 0, true},
                           Case{"hook denting 30 times", false, 30, true}}) {
        SCOPED_TRACE(tc.name);
        // Vertices on the front and rear faces of the 1.8 x 0.9 x 4.2 body, every 0.15 m.
        auto body = std::make_shared<Mesh>();
        for (float z : {2.1f, -2.1f})
            for (float x = -0.9f; x <= 0.901f; x += 0.15f)
                for (float y = -0.45f; y <= 0.451f; y += 0.15f) body->vertices.push_back({x, y, z});
        const std::vector<Vector3> original = body->vertices;
        auto wheelMesh = std::make_shared<Mesh>();
        wheelMesh->vertices = {{0, 0, 0.4f}, {0, 0.4f, 0}, {0, 0, -0.4f}};

        World w;
        w.staticBox("Wall", {0, 1.5f, 20}, {10, 3, 1});
        GameObject& elsewhere = w.staticBox("SameMeshElsewhere", {50, 1, 50}, {1, 1, 1});
        w.rt.build([&] { elsewhere.addComponent<MeshFilter>().mesh = body; });
        std::vector<Vector3> contactsLocal; // in the car's axes when hit
        Car c =
            w.car(CarBuild()
                      .with([&](VehicleController& vc) {
                          vc.useDamage = tc.useDamage;
                          if (tc.hookRepeats > 0)
                              vc.collisionHook = [n = tc.hookRepeats](VehicleController& self, const Collision& col) {
                                  for (int i = 0; i < n; ++i) self.deformBy(col);
                              };
                      })
                      .build([&](GameObject& root) {
                          root.addComponent<MeshFilter>().mesh = body;
                          auto* vc = root.getComponent<VehicleController>();
                          GameObject& model =
                              Runtime::get().createObject("Model", &vc->FrontLeftWheelCollider->transform());
                          model.addComponent<MeshFilter>().mesh = wheelMesh;
                          vc->FrontLeftWheelCollider->wheelModel = &model;
                      }));
        w.rt.build([&] { c.root->addComponent<ContactWatch>().out = &contactsLocal; });
        w.seconds(1);
        ASSERT_TRUE(w.stepUntil(10, [&] {
            c.vc->gasInput = c.vc->speed < 40 ? 1.0f : 0.0f;
            return !contactsLocal.empty();
        }));
        c.vc->gasInput = 0;
        w.seconds(0.5);

        const std::shared_ptr<Mesh>& now = c.root->getComponent<MeshFilter>()->mesh;
        EXPECT_EQ(elsewhere.getComponent<MeshFilter>()->mesh->vertices, original) << "the shared mesh elsewhere";
        EXPECT_EQ(wheelMesh->vertices, (std::vector<Vector3>{{0, 0, 0.4f}, {0, 0.4f, 0}, {0, 0, -0.4f}}));
        ASSERT_EQ(now->vertices.size(), original.size());
        if (!tc.dents) {
            EXPECT_EQ(now->vertices, original);
            EXPECT_EQ(now.get(), body.get());
            continue;
        }
        EXPECT_NE(now.get(), body.get()) << "cloned before the first dent";
        EXPECT_GT(now->version(), body->version());
        int dented = 0;
        float deepest = 0;
        for (size_t k = 0; k < original.size(); ++k) {
            float nearest = 1e9f;
            for (const Vector3& p : contactsLocal) nearest = std::min(nearest, Vector3::distance(p, original[k]));
            const Vector3 moved = now->vertices[k] - original[k];
            if (nearest > c.vc->deformRadius + 0.05f) {
                EXPECT_EQ(moved.magnitude(), 0.0f) << "far vertex " << k;
            } else if (nearest < 0.5f * c.vc->deformRadius) {
                EXPECT_LT(moved.z, -0.005f) << "pushed back from the front, vertex " << k;
                ++dented;
            }
            EXPECT_LE(moved.magnitude(), c.vc->maxDeform + 1e-4f);
            deepest = std::max(deepest, moved.magnitude());
        }
        EXPECT_GT(dented, 0);
        if (tc.hookRepeats > 1) {
            EXPECT_NEAR(deepest, c.vc->maxDeform, 1e-4f) << "hits pile up to the cap";
        } else {
            EXPECT_LT(deepest, c.vc->maxDeform) << "one hit at 40 km/h stays below the cap";
        }
    }
}

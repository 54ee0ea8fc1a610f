// The follow camera wears the camera shake on top of its placed pose, and a rocket passing the
// player shakes it.
#include <gtest/gtest.h>

#include <vector>

#include "engine/core/Engine.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/CameraShake.h"
#include "engine/vehicle/FollowCamera.h"
#include "game/state/Tags.h"
#include "game/vehicles/HealthScript.h"
#include "game/weapons/rocketController.h"

using namespace engine;

namespace {

// Compares a follow camera that has a CameraShake with one that has none over the same drive, and
// checks that a rocket's trigger starts the shake for the player but not for an enemy. Rig builds
// the scene, follow() drives it and samples two poses, and the first test compares the samples.
// Time advances in fixed steps of this many seconds, so both runs see the same motion.
constexpr float kStep = 0.02f;

// Member order matters: world is initialised by calling into rt, so rt has to be declared first.
struct Rig {
    Runtime rt;
    PhysicsWorld& world = rt.addSystem<PhysicsWorld>();
    GameObject* target = nullptr;
    FollowCamera* camera = nullptr;
    CameraShake* shake = nullptr;
    explicit Rig(bool withShake) {
        rt.setFrameDelta(kStep);
        rt.build([&] {
            target = &GameObject::create("Car");
            GameObject& cam = GameObject::create("Camera");
            camera = &cam.addComponent<FollowCamera>();
            camera->target = target;
            if (withShake) shake = &cam.addComponent<CameraShake>();
        });
    }
    // Moves the car before each frame so the camera always follows a fresh position. A step of
    // (0.1, 0, 0.2) is about 0.22 m in 0.02 s, roughly 11 m/s.
    void drive(int frames) {
        for (int i = 0; i < frames; ++i) {
            target->transform().setPosition(target->transform().position() + Vector3{0.1f, 0, 0.2f});
            rt.runFrames(1);
        }
    }
};

struct Pose {
    Vector3 position;
    Quaternion rotation;
    bool shaking = false;
};

// The camera's pose 10 frames into a shake begun after 20 frames of driving, and 60 frames later.
std::vector<Pose> follow(bool withShake) {
    Rig rig(withShake);
    rig.drive(20);
    if (withShake) {
        EXPECT_TRUE(rig.shake->ShakeOnce(1, 3, 0.1f, 0.5f, {0.3f, 0.3f, 0.3f}, {1, 1, 1}));
    }
    std::vector<Pose> out;
    // The counts add up: the poses are taken 10 and 70 frames after the shake began, that is at
    // 0.2 s and 1.4 s.
    for (int frames : {10, 60}) {
        rig.drive(frames);
        const Transform& t = rig.camera->transform();
        // Without a shake component the pointer is null and the flag is simply false.
        out.push_back({t.position(), t.rotation(), rig.shake && rig.shake->shaking()});
    }
    return out;
}

TEST(FollowCameraShakeTest, AShakeMovesTheCameraAndLeavesItsFollowingAsItWas) {
    const std::vector<Pose> a = follow(false);
    const std::vector<Pose> b = follow(true);
    // Metres and degrees are added on purpose: a change in either place or direction is enough to
    // pass.
    EXPECT_GT(Vector3::distance(a[0].position, b[0].position) + Quaternion::angle(a[0].rotation, b[0].rotation), 1e-3f)
        << "the shake did not reach the camera";
    // Once it has faded the two cameras sit alike: the easing never saw the shake.
    EXPECT_FALSE(b[1].shaking);
    EXPECT_LT(Vector3::distance(a[1].position, b[1].position), 1e-4f);
    EXPECT_LT(Quaternion::angle(a[1].rotation, b[1].rotation), 1e-2f);
}

TEST(FollowCameraShakeTest, ARocketPassingThePlayerShakesTheCamera) {
    Runtime rt;
    rt.addSystem<PhysicsWorld>();
    rt.setFrameDelta(kStep);
    CameraShake* shake = nullptr;
    rocketController* rocket = nullptr;
    BoxCollider* player = nullptr;
    BoxCollider* enemy = nullptr;
    rt.build([&] {
        shake = &GameObject::create("Camera").addComponent<CameraShake>();
        GameObject& p = GameObject::create("PlayerCar");
        p.setTag(Tags::Player);
        p.addComponent<HealthScript>();
        player = &p.addComponent<BoxCollider>();
        GameObject& e = GameObject::create("EnemyCar");
        e.setTag(Tags::Enemy);
        e.addComponent<HealthScript>();
        enemy = &e.addComponent<BoxCollider>();
        GameObject& r = GameObject::create("Rocket");
        r.transform().setPosition({0, 0, 50});
        rocket = &r.addComponent<rocketController>();
    });
    // The trigger is called directly and no frame runs, so distance and physics play no part. The
    // enemy goes first because a shake started by the player would still be on and hide a wrong
    // one.
    rocket->onTriggerEnter(*enemy);
    EXPECT_FALSE(shake->shaking()) << "an opponent's near miss shook the player's camera";
    rocket->onTriggerEnter(*player);
    EXPECT_TRUE(shake->shaking());
    EXPECT_FLOAT_EQ(player->gameObject().getComponent<HealthScript>()->currentHealth, 95);
}

} // namespace

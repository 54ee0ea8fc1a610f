// The follow and orbit cameras against a moving target, walls and inputs.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/core/Engine.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/vehicle/FollowCamera.h"
#include "engine/vehicle/OrbitCamera.h"

using namespace engine;

namespace {

// The layers must differ: one row of the wall test puts the wall on the target's own layer, and
// another masks out the wall layer alone.
constexpr int kCarLayer = 8;
constexpr int kWallLayer = 3;

// World shared by the tests below. The frame step is fixed at 1/60 s, so frame counts stand for
// times: 60 frames are one second.
struct Scene {
    Runtime rt;
    Scene() {
        rt.addSystem<PhysicsWorld>();
        rt.setFrameDelta(1.0f / 60.0f);
    }
    // A car-sized box on the car layer, so an unmasked cast from its pivot would hit it.
    GameObject& car(float heading) {
        GameObject& t = GameObject::create("Car");
        t.setLayer(kCarLayer);
        t.transform().setPositionAndRotation({0, 0.5f, 0}, Quaternion::euler(0, heading, 0));
        t.addComponent<BoxCollider>().setSize({2, 1.5f, 4.5f});
        return t;
    }
    // The camera keeps its default distance and height, which the tests read back from it, so
    // retuning those defaults need not change most expectations.
    FollowCamera& follow(GameObject& target) {
        GameObject& c = GameObject::create("Camera");
        auto& f = c.addComponent<FollowCamera>();
        f.target = &target;
        f.alwaysClear = true; // nothing draws here
        return f;
    }
    // The box is never turned and is thin along z, so it blocks a camera behind a car at heading
    // 0. Centred at z = -3 with a depth of 0.5, it has its near face at -2.75, the number the
    // tests compare with.
    GameObject& wall(const Vector3& at, int layer = kWallLayer) {
        GameObject& w = GameObject::create("Wall");
        w.setLayer(layer);
        w.transform().setPosition(at);
        w.addComponent<BoxCollider>().setSize({20, 10, 0.5f});
        return w;
    }
};

// Takes a copy, so the caller's vector keeps its height.
Vector3 flat(Vector3 v) {
    v.y = 0;
    return v;
}

TEST(FollowCameraTest, SettlesBehindAndAboveAMovingTargetLookingAtIt) {
    for (float heading : {0.0f, 90.0f, -135.0f}) {
        SCOPED_TRACE(testing::Message() << "heading " << heading);
        Scene s;
        GameObject& car = s.car(heading);
        FollowCamera& cam = s.follow(car);
        const Vector3 fwd = car.transform().forward();
        // Drive 20 m at 10 m/s, then stop.
        for (int i = 0; i < 120; ++i) {
            // Move the car before running the frame, so the camera follows this frame's position.
            car.transform().translate(fwd * (10.0f / 60.0f));
            s.rt.runFrames(1);
            Vector3 rel = cam.transform().position() - car.transform().position();
            ASSERT_LT(Vector3::dot(rel, fwd), -3.0f) << "frame " << i; // always behind while moving
        }
        s.rt.runFrames(120);
        Vector3 rel = cam.transform().position() - car.transform().position();
        // The distance along the heading and the horizontal distance must both match, which leaves
        // little room for the camera to sit off to one side.
        EXPECT_NEAR(Vector3::dot(rel, fwd), -cam.distance, 0.05f);
        EXPECT_NEAR(rel.y, cam.height, 0.05f);
        EXPECT_NEAR(flat(rel).magnitude(), cam.distance, 0.05f);
        Vector3 toPivot = (cam.pivot() - cam.transform().position()).normalized();
        // A dot product of 0.999 allows about 2.6 degrees of aim error.
        EXPECT_GT(Vector3::dot(cam.transform().forward(), toPivot), 0.999f);
    }
}

TEST(FollowCameraTest, AWallBetweenTargetAndCameraPullsTheCameraInFrontOfIt) {
    struct Case {
        const char* name;
        bool wall;
        int wallLayer;
        LayerMask mask;
        bool pulledIn;
    };
    // Only the second row may pull the camera in. The last two keep the same wall in the way but
    // make the cast pass through it, by the target's layer or by the mask.
    const Case cases[] = {
        {"nothing behind", false, kWallLayer, kAllLayers, false},
        {"wall 3 m behind", true, kWallLayer, kAllLayers, true},
        {"a target without a body: its layer is left out", true, kCarLayer, kAllLayers, false},
        {"wall on a layer the mask leaves out", true, kWallLayer, ~layerBit(kWallLayer), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Scene s;
        GameObject& car = s.car(0);
        if (c.wall) s.wall({0, 0.5f, -3.0f}, c.wallLayer);
        FollowCamera& cam = s.follow(car);
        cam.obstacleLayers = c.mask;
        // Two frames leave no time to ease in, so the camera has to start at its place.
        s.rt.runFrames(2);
        const float z = cam.transform().position().z;
        if (c.pulledIn) {
            EXPECT_GT(z, -2.75f + cam.clearance() - 0.01f); // the lens kept off the wall's face
            EXPECT_LT(z, 0.0f);                             // still behind the car
        } else {
            EXPECT_NEAR(z, -cam.distance, 0.01f);
        }
    }
}

TEST(FollowCameraTest, AWallThatAppearsBehindASettledCameraPullsItInAtOnce) {
    Scene s;
    GameObject& car = s.car(0);
    FollowCamera& cam = s.follow(car);
    s.rt.runFrames(30);
    // Make sure the camera is at full distance first, or the wall would not land between it and
    // the car.
    ASSERT_NEAR(cam.transform().position().z, -cam.distance, 0.01f);
    s.wall({0, 0.5f, -3.0f});
    s.rt.runFrames(2);
    EXPECT_GT(cam.transform().position().z, -2.75f);
    // One more second catches a camera that drifts back through the wall after the first pull.
    s.rt.runFrames(60); // and it stays in front while the wall is there
    EXPECT_GT(cam.transform().position().z, -2.75f);
}

TEST(FollowCameraTest, LookBackPlacesTheCameraInFrontLookingBack) {
    for (float heading : {0.0f, 90.0f}) {
        SCOPED_TRACE(testing::Message() << "heading " << heading);
        Scene s;
        GameObject& car = s.car(heading);
        FollowCamera& cam = s.follow(car);
        s.rt.runFrames(10);
        cam.lookBack = true;
        s.rt.runFrames(180);
        const Vector3 fwd = car.transform().forward();
        Vector3 rel = cam.transform().position() - car.transform().position();
        EXPECT_NEAR(Vector3::dot(rel, fwd), cam.distance, 0.05f);
        // The bound is loose because the camera also tilts down towards the car, so its view is
        // not exactly opposite to the heading.
        EXPECT_LT(Vector3::dot(cam.transform().forward(), fwd), -0.9f);
    }
}

TEST(OrbitCameraTest, KeepsItsDistanceWhileTurningByInputAndByItself) {
    Scene s;
    GameObject& car = s.car(0);
    GameObject& c = GameObject::create("GarageCamera");
    auto& orbit = c.addComponent<OrbitCamera>();
    orbit.target = &car;
    // The idle step below lasts 150 frames, or 2.5 s, well past this delay.
    orbit.autoRotateDelay = 1;
    struct Step {
        float yawIn, pitchIn;
        int frames;
    };
    // Turn right, tilt past the top limit, let go (auto-rotation starts after the delay).
    const Step steps[] = {{1, 0, 30}, {0, 1, 60}, {0, 0, 150}, {-1, -1, 20}};
    float lastYaw = orbit.yaw;
    for (const Step& st : steps) {
        orbit.yawInput = st.yawIn;
        orbit.pitchInput = st.pitchIn;
        for (int i = 0; i < st.frames; ++i) {
            s.rt.runFrames(1);
            // Checked on every frame, so a slip in the middle of a turn or at the pitch limit
            // fails too, not just a wrong end position.
            ASSERT_NEAR(Vector3::distance(c.transform().position(), orbit.pivot()), orbit.distance, 1e-3f);
            ASSERT_GE(orbit.pitch, orbit.minPitch);
            ASSERT_LE(orbit.pitch, orbit.maxPitch);
            Vector3 toPivot = (orbit.pivot() - c.transform().position()).normalized();
            ASSERT_GT(Vector3::dot(c.transform().forward(), toPivot), 0.999f);
        }
        if (st.yawIn == 0 && st.pitchIn == 0) {
            EXPECT_GT(orbit.yaw, lastYaw); // turned by itself
        }
        // Refreshed after each step, so the idle step is compared with the yaw at the moment the
        // input was let go.
        lastYaw = orbit.yaw;
    }
}

} // namespace

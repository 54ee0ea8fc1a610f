// The follow camera in the places where it used to see through things: backed against a
// wall, looking back at a wall, a team-mate parked where it wants to be, under a ceiling or
// a ramp. Whatever the place, the lens is clear of every collider and nothing stands between
// the pivot and the lens.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/Camera.h"
#include "engine/vehicle/FollowCamera.h"
#include "support/PhysicsScene.h"

using namespace engine;

namespace {

constexpr int kCarLayer = 8;
constexpr float kRideY = 1.0f; // the car's origin over the ground
constexpr float kCarLength = 4.4f;

// A car as the game builds one: a chassis on a body with the cabin on a child, on the car
// layer. A tall cabin makes a van, whose roof is where a car's camera wants to be.
GameObject& car(const std::string& name, const Vector3& at, float heading, float cabinHeight = 0.63f) {
    GameObject& root = GameObject::create(name);
    root.setLayer(kCarLayer);
    root.transform().setPositionAndRotation(at, Quaternion::euler(0, heading, 0));
    root.addComponent<Rigidbody>().setKinematic(true);
    root.addComponent<BoxCollider>().setSize({2, 0.77f, kCarLength});
    GameObject& cabin = GameObject::create("Cabin", &root.transform());
    cabin.setLayer(kCarLayer);
    cabin.transform().setLocalPosition({0, 0.385f + cabinHeight * 0.5f, -0.2f});
    cabin.addComponent<BoxCollider>().setSize({1.7f, cabinHeight, 2.2f});
    return root;
}

bool ownedBy(const Collider* c, const GameObject& root) {
    for (const Transform* t = &c->transform(); t; t = t->parent())
        if (&t->gameObject() == &root) return true;
    return false;
}

// Colliders the segment a→b passes through, the target's own left out (the pivot is inside it).
std::vector<std::string> crossed(const Vector3& a, const Vector3& b, const GameObject& own) {
    std::vector<std::string> names;
    const Vector3 d = b - a;
    const float len = d.magnitude();
    if (len < 1e-4f) return names;
    std::vector<RaycastHit> hits;
    for (int dir = 0; dir < 2; ++dir) { // both ways: a ray starting inside a box does not see it
        const Vector3 from = dir ? b : a;
        PhysicsWorld::get().raycastAll(from, dir ? -d : d, len, hits, kAllLayers, QueryTriggers::Ignore);
        for (const RaycastHit& h : hits)
            if (!ownedBy(h.collider, own)) names.push_back(h.gameObject->name());
    }
    return names;
}

std::vector<std::string> touching(const Vector3& at, float radius) {
    std::vector<Collider*> found;
    PhysicsWorld::get().overlapSphere(at, radius, found, kAllLayers, QueryTriggers::Ignore);
    std::vector<std::string> names;
    for (const Collider* c : found) names.push_back(c->gameObject().name());
    return names;
}

struct Case {
    const char* name;
    bool lookBack;
    float reverseFrom; // > 0: the car backs up from this far ahead to its place, at 5 m/s
    void (*build)();
    float minFromPivot; // the view keeps at least this much room (not glued to the roof)
    float wallFace;     // != 0: the camera stays on the car's side of a wall whose face is at this z
};

void openGround() {}
void wallBehind() { // the rear bumper 0.3 m from an arena wall
    support::box("Wall", {0, 1.5f, -kCarLength * 0.5f - 0.3f - 0.25f}, {30, 3, 0.5f});
}
void wallAhead() { support::box("Wall", {0, 1.5f, kCarLength * 0.5f + 0.3f + 0.25f}, {30, 3, 0.5f}); }
void fenceBehind() { // a tall fence: there is no looking over it
    support::box("Fence", {0, 6, -kCarLength * 0.5f - 0.3f - 0.1f}, {30, 12, 0.2f});
}
constexpr float kVanCabin = 2.4f;
void mateBehind() { car("TeamMate", {0, kRideY, -6.0f}, 0, kVanCabin); }
void mateAlongsideBehind() { car("TeamMate", {1.2f, kRideY, -5.0f}, 10, kVanCabin); }
void lowCeiling() { // a covered lane: the roof 1.6 m over the car's roof
    support::box("Ceiling", {0, 3.85f, 0}, {12, 0.5f, 40});
}
void rampBehind() { // the foot of a ramp right behind the car, rising away from it
    GameObject& ramp = support::box("Ramp", {0, 0.8f, -8.5f}, {8, 1, 10});
    ramp.transform().setRotation(Quaternion::euler(-20, 0, 0));
}

TEST(FollowCameraWallsTest, TheLensIsNeverInsideAColliderNorIsAnythingBetweenItAndThePivot) {
    constexpr float kBehind = -kCarLength * 0.5f - 0.3f, kAhead = kCarLength * 0.5f + 0.3f;
    const Case cases[] = {
        {"open ground", false, 0, openGround, 5.5f, 0},
        {"standing against a wall", false, 0, wallBehind, 1.5f, kBehind},
        {"reversing into a wall", false, 6, wallBehind, 1.5f, kBehind},
        {"reversing into a tall fence", false, 6, fenceBehind, 1.0f, kBehind},
        {"looking back against a wall", true, 0, wallAhead, 1.5f, kAhead},
        {"team-mate parked where the camera wants to be", false, 0, mateBehind, 2.0f, 0},
        {"team-mate close behind, askew", false, 0, mateAlongsideBehind, 2.0f, 0},
        {"under a low ceiling", false, 0, lowCeiling, 2.0f, 0},
        {"at the foot of a ramp", false, 0, rampBehind, 2.0f, 0},
    };
    // One case's first failure ends that case only.
    auto run = [](const Case& c) {
        support::PhysicsScene s;
        support::box("Ground", {0, -0.5f, 0}, {200, 1, 200});
        c.build();
        GameObject& player = car("Player", {0, kRideY, c.reverseFrom}, 0);
        GameObject& camObj = GameObject::create("Camera");
        camObj.addComponent<Camera>();
        auto& cam = camObj.addComponent<FollowCamera>();
        cam.target = &player;
        cam.alwaysClear = true; // nothing draws here
        cam.lookBack = c.lookBack;
        // The near plane's corners must stay out of every surface, not only its centre.
        const float lens = cam.clearance() * 0.95f;
        ASSERT_GT(lens, 0.3f);
        for (int frame = 0; frame < 150; ++frame) {
            if (c.reverseFrom > 0) {
                Vector3 p = player.transform().position();
                p.z = std::max(0.0f, p.z - 5 * 0.02f);
                player.transform().setPosition(p);
            }
            s.rt.runFrames(1);
            const Vector3 at = camObj.transform().position();
            ASSERT_EQ(touching(at, lens), std::vector<std::string>{})
                << "frame " << frame << " at " << at.x << ", " << at.y << ", " << at.z;
            ASSERT_EQ(crossed(cam.pivot(), at, player), std::vector<std::string>{}) << "frame " << frame;
            // Not over the wall's top to look back at the car from outside the arena.
            if (c.wallFace < 0) {
                ASSERT_GT(at.z, c.wallFace) << "frame " << frame;
            } else if (c.wallFace > 0) {
                ASSERT_LT(at.z, c.wallFace) << "frame " << frame;
            }
        }
        const Vector3 at = camObj.transform().position();
        EXPECT_GE(Vector3::distance(at, cam.pivot()), c.minFromPivot) << at.x << ", " << at.y << ", " << at.z;
        // Looking at the car, or past it down the view when pulled in.
        EXPECT_GT(Vector3::dot(camObj.transform().forward(), (cam.lookAt(at) - at).normalized()), 0.99f);
        EXPECT_GT(Vector3::dot(camObj.transform().forward(), (cam.pivot() - at).normalized()), 0.8f);
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        run(c);
    }
}

TEST(FollowCameraWallsTest, ItSnapsInFrontOfAMateThatDrivesInAndEasesBackOutWhenItLeaves) {
    support::PhysicsScene s;
    GameObject& player = car("Player", {0, kRideY, 0}, 0);
    GameObject& camObj = GameObject::create("Camera");
    auto& cam = camObj.addComponent<FollowCamera>();
    cam.target = &player;
    cam.alwaysClear = true; // nothing draws here
    s.rt.runFrames(30);
    const float free = Vector3::distance(camObj.transform().position(), cam.pivot());
    ASSERT_NEAR(free, Vector3::distance(cam.wantedPosition(), cam.pivot()), 0.05f);

    // A van cuts in right where the camera is: in front of it on the very next frame.
    GameObject& mate = car("TeamMate", {0, kRideY, -6.0f}, 90, kVanCabin);
    s.rt.runFrames(1);
    EXPECT_EQ(touching(camObj.transform().position(), cam.clearance() * 0.95f), std::vector<std::string>{});
    EXPECT_EQ(crossed(cam.pivot(), camObj.transform().position(), player), std::vector<std::string>{});

    // It drives off: the camera goes back out over several frames, not in one jump.
    s.rt.runFrames(30);
    mate.transform().setPosition({40, kRideY, -6.0f});
    std::vector<float> out;
    for (int i = 0; i < 120; ++i) {
        s.rt.runFrames(1);
        out.push_back(Vector3::distance(camObj.transform().position(), cam.pivot()));
    }
    EXPECT_LT(out[0], free - 0.5f);
    for (size_t i = 1; i < out.size(); ++i) {
        EXPECT_GE(out[i], out[i - 1] - 1e-3f) << "frame " << i; // never back in
        EXPECT_LT(out[i] - out[i - 1], 0.5f) << "frame " << i;  // no jump
    }
    EXPECT_NEAR(out.back(), free, 0.05f);
}

} // namespace

// The vehicles' visual models, made from data: for every vehicle of the garage and the VS
// teams, the meshes are the same every time, closed and wound outward where they are solids,
// with sound normals, their wheels where the wheel colliders hold them and the body clear of
// the turning tyres; and the lamps, paint wear and paint schemes that go with them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <span>
#include <tuple>
#include <string>
#include <utility>
#include <vector>

#include "content/SkinPaints.h"
#include "content/VehicleData.h"
#include "content/VehicleFactory.h"
#include "content/VehicleMeshBuilder.h"
#include "content/VehicleModel.h"
#include "engine/core/Engine.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/Material.h"
#include "engine/render/MeshBuilder.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/MeshPrimitives.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/SkinTexture.h"
#include "engine/vehicle/VehicleController.h"
#include "engine/vehicle/WheelCollider.h"
#include "game/vehicles/BrakeLights.h"
#include "game/vehicles/HealthScript.h"
#include "game/vehicles/PaintWear.h"
#include "support/CommandRun.h"
#include "support/ContentCopy.h"
#include "support/GameSceneTest.h"
#include "support/TempDir.h"

using namespace engine;

namespace {

std::vector<const VehicleData*> everyVehicle() {
    // Holds pointers into the catalogue that builtIn() returns by reference, not copies, so they
    // are good only as long as that catalogue is.
    std::vector<const VehicleData*> out;
    const VehicleData::Catalog& c = VehicleData::builtIn();
    for (const auto* list : {&c.garage, &c.vs})
        for (const VehicleData& d : *list) out.push_back(&d);
    return out;
}

// Directed edges between welded positions: a closed, consistently wound solid has each edge
// once each way (pieces that touch may share an edge, still as many times each way).
std::string windingFault(const Mesh& m) {
    // Vertices at one place may be stored several times, with different normals or texture
    // coordinates. Numbering the places instead of the vertices lets neighbouring faces share
    // their edges.
    std::map<std::tuple<long, long, long>, int> ids;
    auto id = [&](const Vector3& p) {
        // Positions are rounded to a ten-thousandth of a unit: 0.5 and 0.50001 both become 5000
        // and count as one point.
        auto key = std::make_tuple(std::lround(p.x * 1e4f), std::lround(p.y * 1e4f), std::lround(p.z * 1e4f));
        // emplace leaves an entry that is already there alone, so a known point gives back its
        // first number and a new one gets the next: 0, 1, 2 and so on.
        return ids.emplace(key, static_cast<int>(ids.size())).first->second;
    };
    std::map<std::pair<int, int>, int> edges;
    for (size_t t = 0; t + 2 < m.triangles.size(); t += 3) {
        int v[3];
        for (int k = 0; k < 3; ++k) v[k] = id(m.vertices[m.triangles[t + static_cast<size_t>(k)]]);
        // Enters the three edges in the triangle's own direction. When two corners are the same
        // point, as in (a, a, c), the edges a to c and c to a remain and cancel out, so a sliver
        // does not upset the balance.
        for (int k = 0; k < 3; ++k) {
            const int a = v[k], b = v[(k + 1) % 3];
            if (a == b) continue; // a sliver where a ring closes to a point
            ++edges[{a, b}];
        }
    }
    for (const auto& [e, n] : edges) {
        auto back = edges.find({e.second, e.first});
        // A missing return edge counts as zero. The rim of an open surface therefore reads 1
        // against 0, and an edge beside a flipped triangle reads 2 against 0, because both
        // neighbours then run along it the same way.
        const int m2 = back == edges.end() ? 0 : back->second;
        if (m2 != n) return "edge used " + std::to_string(n) + " times one way and " + std::to_string(m2) + " the other";
    }
    // An empty string means no fault. A mesh without triangles gets one too, but its signed volume
    // is 0 and fails the caller's check for more than 0.
    return "";
}

// Six times the enclosed volume: positive when the faces wind outward.
float signedVolume(const Mesh& m) {
    float v = 0;
    for (size_t t = 0; t + 2 < m.triangles.size(); t += 3) {
        const Vector3& a = m.vertices[m.triangles[t]];
        const Vector3& b = m.vertices[m.triangles[t + 1]];
        const Vector3& c = m.vertices[m.triangles[t + 2]];
        // Each term is six times the signed volume of the tetrahedron from the origin to the
        // triangle. On a closed surface the parts outside the solid cancel, so the origin may lie
        // anywhere: a 1 by 2 by 3 box sums to 36. An open surface gives a number that depends on
        // its position.
        v += Vector3::dot(a, Vector3::cross(b, c));
    }
    return v;
}

// The order matters: array sizes and index range are checked before anything is looked up by them.
// A failed ASSERT leaves this helper only, and the calling test carries on with its next check.
void expectSoundData(const Mesh& m, const std::string& what) {
    SCOPED_TRACE(what);
    ASSERT_FALSE(m.vertices.empty());
    ASSERT_EQ(m.normals.size(), m.vertices.size());
    // Texture coordinates are stored flat, two floats for each vertex.
    ASSERT_EQ(m.uvs.size(), m.vertices.size() * 2);
    ASSERT_EQ(m.triangles.size() % 3, 0u);
    for (uint32_t i : m.triangles) ASSERT_LT(i, m.vertices.size());
    for (size_t i = 0; i < m.vertices.size(); ++i) {
        const Vector3& p = m.vertices[i];
        ASSERT_TRUE(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z)) << "vertex " << i;
        const float n = m.normals[i].magnitude();
        ASSERT_TRUE(std::isfinite(n)) << "normal " << i;
        ASSERT_NEAR(n, 1.0f, 1e-3f) << "normal " << i;
    }
}

bool sameMesh(const Mesh& a, const Mesh& b) {
    // Arrays are compared in order, so the same shape with its vertices or triangles listed in
    // another sequence counts as different.
    return a.vertices == b.vertices && a.normals == b.normals && a.uvs == b.uvs && a.triangles == b.triangles;
}

class VehicleMeshTest : public support::GameSceneTest {};

TEST_F(VehicleMeshTest, EveryVehiclesMeshesAreTheSameEachTimeAndSoundSolids) {
    for (const VehicleData* d : everyVehicle()) {
        SCOPED_TRACE(d->name);
        // Calls build() twice instead of shared(), which hands out one common set and would be
        // compared with itself.
        const VehicleMeshBuilder::Meshes a = VehicleMeshBuilder::build(*d), b = VehicleMeshBuilder::build(*d);
        // Pointers to members let the loop below pick the same part out of both builds. A part
        // added to Meshes is checked only once it is listed here as well.
        const std::pair<const char*, std::shared_ptr<Mesh> VehicleMeshBuilder::Meshes::*> parts[] = {
            {"body", &VehicleMeshBuilder::Meshes::body},           {"glass", &VehicleMeshBuilder::Meshes::glass},
            {"headlights", &VehicleMeshBuilder::Meshes::headlights}, {"taillights", &VehicleMeshBuilder::Meshes::taillights},
            {"trim", &VehicleMeshBuilder::Meshes::trim},           {"wheel", &VehicleMeshBuilder::Meshes::wheel},
            {"shell", &VehicleMeshBuilder::Meshes::shell}};
        for (const auto& [name, field] : parts) {
            const Mesh& m = *(a.*field);
            EXPECT_TRUE(sameMesh(m, *(b.*field))) << name << " differs between two builds";
            expectSoundData(m, name);
            // Drawn with their back faces skipped: the loose panes are never drawn alone.
            EXPECT_EQ(m.solid, std::string(name) != "glass") << name;
            // The shell is flagged solid like the other parts, but its panes have open rims whose
            // edges run one way only, so the edge and volume checks do not apply to it.
            if (std::string(name) == "glass" || std::string(name) == "shell") continue; // panes, not a solid
            EXPECT_EQ(windingFault(m), "") << name;
            EXPECT_GT(signedVolume(m), 0) << name << " is wound inward";
        }
    }
}

TEST_F(VehicleMeshTest, WindowsFaceOutOfTheCabin) {
    for (const VehicleData* d : everyVehicle()) {
        SCOPED_TRACE(d->name);
        const VehicleMeshBuilder::Meshes m = VehicleMeshBuilder::build(*d);
        // Six triangles of three indices each, 18 in all, are what three four-cornered panes need.
        ASSERT_GE(m.glass->triangles.size(), 6u * 3) << "windscreen, rear window and side windows";
        // A pane faces out when its normal points away from the middle of all the glass: a vertex
        // to the right of the centre needs a normal leaning right.
        const Bounds& b = m.glass->bounds();
        for (size_t i = 0; i < m.glass->vertices.size(); ++i)
            EXPECT_GT(Vector3::dot(m.glass->normals[i], m.glass->vertices[i] - b.center), 0) << "vertex " << i;
    }
}

// The match car as the game builds it: the collider sizes are the data's, so the visual body
// has to stay around them and clear of the wheels the colliders hold.
TEST_F(VehicleMeshTest, WheelsSitWhereTheCollidersAreAndTheBodyClearsThem) {
    for (const VehicleData* d : everyVehicle()) {
        SCOPED_TRACE(d->name);
        Runtime rt;
        GameObject* car = nullptr;
        // The car is built but no frame is run, so the wheel models still stand where the prefab
        // put them, as the check against the mount below requires.
        rt.build([&] { car = &instantiate(VehicleFactory::prefab(*d, VehicleFactory::Driver::AI)); });
        const VehicleMeshBuilder::Meshes& m = VehicleMeshBuilder::shared(*d);
        // The index is used for both lists below, so the colliders must come out of the hierarchy
        // in the same order as wheelCentres.
        std::vector<WheelCollider*> wheels = car->getComponentsInChildren<WheelCollider>(true);
        ASSERT_EQ(wheels.size(), 4u);
        for (int i = 0; i < 4; ++i) {
            const WheelCollider& wc = *wheels[static_cast<size_t>(i)];
            const Vector3 mount = wc.transform().localPosition();
            const Vector3 hub = m.wheelCentres[static_cast<size_t>(i)];
            EXPECT_NEAR(hub.x, mount.x, 1e-5f);
            EXPECT_NEAR(hub.z, mount.z, 1e-5f);
            // The wheel hangs below its mount by the travel at rest: with a mount at 0.5 and a
            // travel of 0.1 the hub belongs at 0.4.
            EXPECT_NEAR(hub.y, mount.y - VehicleFactory::restingTravel(*d), 1e-5f);
            ASSERT_TRUE(wc.wheelModel);
            EXPECT_EQ(wc.wheelModel->transform().localPosition(), mount) << "the model starts on its collider";
            const auto* mf = wc.wheelModel->getComponent<MeshFilter>();
            ASSERT_TRUE(mf && mf->mesh);
            // Extents are half the size of the bounds, so the vertical one is the tyre's radius,
            // not its diameter.
            EXPECT_NEAR(mf->mesh->bounds().extents.y, d->wheelRadius, 0.01f) << "the tyre is the collider's size";
            // Nothing of the body inside the tyre's sweep, with the suspension at rest.
            for (const Vector3& v : m.shell->vertices) {
                // The tyre is taken as a cylinder along x, 0.15 to either side of the hub. With a
                // radius of 0.4, a vertex 0.3 above and 0.2 behind the hub gives 0.13, less than
                // 0.16, and is inside. Squares are compared, so no root is needed.
                const float dy = v.y - hub.y, dz = v.z - hub.z;
                if (std::fabs(v.x - hub.x) < 0.15f && dy * dy + dz * dz < d->wheelRadius * d->wheelRadius) {
                    ADD_FAILURE() << "body vertex in the tyre of wheel " << i << " at " << v.x << ", " << v.y << ", " << v.z;
                    // One report for each wheel is enough; the other vertices of the same overlap
                    // would only repeat it.
                    break;
                }
            }
        }
        // Within the colliders, give or take the sills below the chassis box and what
        // stands out (bumpers, wheels, stacks).
        Vector3 lo{1e9f, 1e9f, 1e9f}, hi{-1e9f, -1e9f, -1e9f};
        // Merges the solid boxes into one. lo and hi start inside out, so the first box replaces
        // both; a box at height 0.5 and 0.6 tall then spans 0.2 to 0.8. Triggers are skipped
        // because they do not block anything.
        for (BoxCollider* c : car->getComponentsInChildren<BoxCollider>(true)) {
            if (c->isTrigger()) continue;
            const Vector3 at = c->transform().localPosition(), h = c->size() * 0.5f;
            lo = {std::min(lo.x, at.x - h.x), std::min(lo.y, at.y - h.y), std::min(lo.z, at.z - h.z)};
            hi = {std::max(hi.x, at.x + h.x), std::max(hi.y, at.y + h.y), std::max(hi.z, at.z + h.z)};
        }
        const Bounds& b = m.shell->bounds();
        EXPECT_GT(b.min().x, lo.x - 0.15f);
        EXPECT_LT(b.max().x, hi.x + 0.15f);
        EXPECT_GT(b.min().z, lo.z - 0.12f);
        EXPECT_LT(b.max().z, hi.z + 0.12f);
        EXPECT_LT(b.max().y, hi.y + 0.35f);
        // Hub height less the wheel radius is the lowest point of the tyre and so the ground line:
        // a hub at 0.1 with a radius of 0.4 puts it at -0.3.
        EXPECT_GT(b.min().y, m.wheelCentres[0].y - d->wheelRadius) << "the sill stays off the ground";
    }
}

// Cars of one kind are built from one shared body; the denting component gives each car its
// own copy before it can edit one, so a dent on one car never shows on another.
TEST_F(VehicleMeshTest, ADentedCarNeverEditsTheSharedBody) {
    const VehicleData& d = VehicleData::builtIn().garage[3];
    Runtime rt;
    rt.addSystem<PhysicsWorld>();
    GameObject *a = nullptr, *b = nullptr;
    rt.build([&] {
        a = &instantiate(VehicleFactory::prefab(d, VehicleFactory::Driver::AI));
        b = &instantiate(VehicleFactory::prefab(d, VehicleFactory::Driver::AI));
        // Ten units apart, the two cars cannot touch, so no collision changes either body before
        // the comparison.
        b->transform().setPosition({10, 0, 0});
    });
    // The private copies are made by a component at run time, so a frame has to pass before the
    // meshes are fetched.
    rt.runFrames(1);
    auto* shellA = a->transform().find("Intact/Chassis")->gameObject().getComponent<MeshFilter>();
    auto* shellB = b->transform().find("Intact/Chassis")->gameObject().getComponent<MeshFilter>();
    const std::shared_ptr<Mesh> shared = VehicleMeshBuilder::shared(d).shell;
    // These two compare pointers: three separate mesh objects are wanted, although their contents
    // are still equal.
    ASSERT_NE(shellA->mesh, shared);
    ASSERT_NE(shellA->mesh, shellB->mesh);
    const std::vector<Vector3> before = shared->vertices;
    EXPECT_EQ(shellA->mesh->vertices, before) << "the copy starts as the shared shape";
    // Writes straight into one car's vertices in place of a real dent. If any of the three meshes
    // were the same object, the checks below would see the change.
    for (Vector3& v : shellA->mesh->vertices) v.z *= 0.9f;
    EXPECT_EQ(shared->vertices, before);
    EXPECT_EQ(shellB->mesh->vertices, before);
}

// A block thrown at a match car's side dents its body, and the dented body stays sound: the
// normals recomputed from the new shape still unit length and the solid still wound outward.
TEST_F(VehicleMeshTest, AHitDentsTheNewBody) {
    const VehicleData& d = VehicleData::builtIn().garage[7];
    Runtime rt;
    rt.addSystem<PhysicsWorld>();
    GameObject* car = nullptr;
    rt.build([&] {
        car = &instantiate(VehicleFactory::prefab(d, VehicleFactory::Driver::Player));
        car->transform().setPosition({0, 5, 0});
    });
    // Lets the car take its own copy of the body before the vertices are saved, so that a later
    // difference is a dent and not the change of mesh.
    rt.runFrames(1);
    auto* shell = car->transform().find("Intact/Chassis")->gameObject().getComponent<MeshFilter>();
    const std::vector<Vector3> before = shell->mesh->vertices;
    rt.build([&] {
        GameObject& block = GameObject::create("block");
        // The block's centre starts 0.8 beyond the car's side and its half width is 0.3, which
        // leaves a gap of 0.5. At 25 m/s that closes in about 0.02 s, well inside the 0.3 s played
        // below.
        block.transform().setPosition({d.bodySize.x * 0.5f + 0.8f, 5, 0.5f});
        auto& rb = block.addComponent<Rigidbody>();
        // Without gravity the block flies level and meets the side at the height it was placed at.
        rb.setUseGravity(false);
        rb.setMass(200);
        block.addComponent<BoxCollider>().setSize({0.6f, 0.6f, 0.6f});
        rb.setVelocity({-25, 0, 0});
    });
    rt.advance(0.3);
    ASSERT_NE(shell->mesh->vertices, before) << "the side took a dent";
    EXPECT_EQ(VehicleMeshBuilder::shared(d).shell->vertices, before) << "on this car only";
    expectSoundData(*shell->mesh, "dented shell");
    // Every moved vertex went in from the right-hand side, the side that was hit.
    for (size_t i = 0; i < before.size(); ++i) {
        // Moves of a ten-thousandth or less pass as rounding. The side is judged by where the
        // vertex was before the hit, since the dent itself changes x.
        if ((shell->mesh->vertices[i] - before[i]).magnitude() > 1e-4f) {
            EXPECT_GT(before[i].x, 0) << "vertex " << i;
        }
    }
}

TEST_F(VehicleMeshTest, TheTailLampsAreTheBrakeLightsLamps) {
    const VehicleData& d = VehicleData::builtIn().vs[1];
    Runtime rt;
    GameObject* car = nullptr;
    rt.build([&] { car = &instantiate(VehicleFactory::prefab(d, VehicleFactory::Driver::AI)); });
    auto* lights = car->getComponent<BrakeLights>();
    ASSERT_TRUE(lights && lights->lamps);
    // It must be the very same renderer, not one that looks alike, for the lamps that BrakeLights
    // switches to be the ones on the intact car.
    EXPECT_EQ(lights->lamps.get(), car->transform().find("Intact/TailLamps")->gameObject().getComponent<MeshRenderer>());
}

// Recomputing normals after a dent keeps them facing out: every shape is wound outward.
TEST(MeshWindingTest, RecalculatedNormalsOfThePrimitivesFaceOut) {
    MeshBuilder cyl;
    cyl.cylinder({0, 0, 0}, {0, 0, 1}, 0.5f);
    MeshBuilder box;
    // The turn about a slanted axis gives normals off the main axes, so a mistake that straight
    // boxes would hide can show.
    box.box({0, 0, 0}, {1, 2, 3}, Quaternion::angleAxis(30, Vector3{1, 1, 0}.normalized()));
    const std::pair<const char*, std::shared_ptr<Mesh>> meshes[] = {{"MeshPrimitives::box", MeshPrimitives::box({1, 2, 3})},
                                                                     {"MeshPrimitives::wheel", MeshPrimitives::wheel(0.4f, 0.3f)},
                                                                     {"MeshBuilder::box", box.finish()},
                                                                     {"MeshBuilder::cylinder", cyl.finish()}};
    for (const auto& [name, mesh] : meshes) {
        SCOPED_TRACE(name);
        // A copy, because recalculateNormals() overwrites the mesh's own list on the next line.
        const std::vector<Vector3> built = mesh->normals;
        mesh->recalculateNormals();
        const Vector3 c = mesh->bounds().center;
        for (size_t i = 0; i < built.size(); ++i) {
            // For unit normals a product of 0.3 allows an angle of about 72 degrees. That leaves
            // room for the averaging at shared vertices but still rejects a normal that has turned
            // round.
            EXPECT_GT(Vector3::dot(mesh->normals[i], built[i]), 0.3f) << "vertex " << i;
            EXPECT_GT(Vector3::dot(mesh->normals[i], mesh->vertices[i] - c), 0) << "vertex " << i;
        }
    }
}

TEST(BrakeLightsTest, BrakingIsThePedalThatSlowsTheCar) {
    // The direction, 1 or -1, decides which pedal slows the car. A full brake pedal counts at 10
    // m/s with direction 1 but not at -4 m/s with direction -1, where the throttle counts instead.
    struct Case {
        const char* what;
        float gas, brake, hand;
        int direction;
        float forward; // m/s
        bool braking;
    } cases[] = {
        {"coasting", 0, 0, 0, 1, 10, false},
        {"throttle", 1, 0, 0, 1, 10, false},
        {"brake while rolling forward", 0, 1, 0, 1, 10, true},
        {"brake at a standstill (about to reverse)", 0, 1, 0, 1, 0, false},
        {"brake pedal driving backwards", 0, 1, 0, -1, -4, false},
        {"throttle while backing up", 1, 0, 0, -1, -4, true},
        {"handbrake", 0, 0, 1, 1, 10, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Runtime rt;
        rt.addSystem<PhysicsWorld>();
        VehicleController* vc = nullptr;
        rt.build([&] {
            GameObject& car = GameObject::create("car");
            car.addComponent<Rigidbody>().setUseGravity(false);
            car.addComponent<BoxCollider>().setSize({2, 1, 4});
            vc = &car.addComponent<VehicleController>();
        });
        // The frame runs before speed and pedals are set, and isBraking() is asked with no frame
        // in between, so neither physics nor the controller can alter the values of the case.
        rt.runFrames(1);
        vc->rigidbody()->setVelocity({0, 0, c.forward});
        vc->gasInput = c.gas;
        vc->brakeInput = c.brake;
        vc->handbrakeInput = c.hand;
        vc->direction = c.direction;
        EXPECT_EQ(BrakeLights::isBraking(*vc), c.braking);
        // Speed and pedals stay as they were, so in the cases that were braking this flag alone
        // has to turn the answer to false.
        vc->canControl = false;
        EXPECT_FALSE(BrakeLights::isBraking(*vc)) << "a car out of control shows no brake lights";
    }
}

TEST(PaintWearTest, WearGrowsInStepsAsHealthFalls) {
    // Wear is the lost health cut down to a whole tenth: at 0.55 the loss is 0.45 and the wear
    // 0.4, and at 0.95 the loss of 0.05 gives none. Health above 1 or below 0 stops at the ends,
    // and a value that is not a number counts as no wear.
    const std::pair<float, float> cases[] = {{1.0f, 0.0f}, {1.5f, 0.0f}, {0.95f, 0.0f}, {0.9f, 0.1f},
                                             {0.55f, 0.4f}, {0.0f, 1.0f}, {-2.0f, 1.0f}, {NAN, 0.0f}};
    for (const auto& [health, wear] : cases) EXPECT_FLOAT_EQ(PaintWear::wearAt(health), wear) << "health " << health;
}

TEST(PaintSchemeTest, EachSkinIsItsOwnSchemeAndTheSameEveryTime) {
    SkinTexture::Scheme s;
    s.base = {0.8f, 0.1f, 0.1f, 1};
    s.number = 7;
    std::vector<std::vector<uint8_t>> skins;
    for (int k = 0; k < SkinTexture::kSkinsPerVehicle; ++k) {
        s.skin = k;
        const auto a = SkinTexture::paint(s, 64), b = SkinTexture::paint(s, 64);
        EXPECT_EQ(a->rgba, b->rgba);
        // Each new skin is compared with all the earlier ones, so by the end every pair has been
        // checked.
        for (const auto& other : skins) EXPECT_NE(a->rgba, other) << "skin " << k;
        skins.push_back(a->rgba);
    }
    // Skin 0 is the plain base colour on the top; rust only shows where asked for.
    s.skin = 0;
    const auto clean = SkinTexture::paint(s, 64);
    s.rust = 0.8f;
    const auto rusty = SkinTexture::paint(s, 64);
    EXPECT_NE(clean->rgba, rusty->rgba);
    // The middle pixel, row 32 and column 32 of a picture 64 wide with four bytes a pixel, starts
    // at byte 8320. The base of 0.8 and 0.1 becomes 204 and 25.5 there, hence the tolerance of 1.
    const uint8_t* top = &clean->rgba[(32 * 64 + 32) * 4];
    EXPECT_NEAR(top[0], 204, 1);
    EXPECT_NEAR(top[1], 26, 1);
    // The number is drawn on both doors: dark ink inside the light roundel.
    s.skin = 1;
    s.rust = 0;
    const auto numbered = SkinTexture::paint(s, 128);
    // Counts the dark pixels in a band of columns over the full height. Only the red byte is read:
    // the base paint has about 204 there and stays well above the limit of 30.
    auto inkIn = [&](float u0, float u1) {
        int ink = 0;
        for (int y = 0; y < 128; ++y)
            for (int x = static_cast<int>(u0 * 128); x < static_cast<int>(u1 * 128); ++x)
                if (numbered->rgba[(static_cast<size_t>(y) * 128 + static_cast<size_t>(x)) * 4] < 30) ++ink;
        return ink;
    };
    // The doors are mirrored across the picture, and 0.02 is taken off each edge to keep the
    // neighbouring areas out. With a side from 0.1 to 0.3 the bands would be 0.12 to 0.28 and 0.72
    // to 0.88.
    EXPECT_GT(inkIn(s.sideLow + 0.02f, s.sideHigh - 0.02f), 10) << "right door";
    EXPECT_GT(inkIn(1 - s.sideHigh + 0.02f, 1 - s.sideLow - 0.02f), 10) << "left door";
}

// A match car's paint dulls and dirties as it takes damage, and comes back when repaired.
TEST_F(VehicleMeshTest, PaintDirtiesAsHealthFalls) {
    const VehicleData& d = VehicleData::builtIn().garage[0];
    Runtime rt;
    GameObject* car = nullptr;
    rt.build([&] { car = &instantiate(VehicleFactory::prefab(d, VehicleFactory::Driver::AI)); });
    rt.runFrames(1);
    auto* wear = car->getComponent<PaintWear>();
    ASSERT_TRUE(wear && wear->paint);
    auto* shell = car->transform().find("Intact/Chassis")->gameObject().getComponent<MeshRenderer>();
    EXPECT_EQ(shell->sharedMaterial, wear->paint) << "the paint the skins go on";
    // Kept by value, because the wear changes the colour of this same material.
    const Color clean = wear->paint->color;
    auto* health = car->getComponent<HealthScript>();
    health->currentHealth = health->startingHealth * 0.3f;
    // Setting the health does not touch the paint by itself; PaintWear picks it up during the
    // frame.
    rt.runFrames(1);
    const Color dirty = wear->paint->color;
    EXPECT_LT(dirty.r + dirty.g + dirty.b, clean.r + clean.g + clean.b - 0.5f);
    EXPECT_LT(wear->paint->gloss, wear->cleanGloss);
    health->currentHealth = health->startingHealth;
    rt.runFrames(1);
    // The colour has to return whole, not merely close, so damage and repair leave nothing behind
    // however often they alternate.
    EXPECT_EQ(wear->paint->color, clean);
}

TEST_F(VehicleMeshTest, ABurntBodyIsDarkAndItsLampsAreOut) {
    const VehicleData& d = VehicleData::builtIn().garage[5];
    Runtime rt;
    GameObject* car = nullptr;
    rt.build([&] { car = &instantiate(VehicleFactory::prefab(d, VehicleFactory::Driver::AI)); });
    GameObject& intact = car->transform().find("Intact")->gameObject();
    VehicleModel::burn(intact);
    const auto renderers = intact.getComponentsInChildren<MeshRenderer>(true);
    // Guards the loop below, which would pass without checking anything if no renderers were
    // found.
    ASSERT_GE(renderers.size(), 3u);
    for (MeshRenderer* r : renderers) {
        ASSERT_TRUE(r->sharedMaterial);
        const Color c = r->sharedMaterial->color;
        EXPECT_LT(std::max({c.r, c.g, c.b}), 0.15f) << r->gameObject().name();
        // Glow can come from the shared material or from the renderer's own value, so a lamp is
        // out only when both are black.
        EXPECT_EQ(r->sharedMaterial->emissive, Color(0, 0, 0, 0)) << r->gameObject().name();
        EXPECT_EQ(r->emissive, Color(0, 0, 0, 0)) << r->gameObject().name();
    }
}

TEST_F(VehicleMeshTest, EveryVehicleKeepsFiveSkins) {
    for (const VehicleData* d : everyVehicle()) EXPECT_EQ(SkinPaints::forVehicle(*d).size(), 5u) << d->name;
}

// The look is for the eye only: every vehicle reshaped (other bodies, more or fewer
// vertices to dent) plays the same seeded match, to the same poses.
TEST(VehicleLookTest, ReshapingEveryVehicleLeavesASeededMatchAsItWas) {
    support::ContentCopy reshaped;
    // The edit goes to a copy of the content, which only the second run is pointed at.
    reshaped.edit("vehicles.json", [](nlohmann::json& j) {
        for (const char* list : {"garage", "vs"})
            for (auto& v : j[list]) {
                // A reference into the document, so the assignments below change the vehicle
                // itself and not a temporary.
                nlohmann::json& k = v["look"];
                k["hood"] = 0.4;
                k["trunk"] = 0.05;
                k["cage"] = true;
                k["ram"] = true;
                k["spoiler"] = 2;
                k["exhausts"] = 4;
                k["arches"] = 0.15;
                k["clearance"] = 0.4;
            }
    });
    for (const char* args : {"--mode 0 --level 0 --seed 1 --autopilot", "--mode 2 --level 0 --seed 1 --autopilot"}) {
        SCOPED_TRACE(args);
        // Each run gets its own empty data directory, so keys saved by the first cannot influence
        // the second.
        support::TempDir a, b;
        // Seed, mode, level and autopilot are the same for both runs, which leaves the vehicles'
        // looks as the only difference in what is played.
        const std::string bin = std::string(DERBY_BINARY) + " sim --quiet " + args;
        const support::CommandRun plain = support::runCommand(bin + " --data-dir " + a.path.string());
        const support::CommandRun other =
            support::runCommand(bin + " --data-dir " + b.path.string() + " --content-dir " + reshaped.dir());
        ASSERT_TRUE(plain.ok()) << plain.out;
        ASSERT_TRUE(other.ok()) << other.out;
        const nlohmann::json x = plain.lastJson(), y = other.lastJson();
        for (const char* key : {"outcome", "gameSeconds", "kills", "hash"}) EXPECT_EQ(x[key], y[key]) << key;
    }
}

} // namespace

// Mesh deformation of vehicles on real contacts: where a hit dents, the dent limit, hits from
// above, the meshes left out, and the repair back to shape.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "content/VehicleData.h"
#include "content/VehicleFactory.h"
#include "engine/core/Engine.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/MeshFilter.h"
#include "engine/store/Prefs.h"
#include "engine/vehicle/WheelCollider.h"
#include "game/state/Constant.h"
#include "game/vehicles/EnemyDamage.h"

using namespace engine;

namespace {

// Vertices on the sides (x = ±1) and the top (y = 0.5) of a 2 x 1 x 4 body.
std::shared_ptr<Mesh> bodyMesh() {
    auto m = std::make_shared<Mesh>();
    // Gives 17 rows of 9 vertices, 153 in all, and no triangles. The coordinates are exact in
    // binary, so the tests may pick out a side with x == 1.
    for (float z = -2; z <= 2.001f; z += 0.25f) {
        for (float y : {-0.5f, 0.0f, 0.5f}) {
            m->vertices.push_back({1, y, z});
            m->vertices.push_back({-1, y, z});
        }
        for (float x : {-0.5f, 0.0f, 0.5f}) m->vertices.push_back({x, 0.5f, z});
    }
    return m;
}

std::shared_ptr<Mesh> meshOf(std::vector<Vector3> vertices) {
    auto m = std::make_shared<Mesh>();
    m->vertices = std::move(vertices);
    return m;
}

float largestMove(const std::vector<Vector3>& now, const std::vector<Vector3>& before) {
    // Pairs vertices by index, so both lists must keep the same order and before must be at least
    // as long as now. An empty now gives 0.
    float most = 0;
    for (size_t i = 0; i < now.size(); ++i) most = std::max(most, (now[i] - before[i]).magnitude());
    return most;
}

// Each test gets its own fixture and so its own Runtime, while the cars and blocks made within one
// test share a world.
class DeformationTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Prefs and Constant hold static state that would otherwise carry over from one test to
        // the next.
        Prefs::resetForTests();
        Constant::reset();
    }

    // Plain pointers to objects living in rt; nothing here owns them, so a Car is of use only
    // while the fixture's Runtime stands.
    struct Car {
        GameObject* root;
        EnemyDamage* damage;
        MeshFilter* body;
        MeshFilter* wheel;
        MeshFilter* healthBar;
    };

    // A floating car with a deforming body mesh, a wheel mesh and a "Health" mesh.
    Car makeCar(const Vector3& at, std::shared_ptr<Mesh> mesh = bodyMesh()) {
        Car car{};
        rt.build([&] {
            car.root = &GameObject::create("car");
            car.root->setTag("Enemy");
            car.root->transform().setPosition(at);
            // With no gravity the car needs no ground, and the block is what it collides with.
            car.root->addComponent<Rigidbody>().setUseGravity(false);
            car.root->addComponent<BoxCollider>().setSize({2, 1, 4});
            GameObject& body = GameObject::create("Body", &car.root->transform());
            car.body = &body.addComponent<MeshFilter>();
            car.body->mesh = std::move(mesh);
            // The wheel object itself has no mesh; the mesh hangs on its child Rim. Leaving out
            // the wheel must therefore cover everything below its transform.
            GameObject& wheel = GameObject::create("WheelFL", &car.root->transform());
            wheel.transform().setLocalPosition({1, -0.5f, 1.5f});
            GameObject& rim = GameObject::create("Rim", &wheel.transform());
            car.wheel = &rim.addComponent<MeshFilter>();
            car.wheel->mesh = meshOf({{0, 0, 0}, {0.1f, 0, 0}});
            // Not under a wheel, so only the tag can keep this mesh out. Its vertices sit at x =
            // 1, the side that gets struck.
            GameObject& bar = GameObject::create("Bar", &car.root->transform());
            bar.setTag("Health");
            car.healthBar = &bar.addComponent<MeshFilter>();
            car.healthBar->mesh = meshOf({{1, 0, 0}, {1, 0, 0.2f}});
            car.damage = &car.root->addComponent<EnemyDamage>();
            car.damage->useDamage = true;
            // The wheel is named before the first frame, since the tests read
            // deformableMeshFilters and originalMeshData as soon as makeCar returns.
            car.damage->FrontLeftWheelTransform = &wheel;
        });
        rt.runFrames(1);
        return car;
    }

    // A 1 m block flying at the car; the first contact dents, then they part.
    void hit(const Vector3& from, const Vector3& velocity) {
        GameObject& block = GameObject::create("block");
        block.transform().setPosition(from);
        auto& rb = block.addComponent<Rigidbody>();
        rb.setUseGravity(false);
        rb.setMass(1);
        // Half a metre from centre to face: started at x = 2, the face is at 1.5 and the car's
        // side at 1, so at 10 m/s they meet after about 0.05 s. The rest of the half second lets
        // them part.
        block.addComponent<BoxCollider>().setSize({1, 0.6f, 1});
        rb.setVelocity(velocity);
        rt.advance(0.5);
    }

    Runtime rt;
};

TEST_F(DeformationTest, SideHitDentsInwardNearTheContactOnly) {
    // Two cars hold the same mesh pointer, so a dent written straight into the asset would show on
    // the twin as well.
    auto shared = bodyMesh();
    Car car = makeCar({0, 0, 0}, shared);
    Car twin = makeCar({0, 0, 20}, shared); // same mesh asset on another car
    ASSERT_EQ(car.damage->deformableMeshFilters.size(), 1u) << "wheels and Health meshes never deform";
    EXPECT_EQ(car.damage->deformableMeshFilters[0].get(), car.body);
    ASSERT_EQ(car.damage->originalMeshData.size(), 1u);
    // Both lists are copied by value, because a reference could follow the very change they are
    // compared against.
    const std::vector<Vector3> before = car.damage->originalMeshData[0];
    const std::vector<Vector3> wheelBefore = car.wheel->mesh->vertices;

    hit({2.0f, 0, 0}, {-10, 0, 0});

    EXPECT_FALSE(car.damage->sleep);
    // The block flies towards -x, so 10 / 50 gives about -0.2; the limit of -0.15 leaves room for
    // what the contact solver does to the speed.
    EXPECT_LT(car.damage->localVector.x, -0.15f) << "10 m/s inward, / 50";
    // Fetched again after the hit: denting swaps in the car's own copy, and the pointer in shared
    // still leads to the undented asset.
    const auto& now = car.body->mesh->vertices;
    int dented = 0;
    for (size_t i = 0; i < now.size(); ++i) {
        Vector3 move = now[i] - before[i];
        // The block's face corners touch at (1, ±0.3, ±0.5): these lie within the dent radius.
        const float az = std::fabs(before[i].z);
        // Takes the rows at |z| = 0.25, 0.5 and 0.75 on the struck side. The farthest, (z 0.25, y
        // 0), is about 0.39 from a corner; the row at z = 0 is over 0.5 away and is left unjudged.
        if (before[i].x == 1 && az >= 0.25f && az <= 0.75f) {
            EXPECT_LT(move.x, -0.01f) << "vertex " << i << " at the impact";
            ++dented;
        }
        // Exactly zero is asked for, so vertices out of reach may not even get the random jitter.
        // The rows at |z| = 1.5 are 1 m along from the nearest corner, and the far side is 2 m
        // across.
        if (std::fabs(before[i].z) >= 1.5f || before[i].x == -1) {
            EXPECT_EQ(move.magnitude(), 0.0f) << "vertex " << i << " far from the impact";
        }
        EXPECT_LT(move.x, 0.01f) << "nothing bulges outward beyond the jitter";
    }
    // Without this the test could pass with no vertex falling in the impact band.
    EXPECT_GT(dented, 0);
    // The ends of the struck side have not moved and still stand at x = 1, so that is where the
    // new box must reach.
    EXPECT_FLOAT_EQ(car.body->mesh->bounds().max().x, 1) << "bounds recomputed after the dent";
    EXPECT_EQ(car.wheel->mesh->vertices, wheelBefore);
    EXPECT_EQ(twin.body->mesh->vertices, before) << "a shared mesh is copied before it is dented";
}

// With a cap the largest move must come close to it and not pass it, bar rounding. With zero it
// must exceed 0.6, more than either cap would allow, and the upper figure of 100 is no real limit.
TEST_F(DeformationTest, MaximumDamageCapsTheDentUnlessZero) {
    struct Case {
        float maximumDamage;
        float lowest, highest;
    } cases[] = {{0.5f, 0.45f, 0.5001f}, {0.1f, 0.09f, 0.1001f}, {0.0f, 0.6f, 100.0f}};
    float x = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.maximumDamage);
        Car car = makeCar({x, 0, 0});
        car.damage->damageMultiplier = 20; // a dent of up to 4 m uncapped
        car.damage->maximumDamage = c.maximumDamage;
        hit({x + 2.0f, 0, 0}, {-10, 0, 0});
        const float most = largestMove(car.body->mesh->vertices, car.damage->originalMeshData[0]);
        EXPECT_GE(most, c.lowest);
        EXPECT_LE(most, c.highest);
        // The earlier cars and blocks are still in the world and may be drifting, so each case
        // gets a place of its own.
        x += 30;
    }
}

TEST_F(DeformationTest, NoDentFromStraightAboveOrWhenSwitchedOffOrSoft) {
    // The first case keeps the 10 m/s that dents from the side, so only the direction can spare
    // the mesh. The second repeats the denting hit with the switch off. The third starts 0.1 m
    // from the side and comes at 4 m/s.
    struct Case {
        const char* what;
        Vector3 from, velocity;
        bool useDamage;
    } cases[] = {
        {"from above", {0, 1.6f, 0}, {0, -10, 0}, true},
        {"switched off", {2, 0, 0}, {-10, 0, 0}, false},
        {"below the minimum force", {1.6f, 0, 0}, {-4, 0, 0}, true},
    };
    float z = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Car car = makeCar({0, 0, z});
        car.damage->useDamage = c.useDamage;
        const std::vector<Vector3> before = car.body->mesh->vertices;
        hit(c.from + Vector3{0, 0, z}, c.velocity);
        EXPECT_EQ(car.body->mesh->vertices, before);
        // A dent turns sleep off, as the side hit shows, so still being asleep means that none was
        // registered.
        EXPECT_TRUE(car.damage->sleep);
        z += 30;
    }
}

TEST_F(DeformationTest, RepairOnRequestRestoresTheShapeAndSleeps) {
    Car car = makeCar({0, 0, 0});
    hit({2.0f, 0, 0}, {-10, 0, 0});
    const std::vector<Vector3> original = car.damage->originalMeshData[0];
    const std::vector<Vector3> dented = car.body->mesh->vertices;
    // Makes sure there is a dent to mend; the comparisons below would say nothing about a car
    // still in shape.
    ASSERT_GT(largestMove(dented, original), 0.05f);

    rt.runFrames(30);
    EXPECT_EQ(car.body->mesh->vertices, dented) << "no repair until asked";

    car.damage->setEnabled(false); // a destroyed car: repair stops, dents go on
    // The request is made while the component is off. It must be kept, not dropped, because the
    // step after this only switches the component on and does not ask again.
    car.damage->repairNow = true;
    rt.runFrames(30);
    EXPECT_EQ(car.body->mesh->vertices, dented);

    car.damage->setEnabled(true);
    // One frame mends only part of the dent, so the car must be closer to its shape yet still
    // awake with the request standing.
    rt.runFrames(1);
    EXPECT_LT(largestMove(car.body->mesh->vertices, original), largestMove(dented, original));
    EXPECT_FALSE(car.damage->sleep);
    EXPECT_TRUE(car.damage->repairNow);
    // bodyMesh sets no normals, so a full set can only have been computed since.
    EXPECT_EQ(car.body->mesh->normals.size(), original.size()) << "normals recomputed while repairing";

    // Ample frames to finish. The repair then clears its own request and may leave each vertex off
    // by less than the minimum distance, so the shape is not compared for equality.
    rt.runFrames(600);
    EXPECT_TRUE(car.damage->sleep);
    EXPECT_FALSE(car.damage->repairNow);
    EXPECT_LT(largestMove(car.body->mesh->vertices, original), car.damage->minimumVertDistanceForDamagedMesh);
}

} // namespace

// Every vehicle the game builds, garage and VS, as the player and as an opponent: the meshes
// that deform leave out the wheels (each wheel collider's model and all under it).
TEST(VehicleDeformationTest, NoWheelMeshIsDeformableOnAnyVehicle) {
    // This test has no fixture, so it clears the static state itself.
    Prefs::resetForTests();
    Constant::reset();
    const VehicleData::Catalog& catalog = VehicleData::builtIn();
    for (const auto* list : {&catalog.garage, &catalog.vs})
        for (const VehicleData& d : *list)
            for (auto driver : {VehicleFactory::Driver::Player, VehicleFactory::Driver::AI}) {
                SCOPED_TRACE(d.name + (driver == VehicleFactory::Driver::AI ? " (AI)" : " (player)"));
                // A fresh world for each vehicle and driver, so no car can touch or influence
                // another.
                Runtime rt;
                rt.addSystem<PhysicsWorld>();
                GameObject* car = nullptr;
                rt.build([&] { car = &instantiate(VehicleFactory::prefab(d, driver)); });
                rt.runFrames(2);
                auto* damage = car->getComponent<EnemyDamage>();
                ASSERT_NE(damage, nullptr);
                std::vector<const MeshFilter*> wheelMeshes;
                for (WheelCollider* wc : car->getComponentsInChildren<WheelCollider>(true))
                    if (GameObject* model = wc->wheelModel.get())
                        for (MeshFilter* mf : model->getComponentsInChildren<MeshFilter>(true)) wheelMeshes.push_back(mf);
                // Guards the search below: a wheel collider without a model would shorten this
                // list and let its mesh go unnoticed.
                ASSERT_EQ(wheelMeshes.size(), 4u);
                ASSERT_FALSE(damage->deformableMeshFilters.empty()) << "the body still dents";
                for (const auto& ref : damage->deformableMeshFilters)
                    EXPECT_EQ(std::count(wheelMeshes.begin(), wheelMeshes.end(), ref.get()), 0)
                        << ref->gameObject().name() << " is a wheel mesh";
            }
}

#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include <btBulletDynamicsCommon.h>

#include "engine/core/Vector3.h"
#include "engine/physics/ContactPoint.h"
#include "engine/physics/internal/BodyRecord.h"
#include "engine/physics/internal/ColliderSlot.h"
#include "engine/physics/internal/ContactPair.h"
#include "engine/physics/internal/OverlapFilter.h"

namespace engine::bullet {

struct RigidbodyState;

// Everything a PhysicsWorld owns. Records and slots are declared first so they outlive
// Bullet's world, whose destructor still reads the objects left in it.
struct PhysicsWorldState {
    enum class EventType : uint8_t { Enter, Stay, Exit };
    struct Event {
        EventType type;
        bool fromPrev;
        uint32_t index;
    };

    std::vector<std::unique_ptr<BodyRecord>> records, deadRecords;
    std::vector<std::unique_ptr<ColliderSlot>> slots, deadSlots;
    std::vector<RigidbodyState*> dirty;
    uint64_t nextRecordId = 1;
    uint32_t nextSlotId = 1;
    uint32_t collide[32];
    Vector3 gravity{0.0f, -9.81f, 0.0f};
    uint64_t steps = 0;
    uint64_t queryEpoch = 0; // moves whenever a query could find something else
    bool boxFaces = false;   // the world has held a triangle mesh or hull: its boxes get faces (BoxFaces)

    // Contact buffers, reused every step.
    std::vector<ContactPair::Raw> raw;
    std::vector<ContactPair::Point> points;
    std::vector<ContactPair> cur, prev;
    std::vector<Event> events;
    std::vector<ContactPoint> sidePoints;

    OverlapFilter filter;
    std::unique_ptr<btDefaultCollisionConfiguration> config;
    std::unique_ptr<btCollisionDispatcher> dispatcher;
    std::unique_ptr<btDbvtBroadphase> broadphase;
    std::unique_ptr<btSequentialImpulseConstraintSolver> solver;
    std::unique_ptr<btDiscreteDynamicsWorld> world;
};

} // namespace engine::bullet

#pragma once
#include <cstdint>

#include "engine/core/Vector3.h"

namespace engine::bullet {

struct BodyRecord;
struct ColliderSlot;

// Two touching colliders after a step, ordered by slot id; the key orders the step's list.
struct ContactPair {
    struct Point {
        Vector3 onA{}, onB{};
        Vector3 normalTowardA{};
        float separation = 0;
        float impulse = 0;
    };
    // A manifold point before grouping.
    struct Raw {
        uint64_t key = 0;
        uint32_t seq = 0;
        ColliderSlot* a = nullptr;
        ColliderSlot* b = nullptr;
        BodyRecord* ra = nullptr;
        BodyRecord* rb = nullptr;
        Point point;
    };

    uint64_t key = 0;
    ColliderSlot* a = nullptr;
    ColliderSlot* b = nullptr;
    BodyRecord* ra = nullptr;
    BodyRecord* rb = nullptr;
    uint32_t first = 0, count = 0; // into the step's point list
    bool trigger = false;
};

} // namespace engine::bullet

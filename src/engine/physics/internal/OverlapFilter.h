#pragma once
#include <cstdint>

#include <btBulletCollisionCommon.h>

namespace engine::bullet {

// Decides which pairs Bullet considers at all: at least one side must move, solid pairs need a
// dynamic body, a body never meets itself or its own triggers, and the layer matrix applies.
class OverlapFilter : public btOverlapFilterCallback {
public:
    const uint32_t* collide = nullptr; // 32 rows: bit b of row a set when layers a and b meet
    bool needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const override;
};

} // namespace engine::bullet

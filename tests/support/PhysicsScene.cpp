/*
 * Sets up a small physics runtime, box colliders and a damage listener for tests.
 */
#include "support/PhysicsScene.h"

#include "engine/physics/BoxCollider.h"

namespace support {

using namespace engine;

// world refers to a system held by rt, so rt must stay declared before it.
PhysicsScene::PhysicsScene(bool gravity) : world(rt.addSystem<PhysicsWorld>()) {
    rt.setFrameDelta(0.02f);
    if (!gravity) world.setGravity({});
}

void PhysicsScene::at(double t) { Time::state().time = t; }

GameObject& box(const std::string& name, const Vector3& pos, const Vector3& size, Transform* parent) {
    GameObject& o = GameObject::create(name, parent);
    o.transform().setPosition(pos);
    o.addComponent<BoxCollider>().setSize(size);
    return o;
}

DamageLog::DamageLog() {
    // A call without arguments is kept as 0, so amounts still counts it.
    expose("ApplyDamage", [this](const Args& a) { amounts.push_back(a.empty() ? 0 : a[0].asFloat()); });
}

} // namespace support

/*
 * Gives game code static access to the PhysicsWorld that PhysicsWorld::get() yields, creating that
 * world on first use if the runtime has none. Nothing is stored here: list queries fill a local
 * vector and return it by value, and the yes-or-no overloads pass a scratch hit and drop it.
 * Gravity and the layer matrix live in the world, so they belong to the current runtime and not to
 * the whole process.
 */
#include "engine/physics/Physics.h"

#include "engine/physics/PhysicsWorld.h"

namespace engine {

bool Physics::raycast(const Vector3& origin, const Vector3& direction, float maxDistance, RaycastHit& hit,
                      LayerMask mask, QueryTriggers triggers) {
    return PhysicsWorld::get().raycast(origin, direction, maxDistance, hit, mask, triggers);
}

bool Physics::raycast(const Vector3& origin, const Vector3& direction, float maxDistance, LayerMask mask,
                      QueryTriggers triggers) {
    RaycastHit hit;
    return PhysicsWorld::get().raycast(origin, direction, maxDistance, hit, mask, triggers);
}

std::vector<RaycastHit> Physics::raycastAll(const Vector3& origin, const Vector3& direction, float maxDistance,
                                            LayerMask mask, QueryTriggers triggers) {
    std::vector<RaycastHit> out;
    PhysicsWorld::get().raycastAll(origin, direction, maxDistance, out, mask, triggers);
    return out;
}

bool Physics::linecast(const Vector3& from, const Vector3& to, RaycastHit& hit, LayerMask mask, QueryTriggers triggers) {
    // The difference serves as the direction and its length as the reach, so nothing past the end
    // point is hit. From (1,0,0) to (4,4,0), d is (3,4,0) and the ray stops after 5 metres.
    Vector3 d = to - from;
    return PhysicsWorld::get().raycast(from, d, d.magnitude(), hit, mask, triggers);
}

bool Physics::linecast(const Vector3& from, const Vector3& to, LayerMask mask, QueryTriggers triggers) {
    RaycastHit hit;
    return linecast(from, to, hit, mask, triggers);
}

bool Physics::sphereCast(const Vector3& origin, float radius, const Vector3& direction, float maxDistance,
                         RaycastHit& hit, LayerMask mask, QueryTriggers triggers) {
    return PhysicsWorld::get().sphereCast(origin, radius, direction, maxDistance, hit, mask, triggers);
}

std::vector<Collider*> Physics::overlapSphere(const Vector3& center, float radius, LayerMask mask,
                                              QueryTriggers triggers) {
    std::vector<Collider*> out;
    PhysicsWorld::get().overlapSphere(center, radius, out, mask, triggers);
    return out;
}

Vector3 Physics::gravity() { return PhysicsWorld::get().gravity(); }
void Physics::setGravity(const Vector3& g) { PhysicsWorld::get().setGravity(g); }
void Physics::ignoreLayerCollision(int a, int b, bool ignore) { PhysicsWorld::get().ignoreLayerCollision(a, b, ignore); }
bool Physics::getIgnoreLayerCollision(int a, int b) { return PhysicsWorld::get().layerCollisionIgnored(a, b); }
void Physics::syncTransforms() { PhysicsWorld::get().syncTransforms(); }

} // namespace engine

/*
 * Gives Bullet boxes their polyhedral faces and tells which shapes call for them. wantedBy()
 * answers for the other shape, while give() fills in the boxes; both go down through compounds.
 * Faces are kept in a table for the whole process, shared by boxes of equal size and margin.
 */
#include "engine/physics/internal/BoxFaces.h"

#include <map>
#include <mutex>
#include <tuple>

#include <BulletCollision/CollisionShapes/btConvexPolyhedron.h>

namespace engine::bullet {

namespace {

// An arena repeats a few sizes many times: each size is worked out once and copied after.
void giveBox(btBoxShape& box) {
    // A box that already has its faces is left alone, so give() may be repeated.
    if (box.getConvexPolyhedron()) return;
    static std::mutex lock;
    static std::map<std::tuple<float, float, float, float>, btConvexPolyhedron> made;
    const btVector3 h = box.getHalfExtentsWithMargin();
    // The margin is part of the key, so boxes of equal outer size but different margins do not
    // share faces.
    const auto key = std::make_tuple(h.x(), h.y(), h.z(), box.getMargin());
    std::lock_guard<std::mutex> hold(lock);
    auto it = made.find(key);
    if (it != made.end()) {
        box.setPolyhedralFeatures(it->second);
        return;
    }
    box.initializePolyhedralFeatures();
    if (const btConvexPolyhedron* faces = box.getConvexPolyhedron()) made.emplace(key, *faces);
}

} // namespace

// True for triangle meshes, convex hulls and compounds with such a shape at any depth; an empty
// compound gives false.
bool BoxFaces::wantedBy(const btCollisionShape& shape) {
    switch (shape.getShapeType()) {
    case TRIANGLE_MESH_SHAPE_PROXYTYPE:
    case SCALED_TRIANGLE_MESH_SHAPE_PROXYTYPE:
    case CONVEX_HULL_SHAPE_PROXYTYPE:
    case CONVEX_TRIANGLEMESH_SHAPE_PROXYTYPE:
        return true;
    case COMPOUND_SHAPE_PROXYTYPE: {
        const auto& compound = static_cast<const btCompoundShape&>(shape);
        for (int i = 0; i < compound.getNumChildShapes(); ++i)
            if (wantedBy(*compound.getChildShape(i))) return true;
        return false;
    }
    default:
        return false;
    }
}

void BoxFaces::give(btCollisionShape& shape) {
    if (shape.getShapeType() == BOX_SHAPE_PROXYTYPE) {
        giveBox(static_cast<btBoxShape&>(shape));
    } else if (shape.getShapeType() == COMPOUND_SHAPE_PROXYTYPE) {
        auto& compound = static_cast<btCompoundShape&>(shape);
        for (int i = 0; i < compound.getNumChildShapes(); ++i) give(*compound.getChildShape(i));
    }
}

} // namespace engine::bullet

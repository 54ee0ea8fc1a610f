#include "engine/physics/MeshCollider.h"

#include <btBulletCollisionCommon.h>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"

namespace engine {

namespace {

// Bullet's triangle shape only points at its mesh; this one owns it. The holder is the first
// base, so the mesh is made before the shape and freed after it.
struct MeshHolder {
    std::unique_ptr<btTriangleMesh> mesh;
};
struct OwningTriangleMeshShape : MeshHolder, btBvhTriangleMeshShape {
    explicit OwningTriangleMeshShape(std::unique_ptr<btTriangleMesh> m)
        : MeshHolder{std::move(m)}, btBvhTriangleMeshShape(MeshHolder::mesh.get(), true) {}
};

} // namespace

void MeshCollider::setMesh(std::vector<Vector3> vertices, std::vector<int> indices) {
    vertices_ = std::move(vertices);
    indices_ = std::move(indices);
    shapeChanged();
}

void MeshCollider::setConvex(bool on) {
    if (on == convex_) return;
    convex_ = on;
    shapeChanged();
}

std::unique_ptr<btCollisionShape> MeshCollider::makeShape(const Vector3& s, bool onBody) const {
    if (vertices_.empty()) return nullptr;
    auto scaled = [&](const Vector3& v) { return btVector3(v.x * s.x, v.y * s.y, v.z * s.z); };
    if (convex_ || onBody) {
        if (!convex_ && !warned_) {
            warned_ = true;
            Log::warning("MeshCollider on '" + gameObject().path() +
                         "': a rigidbody cannot use a non-convex mesh; using its convex hull");
        }
        auto hull = std::make_unique<btConvexHullShape>();
        for (const Vector3& v : vertices_) hull->addPoint(scaled(v), false);
        hull->recalcLocalAabb();
        hull->optimizeConvexHull();
        // The margin lies outside a hull; keep it small so contacts sit near the surface.
        hull->setMargin(0.01f);
        hull->initializePolyhedralFeatures();
        return hull;
    }
    auto mesh = std::make_unique<btTriangleMesh>(true, false);
    const int n = static_cast<int>(vertices_.size());
    for (size_t i = 0; i + 2 < indices_.size(); i += 3) {
        int a = indices_[i], b = indices_[i + 1], c = indices_[i + 2];
        if (a < 0 || b < 0 || c < 0 || a >= n || b >= n || c >= n) continue;
        mesh->addTriangle(scaled(vertices_[static_cast<size_t>(a)]), scaled(vertices_[static_cast<size_t>(b)]),
                          scaled(vertices_[static_cast<size_t>(c)]), false);
    }
    if (mesh->getNumTriangles() == 0) return nullptr;
    return std::make_unique<OwningTriangleMeshShape>(std::move(mesh));
}

} // namespace engine

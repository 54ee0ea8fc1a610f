#pragma once
#include <vector>

#include "engine/physics/Collider.h"

namespace engine {

// Vertices in the object's local space and triangles as index triples. Convex: the hull of the
// vertices (indices unused). Not convex: the exact triangles, for static colliders only; under
// a rigidbody a non-convex mesh is used as its hull, with a warning.
class MeshCollider : public Collider {
    DERBY_COMPONENT(MeshCollider)
public:
    void setMesh(std::vector<Vector3> vertices, std::vector<int> indices);
    const std::vector<Vector3>& vertices() const { return vertices_; }
    const std::vector<int>& indices() const { return indices_; }
    bool convex() const { return convex_; }
    void setConvex(bool on);

private:
    std::unique_ptr<btCollisionShape> makeShape(const Vector3& scale, bool onBody) const override;
    std::vector<Vector3> vertices_;
    std::vector<int> indices_;
    bool convex_ = false;
    mutable bool warned_ = false;
};

} // namespace engine

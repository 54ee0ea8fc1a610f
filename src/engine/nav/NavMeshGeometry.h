#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/Quaternion.h"
#include "engine/core/Vector3.h"

namespace engine {

class Transform;

// Static triangles a nav mesh is built from, in world space. A triangle faces the side from
// which it winds clockwise (a floor's top is clockwise seen from above), as in the rest of the
// engine; only up-facing triangles flatter than the slope limit are walked on.
class NavMeshGeometry {
public:
    // Area ids are 0..63. 0 is solid but never walked on: walls, fences, props.
    static constexpr uint8_t kObstacle = 0;
    static constexpr uint8_t kWalkable = 63;

    std::vector<Vector3> vertices;
    std::vector<int> indices;   // three per triangle
    std::vector<uint8_t> areas; // one per triangle; empty means every triangle is kWalkable

    void addTriangle(const Vector3& a, const Vector3& b, const Vector3& c, uint8_t area = kWalkable);
    // An oriented box: a floor slab (walkable top) or, with kObstacle, a wall or fence.
    void addBox(const Vector3& center, const Vector3& size, const Quaternion& rotation = Quaternion::identity(),
                uint8_t area = kWalkable);
    // Local-space triangles placed by a pose; a mirroring scale keeps the faces' sides.
    void addMesh(const std::vector<Vector3>& localVertices, const std::vector<int>& localIndices,
                 const Vector3& position, const Quaternion& rotation = Quaternion::identity(),
                 const Vector3& scale = Vector3::one(), uint8_t area = kWalkable);
    void addMesh(const std::vector<Vector3>& localVertices, const std::vector<int>& localIndices,
                 const Transform& transform, uint8_t area = kWalkable);
    void append(const NavMeshGeometry& other);
    void clear();

    int triangleCount() const { return static_cast<int>(indices.size() / 3); }
    bool empty() const { return indices.empty(); }
    uint8_t areaOf(int triangle) const;
    // False when there are no vertices.
    bool bounds(Vector3& min, Vector3& max) const;
    // Index count, index range, area count and area ids.
    bool validate(std::string* error = nullptr) const;
    // Stable across runs, so the nav mesh cache key can be stored.
    uint64_t hash() const;

private:
    void beginTriangles(); // fills areas for triangles added without one
};

} // namespace engine

#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/Vector3.h"
#include "engine/nav/NavMeshGeometry.h"
#include "engine/nav/NavMeshSettings.h"
#include "engine/nav/NavRaycastHit.h"

namespace engine {

// A built Detour nav mesh (one tile) and its queries. Immutable once made, so one instance can
// be shared by the NavSystem, the cache and game code through shared_ptr. Queries reuse one
// search buffer: call them from the main thread only.
class NavMesh {
public:
    // How far above, below and beside a point the queries look for the surface.
    static constexpr Vector3 kDefaultExtents{2.0f, 4.0f, 2.0f};

    // An empty mesh: isValid() is false and every query fails.
    NavMesh();
    ~NavMesh();
    NavMesh(const NavMesh&) = delete;
    NavMesh& operator=(const NavMesh&) = delete;

    // Null on failure, with the reason in *error.
    static std::shared_ptr<NavMesh> build(const NavMeshGeometry& geometry, const NavMeshSettings& settings = {},
                                          std::string* error = nullptr);
    // Loads tile data from NavMeshBuilder. Sizes and every index Detour follows are checked, so
    // damaged data is refused (null, the reason in *error) rather than read out of bounds.
    static std::shared_ptr<NavMesh> fromData(std::vector<uint8_t> data, std::string* error = nullptr);

    bool isValid() const;
    // The tile data as built, for caches.
    const std::vector<uint8_t>& data() const;
    int polygonCount() const;

    // Corners of the straight path, the start and end snapped to the mesh and both included.
    // False (and no corners) when either end has no surface within kDefaultExtents. A path that
    // cannot reach `to` ends at the nearest reachable point and sets *partial.
    bool findPath(const Vector3& from, const Vector3& to, std::vector<Vector3>& corners,
                  bool* partial = nullptr) const;
    // The closest point on the mesh within the box of halfExtents around p.
    std::optional<Vector3> nearestPoint(const Vector3& p, const Vector3& halfExtents = kDefaultExtents) const;
    // Walks a straight line over the surface from the mesh point nearest `from` towards `to`.
    // True when an edge of the walkable area blocks it first (filled into *hit); false when the
    // line is clear or `from` is off the mesh.
    bool raycast(const Vector3& from, const Vector3& to, NavRaycastHit* hit = nullptr) const;

private:
    friend class NavSystem;
    friend class NavMeshAgent;
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

} // namespace engine

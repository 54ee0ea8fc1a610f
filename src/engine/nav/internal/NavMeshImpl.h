#pragma once
// Internal to the nav layer: the Detour objects behind NavMesh.
#include <recastnavigation/DetourNavMesh.h>
#include <recastnavigation/DetourNavMeshQuery.h>

#include <vector>

#include "engine/core/Vector3.h"
#include "engine/nav/NavMesh.h"

namespace engine {

struct NavMesh::Impl {
    // Pristine copy for caches: Detour patches links into its own copy of the tile.
    std::vector<uint8_t> data;
    dtNavMesh* mesh = nullptr;
    dtNavMeshQuery* query = nullptr;
    dtQueryFilter filter; // walkable polygons, every area at cost 1

    ~Impl() {
        dtFreeNavMeshQuery(query);
        dtFreeNavMesh(mesh);
    }
    // Nearest polygon and point; 0 when none is in the box.
    dtPolyRef nearest(const Vector3& p, const Vector3& halfExtents, Vector3* onMesh) const {
        float c[3] = {p.x, p.y, p.z}, e[3] = {halfExtents.x, halfExtents.y, halfExtents.z}, out[3] = {p.x, p.y, p.z};
        dtPolyRef ref = 0;
        if (dtStatusFailed(query->findNearestPoly(c, e, &filter, &ref, out))) return 0;
        if (ref && onMesh) *onMesh = {out[0], out[1], out[2]};
        return ref;
    }
};

inline Vector3 toVector3(const float* v) { return {v[0], v[1], v[2]}; }

} // namespace engine

#include "engine/nav/NavMesh.h"

#include <recastnavigation/DetourAlloc.h>
#include <recastnavigation/DetourCommon.h>

#include <cfloat>
#include <cstring>

#include "engine/nav/NavMeshBuilder.h"
#include "engine/nav/internal/NavMeshImpl.h"

namespace engine {
namespace {

constexpr int kMaxNodes = 2048;
constexpr int kMaxPathPolys = 256;

// The size Detour's addTile will read for this header; a mismatch means damaged data, which
// Detour itself would read past.
bool tileSizeMatches(const std::vector<uint8_t>& d, std::string& why) {
    if (d.size() < sizeof(dtMeshHeader)) {
        why = "shorter than a tile header";
        return false;
    }
    dtMeshHeader h;
    std::memcpy(&h, d.data(), sizeof(h));
    if (h.magic != DT_NAVMESH_MAGIC) {
        why = "not Detour tile data";
        return false;
    }
    if (h.version != DT_NAVMESH_VERSION) {
        why = "Detour tile version " + std::to_string(h.version) + ", expected " + std::to_string(DT_NAVMESH_VERSION);
        return false;
    }
    for (int n : {h.vertCount, h.polyCount, h.maxLinkCount, h.detailMeshCount, h.detailVertCount, h.detailTriCount,
                  h.bvNodeCount, h.offMeshConCount})
        if (n < 0 || n > (1 << 24)) {
            why = "impossible counts in the tile header";
            return false;
        }
    auto a4 = [](size_t n) { return (n + 3) & ~size_t(3); };
    size_t expected = a4(sizeof(dtMeshHeader)) + a4(sizeof(float) * 3 * h.vertCount) + a4(sizeof(dtPoly) * h.polyCount) +
                      a4(sizeof(dtLink) * h.maxLinkCount) + a4(sizeof(dtPolyDetail) * h.detailMeshCount) +
                      a4(sizeof(float) * 3 * h.detailVertCount) + a4(4 * size_t(h.detailTriCount)) +
                      a4(sizeof(dtBVNode) * h.bvNodeCount) + a4(sizeof(dtOffMeshConnection) * h.offMeshConCount);
    if (expected != d.size()) {
        why = "tile data is " + std::to_string(d.size()) + " bytes, its header needs " + std::to_string(expected);
        return false;
    }
    return true;
}

} // namespace

NavMesh::NavMesh() = default;
NavMesh::~NavMesh() = default;

std::shared_ptr<NavMesh> NavMesh::build(const NavMeshGeometry& geometry, const NavMeshSettings& settings,
                                        std::string* error) {
    std::vector<uint8_t> data = NavMeshBuilder::build(geometry, settings, error);
    if (data.empty()) return nullptr;
    return fromData(std::move(data), error);
}

std::shared_ptr<NavMesh> NavMesh::fromData(std::vector<uint8_t> data, std::string* error) {
    std::string why;
    if (!tileSizeMatches(data, why)) {
        if (error) *error = "bad nav mesh data: " + why;
        return nullptr;
    }
    auto impl = std::make_unique<Impl>();
    auto* copy = static_cast<unsigned char*>(dtAlloc(data.size(), DT_ALLOC_PERM));
    if (!copy) {
        if (error) *error = "out of memory for the nav mesh";
        return nullptr;
    }
    std::memcpy(copy, data.data(), data.size());
    impl->mesh = dtAllocNavMesh();
    if (!impl->mesh || dtStatusFailed(impl->mesh->init(copy, static_cast<int>(data.size()), DT_TILE_FREE_DATA))) {
        dtFree(copy); // Detour owns the copy only once its tile was added
        if (error) *error = "Detour refused the nav mesh data";
        return nullptr;
    }
    impl->query = dtAllocNavMeshQuery();
    if (!impl->query || dtStatusFailed(impl->query->init(impl->mesh, kMaxNodes))) {
        if (error) *error = "could not create a nav mesh query";
        return nullptr;
    }
    impl->filter.setIncludeFlags(0xffff);
    impl->filter.setExcludeFlags(0);
    impl->data = std::move(data);
    auto mesh = std::make_shared<NavMesh>();
    mesh->impl_ = std::move(impl);
    return mesh;
}

bool NavMesh::isValid() const { return impl_ && impl_->mesh && impl_->query; }

const std::vector<uint8_t>& NavMesh::data() const {
    static const std::vector<uint8_t> none;
    return impl_ ? impl_->data : none;
}

int NavMesh::polygonCount() const {
    if (!isValid()) return 0;
    const dtNavMesh& m = *impl_->mesh;
    int n = 0;
    for (int i = 0; i < m.getMaxTiles(); ++i)
        if (const dtMeshTile* t = m.getTile(i); t && t->header) n += t->header->polyCount;
    return n;
}

bool NavMesh::findPath(const Vector3& from, const Vector3& to, std::vector<Vector3>& corners, bool* partial) const {
    corners.clear();
    if (partial) *partial = false;
    if (!isValid()) return false;
    Vector3 a, b;
    dtPolyRef startRef = impl_->nearest(from, kDefaultExtents, &a);
    dtPolyRef endRef = impl_->nearest(to, kDefaultExtents, &b);
    if (!startRef || !endRef) return false;
    float sa[3] = {a.x, a.y, a.z}, sb[3] = {b.x, b.y, b.z};
    dtPolyRef polys[kMaxPathPolys];
    int npolys = 0;
    dtStatus st = impl_->query->findPath(startRef, endRef, sa, sb, &impl_->filter, polys, &npolys, kMaxPathPolys);
    if (dtStatusFailed(st) || npolys == 0) return false;
    bool isPartial = polys[npolys - 1] != endRef;
    if (isPartial) {
        float closest[3];
        if (dtStatusFailed(impl_->query->closestPointOnPoly(polys[npolys - 1], sb, closest, nullptr))) return false;
        dtVcopy(sb, closest);
    }
    float pts[kMaxPathPolys * 3];
    int npts = 0;
    st = impl_->query->findStraightPath(sa, sb, polys, npolys, pts, nullptr, nullptr, &npts, kMaxPathPolys);
    if (dtStatusFailed(st) || npts == 0) return false;
    corners.reserve(static_cast<size_t>(npts));
    for (int i = 0; i < npts; ++i) corners.push_back(toVector3(&pts[i * 3]));
    if (partial) *partial = isPartial;
    return true;
}

std::optional<Vector3> NavMesh::nearestPoint(const Vector3& p, const Vector3& halfExtents) const {
    if (!isValid()) return std::nullopt;
    Vector3 out;
    if (!impl_->nearest(p, halfExtents, &out)) return std::nullopt;
    return out;
}

bool NavMesh::raycast(const Vector3& from, const Vector3& to, NavRaycastHit* hit) const {
    if (!isValid()) return false;
    Vector3 a;
    dtPolyRef startRef = impl_->nearest(from, kDefaultExtents, &a);
    if (!startRef) return false;
    float sa[3] = {a.x, a.y, a.z}, sb[3] = {to.x, to.y, to.z}, t = 0, normal[3] = {0, 0, 0};
    dtPolyRef visited[kMaxPathPolys];
    int nvisited = 0;
    dtStatus st = impl_->query->raycast(startRef, sa, sb, &impl_->filter, &t, normal, visited, &nvisited,
                                        kMaxPathPolys);
    if (dtStatusFailed(st) || t == FLT_MAX || t >= 1.0f) return false;
    if (hit) {
        hit->position = a + (to - a) * t;
        hit->normal = toVector3(normal);
        Vector3 d = hit->position - a;
        hit->distance = std::sqrt(d.x * d.x + d.z * d.z);
    }
    return true;
}

} // namespace engine

/*
 * Wraps a single-tile Detour nav mesh and answers path, nearest point and raycast queries on it.
 * Both ways in, build() from geometry and fromData() from stored bytes, pass through validTile()
 * before Detour sees the data. Impl then holds the mesh, a query object, the filter and the
 * original bytes that data() returns. Queries first snap their start to the mesh with Impl's
 * nearest(), then run Detour on polygon references, and report failure when there is no mesh.
 */
#include "engine/nav/NavMesh.h"

#include <recastnavigation/DetourAlloc.h>
#include <recastnavigation/DetourCommon.h>

#include <cfloat>
#include <cmath>
#include <cstring>

#include "engine/nav/NavMeshBuilder.h"
#include "engine/nav/internal/NavMeshImpl.h"

namespace engine {
namespace {

// The search nodes one query may use. A search that runs out returns the best path it has, which
// findPath() reports as partial.
constexpr int kMaxNodes = 2048;
// Sizes the arrays on the stack and so limits both the polygons and the corners of a path. A
// longer corridor is cut short and also counts as partial.
constexpr int kMaxPathPolys = 256;

// Detour trusts its tile data: addTile and every later query index vertices, polygons, detail
// triangles and tree nodes straight from it. Data read from disk is checked first, so a damaged
// or forged file is refused instead of read out of bounds.
bool validTile(const std::vector<uint8_t>& d, std::string& why) {
    auto fail = [&](std::string text) {
        why = std::move(text);
        return false;
    };
    // Comes first because the header is copied out of the buffer next.
    if (d.size() < sizeof(dtMeshHeader)) return fail("shorter than a tile header");
    dtMeshHeader h;
    std::memcpy(&h, d.data(), sizeof(h));
    if (h.magic != DT_NAVMESH_MAGIC) return fail("not Detour tile data");
    if (h.version != DT_NAVMESH_VERSION)
        return fail("Detour tile version " + std::to_string(h.version) + ", expected " + std::to_string(DT_NAVMESH_VERSION));
    // Refusing negative counts keeps them from turning into huge sizes when widened, and the cap
    // of 2^24 keeps products such as 3 * vertCount within an int.
    for (int n : {h.vertCount, h.polyCount, h.maxLinkCount, h.detailMeshCount, h.detailVertCount, h.detailTriCount,
                  h.bvNodeCount, h.offMeshConCount})
        if (n < 0 || n > (1 << 24)) return fail("impossible counts in the tile header");
    if (h.polyCount == 0 || h.vertCount == 0) return fail("a tile without polygons");
    if (h.detailMeshCount > h.polyCount || h.offMeshConCount > h.polyCount)
        return fail("more detail meshes or links than polygons");
    for (float f : {h.walkableHeight, h.walkableRadius, h.walkableClimb, h.bvQuantFactor, h.bmin[0], h.bmin[1], h.bmin[2],
                    h.bmax[0], h.bmax[1], h.bmax[2]})
        if (!std::isfinite(f)) return fail("a bound or size in the tile header is not a number");
    // Width and depth must be positive, but a height of zero is allowed: a flat floor is a valid
    // mesh.
    if (!(h.bmax[0] > h.bmin[0]) || !(h.bmax[2] > h.bmin[2]) || h.bmax[1] < h.bmin[1])
        return fail("empty tile bounds");

    // Detour pads each section to four bytes: 5 becomes 8, and 8 stays 8.
    auto a4 = [](size_t n) { return (n + 3) & ~size_t(3); };
    size_t at = a4(sizeof(dtMeshHeader));
    // Returns where a section starts and moves on past it, so the calls below must keep the order
    // in which Detour lays out a tile, including sections whose offset is not needed.
    auto section = [&](size_t bytes) {
        const size_t here = at;
        at += a4(bytes);
        return here;
    };
    const size_t vertsAt = section(sizeof(float) * 3 * h.vertCount);
    const size_t polysAt = section(sizeof(dtPoly) * h.polyCount);
    section(sizeof(dtLink) * h.maxLinkCount); // rebuilt by Detour on load
    const size_t detailAt = section(sizeof(dtPolyDetail) * h.detailMeshCount);
    const size_t detailVertsAt = section(sizeof(float) * 3 * h.detailVertCount);
    const size_t detailTrisAt = section(4 * size_t(h.detailTriCount));
    const size_t bvAt = section(sizeof(dtBVNode) * h.bvNodeCount);
    const size_t offMeshAt = section(sizeof(dtOffMeshConnection) * h.offMeshConCount);
    // The size must match exactly. From here on, an index below its header count is known to lie
    // inside the buffer.
    if (at != d.size())
        return fail("tile data is " + std::to_string(d.size()) + " bytes, its header needs " + std::to_string(at));

    // Copies each float out instead of casting the byte pointer, so alignment does not matter.
    auto finite = [&](size_t from, int count) {
        for (int i = 0; i < count; ++i) {
            float f;
            std::memcpy(&f, d.data() + from + sizeof(float) * size_t(i), sizeof(f));
            if (!std::isfinite(f)) return false;
        }
        return true;
    };
    if (!finite(vertsAt, 3 * h.vertCount) || !finite(detailVertsAt, 3 * h.detailVertCount))
        return fail("a vertex is not a number");

    for (int ip = 0; ip < h.polyCount; ++ip) {
        dtPoly p;
        std::memcpy(&p, d.data() + polysAt + sizeof(dtPoly) * size_t(ip), sizeof(p));
        const bool link = p.getType() == DT_POLYTYPE_OFFMESH_CONNECTION;
        // An off-mesh link is stored as a polygon with just its two end points; a ground polygon
        // needs at least three corners and at most what dtPoly has room for.
        if (link ? p.vertCount != 2 : (p.vertCount < 3 || p.vertCount > DT_VERTS_PER_POLYGON))
            return fail("polygon " + std::to_string(ip) + " has " + std::to_string(p.vertCount) + " corners");
        for (int j = 0; j < p.vertCount; ++j) {
            if (p.verts[j] >= h.vertCount) return fail("polygon " + std::to_string(ip) + " names a missing vertex");
            // 0 marks an edge with no neighbour, and the DT_EXT_LINK bit an edge on the tile's
            // border. Any other value is the neighbour's index plus one, so 5 means polygon 4.
            const unsigned short n = p.neis[j];
            if (n != 0 && !(n & DT_EXT_LINK) && n - 1 >= h.polyCount)
                return fail("polygon " + std::to_string(ip) + " names a missing neighbour");
        }
        if (link) continue;
        // Detail meshes share the index of their polygon, so the ground polygons have to come
        // before the links.
        if (ip >= h.detailMeshCount) return fail("polygon " + std::to_string(ip) + " has no detail mesh");
        dtPolyDetail pd;
        std::memcpy(&pd, d.data() + detailAt + sizeof(dtPolyDetail) * size_t(ip), sizeof(pd));
        // Added as size_t, so a large base cannot wrap round to a small sum and pass.
        if (size_t(pd.vertBase) + pd.vertCount > size_t(h.detailVertCount) ||
            size_t(pd.triBase) + pd.triCount > size_t(h.detailTriCount))
            return fail("the detail mesh of polygon " + std::to_string(ip) + " runs past its arrays");
        for (unsigned t = 0; t < pd.triCount; ++t) {
            // A detail triangle takes four bytes: three corner indices and a byte of edge flags,
            // which needs no check.
            const uint8_t* tri = d.data() + detailTrisAt + 4 * (size_t(pd.triBase) + t);
            // Indices below the polygon's corner count name its own corners, and the rest its
            // extra detail vertices: 4 corners and 2 extra allow 0 to 5.
            for (int k = 0; k < 3; ++k)
                if (tri[k] >= p.vertCount + pd.vertCount)
                    return fail("a detail triangle of polygon " + std::to_string(ip) + " names a missing vertex");
        }
    }
    for (int i = 0; i < h.bvNodeCount; ++i) {
        dtBVNode node;
        std::memcpy(&node, d.data() + bvAt + sizeof(dtBVNode) * size_t(i), sizeof(node));
        // A leaf holds a polygon index; a negative value is a jump that only ends the walk early.
        if (node.i >= h.polyCount) return fail("the polygon tree names a missing polygon");
    }
    for (int i = 0; i < h.offMeshConCount; ++i) {
        dtOffMeshConnection con;
        std::memcpy(&con, d.data() + offMeshAt + sizeof(dtOffMeshConnection) * size_t(i), sizeof(con));
        // Checked before the polygon is read, as the index decides where the copy below starts.
        if (con.poly >= h.polyCount) return fail("an off-mesh link names a missing polygon");
        dtPoly p;
        std::memcpy(&p, d.data() + polysAt + sizeof(dtPoly) * size_t(con.poly), sizeof(p));
        if (p.getType() != DT_POLYTYPE_OFFMESH_CONNECTION) return fail("an off-mesh link names a ground polygon");
        // The seven floats at the start of the struct are the two end points and the radius.
        if (!finite(offMeshAt + sizeof(dtOffMeshConnection) * size_t(i), 7)) return fail("an off-mesh link is not a number");
    }
    return true;
}

} // namespace

NavMesh::NavMesh() = default;
NavMesh::~NavMesh() = default;

// An empty result is how the builder signals failure; it was handed the same error string, so
// nothing is added here.
std::shared_ptr<NavMesh> NavMesh::build(const NavMeshGeometry& geometry, const NavMeshSettings& settings,
                                        std::string* error) {
    std::vector<uint8_t> data = NavMeshBuilder::build(geometry, settings, error);
    if (data.empty()) return nullptr;
    return fromData(std::move(data), error);
}

// Keeps two copies of the bytes: one that Detour owns and writes its links into, and the untouched
// input for data(). Returns null on failure and fills error if given.
std::shared_ptr<NavMesh> NavMesh::fromData(std::vector<uint8_t> data, std::string* error) {
    std::string why;
    if (!validTile(data, why)) {
        if (error) *error = "bad nav mesh data: " + why;
        return nullptr;
    }
    auto impl = std::make_unique<Impl>();
    // Has to come from dtAlloc, because DT_TILE_FREE_DATA makes Detour release it with dtFree.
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
    // From here on the mesh owns the copy, so this failure path must not free it as the one above
    // does.
    if (!impl->query || dtStatusFailed(impl->query->init(impl->mesh, kMaxNodes))) {
        if (error) *error = "could not create a nav mesh query";
        return nullptr;
    }
    // Includes every flag and excludes none, so a polygon is walkable if it has at least one flag
    // set.
    impl->filter.setIncludeFlags(0xffff);
    impl->filter.setExcludeFlags(0);
    impl->data = std::move(data);
    auto mesh = std::make_shared<NavMesh>();
    mesh->impl_ = std::move(impl);
    return mesh;
}

bool NavMesh::isValid() const { return impl_ && impl_->mesh && impl_->query; }

const std::vector<uint8_t>& NavMesh::data() const {
    // Gives the returned reference something lasting to point at when there is no mesh.
    static const std::vector<uint8_t> none;
    return impl_ ? impl_->data : none;
}

int NavMesh::polygonCount() const {
    if (!isValid()) return 0;
    const dtNavMesh& m = *impl_->mesh;
    int n = 0;
    // Tile slots can be empty, hence the header test. Off-mesh links are stored as polygons and
    // are counted too.
    for (int i = 0; i < m.getMaxTiles(); ++i)
        if (const dtMeshTile* t = m.getTile(i); t && t->header) n += t->header->polyCount;
    return n;
}

// Finds the corridor of polygons between the snapped ends, then pulls a string through it to get
// the corners. They are filled in only at the end, so every failure leaves the list empty.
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
    // Detour still succeeds when it cannot reach the goal and returns the way to the polygon it
    // got closest with, so the last polygon tells whether the path is complete.
    bool isPartial = polys[npolys - 1] != endRef;
    if (isPartial) {
        float closest[3];
        // Moves the goal onto the last polygon reached; the original one lies outside the corridor
        // that the string is pulled through.
        if (dtStatusFailed(impl_->query->closestPointOnPoly(polys[npolys - 1], sb, closest, nullptr))) return false;
        dtVcopy(sb, closest);
    }
    float pts[kMaxPathPolys * 3];
    int npts = 0;
    st = impl_->query->findStraightPath(sa, sb, polys, npolys, pts, nullptr, nullptr, &npts, kMaxPathPolys);
    if (dtStatusFailed(st) || npts == 0) return false;
    corners.reserve(static_cast<size_t>(npts));
    // Three floats make one corner. The first is the snapped start, not the caller's from.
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

// True only when a wall stops the ray. False covers a clear way, but also a missing mesh, a start
// too far from it or a failed query.
bool NavMesh::raycast(const Vector3& from, const Vector3& to, NavRaycastHit* hit) const {
    if (!isValid()) return false;
    Vector3 a;
    dtPolyRef startRef = impl_->nearest(from, kDefaultExtents, &a);
    if (!startRef) return false;
    // Only the start is snapped; the end is used as given, since the ray walks from polygon to
    // polygon towards it.
    float sa[3] = {a.x, a.y, a.z}, sb[3] = {to.x, to.y, to.z}, t = 0, normal[3] = {0, 0, 0};
    dtPolyRef visited[kMaxPathPolys];
    int nvisited = 0;
    dtStatus st = impl_->query->raycast(startRef, sa, sb, &impl_->filter, &t, normal, visited, &nvisited,
                                        kMaxPathPolys);
    // t is the fraction of the way covered before the wall; Detour sets FLT_MAX when the ray
    // reaches its end.
    if (dtStatusFailed(st) || t == FLT_MAX || t >= 1.0f) return false;
    if (hit) {
        // With a at x = 0, to at x = 8 and t = 0.25, the hit is at x = 2. The height follows the
        // straight line, not the surface of the mesh.
        hit->position = a + (to - a) * t;
        hit->normal = toVector3(normal);
        Vector3 d = hit->position - a;
        // Measured on the ground plane: an offset of (3, 1, 4) gives 5.
        hit->distance = std::sqrt(d.x * d.x + d.z * d.z);
    }
    return true;
}

} // namespace engine

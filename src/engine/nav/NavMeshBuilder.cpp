/*
 * Turns a triangle soup into Detour tile data by running the Recast pipeline once, start to end.
 * Triangles become a voxel height field, then a compact field of open space, regions, contours,
 * polygons and a detail mesh, which Detour packs into one block of bytes. Each stage reads the one
 * before, so the order is fixed. The first failure ends the build with an empty vector, and the
 * reason is joined by whatever errors Recast logged on the way.
 */
#include "engine/nav/NavMeshBuilder.h"

#include <recastnavigation/DetourAlloc.h>
#include <recastnavigation/DetourNavMesh.h>
#include <recastnavigation/DetourNavMeshBuilder.h>
#include <recastnavigation/Recast.h>

#include <cmath>
#include <cstring>
#include <memory>

namespace engine {
namespace {

// Keeps Recast's error lines so a failed build can say why.
class CollectingContext : public rcContext {
public:
    // rcContext(true) switches on both logging and timing; only the log is of use here.
    CollectingContext() : rcContext(true) { enableTimer(false); }
    std::string errors;

protected:
    // Several errors end up in one line, as "first; second", which fail() puts in brackets after
    // its own reason.
    void doLog(const rcLogCategory category, const char* msg, const int len) override {
        if (category != RC_LOG_ERROR) return;
        if (!errors.empty()) errors += "; ";
        errors.append(msg, static_cast<size_t>(len));
    }
};

// Recast's objects come from its own allocator and must go back through the matching free
// function, not delete. Held by unique_ptr with these deleters, they are released on every early
// return.
struct FreeHeightfield { void operator()(rcHeightfield* p) const { rcFreeHeightField(p); } };
struct FreeCompact { void operator()(rcCompactHeightfield* p) const { rcFreeCompactHeightfield(p); } };
struct FreeContours { void operator()(rcContourSet* p) const { rcFreeContourSet(p); } };
struct FreePolyMesh { void operator()(rcPolyMesh* p) const { rcFreePolyMesh(p); } };
struct FreeDetail { void operator()(rcPolyMeshDetail* p) const { rcFreePolyMeshDetail(p); } };

// A dtQueryFilter passes a polygon only if it shares a flag with the filter's include mask, so a
// polygon with no flag can't be walked.
constexpr unsigned short kWalkFlag = 1;
// Above this a single tile gets slow and its vertex indices overflow; tile the arena instead.
constexpr long long kMaxCells = 4096LL * 4096LL;

// Checks the values that later become divisors, cell counts or array sizes. The range tests are
// written as !(x >= 0) so that NaN, which fails every comparison, is refused too.
bool checkSettings(const NavMeshSettings& s, std::string& why) {
    auto positive = [&](float v, const char* name) {
        if (std::isfinite(v) && v > 0) return true;
        why = std::string(name) + " must be above 0";
        return false;
    };
    if (!positive(s.cellSize, "cellSize") || !positive(s.cellHeight, "cellHeight") ||
        !positive(s.agentHeight, "agentHeight"))
        return false;
    if (!(s.agentRadius >= 0) || !(s.agentMaxClimb >= 0)) {
        why = "agentRadius and agentMaxClimb must not be negative";
        return false;
    }
    if (!(s.agentMaxSlope >= 0 && s.agentMaxSlope < 90)) {
        why = "agentMaxSlope must be in [0, 90) degrees";
        return false;
    }
    // Detour's polygons have a fixed array of DT_VERTS_PER_POLYGON vertices, and fewer than three
    // make no polygon.
    if (s.vertsPerPoly < 3 || s.vertsPerPoly > DT_VERTS_PER_POLYGON) {
        why = "vertsPerPoly must be 3.." + std::to_string(DT_VERTS_PER_POLYGON);
        return false;
    }
    return true;
}

} // namespace

std::vector<uint8_t> NavMeshBuilder::build(const NavMeshGeometry& geometry, const NavMeshSettings& s,
                                           std::string* error) {
    CollectingContext ctx;
    auto fail = [&](const std::string& why) {
        if (error) *error = ctx.errors.empty() ? why : why + " (" + ctx.errors + ")";
        return std::vector<uint8_t>{};
    };
    std::string why;
    if (!checkSettings(s, why)) return fail("bad nav mesh settings: " + why);
    if (!geometry.validate(&why)) return fail("bad nav mesh geometry: " + why);
    if (geometry.empty()) return fail("no triangles to build a nav mesh from");

    const int nverts = static_cast<int>(geometry.vertices.size());
    const int ntris = geometry.triangleCount();
    std::vector<float> verts;
    verts.reserve(geometry.vertices.size() * 3);
    for (const Vector3& v : geometry.vertices) verts.insert(verts.end(), {v.x, v.y, v.z});
    // A working copy, since the slope test below overwrites areas in place.
    std::vector<uint8_t> areas(static_cast<size_t>(ntris));
    for (int t = 0; t < ntris; ++t) areas[static_cast<size_t>(t)] = geometry.areaOf(t);

    rcConfig cfg;
    std::memset(&cfg, 0, sizeof(cfg));
    cfg.cs = s.cellSize;
    cfg.ch = s.cellHeight;
    cfg.walkableSlopeAngle = s.agentMaxSlope;
    // Recast wants whole cells, so each value is rounded to the cautious side: height and radius
    // up, climb down. With cells of 0.5, a height of 1.75 gives 4 cells, a climb of 0.75 gives 1
    // and a radius of 1.25 gives 3.
    cfg.walkableHeight = static_cast<int>(std::ceil(s.agentHeight / s.cellHeight));
    cfg.walkableClimb = static_cast<int>(std::floor(s.agentMaxClimb / s.cellHeight));
    cfg.walkableRadius = static_cast<int>(std::ceil(s.agentRadius / s.cellSize));
    cfg.maxEdgeLen = static_cast<int>(s.edgeMaxLength / s.cellSize);
    cfg.maxSimplificationError = s.edgeMaxError;
    // The settings give a region's side in cells, Recast wants its area: a size of 8 becomes 64
    // cells.
    cfg.minRegionArea = static_cast<int>(s.regionMinSize * s.regionMinSize);
    cfg.mergeRegionArea = static_cast<int>(s.regionMergeSize * s.regionMergeSize);
    cfg.maxVertsPerPoly = s.vertsPerPoly;
    // Recast takes a sample distance of 0 (no height sampling) or at least 0.9 cells; smaller
    // settings become 0. A setting of 6 with cells of 0.5 samples every 3 units.
    cfg.detailSampleDist = s.detailSampleDistance < 0.9f ? 0 : s.cellSize * s.detailSampleDistance;
    cfg.detailSampleMaxError = s.cellHeight * s.detailSampleMaxError;
    rcCalcBounds(verts.data(), nverts, cfg.bmin, cfg.bmax);
    rcCalcGridSize(cfg.bmin, cfg.bmax, cfg.cs, &cfg.width, &cfg.height);
    // Widened before multiplying, as the product of two int sizes can overflow. 5000 x 4000 is
    // 20,000,000 cells and is refused; the limit is 16,777,216.
    if (static_cast<long long>(cfg.width) * cfg.height > kMaxCells)
        return fail("arena of " + std::to_string(cfg.width) + " x " + std::to_string(cfg.height) +
                    " cells is too large for one nav mesh tile; raise cellSize");

    // Voxelise: steep triangles lose their area, obstacles (area 0) stay solid but unwalkable.
    std::unique_ptr<rcHeightfield, FreeHeightfield> solid(rcAllocHeightfield());
    if (!solid || !rcCreateHeightfield(&ctx, *solid, cfg.width, cfg.height, cfg.bmin, cfg.bmax, cfg.cs, cfg.ch))
        return fail("could not create the height field");
    // Has to come before rasterising, because spans take their area from the triangles at that
    // point.
    rcClearUnwalkableTriangles(&ctx, cfg.walkableSlopeAngle, verts.data(), nverts, geometry.indices.data(), ntris,
                               areas.data());
    if (!rcRasterizeTriangles(&ctx, verts.data(), nverts, geometry.indices.data(), areas.data(), ntris, *solid,
                              cfg.walkableClimb))
        return fail("could not rasterise the triangles");
    // The first filter can make a span walkable again when it lies within walkableClimb of a
    // walkable one below. The ledge and headroom filters only take walkability away, so they run
    // afterwards and judge those spans too.
    rcFilterLowHangingWalkableObstacles(&ctx, cfg.walkableClimb, *solid);
    rcFilterLedgeSpans(&ctx, cfg.walkableHeight, cfg.walkableClimb, *solid);
    rcFilterWalkableLowHeightSpans(&ctx, cfg.walkableHeight, *solid);

    std::unique_ptr<rcCompactHeightfield, FreeCompact> chf(rcAllocCompactHeightfield());
    if (!chf || !rcBuildCompactHeightfield(&ctx, cfg.walkableHeight, cfg.walkableClimb, *solid, *chf))
        return fail("could not build the compact height field");
    // The compact field holds all that later stages need, so the voxels' memory is given back
    // early.
    solid.reset();
    // Pulls the walkable area in from walls and edges by the agent's radius, so a path can treat
    // the agent as a point.
    if (!rcErodeWalkableArea(&ctx, cfg.walkableRadius, *chf)) return fail("could not erode the walkable area");
    // Watershed regions: the best polygons for open arenas.
    if (!rcBuildDistanceField(&ctx, *chf)) return fail("could not build the distance field");
    // Watershed partitioning grows regions from the distance field, which must exist by now. The
    // border size is 0 because a single tile has no neighbours to overlap.
    if (!rcBuildRegions(&ctx, *chf, 0, cfg.minRegionArea, cfg.mergeRegionArea)) return fail("could not build regions");

    std::unique_ptr<rcContourSet, FreeContours> cset(rcAllocContourSet());
    if (!cset || !rcBuildContours(&ctx, *chf, cfg.maxSimplificationError, cfg.maxEdgeLen, *cset))
        return fail("could not build contours");
    std::unique_ptr<rcPolyMesh, FreePolyMesh> pmesh(rcAllocPolyMesh());
    if (!pmesh || !rcBuildPolyMesh(&ctx, *cset, cfg.maxVertsPerPoly, *pmesh))
        return fail("could not build the polygon mesh");
    if (pmesh->npolys == 0) return fail("the geometry has no walkable area for this agent");
    std::unique_ptr<rcPolyMeshDetail, FreeDetail> dmesh(rcAllocPolyMeshDetail());
    if (!dmesh || !rcBuildPolyMeshDetail(&ctx, *pmesh, *chf, cfg.detailSampleDist, cfg.detailSampleMaxError, *dmesh))
        return fail("could not build the detail mesh");
    // Detour's vertex indices are 16 bits wide and it refuses this many itself; testing here gives
    // a clearer reason.
    if (pmesh->nverts >= 0xffff) return fail("too many nav mesh vertices for one tile");

    // Recast leaves the polygon flags for the caller to fill in.
    for (int i = 0; i < pmesh->npolys; ++i) pmesh->flags[i] = pmesh->areas[i] != RC_NULL_AREA ? kWalkFlag : 0;

    dtNavMeshCreateParams p;
    // Fields not set below stay zero: no off-mesh connections, and tile position 0, 0.
    std::memset(&p, 0, sizeof(p));
    // p borrows these arrays, so pmesh and dmesh must live until dtCreateNavMeshData has returned.
    p.verts = pmesh->verts;
    p.vertCount = pmesh->nverts;
    p.polys = pmesh->polys;
    p.polyAreas = pmesh->areas;
    p.polyFlags = pmesh->flags;
    p.polyCount = pmesh->npolys;
    p.nvp = pmesh->nvp;
    p.detailMeshes = dmesh->meshes;
    p.detailVerts = dmesh->verts;
    p.detailVertsCount = dmesh->nverts;
    p.detailTris = dmesh->tris;
    p.detailTriCount = dmesh->ntris;
    // World units here, unlike the cell counts in cfg.
    p.walkableHeight = s.agentHeight;
    p.walkableRadius = s.agentRadius;
    p.walkableClimb = s.agentMaxClimb;
    rcVcopy(p.bmin, pmesh->bmin);
    rcVcopy(p.bmax, pmesh->bmax);
    p.cs = cfg.cs;
    p.ch = cfg.ch;
    p.buildBvTree = true;

    unsigned char* data = nullptr;
    int size = 0;
    if (!dtCreateNavMeshData(&p, &data, &size)) return fail("Detour could not create the nav mesh data");
    // The block belongs to Detour's allocator, so it is copied out and then returned with dtFree.
    std::vector<uint8_t> out(data, data + size);
    dtFree(data);
    return out;
}

} // namespace engine

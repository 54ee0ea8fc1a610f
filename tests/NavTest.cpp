/*
 * Checks path finding, crowd agents and mesh caching on one small scene: a floor split by a wall,
 * where the way from kStart to kGoal leads through a gap. The query tests call NavMesh directly.
 * The agent tests hand the mesh to a NavSystem, set a destination and run frames, because a path
 * appears only once a step has run. The cache tests tell a build from a memory hit or a disk load
 * by the cache's counters, its files and the captured log. Damage is written at byte offsets of
 * the tile or cache file, so those tests depend on both layouts.
 */
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <cstring>
#include <functional>
#include <iterator>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Runtime.h"
#include "engine/nav/NavMesh.h"
#include "engine/nav/NavMeshAgent.h"
#include "engine/nav/NavMeshCache.h"
#include "engine/nav/NavMeshGeometry.h"
#include "engine/nav/NavSystem.h"
#include "support/LogCapture.h"
#include "support/TempDir.h"

using namespace engine;
namespace fs = std::filesystem;

namespace {

// The opening's range along x. The arena's wall pieces get positive lengths only while -30 < x0
// and x1 < 30, and the crossing checks expect x0 < x1.
struct Gap {
    float x0, x1;
};
constexpr Gap kGap{10.0f, 16.0f};
constexpr float kWallHalfThickness = 0.5f;

// A 60 x 60 m floor (top at y = 0) cut in two along z = 0 by a wall with one gap.
NavMeshGeometry arena(Gap gap = kGap, bool withGap = true) {
    NavMeshGeometry g;
    // Centred half a metre down and 1 m thick, so the top face lies at y = 0, the height the tests
    // expect of paths and snapped points.
    g.addBox({0, -0.5f, 0}, {60, 1, 60});
    const Vector3 wall{0, 1.5f, 0};
    // The closed wall is a single box over the full 60 m, standing from y = 0 to y = 3.
    if (!withGap) {
        g.addBox(wall, {60, 3, 2 * kWallHalfThickness}, Quaternion::identity(), NavMeshGeometry::kObstacle);
        return g;
    }
    // The piece from the arena's edge at x = -30 to the gap. With x0 = 10 its centre is at -10 and
    // its length 40, so it spans -30 to 10.
    g.addBox({(-30 + gap.x0) / 2, 1.5f, 0}, {gap.x0 + 30, 3, 2 * kWallHalfThickness}, Quaternion::identity(),
             NavMeshGeometry::kObstacle);
    // The piece from the gap to the edge at x = 30. With x1 = 16 its centre is at 23 and its
    // length 14, so it spans 16 to 30.
    g.addBox({(gap.x1 + 30) / 2, 1.5f, 0}, {30 - gap.x1, 3, 2 * kWallHalfThickness}, Quaternion::identity(),
             NavMeshGeometry::kObstacle);
    return g;
}

// Builds with the default settings. A failed build is reported here with its reason but still
// returns null, so callers assert on the mesh before they use it.
std::shared_ptr<NavMesh> buildArena(Gap gap = kGap) {
    std::string error;
    auto mesh = NavMesh::build(arena(gap), {}, &error);
    EXPECT_TRUE(mesh) << error;
    return mesh;
}

// Leaves out the height, because the built surface may lie a little above or below the floor it
// came from.
float horizontal(const Vector3& a, const Vector3& b) { return std::hypot(a.x - b.x, a.z - b.z); }

// Adds up the segments in 3D, heights included. An empty path or a single corner has length 0.
float pathLength(const std::vector<Vector3>& corners) {
    float total = 0;
    for (size_t i = 1; i < corners.size(); ++i) total += Vector3::distance(corners[i - 1], corners[i]);
    return total;
}

// Every crossing of the wall's line (z = 0) between a and b lies inside the gap.
void expectCrossesInGap(const Vector3& a, const Vector3& b, Gap gap, const std::string& where) {
    // Points on one side need no check, and z = 0 counts as the positive side. Past this line the
    // two z values differ, so the division below cannot be by zero.
    if ((a.z < 0) == (b.z < 0)) return;
    // The share of the way from a to b at which z reaches 0: from z = -5 to z = 15 it is -5 / -20
    // = 0.25, so x is taken a quarter of the way along.
    float t = a.z / (a.z - b.z);
    float x = a.x + (b.x - a.x) * t;
    EXPECT_GE(x, gap.x0) << where;
    EXPECT_LE(x, gap.x1) << where;
}

// Covers the wall's thickness along its whole line except the gap. Points exactly on a face or on
// a gap edge count as outside.
bool insideWall(const Vector3& p, Gap gap) {
    return std::fabs(p.z) < kWallHalfThickness && (p.x < gap.x0 || p.x > gap.x1);
}

using support::LogCapture;

using support::TempDir;

// Reads the whole file, lets the caller change the bytes or their number, and writes the result
// over the old file.
void editFile(const std::string& path, const std::function<void(std::string&)>& edit) {
    std::string bytes;
    {
        // The inner scope closes the reader before the same path is truncated for writing.
        std::ifstream in(path, std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), {});
    }
    edit(bytes);
    // The stream is a temporary, so it is flushed and closed at the end of this statement and a
    // cache opened next sees the whole edit.
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// Sets or unsets environment variables for one scope.
class EnvGuard {
public:
    void set(const char* name, const std::optional<std::string>& value) {
        // Only the first change of a name saves its value. Saving again would store the test's own
        // value and restore that at the end.
        if (!saved_.count(name)) {
            const char* old = std::getenv(name);
            // The text is copied at once, since the pointer from getenv may not survive the setenv
            // below. An empty optional records that the variable was unset, which differs from set
            // to nothing.
            saved_[name] = old ? std::optional<std::string>(old) : std::nullopt;
        }
        if (value) ::setenv(name, value->c_str(), 1);
        else ::unsetenv(name);
    }
    // Puts back the saved values, and unsets the names that had none, also when a failed assertion
    // leaves the scope early.
    ~EnvGuard() {
        for (auto& [name, value] : saved_) {
            if (value) ::setenv(name.c_str(), value->c_str(), 1);
            else ::unsetenv(name.c_str());
        }
    }

private:
    std::map<std::string, std::optional<std::string>> saved_;
};

// The cache file's checksum (FNV-1a over the tile data after the 40-byte header), recomputed
// after an edit, so the edit reaches the tile checks.
void rechecksum(std::string& b) {
    uint64_t h = 14695981039346656037ull;
    for (size_t i = 40; i < b.size(); ++i) {
        // Without the cast a byte from 0x80 up would be sign-extended where char is signed, and
        // would change the upper bits of the hash as well.
        h ^= static_cast<unsigned char>(b[i]);
        h *= 1099511628211ull;
    }
    // Stores the sum lowest byte first in bytes 32 to 39. They lie before the hashed range, so
    // writing them does not change the sum.
    for (int i = 0; i < 8; ++i) b[32 + i] = static_cast<char>(h >> (8 * i));
}

// Where Detour's tile data keeps what the tile checks look at: a 100-byte header with its counts
// from byte 24, then 4-byte aligned arrays of 12-byte vertices, 32-byte polygons (corner indices
// at 4, neighbours at 16, corner count at 30), 12-byte links, 12-byte detail meshes (first vertex
// at 0), detail vertices, 4-byte detail triangles and 16-byte tree nodes (polygon index at 12).
struct TileLayout {
    // Walks the arrays in file order, each offset being the previous one plus count times element
    // size. With 10 vertices and 4 polygons, the polygons start at 100 + 120 = 220 and the links
    // at 220 + 128 = 348. The counts are taken as they stand, so build this from an undamaged
    // tile.
    explicit TileLayout(const std::vector<uint8_t>& d) : data(d) {
        polyCount = count(24);
        vertCount = count(28);
        detailVertCount = count(40);
        polys = 100 + 12 * size_t(vertCount);
        const size_t links = polys + 32 * size_t(polyCount);
        detail = links + 12 * size_t(count(32));
        detailVerts = detail + 12 * size_t(count(36));
        detailTris = detailVerts + 12 * size_t(detailVertCount);
        bv = detailTris + 4 * size_t(count(44));
        bvCount = count(48);
    }
    int32_t count(size_t at) const {
        int32_t v;
        // Copying the bytes reads the number without asking for an aligned address or casting the
        // byte pointer.
        std::memcpy(&v, data.data() + at, 4);
        return v;
    }
    // A reference, not a copy: the vector must outlive the layout. The tests therefore keep the
    // good tile apart from the copies they damage.
    const std::vector<uint8_t>& data;
    int32_t polyCount, vertCount, detailVertCount, bvCount;
    size_t polys, detail, detailVerts, detailTris, bv;
};

template <typename T>
void put(std::vector<uint8_t>& d, size_t at, T v) {
    // The type T decides how many bytes are overwritten, so the cases name it explicitly to match
    // the field's width. The offset is not checked.
    std::memcpy(d.data() + at, &v, sizeof(v));
}

// Start and goal share x = -15 on opposite sides of the wall, and none of the gaps used here
// contains that x. The straight line is thus blocked, and a right path has to turn.
const Vector3 kStart{-15, 0, -15};
const Vector3 kGoal{-15, 0, 15};

} // namespace

// ---------------------------------------------------------------- building and queries

class NavPathThroughGap : public ::testing::TestWithParam<Gap> {};

TEST_P(NavPathThroughGap, CornersLeadThroughTheGap) {
    const Gap gap = GetParam();
    auto mesh = buildArena(gap);
    ASSERT_TRUE(mesh && mesh->isValid());
    EXPECT_GT(mesh->polygonCount(), 0);

    std::vector<Vector3> corners;
    // Starts with the value the test does not want, so the check also fails if findPath leaves the
    // flag untouched.
    bool partial = true;
    ASSERT_TRUE(mesh->findPath(kStart, kGoal, corners, &partial));
    EXPECT_FALSE(partial);
    ASSERT_GE(corners.size(), 3u) << "a straight line would go through the wall";
    EXPECT_LT(horizontal(corners.front(), kStart), 0.1f);
    EXPECT_LT(horizontal(corners.back(), kGoal), 0.1f);
    for (size_t i = 1; i < corners.size(); ++i)
        expectCrossesInGap(corners[i - 1], corners[i], gap, "segment " + std::to_string(i));
    // The turns hug the gap's edges, kept off the wall by the agent radius.
    const float gapMid = (gap.x0 + gap.x1) / 2;
    // The first and last corners are the end points themselves, so only those between them are
    // held to the gap.
    for (size_t i = 1; i + 1 < corners.size(); ++i) {
        EXPECT_LT(std::fabs(corners[i].z), 3.0f) << "corner " << i;
        EXPECT_LT(std::fabs(corners[i].x - gapMid), (gap.x1 - gap.x0) / 2) << "corner " << i;
        EXPECT_NEAR(corners[i].y, 0.0f, 0.35f);
    }
    // No shorter than through the gap point nearest the line, no longer than through its middle.
    auto via = [&](float x) { return horizontal(kStart, {x, 0, 0}) + horizontal({x, 0, 0}, kGoal); };
    // Clamping the shared x = -15 into the gap gives the shortest possible crossing. For the gap
    // 10 to 16 that is x = 10, twice hypot(25, 15) or about 58.3 m; through the middle at 13 it is
    // about 63.5 m. The path has to measure between these, give or take the margins.
    EXPECT_GE(pathLength(corners), via(std::clamp(kStart.x, gap.x0, gap.x1)) - 0.1f);
    EXPECT_LE(pathLength(corners), via(gapMid) + 0.5f);
}

// One gap to the right of the shared x = -15, one to its left and one at the arena's centre, so
// the path has to turn both ways. The clamp above then picks x = 10, -18 and -3.
INSTANTIATE_TEST_SUITE_P(Nav, NavPathThroughGap,
                         ::testing::Values(Gap{10.0f, 16.0f}, Gap{-24.0f, -18.0f}, Gap{-3.0f, 3.0f}));

TEST(NavMesh, ClosedWallGivesPartialPathEndingOnTheStartSide) {
    auto mesh = NavMesh::build(arena(kGap, false));
    ASSERT_TRUE(mesh);
    std::vector<Vector3> corners;
    bool partial = false;
    // An unreachable goal is not a failure: the call returns true, and the flag alone tells that
    // the path stops short.
    ASSERT_TRUE(mesh->findPath(kStart, kGoal, corners, &partial));
    EXPECT_TRUE(partial);
    ASSERT_FALSE(corners.empty());
    // The last corner must lie before the wall's near face at z = -0.5, not merely before its
    // centre line.
    EXPECT_LT(corners.back().z, -kWallHalfThickness);
}

TEST(NavMesh, NearestPointSnapsOntoTheWalkableSurface) {
    auto mesh = buildArena();
    ASSERT_TRUE(mesh);
    struct Case {
        const char* name;
        Vector3 p, extents;
        bool found;
        Vector3 expected;
        float tolerance;
        bool eitherSide = false;
    };
    // The extents reach out both ways from the point: from y = 3, 5 m covers -2 to 8 and finds the
    // floor, while from y = 20 it covers 15 to 25 and finds nothing.
    const Case cases[] = {
        {"above the floor", {5, 3, -7}, {2, 5, 2}, true, {5, 0, -7}, 0.3f},
        {"below the slab", {5, -3, -7}, {2, 5, 2}, true, {5, 0, -7}, 0.3f},
        // The wall's top is not walkable, and the floor beside it is eroded by the car's radius:
        // either side of the wall will do.
        {"on the wall", {-10, 3.2f, 0}, {2, 5, 2}, true, {-10, 0, 1.7f}, 0.45f, true},
        {"outside the arena", {100, 0, 100}, {2, 5, 2}, false, {}, 0},
        {"too far above", {5, 20, -7}, {2, 5, 2}, false, {}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto p = mesh->nearestPoint(c.p, c.extents);
        ASSERT_EQ(p.has_value(), c.found);
        if (!c.found) continue;
        EXPECT_NEAR(p->x, c.expected.x, c.tolerance);
        EXPECT_NEAR(p->y, c.expected.y, c.tolerance);
        // For a point on the wall's centre line both sides are equally near, so the distance from
        // the wall is compared and the sign is ignored.
        EXPECT_NEAR(c.eitherSide ? std::fabs(p->z) : p->z, c.expected.z, c.tolerance);
    }
}

TEST(NavMesh, RaycastStopsAtTheWallAndPassesTheGap) {
    auto mesh = buildArena();
    ASSERT_TRUE(mesh);
    NavRaycastHit hit;
    // The ray follows x = -15, which is outside the gap, so it has to be stopped.
    ASSERT_TRUE(mesh->raycast({-15, 0, -8}, {-15, 0, 8}, &hit));
    // The walkable area ends 1.2 m before the wall's face, so the ray stops at z = -(0.5 + 1.2) =
    // -1.7. The tolerance allows for the mesh's coarse edge.
    EXPECT_NEAR(hit.position.z, -(kWallHalfThickness + 1.2f), 0.45f);
    EXPECT_NEAR(hit.position.x, -15.0f, 0.01f);
    // Measured from the ray's start at z = -8, which leaves 8 - 1.7 = 6.3 m.
    EXPECT_NEAR(hit.distance, 8 - (kWallHalfThickness + 1.2f), 0.45f);
    // The normal points back toward the ray's start, here along negative z.
    EXPECT_LT(hit.normal.z, -0.9f);
    // The line x = 13 runs through the middle of the gap. A free ray returns false, and the hit
    // argument may be left out.
    EXPECT_FALSE(mesh->raycast({13, 0, -8}, {13, 0, 8}));
}

// A triangle's winding decides which side is up. Mirroring reverses the winding, so a mirrored
// floor would face down unless its placement makes up for that; a mesh that is truly turned over
// must still be refused.
TEST(NavMesh, FacesOfPlacedMeshesKeepTheirSides) {
    // A 20 x 20 m quad, clockwise seen from above: walkable only while its top stays up.
    const std::vector<Vector3> quad = {{-10, 0, -10}, {-10, 0, 10}, {10, 0, 10}, {10, 0, -10}};
    const std::vector<int> tris = {0, 1, 2, 0, 2, 3};
    Runtime rt;
    GameObject& placed = GameObject::create("placed");
    placed.transform().setPosition({40, 2, 0});
    placed.transform().setEulerAngles({0, 90, 0});
    // One negative factor mirrors the mesh. Together with the move and the quarter turn this
    // checks that the transform is applied as a whole.
    placed.transform().setLocalScale({1, 1, -1});
    struct Case {
        const char* name;
        NavMeshGeometry geometry;
        Vector3 center;
        bool walkable;
    };
    std::vector<Case> cases;
    cases.push_back({"box", {}, {0, 0, 0}, true});
    cases.back().geometry.addBox({0, -0.5f, 0}, {20, 1, 20});
    cases.push_back({"mesh moved", {}, {5, 1, 5}, true});
    cases.back().geometry.addMesh(quad, tris, {5, 1, 5});
    cases.push_back({"mesh mirrored", {}, {0, 0, 0}, true});
    cases.back().geometry.addMesh(quad, tris, {0, 0, 0}, Quaternion::identity(), {-1, 1, 1});
    cases.push_back({"mesh by a mirroring transform", {}, {40, 2, 0}, true});
    cases.back().geometry.addMesh(quad, tris, placed.transform());
    cases.push_back({"mesh upside down", {}, {0, 0, 0}, false});
    cases.back().geometry.addMesh(quad, tris, {0, 0, 0}, Quaternion::euler(180, 0, 0));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string error;
        auto mesh = NavMesh::build(c.geometry, {}, &error);
        // A floor seen from below leaves nothing to walk on, and the build then returns null
        // instead of an empty mesh.
        ASSERT_EQ(mesh != nullptr, c.walkable) << error;
        if (!mesh) continue;
        // The small extents make the search fail if the mesh was built away from where it was
        // placed.
        auto p = mesh->nearestPoint(c.center, {1, 1, 1});
        ASSERT_TRUE(p.has_value());
        EXPECT_NEAR(p->y, c.center.y, 0.3f);
    }
}

TEST(NavMesh, RefusesBadInputWithAReason) {
    NavMeshGeometry outOfRange = arena();
    // Breaks a single index in otherwise good geometry, so the refusal can have no other cause.
    outOfRange.indices.back() = 100000;
    NavMeshGeometry wallsOnly;
    wallsOnly.addBox({0, 1.5f, 0}, {60, 3, 60}, Quaternion::identity(), NavMeshGeometry::kObstacle);
    NavMeshGeometry steep;
    // The slab is tilted by 50 degrees, which the default settings are expected to refuse as a
    // floor.
    steep.addBox({0, 0, 0}, {30, 1, 30}, Quaternion::euler(0, 0, 50));
    NavMeshSettings badSettings;
    badSettings.cellSize = 0;
    struct Case {
        const char* name;
        NavMeshGeometry geometry;
        NavMeshSettings settings;
    };
    const Case cases[] = {
        {"empty", {}, {}},
        {"index out of range", outOfRange, {}},
        {"only obstacles", wallsOnly, {}},
        {"too steep", steep, {}},
        {"zero cell size", arena(), badSettings},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string error;
        // The reason is checked only for being present, so the messages can be reworded without
        // touching this test.
        EXPECT_EQ(NavMesh::build(c.geometry, c.settings, &error), nullptr);
        EXPECT_FALSE(error.empty());
    }
    std::string error;
    // Eight bytes are less than the 100-byte header, so the length has to be checked before a
    // field is read.
    EXPECT_EQ(NavMesh::fromData({1, 2, 3, 4, 5, 6, 7, 8}, &error), nullptr);
    EXPECT_FALSE(error.empty());
    // A mesh that was never built has to answer queries with failure; callers may hold one without
    // asking isValid first.
    NavMesh empty;
    std::vector<Vector3> corners;
    EXPECT_FALSE(empty.isValid());
    EXPECT_FALSE(empty.findPath(kStart, kGoal, corners));
    EXPECT_FALSE(empty.nearestPoint(kStart).has_value());
}

// Data from disk passes Detour's own loading only after every index Detour follows is checked:
// Detour would read out of bounds instead.
TEST(NavMesh, RefusesTileDataWithBrokenIndices) {
    auto good = buildArena();
    ASSERT_TRUE(good);
    const std::vector<uint8_t> base = good->data();
    // The offsets come from the good tile and fit each copy below, because the edits change bytes
    // but not the length.
    const TileLayout t(base);
    ASSERT_GT(t.polyCount, 1);
    ASSERT_GT(t.bvCount, 0);
    // Finds the first tree node that names a polygon. Inner nodes hold a negative number in that
    // field, and overwriting one would not test the polygon check.
    size_t leaf = 0;
    while (leaf < size_t(t.bvCount) && t.count(t.bv + 16 * leaf + 12) < 0) ++leaf;
    ASSERT_LT(leaf, size_t(t.bvCount));
    struct Case {
        const char* name;
        std::function<void(std::vector<uint8_t>&)> edit;
    };
    // Where it can, a case uses the first value out of range. Vertices count from 0, so vertCount
    // is already missing. Neighbours count from 1, with 0 for none, so polyCount is still good and
    // polyCount + 1 is not. Detour's polygons hold at most six corners, which makes seven the
    // first bad count.
    const Case cases[] = {
        {"polygon names a missing vertex", [&](auto& d) { put<uint16_t>(d, t.polys + 4, uint16_t(t.vertCount)); }},
        {"polygon names a missing neighbour",
         [&](auto& d) { put<uint16_t>(d, t.polys + 16, uint16_t(t.polyCount + 1)); }},
        {"polygon with seven corners", [&](auto& d) { put<uint8_t>(d, t.polys + 30, 7); }},
        {"detail mesh past the detail triangles",
         [&](auto& d) { put<uint32_t>(d, t.detail + 4, uint32_t(t.count(44))); }},
        {"detail triangle names a missing vertex", [&](auto& d) { put<uint8_t>(d, t.detailTris, 200); }},
        {"tree names a missing polygon", [&](auto& d) { put<int32_t>(d, t.bv + 16 * leaf + 12, t.polyCount); }},
        {"vertex is not a number", [&](auto& d) { put<float>(d, 100, std::nanf("")); }},
        {"no polygons", [&](auto& d) { put<int32_t>(d, 24, 0); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new copy for each case, so one broken field at a time has to cause the refusal.
        std::vector<uint8_t> d = base;
        c.edit(d);
        std::string error;
        EXPECT_EQ(NavMesh::fromData(d, &error), nullptr);
        EXPECT_FALSE(error.empty());
    }
    std::string error;
    // The untouched bytes must load and give a path; otherwise the refusals above could come from
    // loading as such.
    auto again = NavMesh::fromData(base, &error);
    ASSERT_TRUE(again) << error;
    std::vector<Vector3> corners;
    EXPECT_TRUE(again->findPath(kStart, kGoal, corners));
}

// Seeded random damage anywhere in the tile: refused, or a mesh whose queries stay in bounds
// (the AddressSanitizer preset checks the latter).
TEST(NavMesh, RandomlyDamagedTileDataIsRefusedOrHarmless) {
    auto good = buildArena();
    ASSERT_TRUE(good);
    const std::vector<uint8_t> base = good->data();
    // The fixed seed repeats the same damage in every run, so a failing round can be reproduced.
    uint64_t state = 12345;
    auto next = [&] {
        // The product is meant to wrap around at 64 bits, which is defined for unsigned numbers.
        state = state * 6364136223846793005ull + 1442695040888963407ull;
        // Takes 31 of the upper bits, because the low bits of such a generator repeat after few
        // steps.
        return static_cast<uint32_t>(state >> 33);
    };
    int refused = 0;
    for (int round = 0; round < 400; ++round) {
        std::vector<uint8_t> d = base;
        const int edits = 1 + static_cast<int>(next() % 4);
        for (int e = 0; e < edits; ++e) {
            // Offsets run from 0 to size - 2, so the two bytes written below stay inside the tile.
            // An odd offset is possible and can damage two neighbouring fields at once.
            const size_t at = next() % (d.size() - 1);
            const uint16_t v = static_cast<uint16_t>(next());
            std::memcpy(d.data() + at, &v, 2);
        }
        auto mesh = NavMesh::fromData(d);
        if (!mesh) {
            ++refused;
            continue;
        }
        // The answers are not compared, since a mesh that loads with damage may well give a
        // different path.
        std::vector<Vector3> corners;
        mesh->findPath(kStart, kGoal, corners);
        mesh->nearestPoint({5, 0, -7});
        mesh->raycast({-15, 0, -8}, {-15, 0, 8});
        Runtime rt;
        // Following a path through the crowd reaches the tile in other ways than the direct
        // queries do, so an agent walks on the accepted mesh too.
        NavSystem& nav = rt.addSystem<NavSystem>();
        nav.setNavMesh(mesh);
        GameObject& obj = GameObject::create("car");
        obj.transform().setPosition(kStart);
        auto& agent = obj.addComponent<NavMeshAgent>();
        agent.setDestination(kGoal);
        rt.runFrames(5);
        agent.remainingDistance();
    }
    // At least one round must be turned away, or the damage never reached a check.
    EXPECT_GT(refused, 0);
}

// ---------------------------------------------------------------- agents

class NavAgentTest : public ::testing::Test {
protected:
    // The order of these members matters: the runtime must exist before the system is added to it,
    // and destruction runs the other way round.
    Runtime rt;
    NavSystem& nav = rt.addSystem<NavSystem>();
    std::shared_ptr<NavMesh> mesh = buildArena();

    void SetUp() override {
        // A fatal failure in SetUp keeps the test body from running, so the tests may use the mesh
        // without checking it again.
        ASSERT_TRUE(mesh);
        nav.setNavMesh(mesh);
    }
    // With followObject the test moves the object and the agent keeps up with it; without it the
    // crowd moves and turns the object. The flags are set after the agent has joined but before a
    // frame has run.
    NavMeshAgent& spawn(const Vector3& at, bool followObject, const std::string& name = "car") {
        GameObject& obj = GameObject::create(name);
        obj.transform().setPosition(at);
        auto& agent = obj.addComponent<NavMeshAgent>();
        agent.updatePosition = !followObject;
        agent.updateRotation = !followObject;
        return agent;
    }
    // Enough frames for at least one fixed step.
    void step() { rt.runFrames(2); }
};

TEST_F(NavAgentTest, DesiredVelocityLeadsAlongThePathToArrival) {
    NavMeshAgent& agent = spawn(kStart, true);
    Transform& t = agent.transform();
    ASSERT_TRUE(agent.setDestination(kGoal));
    // Setting a destination only files the request. Until a step has run there is no path and the
    // desired velocity stays zero.
    EXPECT_TRUE(agent.pathPending());
    EXPECT_EQ(agent.desiredVelocity(), Vector3{});
    step();
    ASSERT_TRUE(agent.hasPath());
    EXPECT_FALSE(agent.pathPending());
    EXPECT_FALSE(agent.isPathPartial());
    EXPECT_LT(horizontal(agent.destination(), kGoal), 0.1f);

    std::vector<Vector3> corners;
    // The expected values come from the mesh's own path instead of fixed numbers, so they follow
    // the mesh if the arena or the settings change.
    ASSERT_TRUE(mesh->findPath(kStart, kGoal, corners));
    ASSERT_GE(corners.size(), 3u);
    // corners[0] is the start itself, so corners[1] is the first point to steer for.
    const Vector3 toCorner = (corners[1] - kStart).normalized();
    const Vector3 dv = agent.desiredVelocity();
    EXPECT_LT(Vector3::angle(dv, toCorner), 15.0f);
    EXPECT_NEAR(dv.magnitude(), agent.speed, 0.5f);
    EXPECT_LT(horizontal(agent.steeringTarget(), corners[1]), 1.0f);
    EXPECT_NEAR(agent.remainingDistance(), pathLength(corners), 1.0f);

    // Drive the object by hand, as physics would; the agent must only follow it.
    const float dt = rt.frameDelta();
    bool arrived = false;
    // The limit of 2400 frames turns an agent that gets stuck into a failure instead of an endless
    // loop.
    for (int frame = 0; frame < 60 * 40 && !arrived; ++frame) {
        const Vector3 before = t.position();
        // Moves by the velocity from the last step, then runs a frame so that the agent can answer
        // from the new place.
        const Vector3 after = before + agent.desiredVelocity() * dt;
        t.setPosition(after);
        rt.runFrames(1);
        // Compared exactly: whatever the agent wrote to the transform, however small, would show
        // up here.
        ASSERT_EQ(t.position(), after) << "the agent moved an object it should only follow";
        expectCrossesInGap(before, after, kGap, "frame " + std::to_string(frame));
        ASSERT_FALSE(insideWall(after, kGap)) << "frame " << frame;
        arrived = agent.remainingDistance() < 0.3f;
    }
    EXPECT_TRUE(arrived);
    EXPECT_LT(horizontal(t.position(), kGoal), 0.5f);
    // Detour slows down within two radii of the goal: here about a tenth of full speed.
    EXPECT_LT(agent.desiredVelocity().magnitude(), agent.speed * 0.2f) << "slows down at the goal";
}

TEST_F(NavAgentTest, CrowdDrivesTheObjectWhenUpdatePositionIsSet) {
    NavMeshAgent& agent = spawn(kStart, false);
    Transform& t = agent.transform();
    ASSERT_TRUE(agent.setDestination(kGoal));
    bool arrived = false, facedTravel = false;
    Vector3 before = t.position();
    for (int frame = 0; frame < 60 * 30 && !arrived; ++frame) {
        rt.runFrames(1);
        const Vector3 after = t.position();
        expectCrossesInGap(before, after, kGap, "frame " + std::to_string(frame));
        ASSERT_FALSE(insideWall(after, kGap)) << "frame " << frame;
        // Allows twice the distance of one frame at full speed, since frames and fixed steps need
        // not line up.
        EXPECT_LE(horizontal(before, after), agent.speed * rt.frameDelta() * 2 + 0.01f);
        const Vector3 v = agent.velocity();
        // The direction is judged only near full speed, because that of a slow velocity means
        // little. One such frame is enough, as the object may lag behind while it turns.
        if (v.magnitude() > agent.speed * 0.8f && Vector3::angle(t.forward(), v) < 10.0f) facedTravel = true;
        before = after;
        // hasPath has to come first: without a path the remaining distance is 0, which would pass
        // for an arrival before the path is planned.
        arrived = agent.hasPath() && agent.remainingDistance() < 0.3f;
    }
    EXPECT_TRUE(arrived);
    EXPECT_TRUE(facedTravel) << "updateRotation turns the object to its velocity";
    EXPECT_LT(horizontal(t.position(), kGoal), 0.5f);
    EXPECT_NEAR(t.position().y, 0.0f, 0.35f);
}

TEST_F(NavAgentTest, FollowerTracksItsObjectThroughMovesAndTeleports) {
    NavMeshAgent& agent = spawn(kStart, true);
    Transform& t = agent.transform();
    ASSERT_TRUE(agent.setDestination(kGoal));
    step();
    ASSERT_TRUE(agent.hasPath());

    struct Move {
        const char* name;
        Vector3 to;
        bool onMesh;
        Vector3 expected; // where the agent should be on the surface
    };
    // The moves build on each other, so their order counts: the last one shows that an agent can
    // return after it has left the mesh. From z = 0.2 the far side of the wall is nearer, so the
    // agent is expected at 0.5 + 1.2 = 1.7. Off the mesh it reports the object's own place.
    const Move moves[] = {
        {"small step", {-14.7f, 0, -15.2f}, true, {-14.7f, 0, -15.2f}},
        {"teleport across the wall", {20, 0, 20}, true, {20, 0, 20}},
        {"into the wall", {-5, 0, 0.2f}, true, {-5, 0, kWallHalfThickness + 1.2f}},
        {"out of the arena", {200, 0, 200}, false, {200, 0, 200}},
        {"back in the arena", {0, 0, -20}, true, {0, 0, -20}},
    };
    for (const Move& m : moves) {
        SCOPED_TRACE(m.name);
        t.setPosition(m.to);
        step();
        // The object stays where it was put, even inside the wall; snapping to the mesh concerns
        // only the agent.
        EXPECT_EQ(t.position(), m.to);
        ASSERT_EQ(agent.isOnNavMesh(), m.onMesh);
        EXPECT_NEAR(agent.nextPosition().x, m.expected.x, 0.45f);
        EXPECT_NEAR(agent.nextPosition().z, m.expected.z, 0.45f);
        if (!m.onMesh) {
            // An agent off the mesh must ask for no speed, and it has no path to compare, so the
            // rest is skipped.
            EXPECT_EQ(agent.desiredVelocity(), Vector3{});
            continue;
        }
        // Replanned from the new place: heading for the goal, or for the gap from the far side.
        ASSERT_TRUE(agent.hasPath());
        std::vector<Vector3> corners;
        // Planned from where the agent stands, not from where the object was put, because the wall
        // case sets the two apart.
        ASSERT_TRUE(mesh->findPath(agent.nextPosition(), kGoal, corners));
        EXPECT_NEAR(agent.remainingDistance(), pathLength(corners), 1.0f);
        EXPECT_LT(Vector3::angle(agent.desiredVelocity(), corners[1] - corners[0]), 20.0f);
    }
}

TEST_F(NavAgentTest, StoppedAgentKeepsItsPathButAsksForNoSpeed) {
    NavMeshAgent& agent = spawn(kStart, true);
    ASSERT_TRUE(agent.setDestination(kGoal));
    step();
    ASSERT_GT(agent.desiredVelocity().magnitude(), 1.0f);
    // The flag is read during a step, so its effect is checked after one. The path must survive,
    // or clearing the flag would not set the agent moving again.
    agent.isStopped = true;
    step();
    EXPECT_TRUE(agent.hasPath());
    EXPECT_EQ(agent.desiredVelocity(), Vector3{});
    agent.isStopped = false;
    step();
    EXPECT_GT(agent.desiredVelocity().magnitude(), 1.0f);
    // Unlike the stop flag, this takes effect at once; no step runs before the checks.
    agent.resetPath();
    EXPECT_FALSE(agent.hasPath());
    EXPECT_EQ(agent.desiredVelocity(), Vector3{});
    EXPECT_EQ(agent.remainingDistance(), 0.0f);
}

TEST_F(NavAgentTest, AgentsJoinWhileEnabledAndLeaveWhenDisabledOrRemoved) {
    NavMeshAgent& a = spawn(kStart, true, "a");
    // Dropped in from above, further than Detour's own placement looks.
    NavMeshAgent& b = spawn({0, 3, -20}, true, "b");
    // Both agents joined when their component was added; no frame has run yet.
    EXPECT_EQ(nav.agentCount(), 2);
    EXPECT_TRUE(a.inCrowd() && b.inCrowd());
    EXPECT_TRUE(a.isOnNavMesh() && b.isOnNavMesh());
    EXPECT_NEAR(b.nextPosition().y, 0.0f, 0.35f);

    // Leaving and rejoining show in the count at once. While disabled the agent also refuses a
    // destination, so it has to be given again afterwards.
    a.setEnabled(false);
    EXPECT_EQ(nav.agentCount(), 1);
    EXPECT_FALSE(a.setDestination(kGoal));
    a.setEnabled(true);
    EXPECT_EQ(nav.agentCount(), 2);
    EXPECT_TRUE(a.setDestination(kGoal));

    // Deactivating the whole object must free the slot in the same way as disabling the component.
    b.gameObject().setActive(false);
    EXPECT_EQ(nav.agentCount(), 1);
    b.gameObject().setActive(true);
    EXPECT_EQ(nav.agentCount(), 2);

    // A frame runs before the count is read, so that the destruction can take effect. The
    // reference b must not be used from here on.
    destroy(b.gameObject());
    rt.runFrames(1);
    EXPECT_EQ(nav.agentCount(), 1);
    step();
    // The destination given after the agent was enabled again still leads to a path, although
    // another agent has left since.
    EXPECT_TRUE(a.hasPath());
}

TEST(NavAgent, CrowdBeyondCapacityWaitsForAFreeSlot) {
    LogCapture log;
    Runtime rt;
    // The argument limits the crowd to two agents, so the third one made below finds no slot.
    NavSystem& nav = rt.addSystem<NavSystem>(2);
    nav.setNavMesh(buildArena());
    std::vector<NavMeshAgent*> agents;
    for (int i = 0; i < 3; ++i) {
        GameObject& obj = GameObject::create("car" + std::to_string(i));
        obj.transform().setPosition({-20.0f + 5 * i, 0, -15});
        agents.push_back(&obj.addComponent<NavMeshAgent>());
    }
    EXPECT_TRUE(agents[0]->inCrowd() && agents[1]->inCrowd());
    EXPECT_FALSE(agents[2]->inCrowd());
    // A waiting agent refuses a destination instead of keeping it for later.
    EXPECT_FALSE(agents[2]->setDestination(kGoal));
    // The warning is looked up by the object's name, so it has to say which agent was left out.
    EXPECT_EQ(log.count(LogLevel::Warning, "car2"), 1);
    rt.runFrames(5);
    EXPECT_EQ(log.count(LogLevel::Warning, "car2"), 1) << "warned once, not every step";

    // Frees one slot. The waiting agent must take it during the next steps by itself, but its
    // refused destination has to be given anew.
    destroy(agents[0]->gameObject());
    rt.runFrames(3);
    EXPECT_TRUE(agents[2]->inCrowd());
    EXPECT_TRUE(agents[2]->setDestination(kGoal));
}

// Without a usable mesh an agent reports no path and nothing crashes.
TEST(NavAgent, WithoutANavMeshThereIsNoPath) {
    struct Case {
        const char* name;
        bool addSystem;
        std::shared_ptr<NavMesh> mesh;
    };
    // The three ways to have no usable mesh: no system to ask, a system without a mesh, and a mesh
    // object that was never built.
    const Case cases[] = {
        {"no nav system", false, nullptr},
        {"no mesh", true, nullptr},
        {"invalid mesh", true, std::make_shared<NavMesh>()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Runtime rt;
        if (c.addSystem) rt.addSystem<NavSystem>().setNavMesh(c.mesh);
        GameObject& obj = GameObject::create("car");
        obj.transform().setPosition(kStart);
        auto& agent = obj.addComponent<NavMeshAgent>();
        EXPECT_FALSE(agent.setDestination(kGoal));
        rt.runFrames(10);
        EXPECT_FALSE(agent.hasPath());
        EXPECT_FALSE(agent.pathPending());
        EXPECT_FALSE(agent.isOnNavMesh());
        EXPECT_EQ(agent.desiredVelocity(), Vector3{});
        EXPECT_EQ(agent.velocity(), Vector3{});
        EXPECT_EQ(agent.remainingDistance(), 0.0f);
        // These agents keep the default flags, so this also shows that an agent without a mesh
        // leaves its object where it is.
        EXPECT_EQ(obj.transform().position(), kStart);
        EXPECT_FALSE(agent.warp({0, 0, -20}));
    }
}

TEST_F(NavAgentTest, PathsFollowTheMeshAcrossRemovalAndReplacement) {
    NavMeshAgent& agent = spawn(kStart, true);
    ASSERT_TRUE(agent.setDestination(kGoal));
    step();
    ASSERT_TRUE(agent.hasPath());

    nav.setNavMesh(nullptr);
    // The path belongs to the mesh and goes away with it at once, before a step runs.
    EXPECT_FALSE(agent.hasPath());
    EXPECT_EQ(agent.desiredVelocity(), Vector3{});
    EXPECT_FALSE(agent.setDestination(kGoal));
    rt.runFrames(5);

    // The new arena has its gap elsewhere; the agent asks for its destination again.
    const Gap moved{-24, -18};
    nav.setNavMesh(buildArena(moved));
    // No setDestination follows the new mesh, so the path found next proves that the agent kept
    // its goal in the meantime.
    step();
    ASSERT_TRUE(agent.hasPath());
    const Vector3 target = agent.steeringTarget();
    // The first turn must lie near the moved gap, from -25 to -17 with the margin. A path left
    // over from the old mesh would head for x = 10 or more.
    EXPECT_GE(target.x, moved.x0 - 1.0f);
    EXPECT_LE(target.x, moved.x1 + 1.0f);

    // A scene unload drops the arena's mesh.
    nav.sceneUnloading();
    EXPECT_FALSE(nav.hasNavMesh());
    EXPECT_FALSE(agent.hasPath());
    rt.runFrames(3);
}

TEST_F(NavAgentTest, WarpMovesAgentAndObjectAndReplans) {
    NavMeshAgent& agent = spawn(kStart, false);
    ASSERT_TRUE(agent.setDestination(kGoal));
    step();
    // The point is 3 m above the floor. Agent and object must land on the surface below it, and
    // without waiting for a step.
    ASSERT_TRUE(agent.warp({20, 3, 20}));
    EXPECT_LT(horizontal(agent.transform().position(), {20, 0, 20}), 0.05f);
    EXPECT_NEAR(agent.transform().position().y, 0.0f, 0.35f);
    step();
    ASSERT_TRUE(agent.hasPath());
    // The new place is on the goal's side of the wall, so the way is a straight line of hypot(35,
    // 5), about 35.4 m.
    EXPECT_NEAR(agent.remainingDistance(), horizontal({20, 0, 20}, kGoal), 1.5f);
    // Beyond the floor there is no surface to land on, so the warp is refused.
    EXPECT_FALSE(agent.warp({200, 0, 200}));
}

// An AI gives its destination every step; the crowd must plan again only when it has moved on.
TEST_F(NavAgentTest, DestinationsGivenEveryStepArePlannedOnlyWhenTheyMoveOn) {
    struct Case {
        const char* name;
        std::function<Vector3(int)> targetAt; // by step
        int maxRequests;
        int minRequests;
    };
    const Vector3 near{-15, 0, -5}; // on the start side: a straight path
    // The creeping target moves 59 times 2 cm, or 1.18 m in all, and may cost four plans at most.
    // The jumping one changes sides every step, so each of its 60 destinations needs a plan of its
    // own. The lower bounds catch an agent that stops planning.
    const Case cases[] = {
        {"the same point", [&](int) { return near; }, 1, 1},
        {"creeping 2 cm a step", [&](int i) { return near + Vector3{0.02f * static_cast<float>(i), 0, 0}; }, 4, 1},
        {"jumping across the wall and back", [](int i) { return i % 2 ? kGoal : Vector3{20, 0, 20}; }, 60, 60},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        NavMeshAgent& agent = spawn(kStart, true, c.name);
        // The counter belongs to the whole system and keeps growing, so each case takes the
        // difference. That works because one agent exists at a time.
        const long before = nav.pathRequests();
        Vector3 target;
        for (int i = 0; i < 60; ++i) {
            target = c.targetAt(i);
            ASSERT_TRUE(agent.setDestination(target));
            step();
        }
        const long requests = nav.pathRequests() - before;
        EXPECT_LE(requests, c.maxRequests);
        EXPECT_GE(requests, c.minRequests);
        // Planned or not, the agent heads for where the target is now.
        ASSERT_TRUE(agent.hasPath());
        EXPECT_LT(horizontal(agent.destination(), target), 0.05f);
        std::vector<Vector3> corners;
        // Nothing moves the object of this follower, so the path still begins at kStart after 60
        // steps.
        ASSERT_TRUE(mesh->findPath(kStart, target, corners));
        EXPECT_NEAR(agent.remainingDistance(), pathLength(corners), 1.0f);
        EXPECT_LT(horizontal(agent.steeringTarget(), corners[1]), 1.0f);
        // The agent must be gone before the next case puts another one on the same spot, or the
        // two would share the crowd.
        destroy(agent.gameObject());
        step();
    }
}

// A destination given every step stays the same while the agent is lifted off the mesh and set
// down elsewhere: the path must be planned again from the new place.
TEST_F(NavAgentTest, AnAgentSetDownElsewherePlansAgainForTheSameDestination) {
    NavMeshAgent& agent = spawn(kStart, true);
    Transform& t = agent.transform();
    const Vector3 setDown{-25, 0, -20};
    // On the mesh, off it, then twice at the new place: the second stay shows that repeating the
    // destination does not undo the new plan.
    for (const Vector3& at : {kStart, Vector3{200, 0, 200}, setDown, setDown}) {
        t.setPosition(at);
        // The result is left unchecked, because for one of these places the agent is off the mesh.
        agent.setDestination(kGoal);
        step();
    }
    ASSERT_TRUE(agent.isOnNavMesh());
    ASSERT_TRUE(agent.hasPath());
    std::vector<Vector3> corners;
    ASSERT_TRUE(mesh->findPath(setDown, kGoal, corners));
    EXPECT_NEAR(agent.remainingDistance(), pathLength(corners), 1.0f);
    EXPECT_LT(horizontal(agent.steeringTarget(), corners[1]), 1.0f) << "heads for the gap";
}

// Agents that do not avoid each other head straight at each other, and the crowd still keeps
// them from passing through one another.
TEST_F(NavAgentTest, AvoidanceOffHeadsStraightButAgentsStillCollide) {
    struct Case {
        const char* name;
        bool avoid;
    };
    // Both cases use the same course: 16 m apart and 4 m/s each, so the agents meet after about
    // two seconds of the run.
    for (const Case c : {Case{"avoiding", true}, Case{"not avoiding", false}}) {
        SCOPED_TRACE(c.name);
        NavMeshAgent& a = spawn({-20, 0, -15}, false, "a");
        NavMeshAgent& b = spawn({-4, 0, -15}, false, "b");
        for (NavMeshAgent* x : {&a, &b}) {
            // Changed after the agents have joined the crowd, so the system has to pick up new
            // values while it runs.
            x->obstacleAvoidance = c.avoid;
            x->speed = 4;
        }
        ASSERT_TRUE(a.setDestination({-4, 0, -15}));
        ASSERT_TRUE(b.setDestination({-20, 0, -15}));
        float sideways = 0, closest = 1e9f;
        for (int frame = 0; frame < 60 * 4; ++frame) {
            rt.runFrames(1);
            // Both agents travel along x, so the z part of the desired velocity is pure swerving.
            // It is read from the wish, not the position, because a collision may push an agent
            // aside without avoidance.
            sideways = std::max({sideways, std::fabs(a.desiredVelocity().z), std::fabs(b.desiredVelocity().z)});
            closest = std::min(closest, horizontal(a.transform().position(), b.transform().position()));
        }
        // The else belongs to this if, since GoogleTest's macros are written to be used without
        // braces.
        if (c.avoid) EXPECT_GT(sideways, 0.5f) << "avoiding agents swerve";
        else EXPECT_LT(sideways, 0.05f) << "the path alone sets the desired velocity";
        // Half the sum of the radii allows some overlap on contact, but agents passing through
        // each other would come closer than that.
        EXPECT_GT(closest, (a.radius + b.radius) * 0.5f) << "the agents passed through each other";
        destroy(a.gameObject());
        destroy(b.gameObject());
        step();
    }
}

// ---------------------------------------------------------------- cache

TEST(NavMeshCache, SameKeyReusesTheMeshAndAChangedKeyRebuilds) {
    // Made without a folder, so reuse can come from memory alone.
    NavMeshCache cache;
    auto first = cache.get("Quarry", arena());
    ASSERT_TRUE(first);
    EXPECT_EQ(cache.builds(), 1);
    // Compares the pointers: the second call must hand out the very same mesh, not an equal one.
    EXPECT_EQ(cache.get("Quarry", arena()), first);
    EXPECT_EQ(cache.builds(), 1);
    EXPECT_EQ(cache.memoryHits(), 1);

    NavMeshSettings narrow;
    narrow.agentRadius = 0.6f;
    NavMeshGeometry movedVertex = arena();
    // One centimetre on one vertex is enough, so the key has to cover the exact coordinates.
    movedVertex.vertices[0].x += 0.01f;
    NavMeshGeometry obstacleArea = arena();
    // Vertices and indices stay the same and only the area marks change, so the key has to cover
    // those as well.
    obstacleArea.areas.assign(obstacleArea.triangleCount(), NavMeshGeometry::kWalkable);
    struct Case {
        const char* name;
        std::string arenaName;
        NavMeshGeometry geometry;
        NavMeshSettings settings;
        bool rebuilds;
    };
    // Each Quarry case asks for geometry or settings not used before. The last case relies on the
    // one before it having built the Docks mesh.
    const Case cases[] = {
        {"gap moved", "Quarry", arena({-24, -18}), {}, true},
        {"vertex nudged", "Quarry", movedVertex, {}, true},
        {"walls made walkable", "Quarry", obstacleArea, {}, true},
        {"settings changed", "Quarry", arena(), narrow, true},
        {"other arena", "Docks", arena(), {}, true},
        {"same again", "Docks", arena(), {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int before = cache.builds();
        auto mesh = cache.get(c.arenaName, c.geometry, c.settings);
        ASSERT_TRUE(mesh);
        EXPECT_EQ(cache.builds() - before, c.rebuilds ? 1 : 0);
    }
    // The rebuilt mesh is the new geometry's: its path takes the moved gap.
    auto moved = cache.get("Quarry", arena({-24, -18}));
    std::vector<Vector3> corners;
    ASSERT_TRUE(moved->findPath(kStart, kGoal, corners));
    for (size_t i = 1; i < corners.size(); ++i) expectCrossesInGap(corners[i - 1], corners[i], {-24, -18}, "moved");
}

TEST(NavMeshCache, FolderKeepsMeshesForLaterRuns) {
    TempDir dir;
    LogCapture log;
    std::vector<Vector3> built, loaded;
    {
        // Each scope has its own cache, which starts with an empty memory. What the next one finds
        // can only come from the folder.
        NavMeshCache cache(dir.path.string());
        auto mesh = cache.get("Quarry", arena());
        ASSERT_TRUE(mesh);
        ASSERT_TRUE(mesh->findPath(kStart, kGoal, built));
        EXPECT_TRUE(fs::exists(cache.filePath("Quarry")));
    }
    {
        NavMeshCache cache(dir.path.string());
        auto mesh = cache.get("Quarry", arena());
        ASSERT_TRUE(mesh);
        EXPECT_EQ(cache.builds(), 0);
        EXPECT_EQ(cache.diskLoads(), 1);
        // The file is a 40-byte header followed by the tile data and nothing else. The damage
        // tests below count on the same offset.
        EXPECT_EQ(mesh->data().size(), fs::file_size(cache.filePath("Quarry")) - 40);
        ASSERT_TRUE(mesh->findPath(kStart, kGoal, loaded));
        // The corners are compared exactly, without a tolerance, as the loaded mesh has to be the
        // one that was built.
        EXPECT_EQ(loaded, built);
    }
    {
        NavMeshCache cache(dir.path.string());
        ASSERT_TRUE(cache.get("Quarry", arena({-24, -18})));
        EXPECT_EQ(cache.builds(), 1) << "a stale file is rebuilt over";
        // A stale file is normal after an arena changes, so it is reported as information and the
        // warning count below stays at zero.
        EXPECT_EQ(log.count(LogLevel::Info, "out of date"), 1);
    }
    EXPECT_EQ(log.count(LogLevel::Warning), 0);
    // Arena names never leave the folder.
    NavMeshCache cache(dir.path.string());
    // A name with slashes and dots must still give a file directly inside the folder, so the
    // parent is compared with it.
    EXPECT_EQ(fs::path(cache.filePath("../../etc/passwd")).parent_path(), dir.path);
}

TEST(NavMeshCache, DamagedFileIsRebuiltWithAWarning) {
    struct Case {
        const char* name;
        std::function<void(std::string&)> damage;
    };
    // The edits work on a header with the tile's length at byte 24 and its checksum at byte 32,
    // and the tile from byte 40 on. The first five must fail on the header, the length or the
    // checksum; the last two repair those fields so that the tile's own checks have to refuse the
    // data.
    const Case cases[] = {
        {"empty", [](std::string& b) { b.clear(); }},
        {"truncated", [](std::string& b) { b.resize(b.size() / 2); }},
        {"bit flipped in the mesh", [](std::string& b) { b[b.size() / 2] ^= 0x10; }},
        {"not a cache file", [](std::string& b) { b.assign(4096, 'x'); }},
        {"wrong length field", [](std::string& b) { b[24] ^= 0x01; }},
        // Header and checksum agree, but the tile inside is cut short.
        {"bad tile under a good checksum",
         [](std::string& b) {
             // The cut changes both length and sum, so both are written anew. The length goes in
             // as the size without the 40 header bytes.
             b.resize(b.size() - 8);
             auto put = [&](size_t at, uint64_t v) {
                 for (int i = 0; i < 8; ++i) b[at + i] = static_cast<char>(v >> (8 * i));
             };
             put(24, b.size() - 40);
             uint64_t h = 14695981039346656037ull; // FNV-1a, as the file's checksum
             for (size_t i = 40; i < b.size(); ++i) {
                 h ^= static_cast<unsigned char>(b[i]);
                 h *= 1099511628211ull;
             }
             put(32, h);
         }},
        // A forged file: header and checksum agree, a polygon's corner lies outside the tile.
        {"polygon index out of range under a good checksum",
         [](std::string& b) {
             // A separate copy of the tile, because TileLayout counts from the tile's start and
             // keeps a reference. Its offsets need 40 added when they are used on the whole file.
             std::vector<uint8_t> tile(b.begin() + 40, b.end());
             const TileLayout t(tile);
             const uint16_t missing = static_cast<uint16_t>(t.vertCount + 5);
             std::memcpy(&b[40 + t.polys + 4], &missing, 2);
             rechecksum(b);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        std::string path;
        {
            // This cache writes the good file and is gone before the damage, so its memory cannot
            // hide the edit.
            NavMeshCache cache(dir.path.string());
            ASSERT_TRUE(cache.get("Quarry", arena()));
            path = cache.filePath("Quarry");
        }
        editFile(path, c.damage);
        // Capturing starts after the damage, so the counts below cover the two later caches and
        // nothing from the first build.
        LogCapture log;
        {
            NavMeshCache cache(dir.path.string());
            auto mesh = cache.get("Quarry", arena());
            ASSERT_TRUE(mesh && mesh->isValid());
            EXPECT_EQ(cache.builds(), 1);
            // A damaged file must not count as a load, even though it was opened and read.
            EXPECT_EQ(cache.diskLoads(), 0);
            EXPECT_EQ(log.count(LogLevel::Warning, path), 1);
            std::vector<Vector3> corners;
            EXPECT_TRUE(mesh->findPath(kStart, kGoal, corners));
        }
        {
            NavMeshCache cache(dir.path.string());
            ASSERT_TRUE(cache.get("Quarry", arena()));
            EXPECT_EQ(cache.diskLoads(), 1) << "the rebuilt mesh was written back";
            // Still the single warning from the rebuild: the file written back was read without a
            // complaint.
            EXPECT_EQ(log.count(LogLevel::Warning), 1);
        }
    }
}

TEST(NavMeshCache, UserFolderFollowsXdgCacheHomeThenHome) {
    struct Case {
        const char* name;
        // No value means the variable is unset, while an empty string means it is set to nothing.
        // Both must fall back to the home folder.
        std::optional<std::string> xdg;
        std::string expected;
    };
    const Case cases[] = {
        {"absolute XDG_CACHE_HOME", "/xdg/cache", "/xdg/cache/derby/navmesh"},
        {"with a trailing slash", "/xdg/cache/", "/xdg/cache/derby/navmesh"},
        {"relative XDG_CACHE_HOME is ignored", "xdg/cache", "/home/p/.cache/derby/navmesh"},
        {"empty XDG_CACHE_HOME is ignored", "", "/home/p/.cache/derby/navmesh"},
        {"no XDG_CACHE_HOME", std::nullopt, "/home/p/.cache/derby/navmesh"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Made anew in each round, so the real environment is back before the next case changes
        // it.
        EnvGuard env;
        env.set("XDG_CACHE_HOME", c.xdg);
        // Set in every case, so the expected paths do not depend on who runs the test.
        env.set("HOME", "/home/p");
        EXPECT_EQ(NavMeshCache::userFolder("derby"), c.expected);
    }
}

TEST(NavMeshCache, UnwritableFolderWarnsOnceAndKeepsToMemory) {
    TempDir dir;
    dir.write("plain", "a file where the folder should be");
    LogCapture log;
    // The folder would lie beneath a regular file, so it cannot be created, whatever rights the
    // user has.
    NavMeshCache cache(dir.file("plain/navmesh"));
    for (const char* name : {"Quarry", "Docks", "Yard"}) {
        SCOPED_TRACE(name);
        auto mesh = cache.get(name, arena());
        ASSERT_TRUE(mesh && mesh->isValid());
        EXPECT_EQ(cache.get(name, arena()), mesh) << "still cached in memory";
    }
    // One build for each name; the repeated calls came from memory although nothing could be
    // written.
    EXPECT_EQ(cache.builds(), 3);
    // Three writes failed, but the folder is reported once and not for each arena.
    EXPECT_EQ(log.count(LogLevel::Warning), 1);
    EXPECT_EQ(log.count(LogLevel::Warning, dir.file("plain/navmesh")), 1);

    // A folder that works again is written to again.
    cache.setFolder(dir.file("good"));
    // The moved gap matters here: the first arena is still in memory, and a memory hit would write
    // no file.
    ASSERT_TRUE(cache.get("Quarry", arena({-24, -18})));
    EXPECT_TRUE(fs::exists(cache.filePath("Quarry")));
    EXPECT_EQ(log.count(LogLevel::Warning), 1);
}

// Several games starting at once build and write the same arena.
TEST(NavMeshCache, ProcessesSharingTheFolderLeaveOnlyWholeFiles) {
    TempDir dir;
    std::vector<pid_t> children;
    for (int i = 0; i < 4; ++i) {
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            // The child's messages would mix with the test's output. They are still counted
            // through childLog, and the exit code carries the result back.
            Log::setStderrEnabled(false);
            LogCapture childLog;
            bool ok = true;
            for (int round = 0; round < 4 && ok; ++round) {
                // Alternating geometry makes every round rebuild and write.
                NavMeshCache cache(dir.dir());
                ok = cache.get("Quarry", round % 2 ? arena({-24, -18}) : arena()) != nullptr;
            }
            // A write that failed, or a file read while another process wrote it, warns.
            ::_exit(ok && childLog.count(LogLevel::Warning) == 0 ? 0 : 1);
        }
        // Only the parent gets here. The child has left through _exit, which skips the
        // destructors, so it cannot remove the shared folder or run the rest of the tests.
        children.push_back(pid);
    }
    // The folder may be listed only when all writers are done; until then a temporary file could
    // rightly be there.
    for (pid_t pid : children) {
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir.path)) names.push_back(e.path().filename().string());
    EXPECT_EQ(names, std::vector<std::string>{"Quarry.navmesh"}) << "no temporary file is left behind";
    // The file is one of the two meshes, whole: exactly one of them loads from a copy of it.
    TempDir other;
    // Copied before either cache runs, because the one that finds the wrong geometry builds its
    // own and writes over the file it read.
    fs::copy_file(dir.path / "Quarry.navmesh", other.path / "Quarry.navmesh");
    LogCapture log;
    NavMeshCache first(dir.dir()), second(other.dir());
    ASSERT_TRUE(first.get("Quarry", arena()));
    ASSERT_TRUE(second.get("Quarry", arena({-24, -18})));
    EXPECT_EQ(log.count(LogLevel::Warning), 0) << "the file was damaged";
    // The two caches ask for different geometry from equal files, so one loads and the other
    // builds: 1 + 0 or 0 + 1, depending on which child wrote last.
    EXPECT_EQ(first.diskLoads() + second.diskLoads(), 1);
}

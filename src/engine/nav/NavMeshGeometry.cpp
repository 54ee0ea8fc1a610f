/*
 * Gathers triangles into one flat set of vertices, indices and area ids. Each way of adding
 * triangles first calls beginTriangles, so that areas lines up with what is already there, then
 * appends its vertices, indices shifted past the existing vertices, and one area per triangle. The
 * vectors are public and can also be filled directly, so validate checks that they agree, and hash
 * condenses them for the cache key.
 */
#include "engine/nav/NavMeshGeometry.h"

#include <algorithm>

#include "engine/core/Transform.h"
#include "engine/nav/NavHash.h"

namespace engine {

void NavMeshGeometry::beginTriangles() {
    // Triangles put straight into indices may have no area yet. They are filled in before a new
    // area is pushed, or that area would land on an older triangle: with two such triangles, areas
    // grows to two entries and the next push belongs to triangle 2.
    if (areas.size() < static_cast<size_t>(triangleCount())) areas.resize(triangleCount(), kWalkable);
}

void NavMeshGeometry::addTriangle(const Vector3& a, const Vector3& b, const Vector3& c, uint8_t area) {
    beginTriangles();
    int base = static_cast<int>(vertices.size());
    vertices.push_back(a);
    vertices.push_back(b);
    vertices.push_back(c);
    indices.insert(indices.end(), {base, base + 1, base + 2});
    areas.push_back(area);
}

void NavMeshGeometry::addBox(const Vector3& center, const Vector3& size, const Quaternion& rotation, uint8_t area) {
    beginTriangles();
    const Vector3 h = size * 0.5f;
    // Half-extent axes, so sums of the three reach the corners: size (4, 2, 6) gives h (2, 1, 3),
    // and the top face starts at Y - Z - X = (-2, 1, -3) before rotation.
    const Vector3 X{h.x, 0, 0}, Y{0, h.y, 0}, Z{0, 0, h.z};
    // Per face: outward normal n and tangents a, b with cross(a, b) along n, so each quad
    // winds clockwise seen from outside.
    struct Face { Vector3 n, a, b; };
    const Face faces[6] = {
        {Y, Z, X}, {-Y, X, Z}, {X, Y, Z}, {-X, Z, Y}, {Z, X, Y}, {-Z, Y, X},
    };
    for (const Face& f : faces) {
        int base = static_cast<int>(vertices.size());
        for (Vector3 local : {f.n - f.a - f.b, f.n + f.a - f.b, f.n + f.a + f.b, f.n - f.a + f.b})
            vertices.push_back(center + rotation * local);
        // Two triangles share the diagonal from corner 0 to corner 2. Each face has its own four
        // vertices, so a box adds 24 vertices and 12 triangles.
        indices.insert(indices.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
        areas.push_back(area);
        areas.push_back(area);
    }
}

namespace {
template <class Place>
void appendPlaced(NavMeshGeometry& g, const std::vector<Vector3>& lv, const std::vector<int>& li, bool mirrored,
                  uint8_t area, Place place) {
    int base = static_cast<int>(g.vertices.size());
    for (const Vector3& v : lv) g.vertices.push_back(place(v));
    // Stepping by whole triples leaves out one or two stray indices at the end. Writing i + 2 <
    // size, not i < size - 2, avoids unsigned wrap-around on an empty list.
    for (size_t i = 0; i + 2 < li.size(); i += 3) {
        int a = li[i], b = li[i + 1], c = li[i + 2];
        // A mirroring placement reverses the winding, so swapping two corners turns the face back
        // to its side.
        if (mirrored) std::swap(b, c);
        g.indices.insert(g.indices.end(), {base + a, base + b, base + c});
        g.areas.push_back(area);
    }
}
} // namespace

void NavMeshGeometry::addMesh(const std::vector<Vector3>& lv, const std::vector<int>& li, const Vector3& position,
                              const Quaternion& rotation, const Vector3& scale, uint8_t area) {
    beginTriangles();
    // An odd number of negative axes mirrors: (-1, 1, 1) gives -1, while (-1, -1, 1) gives 1 and
    // is just a half turn.
    bool mirrored = scale.x * scale.y * scale.z < 0;
    appendPlaced(*this, lv, li, mirrored, area,
                 [&](const Vector3& v) { return position + rotation * Vector3::scale(scale, v); });
}

void NavMeshGeometry::addMesh(const std::vector<Vector3>& lv, const std::vector<int>& li, const Transform& t,
                              uint8_t area) {
    beginTriangles();
    // The scale only decides the winding here; transformPoint does the placing.
    Vector3 s = t.lossyScale();
    appendPlaced(*this, lv, li, s.x * s.y * s.z < 0, area, [&](const Vector3& v) { return t.transformPoint(v); });
}

void NavMeshGeometry::append(const NavMeshGeometry& other) {
    beginTriangles();
    // Taken before the insert: with 8 vertices already here, index 2 of the other geometry becomes
    // 10.
    int base = static_cast<int>(vertices.size());
    vertices.insert(vertices.end(), other.vertices.begin(), other.vertices.end());
    for (int i : other.indices) indices.push_back(base + i);
    // Going through areaOf writes out kWalkable for triangles the other geometry lists no area
    // for.
    for (int t = 0; t < other.triangleCount(); ++t) areas.push_back(other.areaOf(t));
}

void NavMeshGeometry::clear() {
    vertices.clear();
    indices.clear();
    areas.clear();
}

uint8_t NavMeshGeometry::areaOf(int triangle) const {
    // A missing entry counts as walkable, which is what lets an empty areas list stand for all
    // triangles.
    if (triangle < 0 || static_cast<size_t>(triangle) >= areas.size()) return kWalkable;
    return areas[static_cast<size_t>(triangle)];
}

bool NavMeshGeometry::bounds(Vector3& mn, Vector3& mx) const {
    // mn and mx stay untouched on failure. Otherwise every vertex counts, even one no triangle
    // uses.
    if (vertices.empty()) return false;
    mn = mx = vertices.front();
    for (const Vector3& v : vertices) {
        mn = {std::min(mn.x, v.x), std::min(mn.y, v.y), std::min(mn.z, v.z)};
        mx = {std::max(mx.x, v.x), std::max(mx.y, v.y), std::max(mx.z, v.z)};
    }
    return true;
}

bool NavMeshGeometry::validate(std::string* error) const {
    auto fail = [&](std::string why) {
        if (error) *error = std::move(why);
        return false;
    };
    // Checked first because triangleCount rounds down: 7 indices would pass for 2 triangles in the
    // area check below.
    if (indices.size() % 3 != 0) return fail("index count " + std::to_string(indices.size()) + " is not a multiple of 3");
    for (size_t i = 0; i < indices.size(); ++i)
        if (indices[i] < 0 || static_cast<size_t>(indices[i]) >= vertices.size())
            return fail("index " + std::to_string(i) + " (" + std::to_string(indices[i]) + ") is outside the " +
                        std::to_string(vertices.size()) + " vertices");
    if (!areas.empty() && areas.size() != static_cast<size_t>(triangleCount()))
        return fail(std::to_string(areas.size()) + " areas for " + std::to_string(triangleCount()) + " triangles");
    for (size_t i = 0; i < areas.size(); ++i)
        if (areas[i] > kWalkable) return fail("area of triangle " + std::to_string(i) + " is above 63");
    for (const Vector3& v : vertices)
        if (!std::isfinite(v.x) || !std::isfinite(v.y) || !std::isfinite(v.z)) return fail("a vertex is not finite");
    return true;
}

uint64_t NavMeshGeometry::hash() const {
    NavHash h;
    // The counts go in ahead of the values, marking where the vertices end and the indices begin.
    h.addU64(vertices.size());
    for (const Vector3& v : vertices) {
        h.addFloat(v.x);
        h.addFloat(v.y);
        h.addFloat(v.z);
    }
    h.addU64(indices.size());
    for (int i : indices) h.addInt(i);
    // Effective areas: leaving them out and listing every triangle as walkable build the same mesh.
    for (int t = 0; t < triangleCount(); ++t) h.addU32(areaOf(t));
    return h.value();
}

} // namespace engine

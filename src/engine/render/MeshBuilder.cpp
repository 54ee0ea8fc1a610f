/*
 * Builds meshes out of quads, boxes, cylinders and lofted rings. The shapes go through vertex()
 * and triangle(), which append to flat lists, and finish() copies those lists into a Mesh.
 * Positions, normals and uv pairs must stay in step, because an index stands for the same vertex
 * in all three. Faces that need a hard edge between them get their own copies of the shared
 * points, while smooth surfaces share vertices.
 */
#include "engine/render/MeshBuilder.h"

#include <cmath>

namespace engine {

namespace {

// Normalizes v, or returns the fallback when v is too short to have a usable direction, so
// collapsed edges and faces do not divide by zero.
Vector3 unitOr(const Vector3& v, const Vector3& fallback) {
    const float m = v.magnitude();
    return m > 1e-8f ? v / m : fallback;
}

// Orthonormal pair across a direction, for round shapes along it.
void across(const Vector3& axis, Vector3& a, Vector3& b) {
    // The helper must not be nearly parallel to the axis, or the cross product would vanish; a
    // steep axis therefore uses right instead of up.
    const Vector3 helper = std::fabs(axis.y) < 0.9f ? Vector3::up() : Vector3::right();
    a = unitOr(Vector3::cross(helper, axis), Vector3::right());
    // In this order a × b points along the axis, so a loop going from a towards b runs
    // right-handed around it, as loft() needs for outward faces.
    b = Vector3::cross(axis, a);
}

} // namespace

uint32_t MeshBuilder::vertex(const Vector3& p, const Vector3& n, float u, float v) {
    vertices_.push_back(p);
    normals_.push_back(n);
    uvs_.push_back(u);
    uvs_.push_back(v);
    return static_cast<uint32_t>(vertices_.size() - 1);
}

void MeshBuilder::triangle(uint32_t a, uint32_t b, uint32_t c) { triangles_.insert(triangles_.end(), {a, b, c}); }

void MeshBuilder::quad(const Vector3& a, const Vector3& b, const Vector3& c, const Vector3& d, float u0, float v0,
                       float u1, float v1) {
    // Summing the cross products of both triangles still gives a normal when one of them has
    // collapsed, as when a and b coincide.
    const Vector3 n = unitOr(Vector3::cross(b - a, c - a) + Vector3::cross(c - a, d - a), Vector3::up());
    // The four corners are new vertices with consecutive indices, so neighbouring quads never
    // share a normal and their common edge stays sharp.
    const uint32_t i = vertex(a, n, u0, v0);
    vertex(b, n, u1, v0);
    vertex(c, n, u1, v1);
    vertex(d, n, u0, v1);
    triangle(i, i + 1, i + 2);
    triangle(i, i + 2, i + 3);
}

void MeshBuilder::box(const Vector3& centre, const Vector3& size, const Quaternion& q) {
    const Vector3 h = size * 0.5f;
    // Turns corner signs into a point, rotating about the centre. For size (2, 4, 6), signs (1,
    // -1, 1) give the offset (1, -2, 3) before rotation.
    auto at = [&](float sx, float sy, float sz) { return centre + q * Vector3{sx * h.x, sy * h.y, sz * h.z}; };
    // Corners named by sign: each face listed counter-clockwise seen from outside.
    quad(at(1, -1, -1), at(1, 1, -1), at(1, 1, 1), at(1, -1, 1));     // +x
    quad(at(-1, -1, 1), at(-1, 1, 1), at(-1, 1, -1), at(-1, -1, -1)); // -x
    quad(at(-1, 1, -1), at(-1, 1, 1), at(1, 1, 1), at(1, 1, -1));     // +y
    quad(at(-1, -1, 1), at(-1, -1, -1), at(1, -1, -1), at(1, -1, 1)); // -y
    quad(at(1, -1, 1), at(1, 1, 1), at(-1, 1, 1), at(-1, -1, 1));     // +z
    quad(at(-1, -1, -1), at(-1, 1, -1), at(1, 1, -1), at(1, -1, -1)); // -z
}

// Makes two equal rings and leaves the faces and caps to loft(). With fewer than 3 sides loft()
// refuses the rings and nothing is added; if a equals b the axis falls back to forward.
void MeshBuilder::cylinder(const Vector3& a, const Vector3& b, float radius, int sides) {
    const Vector3 axis = unitOr(b - a, Vector3::forward());
    Vector3 e1, e2;
    across(axis, e1, e2);
    std::vector<Ring> rings(2);
    for (int k = 0; k < 2; ++k) {
        const Vector3 c = k == 0 ? a : b;
        for (int i = 0; i < sides; ++i) {
            const float t = 6.2831853f * static_cast<float>(i) / static_cast<float>(sides);
            rings[k].points.push_back(c + (e1 * std::cos(t) + e2 * std::sin(t)) * radius);
            rings[k].u.push_back(static_cast<float>(i) / static_cast<float>(sides));
        }
        rings[k].v = static_cast<float>(k);
    }
    loft(rings);
}

void MeshBuilder::loft(const std::vector<Ring>& rings) {
    // Unusable input adds nothing and reports nothing: fewer than two rings, fewer than three
    // points, or rings whose point or u counts differ. The index arithmetic below depends on equal
    // counts.
    if (rings.size() < 2) return;
    const size_t n = rings[0].points.size();
    if (n < 3) return;
    for (const Ring& r : rings)
        if (r.points.size() != n || r.u.size() != n) return;

    auto centroid = [&](const Ring& r) {
        Vector3 c{};
        for (const Vector3& p : r.points) c += p;
        return c / static_cast<float>(n);
    };

    // Sides, one smooth stretch at a time between creases.
    size_t start = 0;
    // A crease ring ends one stretch and begins the next, so its points are written twice with
    // separate normals. Four rings with a crease at index 2 give the stretches 0 to 2 and 2 to 3.
    // A crease on the first or last ring changes nothing, as the side faces already end there.
    while (start + 1 < rings.size()) {
        size_t end = start + 1;
        while (end + 1 < rings.size() && !rings[end].crease) ++end;
        const size_t count = end - start + 1;
        // One sum for each point without the seam copy, so both seam vertices later read the same
        // normal and the shading does not break there.
        std::vector<Vector3> normals(count * n, Vector3{});
        for (size_t r = 0; r + 1 < count; ++r)
            for (size_t j = 0; j < n; ++j) {
                const size_t j1 = (j + 1) % n;
                const Vector3& a = rings[start + r].points[j];
                const Vector3& b = rings[start + r].points[j1];
                const Vector3& c = rings[start + r + 1].points[j1];
                const Vector3& d = rings[start + r + 1].points[j];
                const Vector3 f = Vector3::cross(b - a, c - a) + Vector3::cross(c - a, d - a);
                // The face vector is added to its four corners at full length, so larger faces
                // count for more.
                for (size_t idx : {r * n + j, r * n + j1, (r + 1) * n + j1, (r + 1) * n + j}) normals[idx] += f;
            }
        std::vector<uint32_t> first(count);
        for (size_t r = 0; r < count; ++r) {
            const Ring& ring = rings[start + r];
            const Vector3 c = centroid(ring);
            first[r] = static_cast<uint32_t>(vertices_.size());
            // Writes n + 1 vertices for a ring of n points; the extra one repeats point 0 but
            // takes uEnd, so the last side does not run its texture backwards to the first u.
            for (size_t j = 0; j <= n; ++j) {
                const size_t jj = j % n;
                // A point whose faces are all degenerate leans away from its ring's middle.
                const Vector3 nrm = unitOr(normals[r * n + jj], unitOr(ring.points[jj] - c, Vector3::up()));
                vertex(ring.points[jj], nrm, j == n ? ring.uEnd : ring.u[jj], ring.v);
            }
        }
        for (size_t r = 0; r + 1 < count; ++r)
            for (uint32_t j = 0; j < n; ++j) {
                // a and b lie on this ring, d and c at the same places on the next. The seam copy
                // makes j + 1 valid for the last side without wrapping.
                const uint32_t a = first[r] + j, b = a + 1, d = first[r + 1] + j, c = d + 1;
                triangle(a, b, c);
                triangle(a, c, d);
            }
        start = end;
    }

    // Flat caps, fanned from the ring's middle: the first faces back, the last forward.
    for (int end = 0; end < 2; ++end) {
        const Ring& ring = end == 0 ? rings.front() : rings.back();
        const Vector3 c = centroid(ring);
        Vector3 newell{};
        // Adds up the fan's cross products around the middle, which gives an average facing even
        // when the ring is not quite flat.
        for (size_t j = 0; j < n; ++j) newell += Vector3::cross(ring.points[j] - c, ring.points[(j + 1) % n] - c);
        const Vector3 nrm = unitOr(end == 0 ? -newell : newell, Vector3::forward());
        const uint32_t mid = vertex(c, nrm, 0.5f, ring.v);
        const uint32_t base = static_cast<uint32_t>(vertices_.size());
        // The rim gets its own vertices with the cap's normal; sharing the side's would round off
        // the edge. No seam copy is needed, so the indices wrap instead.
        for (size_t j = 0; j < n; ++j) vertex(ring.points[j], nrm, ring.u[j], ring.v);
        for (uint32_t j = 0; j < n; ++j) {
            const uint32_t a = base + j, b = base + (j + 1) % static_cast<uint32_t>(n);
            // The first cap's normal was negated, so its winding is reversed to match.
            if (end == 0) triangle(mid, b, a);
            else triangle(mid, a, b);
        }
    }
}

void MeshBuilder::append(const MeshBuilder& o, const Vector3& offset) {
    // Taken before the copy, because the incoming indices count from 0: with 24 vertices already
    // here, index 3 becomes 27.
    const auto base = static_cast<uint32_t>(vertices_.size());
    for (const Vector3& p : o.vertices_) vertices_.push_back(p + offset);
    normals_.insert(normals_.end(), o.normals_.begin(), o.normals_.end());
    uvs_.insert(uvs_.end(), o.uvs_.begin(), o.uvs_.end());
    for (uint32_t t : o.triangles_) triangles_.push_back(base + t);
}

// Read vertexCount() before adding a part and pass it as first; after one box in an empty builder,
// 24 reaches just what is added next.
void MeshBuilder::setUv(size_t first, float u, float v) {
    for (size_t i = first; i < vertices_.size(); ++i) {
        uvs_[i * 2] = u;
        uvs_[i * 2 + 1] = v;
    }
}

void MeshBuilder::mapUv(size_t first, const std::function<std::array<float, 2>(const Vector3&)>& uvOf) {
    // Replaces the uvs the shapes wrote. The two copies of a loft's seam point share a position,
    // so a uvOf that depends on position alone gives them equal coordinates and uEnd is lost.
    for (size_t i = first; i < vertices_.size(); ++i) {
        const std::array<float, 2> uv = uvOf(vertices_[i]);
        uvs_[i * 2] = uv[0];
        uvs_[i * 2 + 1] = uv[1];
    }
}

// Copies the lists, so the builder can go on growing without touching the mesh. Normals go over as
// built, which keeps the creases and flat caps.
std::shared_ptr<Mesh> MeshBuilder::finish(bool solid) const {
    auto m = std::make_shared<Mesh>();
    m->solid = solid;
    m->vertices = vertices_;
    m->normals = normals_;
    m->uvs = uvs_;
    m->triangles = triangles_;
    m->recalculateBounds();
    return m;
}

} // namespace engine

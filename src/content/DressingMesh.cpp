/*
 * Turns simple scenery shapes, each placed by a frame, into triangles gathered in one shared
 * vertex store. The shape methods work in the frame's own space and send their corners through
 * add, which places them and returns the indices that tri joins up. Shapes only append, so pieces
 * may come in any order before mesh or wedges is asked for the result. Flat faces that meet at an
 * edge get vertices of their own, because a vertex holds one normal and one uv pair. Triangles run
 * counter-clockwise seen from outside, which back-face skipping relies on.
 */
#include "content/DressingMesh.h"

#include <algorithm>
#include <cmath>

using namespace engine;

namespace {
constexpr float kTau = 6.2831853f;
}

// The normal is turned but not moved, since it is a direction. The index returned counts across
// all pieces added so far, not within the current one.
uint32_t DressingMesh::add(const Frame& f, const Vector3& p, const Vector3& n, float u, float v) {
    return built_.vertex(f.position + f.rotation * p, f.rotation * n, u, v);
}

void DressingMesh::box(const Frame& f, const Vector3& size, bool perFace) {
    const Vector3 h = size * 0.5f;
    // Each face: its normal and two in-plane axes with u x v = normal (counter-clockwise out).
    const Vector3 faces[6][3] = {
        {{1, 0, 0}, {0, 0, -1}, {0, 1, 0}}, {{-1, 0, 0}, {0, 0, 1}, {0, 1, 0}}, {{0, 1, 0}, {0, 0, 1}, {1, 0, 0}},
        {{0, -1, 0}, {1, 0, 0}, {0, 0, 1}}, {{0, 0, 1}, {1, 0, 0}, {0, 1, 0}},  {{0, 0, -1}, {-1, 0, 0}, {0, 1, 0}},
    };
    // The axes are unit vectors along x, y or z, so this picks out one component of size. On the
    // +z face of a box 4 m wide at uvPerMetre 0.25, u runs to 4 * 0.25 = 1, one repeat.
    auto extent = [&](const Vector3& axis) { return std::fabs(axis.x) * size.x + std::fabs(axis.y) * size.y + std::fabs(axis.z) * size.z; };
    for (const auto& face : faces) {
        const Vector3 &n = face[0], &u = face[1], &v = face[2];
        const float su = perFace ? 1 : extent(u) * uvPerMetre, sv = perFace ? 1 : extent(v) * uvPerMetre;
        uint32_t q[4];
        for (int k = 0; k < 4; ++k) {
            // k walks the corners (0,0), (1,0), (1,1), (0,1), counter-clockwise in u and v. Mapped
            // to -1..1 and added to n they are corners of a cube, which h scales to the box.
            const float a = (k == 1 || k == 2) ? 1.0f : 0.0f, b = k >= 2 ? 1.0f : 0.0f;
            const Vector3 p = n + u * (a * 2 - 1) + v * (b * 2 - 1);
            q[k] = add(f, Vector3::scale(p, h), n, a * su, (1 - b) * sv);
        }
        tri(q[0], q[1], q[2]);
        tri(q[0], q[2], q[3]);
    }
}

// Builds one ring of vertices per profile point, joins neighbouring rings with quads, then adds
// the caps. Where the profile falls instead of climbing, dy is negative and both normals and
// triangles face the axis.
void DressingMesh::lathe(const Frame& f, const std::vector<std::pair<float, float>>& profile, int sides, Caps caps,
                         float around, float vPerMetre) {
    if (profile.size() < 2 || sides < 3) return;
    // v runs along the profile's length, so bulges keep the texture's scale.
    std::vector<float> along(profile.size(), 0);
    for (size_t i = 1; i < profile.size(); ++i)
        along[i] = along[i - 1] + std::hypot(profile[i].first - profile[i - 1].first, profile[i].second - profile[i - 1].second);
    // Only the two end radii count here, not a bulge between them. Every ring gets the same u
    // range, so narrower rings squeeze the texture.
    const float round = around > 0 ? around : kTau * std::max(profile[0].first, profile.back().first) * uvPerMetre;
    const float vScale = around > 0 ? vPerMetre : uvPerMetre;
    // One vertex more than there are sides: the first and last share a place, but u is 0 at one
    // and `round` at the other. With a single shared vertex the last face would run the whole
    // texture backwards.
    const uint32_t ring = static_cast<uint32_t>(sides) + 1;
    const uint32_t base = static_cast<uint32_t>(built_.vertexCount());
    for (size_t i = 0; i < profile.size(); ++i) {
        // The profile's own slope tilts the normal (central difference).
        const auto& lo = profile[i == 0 ? 0 : i - 1];
        const auto& hi = profile[i + 1 < profile.size() ? i + 1 : i];
        const float dr = hi.first - lo.first, dy = hi.second - lo.second;
        for (int s = 0; s <= sides; ++s) {
            const float a = kTau * static_cast<float>(s) / static_cast<float>(sides);
            const float c = std::cos(a), sn = std::sin(a);
            // The slope (dr, dy) turned a quarter outwards. A straight wall has dr = 0 and gives
            // (c, 0, sn); a cone narrowing by 1 over a height of 1 gives (c, 1, sn), tilted up.
            Vector3 n{c * dy, -dr, sn * dy};
            // Repeated profile points can leave no slope to normalise, so the normal falls back to
            // straight out from the axis.
            n = n.sqrMagnitude() > 1e-12f ? n.normalized() : Vector3{c, 0, sn};
            add(f, {c * profile[i].first, profile[i].second, sn * profile[i].first}, n,
                round * static_cast<float>(s) / static_cast<float>(sides), along[i] * vScale);
        }
    }
    for (uint32_t i = 0; i + 1 < profile.size(); ++i)
        for (uint32_t s = 0; s < static_cast<uint32_t>(sides); ++s) {
            const uint32_t a = base + i * ring + s, b = a + 1, c = a + ring, d = c + 1;
            tri(a, c, d);
            tri(a, d, b);
        }
    for (int end = 0; end < 2; ++end) {
        const auto& p = end ? profile.back() : profile.front();
        if (p.first <= 0 || caps == Caps::None || (caps == Caps::Top && !end)) continue;
        const Vector3 n{0, end ? 1.0f : -1.0f, 0};
        // The rim is added again because the cap's normal points straight up or down, unlike that
        // of the sides.
        const uint32_t first = static_cast<uint32_t>(built_.vertexCount());
        for (int s = 0; s < sides; ++s) {
            const float a = kTau * static_cast<float>(s) / static_cast<float>(sides);
            add(f, {std::cos(a) * p.first, p.second, std::sin(a) * p.first}, n, 0.5f + 0.5f * std::cos(a), 0.5f + 0.5f * std::sin(a));
        }
        // A fan from the rim's first corner: two triangles fewer than one from a middle point,
        // the same flat face and the same uvs (they are linear across it).
        for (uint32_t s = 1; s + 1 < static_cast<uint32_t>(sides); ++s) {
            // Growing angles run from x towards z, clockwise seen from above, so the top cap swaps
            // two corners to face up.
            const uint32_t a = first + s, b = first + s + 1;
            if (end) tri(first, b, a);
            else tri(first, a, b);
        }
    }
}

std::vector<std::shared_ptr<Mesh>> DressingMesh::wedges(int sectors) const {
    const std::shared_ptr<Mesh> whole = mesh();
    sectors = std::max(1, sectors);
    std::vector<std::shared_ptr<Mesh>> out(static_cast<size_t>(sectors));
    std::vector<std::vector<int>> remap(out.size());
    const Mesh& w = *whole;
    const bool uvs = w.uvs.size() == w.vertices.size() * 2, normals = w.normals.size() == w.vertices.size();
    for (size_t t = 0; t + 2 < w.triangles.size(); t += 3) {
        const Vector3 mid = (w.vertices[w.triangles[t]] + w.vertices[w.triangles[t + 1]] + w.vertices[w.triangles[t + 2]]) / 3.0f;
        const float turn = (std::atan2(mid.x, mid.z) + kTau * 0.5f) / kTau; // 0..1 round the origin
        // With 4 sectors a middle on +x gives turn 0.75 and wedge 3. A middle on -z can give turn
        // 1 and so index 4, which the clamp keeps in the last wedge.
        const auto s = static_cast<size_t>(std::clamp(static_cast<int>(turn * static_cast<float>(sectors)), 0, sectors - 1));
        if (!out[s]) {
            out[s] = std::make_shared<Mesh>();
            out[s]->solid = w.solid;
            // -1 marks a vertex this wedge has not copied yet. The table is as long as the whole
            // vertex list, so it is made only for wedges that get a triangle.
            remap[s].assign(w.vertices.size(), -1);
        }
        Mesh& m = *out[s];
        for (size_t k = 0; k < 3; ++k) {
            const uint32_t v = w.triangles[t + k];
            int& to = remap[s][v];
            // Copied on first use and looked up after that, so triangles within a wedge still
            // share corners. A vertex used on both sides of a cut is copied into each wedge.
            if (to < 0) {
                to = static_cast<int>(m.vertices.size());
                m.vertices.push_back(w.vertices[v]);
                if (normals) m.normals.push_back(w.normals[v]);
                if (uvs) m.uvs.insert(m.uvs.end(), {w.uvs[v * 2], w.uvs[v * 2 + 1]});
            }
            m.triangles.push_back(static_cast<uint32_t>(to));
        }
    }
    std::vector<std::shared_ptr<Mesh>> kept;
    for (auto& m : out)
        if (m) {
            m->recalculateBounds();
            kept.push_back(std::move(m));
        }
    return kept;
}

void DressingMesh::extrude(const Frame& f, const std::vector<std::pair<float, float>>& outline, float length) {
    const size_t n = outline.size();
    if (n < 3) return;
    const float hz = length * 0.5f;
    // Signed area tells which way the outline runs, so the sides face out either way.
    float area = 0;
    for (size_t i = 0; i < n; ++i) {
        const auto& a = outline[i];
        const auto& b = outline[(i + 1) % n];
        area += a.first * b.second - b.first * a.second;
    }
    // With x right and y up, a counter-clockwise outline has positive area. Its bottom edge (1, 0)
    // gives the normal (0, -1), facing out; turn flips that for a clockwise outline.
    const float turn = area >= 0 ? 1.0f : -1.0f;
    float around = 0;
    for (size_t i = 0; i < n; ++i) {
        const auto& a = outline[i];
        const auto& b = outline[(i + 1) % n];
        const float ex = b.first - a.first, ey = b.second - a.second, len = std::hypot(ex, ey);
        // An outline that repeats its first point at the end has an edge of no length, which would
        // divide by zero below.
        if (len <= 1e-6f) continue;
        const Vector3 nn{ey / len * turn, -ex / len * turn, 0};
        const float u0 = around * uvPerMetre, u1 = (around + len) * uvPerMetre, v = length * uvPerMetre;
        around += len;
        const uint32_t p0 = add(f, {a.first, a.second, -hz}, nn, u0, 0), p1 = add(f, {b.first, b.second, -hz}, nn, u1, 0);
        const uint32_t p2 = add(f, {b.first, b.second, hz}, nn, u1, v), p3 = add(f, {a.first, a.second, hz}, nn, u0, v);
        if (turn > 0) {
            tri(p0, p1, p2);
            tri(p0, p2, p3);
        } else {
            tri(p0, p2, p1);
            tri(p0, p3, p2);
        }
    }
    // End caps as fans: the outlines used here are convex.
    for (int end = 0; end < 2; ++end) {
        const float z = end ? hz : -hz;
        const Vector3 nn{0, 0, end ? 1.0f : -1.0f};
        const uint32_t first = static_cast<uint32_t>(built_.vertexCount());
        for (const auto& p : outline) add(f, {p.first, p.second, z}, nn, p.first * uvPerMetre, p.second * uvPerMetre);
        for (uint32_t i = 1; i + 1 < n; ++i) {
            // A counter-clockwise outline already faces +z, so only its -z cap is swapped; for a
            // clockwise one it is the +z cap.
            const bool flip = (end == 1) != (turn > 0);
            if (flip) tri(first, first + i + 1, first + i);
            else tri(first, first + i, first + i + 1);
        }
    }
}

void DressingMesh::decal(const Frame& f, float width, float depth) {
    // The flag covers the whole mesh: one decal makes every piece collected with it finish as not
    // solid.
    decals_ = true;
    const float hx = width * 0.5f, hz = depth * 0.5f;
    const Vector3 up{0, 1, 0};
    const uint32_t a = add(f, {-hx, 0, -hz}, up, 0, 1), b = add(f, {hx, 0, -hz}, up, 1, 1);
    const uint32_t c = add(f, {hx, 0, hz}, up, 1, 0), d = add(f, {-hx, 0, hz}, up, 0, 0);
    tri(a, d, c);
    tri(a, c, b);
}


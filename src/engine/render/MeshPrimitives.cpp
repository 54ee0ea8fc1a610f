/*
 * Generates closed triangle meshes from a few dimensions, writing vertices, normals, uvs and
 * indices straight into a new Mesh. The box gives every face its own corners, while the wheel
 * joins two end caps with a tread that reuses their rim vertices. Both mark the mesh solid and
 * compute its bounds last, once the vertices are in place.
 */
#include "engine/render/MeshPrimitives.h"

#include <cmath>

namespace engine {

std::shared_ptr<Mesh> MeshPrimitives::box(const Vector3& size, const Vector3& c) {
    auto m = std::make_shared<Mesh>();
    Vector3 h = size * 0.5f;
    // Each face: normal and two in-plane axes; wound counter-clockwise seen from outside, so
    // normals recalculated after a dent still face out.
    const Vector3 faces[6][3] = {
        {{1, 0, 0}, {0, 0, -1}, {0, 1, 0}},  {{-1, 0, 0}, {0, 0, 1}, {0, 1, 0}},
        {{0, 1, 0}, {1, 0, 0}, {0, 0, -1}},  {{0, -1, 0}, {1, 0, 0}, {0, 0, 1}},
        {{0, 0, 1}, {1, 0, 0}, {0, 1, 0}},   {{0, 0, -1}, {-1, 0, 0}, {0, 1, 0}},
    };
    for (auto& f : faces) {
        Vector3 n = f[0], u = f[1], v = f[2];
        uint32_t base = static_cast<uint32_t>(m->vertices.size());
        for (int k = 0; k < 4; ++k) {
            float su = (k == 1 || k == 2) ? 1.0f : -1.0f;
            float sv = (k >= 2) ? 1.0f : -1.0f;
            // Gives a corner of the cube from -1 to 1, which the half size then stretches. For the
            // +X face, k = 0 gives (1, -1, 1), so a size of (2, 4, 6) puts the corner at c + (1,
            // -2, 3).
            Vector3 p = n + u * su + v * sv;
            m->vertices.push_back(c + Vector3{p.x * h.x, p.y * h.y, p.z * h.z});
            m->normals.push_back(n);
            m->uvs.push_back(su * 0.5f + 0.5f);
            m->uvs.push_back(sv * 0.5f + 0.5f);
        }
        for (uint32_t i : {0u, 1u, 2u, 0u, 2u, 3u}) m->triangles.push_back(base + i);
    }
    m->solid = true;
    m->recalculateBounds();
    return m;
}

std::shared_ptr<Mesh> MeshPrimitives::wheel(float radius, float width, int sides) {
    auto m = std::make_shared<Mesh>();
    float hw = width * 0.5f;
    for (int s : {-1, 1}) {
        uint32_t centre = static_cast<uint32_t>(m->vertices.size());
        m->vertices.push_back({s * hw, 0, 0});
        m->normals.push_back({static_cast<float>(s), 0, 0});
        for (int i = 0; i < sides; ++i) {
            float a = 6.2831853f * static_cast<float>(i) / static_cast<float>(sides);
            m->vertices.push_back({s * hw, radius * std::cos(a), radius * std::sin(a)});
            m->normals.push_back({static_cast<float>(s), 0, 0});
        }
        for (int i = 0; i < sides; ++i) {
            // The modulo closes the ring: the last side joins back to the first rim vertex.
            uint32_t a = centre + 1 + static_cast<uint32_t>(i), b = centre + 1 + static_cast<uint32_t>((i + 1) % sides);
            if (s > 0) m->triangles.insert(m->triangles.end(), {centre, a, b});
            else m->triangles.insert(m->triangles.end(), {centre, b, a});
        }
    }
    // Tread: side ring quads between the two caps.
    uint32_t left = 1, right = static_cast<uint32_t>(sides) + 2;
    // With 12 sides the left rim is vertices 1 to 12 and the right rim 14 to 25, so the last quad
    // uses a = 12, b = 1, c = 25, d = 14.
    for (int i = 0; i < sides; ++i) {
        uint32_t a = left + static_cast<uint32_t>(i), b = left + static_cast<uint32_t>((i + 1) % sides);
        uint32_t c = right + static_cast<uint32_t>(i), d = right + static_cast<uint32_t>((i + 1) % sides);
        m->triangles.insert(m->triangles.end(), {a, d, c, a, b, d});
    }
    m->uvs.assign(m->vertices.size() * 2, 0.0f);
    m->solid = true;
    m->recalculateBounds();
    return m;
}

} // namespace engine

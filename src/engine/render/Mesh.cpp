/*
 * Derives bounds and normals from the vertex and triangle lists. Both recalculations move the
 * version, so no separate markChanged() is needed after them.
 */
#include "engine/render/Mesh.h"

#include <algorithm>

namespace engine {

void Mesh::recalculateBounds() {
    if (vertices.empty()) {
        bounds_ = {};
    } else {
        Vector3 lo = vertices[0], hi = vertices[0];
        for (const Vector3& v : vertices) {
            lo = {std::min(lo.x, v.x), std::min(lo.y, v.y), std::min(lo.z, v.z)};
            hi = {std::max(hi.x, v.x), std::max(hi.y, v.y), std::max(hi.z, v.z)};
        }
        bounds_ = Bounds::fromMinMax(lo, hi);
    }
    markChanged();
}

void Mesh::recalculateNormals() {
    normals.assign(vertices.size(), Vector3{});
    for (size_t t = 0; t + 2 < triangles.size(); t += 3) {
        uint32_t a = triangles[t], b = triangles[t + 1], c = triangles[t + 2];
        // A triangle with an index out of range is skipped rather than read past the end.
        if (a >= vertices.size() || b >= vertices.size() || c >= vertices.size()) continue;
        // Left unnormalized: its length is twice the triangle's area, so larger faces weigh more
        // in a shared vertex's normal.
        Vector3 n = Vector3::cross(vertices[b] - vertices[a], vertices[c] - vertices[a]);
        normals[a] += n;
        normals[b] += n;
        normals[c] += n;
    }
    for (Vector3& n : normals) n = n.normalized();
    markChanged();
}

std::shared_ptr<Mesh> Mesh::clone() const {
    auto m = std::make_shared<Mesh>(*this);
    m->version_ = 1;
    return m;
}

} // namespace engine

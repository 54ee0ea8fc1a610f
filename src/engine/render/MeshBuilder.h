#pragma once
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "engine/core/Quaternion.h"
#include "engine/core/Vector3.h"
#include "engine/render/Mesh.h"

namespace engine {

// Collects triangles into one mesh. Every shape it adds is wound counter-clockwise seen from
// outside (the cross product of the first two edges points out), so Mesh::recalculateNormals
// after a dent keeps the normals facing out.
class MeshBuilder {
public:
    // One ring of a loft: closed loop of points and the texture u of each (the loop's first
    // point is repeated at the end with uEnd, so the seam has its own texture coordinate).
    struct Ring {
        std::vector<Vector3> points;
        std::vector<float> u;
        float uEnd = 1;
        float v = 0;
        bool crease = false; // a hard edge here: the faces either side keep their own normals
    };

    uint32_t vertex(const Vector3& p, const Vector3& n, float u = 0, float v = 0);
    void triangle(uint32_t a, uint32_t b, uint32_t c);
    // A flat quad a, b, c, d in counter-clockwise order seen from its front.
    void quad(const Vector3& a, const Vector3& b, const Vector3& c, const Vector3& d, float u0 = 0, float v0 = 0,
              float u1 = 1, float v1 = 1);
    // A box of `size` centred on `centre`, turned by `rotation`: six flat faces.
    void box(const Vector3& centre, const Vector3& size, const Quaternion& rotation = Quaternion::identity());
    // A capped cylinder from a to b: smooth round, flat caps.
    void cylinder(const Vector3& a, const Vector3& b, float radius, int sides = 10);
    // Rings lofted in order and capped at both ends with flat faces: a closed solid when the
    // rings run the way the right-hand rule around their loop points from the first ring to
    // the last. Normals are smooth round each ring and along the loft except at creases.
    void loft(const std::vector<Ring>& rings);
    // Copies another builder's triangles in, moved by `offset`.
    void append(const MeshBuilder& other, const Vector3& offset = {});

    size_t vertexCount() const { return vertices_.size(); }
    size_t triangleCount() const { return triangles_.size() / 3; }
    // Sets the texture coordinate of every vertex from `first` on (one colour of a small
    // texture for a whole part).
    void setUv(size_t first, float u, float v);
    // Sets the texture coordinates of the vertices from `first` on from their positions.
    void mapUv(size_t first, const std::function<std::array<float, 2>(const Vector3&)>& uvOf);
    // `solid`: what was added closes round (see Mesh::solid), so its back faces may be skipped.
    std::shared_ptr<Mesh> finish(bool solid = false) const;

private:
    std::vector<Vector3> vertices_, normals_;
    std::vector<float> uvs_;
    std::vector<uint32_t> triangles_;
};

} // namespace engine

#pragma once
#include <memory>
#include <utility>
#include <vector>

#include "engine/core/Quaternion.h"
#include "engine/core/Vector3.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshBuilder.h"

// Collects the scenery pieces of one material into one mesh, so a wall of tyres is one draw
// instead of hundreds. Pieces are placed by a frame (position and rotation); uvs are in
// metres times `uvPerMetre` unless a piece says otherwise, so textures keep their scale. The
// vertices are kept by the engine's MeshBuilder; this adds the scenery's shapes on frames.
class DressingMesh {
public:
    struct Frame {
        engine::Vector3 position;
        engine::Quaternion rotation = engine::Quaternion::identity();
    };

    float uvPerMetre = 0.25f;
    // Which ends of a lathe are closed.
    enum class Caps { None, Top, Both };

    // A box of `size` centred on the frame; with perFace each face shows the texture once.
    void box(const Frame& f, const engine::Vector3& size, bool perFace = false);
    // A solid of revolution round the frame's y axis: profile points (radius, height) from
    // the bottom up, `sides` faces round; u runs round it, v up the profile. The ends that
    // `caps` names are closed where their radius is above zero (an end that stands on
    // something needs none).
    // With `around` > 0, u runs 0..around round it and v is `vPerMetre` per metre up the
    // profile instead (a tread picture wrapped a set number of times).
    void lathe(const Frame& f, const std::vector<std::pair<float, float>>& profile, int sides, Caps caps = Caps::Both,
               float around = 0, float vPerMetre = 0);
    // A closed outline (x, y) pulled along the frame's z from -length/2 to +length/2.
    void extrude(const Frame& f, const std::vector<std::pair<float, float>>& outline, float length);
    // A flat quad facing up at the frame, uvs 0..1 over it.
    void decal(const Frame& f, float width, float depth);

    bool empty() const { return built_.vertexCount() == 0; }
    size_t vertexCount() const { return built_.vertexCount(); }
    size_t triangleCount() const { return built_.triangleCount(); }
    // Solid (back faces skipped) unless it holds a decal, which is open.
    std::shared_ptr<engine::Mesh> mesh() const { return built_.finish(!decals_); }
    // The same triangles cut into `sectors` wedges round the frame's origin (by each
    // triangle's middle), empty wedges left out: an arena-wide wall becomes pieces that the
    // renderer can leave out when they are behind the camera.
    std::vector<std::shared_ptr<engine::Mesh>> wedges(int sectors) const;

private:
    uint32_t add(const Frame& f, const engine::Vector3& p, const engine::Vector3& n, float u, float v);
    void tri(uint32_t a, uint32_t b, uint32_t c) { built_.triangle(a, b, c); }

    engine::MeshBuilder built_;
    bool decals_ = false;
};

#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/Bounds.h"
#include "engine/core/Vector3.h"

namespace engine {

// Triangle mesh data with editable vertices. The renderer re-uploads when `version` moves,
// so a dent shows in the next frame. Shared between filters only when never edited.
class Mesh {
public:
    std::vector<Vector3> vertices;
    std::vector<Vector3> normals;
    std::vector<float> uvs; // two per vertex
    std::vector<uint32_t> triangles;
    // No triangle is ever seen from behind: a closed surface wound counter-clockwise from
    // outside, or panes lying on one. The renderer skips such a mesh's back faces.
    bool solid = false;

    // Call after editing vertices or triangles.
    void markChanged() { ++version_; }
    void recalculateBounds();
    void recalculateNormals();
    const Bounds& bounds() const { return bounds_; }
    uint64_t version() const { return version_; }
    std::shared_ptr<Mesh> clone() const;

private:
    Bounds bounds_;
    uint64_t version_ = 1;
};

} // namespace engine

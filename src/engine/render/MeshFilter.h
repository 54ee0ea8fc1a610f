#pragma once
#include <memory>

#include "engine/core/Component.h"
#include "engine/render/Mesh.h"

namespace engine {

// The mesh an object draws (and that deformation edits).
class MeshFilter : public Component {
    DERBY_COMPONENT(MeshFilter)
public:
    std::shared_ptr<Mesh> mesh;
};

} // namespace engine

#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "engine/nav/NavMeshGeometry.h"
#include "engine/nav/NavMeshSettings.h"

namespace engine {

// Runs Recast over static geometry. The result is Detour tile data for a single-tile nav mesh
// (what NavMesh::fromData loads and NavMeshCache stores); it is only valid for this build of
// Detour, so caches carry Detour's version.
class NavMeshBuilder {
public:
    // Empty on failure, with the reason in *error.
    static std::vector<uint8_t> build(const NavMeshGeometry& geometry, const NavMeshSettings& settings,
                                      std::string* error = nullptr);
};

} // namespace engine

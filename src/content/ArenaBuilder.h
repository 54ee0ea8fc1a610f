#pragma once
#include <memory>
#include <string>

#include "content/ArenaData.h"

namespace engine {
class GameObject;
class NavMesh;
class NavMeshCache;
} // namespace engine

// Builds an arena into the current scene: floor, fences, props, the AI route and brake
// zones, spawn markers, and its nav mesh (from a cache when the geometry is unchanged).
struct ArenaBuilder {
    struct Result {
        engine::GameObject* root = nullptr;
        std::shared_ptr<engine::NavMesh> navMesh;
    };
    // The arena's looks over its colliders (ArenaDressing): where something draws, always
    // (tests), or never.
    enum class Dressing { WhenDrawn, Always, Never };
    // cache may be null: the mesh is then built afresh.
    static Result build(const ArenaData& arena, engine::NavMeshCache* cache, Dressing dressing = Dressing::WhenDrawn);
    // The process-wide cache, kept on disk in the user's cache folder ($XDG_CACHE_HOME/derby/navmesh
    // or ~/.cache/derby/navmesh; memory only without a home). setFolder moves it.
    static engine::NavMeshCache& sharedCache();
};

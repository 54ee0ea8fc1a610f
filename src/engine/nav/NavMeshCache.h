#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "engine/nav/NavMesh.h"
#include "engine/nav/NavMeshGeometry.h"
#include "engine/nav/NavMeshSettings.h"

namespace engine {

// Built nav meshes per arena, so a scene load builds only when the arena changed. Keyed by the
// arena name and a hash of its geometry and settings: the same key returns the same mesh, a new
// key rebuilds. With a folder, the tile data is also kept in <folder>/<arena>.navmesh and read
// back by later runs; a damaged file is logged as a warning and rebuilt over. Files are written
// aside and renamed, so processes sharing the folder never read a half-written one. A folder
// that cannot be written is warned about once; the cache then keeps to memory.
class NavMeshCache {
public:
    // An empty folder keeps meshes in memory only. The folder is created on first write.
    explicit NavMeshCache(std::string folder = {});

    // The per-user cache folder of an application: $XDG_CACHE_HOME/<app>/navmesh when that is
    // an absolute path, else ~/.cache/<app>/navmesh; empty when no home can be found.
    static std::string userFolder(const std::string& app);

    // Null when the geometry cannot be built, with the reason in *error.
    std::shared_ptr<NavMesh> get(const std::string& arena, const NavMeshGeometry& geometry,
                                 const NavMeshSettings& settings = {}, std::string* error = nullptr);

    static uint64_t key(const std::string& arena, const NavMeshGeometry& geometry, const NavMeshSettings& settings);
    // Where the arena's file goes; empty without a folder.
    std::string filePath(const std::string& arena) const;
    const std::string& folder() const { return folder_; }
    // Later gets read and write there (meshes in memory stay); empty keeps to memory.
    void setFolder(std::string folder);
    // Drops meshes held in memory (files stay); meshes handed out live on with their holders.
    void clearMemory() { entries_.clear(); }

    // What get() did so far.
    int builds() const { return builds_; }
    int diskLoads() const { return diskLoads_; }
    int memoryHits() const { return memoryHits_; }

private:
    struct Entry {
        uint64_t key = 0;
        std::shared_ptr<NavMesh> mesh;
    };
    std::shared_ptr<NavMesh> load(const std::string& arena, uint64_t key);
    void save(const std::string& arena, uint64_t key, const NavMesh& mesh);

    std::string folder_;
    bool unwritable_ = false; // warned once; no more writes to this folder
    std::map<std::string, Entry> entries_;
    int builds_ = 0;
    int diskLoads_ = 0;
    int memoryHits_ = 0;
};

} // namespace engine

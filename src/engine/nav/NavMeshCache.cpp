/*
 * Hands out nav meshes by arena name, trying memory first, then a file on disk, then a fresh
 * build. One key, hashed from the name, geometry and settings, decides whether a stored mesh still
 * fits, in memory and on disk alike. Disk trouble does not fail a request: a bad file leads to a
 * rebuild, and a folder that can't be written stops further saves until setFolder() picks another.
 */
#include "engine/nav/NavMeshCache.h"

#include "engine/core/UserFolder.h"

#include <recastnavigation/DetourNavMesh.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include <unistd.h>

#include "engine/core/Log.h"
#include "engine/nav/NavHash.h"

namespace engine {
namespace fs = std::filesystem;

namespace {

// File: magic, format, Detour's tile version, key, data size, data hash (all little-endian), data.
constexpr char kMagic[8] = {'D', 'R', 'B', 'N', 'A', 'V', 'M', 'S'};
// Raise this when the layout changes, so that load() turns older files down and get() rebuilds
// them.
constexpr uint32_t kFormat = 1;
// 40 bytes: magic at 0, format at 8, tile version at 12, key at 16, data size at 24, data hash at
// 32. load() reads at these offsets and save() writes in this order, so all three must change
// together.
constexpr size_t kHeaderSize = 8 + 4 + 4 + 8 + 8 + 8;
constexpr uint64_t kMaxFileSize = 512ull << 20; // refuse to allocate for an absurd length

uint64_t hashBytes(const std::vector<uint8_t>& d) {
    NavHash h;
    h.addBytes(d.data(), d.size());
    return h.value();
}

// Lowest byte first whatever the machine's own order: 0x01020304 is stored as 04 03 02 01.
void putU32(std::vector<uint8_t>& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}
void putU64(std::vector<uint8_t>& out, uint64_t v) {
    putU32(out, static_cast<uint32_t>(v));
    putU32(out, static_cast<uint32_t>(v >> 32));
}
// The cast comes before the shift, since a byte promoted to int could be shifted into the sign
// bit.
uint32_t getU32(const uint8_t* p) {
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v |= uint32_t(p[i]) << (8 * i);
    return v;
}
uint64_t getU64(const uint8_t* p) { return getU32(p) | (uint64_t(getU32(p + 4)) << 32); }

// "Dust Bowl/2" becomes "Dust_Bowl_2.navmesh". Two arenas can share a file this way ("a b" and
// "a_b"); the key covers the real name, so load() sees the other's file as out of date.
std::string fileNameFor(const std::string& arena) {
    std::string name;
    for (char c : arena) {
        bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
        name += ok ? c : '_'; // never a separator or "..": the name stays inside the folder
    }
    return (name.empty() ? std::string("arena") : name) + ".navmesh";
}

} // namespace

NavMeshCache::NavMeshCache(std::string folder) : folder_(std::move(folder)) {}

std::string NavMeshCache::userFolder(const std::string& app) {
    const std::string base = engine::userFolder("XDG_CACHE_HOME", ".cache");
    // An empty folder turns the disk side off in get().
    if (base.empty()) return {};
    return (fs::path(base) / app / "navmesh").string();
}

// A new folder gets a fresh chance at being written, while setting the same one again keeps the
// earlier verdict. Meshes in memory stay.
void NavMeshCache::setFolder(std::string folder) {
    if (folder == folder_) return;
    folder_ = std::move(folder);
    unwritable_ = false;
}

uint64_t NavMeshCache::key(const std::string& arena, const NavMeshGeometry& geometry,
                           const NavMeshSettings& settings) {
    NavHash h;
    h.addString(arena);
    h.addU64(geometry.hash());
    h.addU64(settings.hash());
    return h.value();
}

std::string NavMeshCache::filePath(const std::string& arena) const {
    if (folder_.empty()) return {};
    return (fs::path(folder_) / fileNameFor(arena)).string();
}

std::shared_ptr<NavMesh> NavMeshCache::get(const std::string& arena, const NavMeshGeometry& geometry,
                                           const NavMeshSettings& settings, std::string* error) {
    const uint64_t k = key(arena, geometry, settings);
    auto it = entries_.find(arena);
    // There is one entry per arena. If the key differs, the entry is replaced below, and whoever
    // still holds the old mesh keeps it alive through its shared_ptr.
    if (it != entries_.end() && it->second.key == k) {
        ++memoryHits_;
        return it->second.mesh;
    }
    std::shared_ptr<NavMesh> mesh = folder_.empty() ? nullptr : load(arena, k);
    if (mesh) {
        ++diskLoads_;
    } else {
        // Collected locally so the log has the reason even when the caller passes no error
        // pointer.
        std::string why;
        mesh = NavMesh::build(geometry, settings, &why);
        ++builds_;
        if (!mesh) {
            Log::error("Nav mesh for '" + arena + "' not built: " + why);
            if (error) *error = why;
            // A failed build is not remembered: the next call tries again, and an older entry for
            // the arena stays as it was.
            return nullptr;
        }
        Log::info("Nav mesh for '" + arena + "' built: " + std::to_string(mesh->polygonCount()) + " polygons");
        if (!folder_.empty() && !unwritable_) save(arena, k, *mesh);
    }
    entries_[arena] = {k, mesh};
    return mesh;
}

// Null means "build it". A missing file is normal and passes silently, another version or key is
// logged as information, and damage as a warning.
std::shared_ptr<NavMesh> NavMeshCache::load(const std::string& arena, uint64_t k) {
    const std::string path = filePath(arena);
    std::error_code ec;
    if (!fs::exists(path, ec)) return nullptr;
    auto damaged = [&](const std::string& why) {
        Log::warning("Nav mesh cache '" + path + "' is damaged (" + why + "); rebuilding");
        return nullptr;
    };
    auto size = fs::file_size(path, ec);
    if (ec) return damaged("cannot read its size: " + ec.message());
    // Both size limits come before the buffer is allocated and the header read, and the lower one
    // also keeps the subtraction of kHeaderSize below from wrapping.
    if (size < kHeaderSize) return damaged("shorter than its header");
    if (size > kMaxFileSize) return damaged("impossibly large");
    std::ifstream in(path, std::ios::binary);
    std::vector<uint8_t> bytes(static_cast<size_t>(size));
    if (!in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(size)))
        return damaged("cannot be read");
    const uint8_t* h = bytes.data();
    if (std::memcmp(h, kMagic, sizeof(kMagic)) != 0) return damaged("not a nav mesh cache file");
    if (getU32(h + 8) != kFormat || getU32(h + 12) != static_cast<uint32_t>(DT_NAVMESH_VERSION)) {
        Log::info("Nav mesh cache '" + path + "' is from another version; rebuilding");
        return nullptr;
    }
    if (getU64(h + 16) != k) {
        Log::info("Nav mesh cache '" + path + "' is out of date; rebuilding");
        return nullptr;
    }
    const uint64_t dataSize = getU64(h + 24);
    // A file of 1040 bytes must announce exactly 1000 bytes of data.
    if (dataSize != size - kHeaderSize) return damaged("truncated or padded");
    std::vector<uint8_t> data(bytes.begin() + kHeaderSize, bytes.end());
    // Finds changed bytes within data of the right length; fromData() then checks the structure
    // for itself.
    if (hashBytes(data) != getU64(h + 32)) return damaged("checksum mismatch");
    std::string why;
    auto mesh = NavMesh::fromData(std::move(data), &why);
    if (!mesh) return damaged(why);
    return mesh;
}

void NavMeshCache::save(const std::string& arena, uint64_t k, const NavMesh& mesh) {
    const std::string path = filePath(arena);
    const std::vector<uint8_t>& data = mesh.data();
    std::vector<uint8_t> out(kMagic, kMagic + sizeof(kMagic));
    putU32(out, kFormat);
    putU32(out, static_cast<uint32_t>(DT_NAVMESH_VERSION));
    putU64(out, k);
    putU64(out, data.size());
    putU64(out, hashBytes(data));
    out.insert(out.end(), data.begin(), data.end());

    // Warns once and sets the flag that makes get() skip later saves, so the log isn't filled for
    // each arena.
    auto unwritable = [&](const std::string& why) {
        Log::warning("Nav mesh cache folder '" + folder_ + "' cannot be written (" + why +
                     "); nav meshes are built afresh each run");
        unwritable_ = true;
    };
    std::error_code ec;
    fs::create_directories(folder_, ec);
    if (ec) return unwritable(ec.message());
    // Written aside under a name no other process uses, then renamed: readers and other writers
    // never meet a half file under the real name.
    static std::atomic<unsigned> serial{0};
    // The process id tells processes apart and the serial tells calls within one apart. Being in
    // the same folder keeps the rename within one file system.
    const std::string tmp = path + ".tmp" + std::to_string(::getpid()) + "." + std::to_string(serial++);
    {
        std::ofstream f(tmp, std::ios::binary | std::ios::trunc);
        f.write(reinterpret_cast<const char*>(out.data()), static_cast<std::streamsize>(out.size()));
        // Closed before the test, because buffered bytes may fail to reach the disk only when they
        // are flushed.
        f.close();
        if (!f) {
            fs::remove(tmp, ec);
            return unwritable("'" + tmp + "' could not be written");
        }
    }
    // On POSIX this replaces an existing file in one step, so an outdated mesh needs no deleting
    // first.
    fs::rename(tmp, path, ec);
    if (ec) {
        fs::remove(tmp, ec);
        unwritable("'" + path + "': " + ec.message());
    }
}

} // namespace engine

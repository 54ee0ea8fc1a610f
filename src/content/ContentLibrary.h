#pragma once
#include <memory>
#include <string>
#include <vector>

#include "content/ArenaData.h"
#include "content/LevelData.h"
#include "content/VehicleData.h"

// Every content file of one content folder, read and checked together before anything is
// built, so a refused file stops the start with its message instead of a scene build later.
struct ContentLibrary {
    std::string dir;
    VehicleData::Catalog vehicles;
    std::vector<ArenaData> arenas; // by index
    std::vector<LevelData::Level> derby, shooting;
    LevelData::Vs vs;

    // Throws JsonReader::Error naming the file and the field.
    static std::shared_ptr<const ContentLibrary> load(const std::string& dir);
    // Returns null with `error` set to the refused file's message.
    static std::shared_ptr<const ContentLibrary> load(const std::string& dir, std::string* error);

    // What scenes are built from: the library given to use(), else the default content folder
    // (ContentDir::resolve), read on first use for tests and tools that have no Application.
    static const ContentLibrary& current();
    static std::shared_ptr<const ContentLibrary> shared(); // the same, for holders that outlive a swap
    static void use(std::shared_ptr<const ContentLibrary> library); // null: back to the default

    // Arena `index` (0 to ArenaData::Count - 1); throws std::out_of_range otherwise.
    const ArenaData& arena(int index) const;
};

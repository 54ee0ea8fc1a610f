#pragma once
#include <array>
#include <cstddef>
#include <string>
#include <vector>

#include "content/FlagData.h"
#include "content/AudienceData.h"
#include "content/DressingData.h"
#include "content/HazardData.h"
#include "engine/core/Vector3.h"

class JsonReader;

// One arena as data/arenas/arenaN.json describes it (fields and ranges in docs/CONTENT.md).
struct ArenaData {
    struct Prop {
        std::string kind; // "box" or "drum"
        std::string tag;
        engine::Vector3 position, size;
        float heading = 0;
        std::array<float, 3> color{};
    };
    struct BrakeZone {
        engine::Vector3 position, size;
        float targetSpeed = 50;
    };
    struct Spawn {
        engine::Vector3 position;
        float heading = 0;
    };
    struct Pickup {
        std::string kind; // "shield" or "rocket"
        std::array<float, 2> position{}; // x/z, inside the fence
    };

    int index = 0;
    std::string name;
    std::string sky; // "day", "dusk" or "night"
    std::array<float, 2> floorSize{};
    std::array<float, 3> floorColor{};
    std::vector<std::array<float, 2>> fencePoints; // closed polygon, x/z
    float fenceHeight = 2.5f, fenceThickness = 1.0f;
    std::array<float, 3> fenceColor{};
    std::vector<Prop> props;
    std::vector<std::array<float, 2>> route; // closed AI route, x/z
    std::vector<BrakeZone> brakeZones;
    Spawn player;
    std::vector<Spawn> opponents;
    std::vector<Pickup> pickups;
    FlagData flags; // Flag matches only
    AudienceData audience;
    HazardData hazards;
    DressingData dressing; // looks only: nothing the simulation sees

    static constexpr int Count = 3;
    // The floor's side is capped so its nav mesh stays one Recast tile of bounded cost.
    static constexpr float kMaxFloorSize = 500.0f;
    // Fence points, route points, props and brake zones each cost an object (and nav mesh
    // geometry) per entry.
    static constexpr size_t kMaxPoints = 1024;
    static constexpr size_t kMaxSpawns = 64;
    static constexpr size_t kMaxPickups = 64;
    static constexpr float kMaxPropSize = 100.0f;

    // Throws JsonReader::Error naming the file and the field. With expectedIndex >= 0 the
    // file's "index" must equal it (arenaN.json holds arena N).
    static ArenaData load(const std::string& file, int expectedIndex = -1);
    // Arena `index` of the current content library.
    static const ArenaData& loadIndex(int index);
    // Whether a point (x, z) lies inside the fence polygon.
    bool inside(float x, float z) const;
    // Whether a point (x, z) lies on the floor.
    bool onFloor(float x, float z) const;
};

#pragma once
#include <array>
#include <cstddef>
#include <vector>

#include "engine/core/Vector3.h"

class JsonReader;
struct ArenaData;

// The hazards of one arena, the "hazards" object of data/arenas/arenaN.json (fields and
// ranges in docs/CONTENT.md). Every position is a point on the floor (y is ignored: each
// hazard stands on the floor), inside the fence, and each hazard's reach keeps clear of the
// arena's spawns.
struct HazardData {
    struct Turbine {
        engine::Vector3 position;
        float heading = 0;  // the blades turn in the plane across this heading
        int speed = 60;     // degrees per second
        float bladeLength = 4;
    };
    struct Hammer {
        engine::Vector3 position; // under the pivot
        float heading = 0;        // the hammer swings along this heading
        int speed = 60;
        float swing = 45;         // degrees either side of hanging straight down
    };
    struct Spider {
        engine::Vector3 position;
        float heading = 0;
        int legSpeed = 60;  // lifting, degrees per second
        int startingSet = 1; // 0: neither set walks
    };
    struct Area {
        engine::Vector3 position;
        std::array<float, 2> size{}; // x/z extent
        float heading = 0;
    };
    struct RespawnArea {
        Area area;
        engine::Vector3 node;
    };

    std::vector<Turbine> turbines;
    std::vector<Hammer> hammers;
    std::vector<Spider> spiders;
    std::vector<engine::Vector3> springs;
    std::vector<Area> water, killVolumes, cages;
    std::vector<std::array<float, 2>> healthPickups;
    std::vector<RespawnArea> respawns;

    static constexpr size_t kMaxEach = 16;
    static constexpr float kSpawnClearance = 3; // metres between a hazard's reach and a spawn
    // Sizes the builder gives each kind, which the clearance checks use.
    static constexpr float kHammerArm = 6;       // pivot to head centre
    static constexpr float kSpiderReach = 7.5f;  // centre to a foot
    static constexpr float kSpringSide = 3;

    // Reads arena["hazards"] (absent: none); throws JsonReader::Error naming file and field.
    static HazardData load(const JsonReader& arena, const ArenaData& a);
    bool empty() const;

    // How far from its position each kind reaches on the ground.
    static float reach(const Turbine& t) { return t.bladeLength + 0.5f; }
    static float reach(const Hammer& h);
    static float reach(const Area& a);
};

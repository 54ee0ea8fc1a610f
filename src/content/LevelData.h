#pragma once
#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "content/ArenaData.h"
#include "content/FinishLineData.h"

// The levels of a mode as data/levels/*.json describe them (fields in docs/CONTENT.md):
// Derby and Shooting levels (opponents, waves, props, rewards) and the VS levels with
// their teams and spawn points.
struct LevelData {
    struct Car {
        int vehicle = 0;          // garage index
        float x = 0, z = 0;       // on the floor
        float heading = 0;
        int follow = 0;           // AICarController::FollowType
        bool boss = false;
        bool missile = false;     // carries a homing-missile launcher
        float health = 0;         // 0: the vehicle's own
        int gun = -1;             // the gun kind it carries (0 .. kGunKinds - 1); -1 none
    };
    struct Reward {
        int rewardType = 0; // 0 gun parts, 1 items
        int itemsType = 0;  // 0 rockets, 1 shields
        int value = 0;
    };
    struct Level {
        int index = 0;
        std::string objective;
        std::vector<int> WaveTask;
        std::vector<Car> opponents; // active from the start
        std::vector<Car> wave2;     // shown after the first wave change
        bool hasDrumBarrel = false, hasWoodBarrel = false;
        std::array<float, 2> drumBarrel{}, woodBarrel{};
        std::vector<Reward> rewardAssignments;
        std::optional<FinishLineData> finishLine; // a race level's
        bool intro = false;                       // opens with the air-drop intro
        bool hasBoss() const;
    };
    struct Spawn {
        float x = 0, z = 0, heading = 0;
    };
    // The seven points of one arena group: player, three team-mates, three opponents.
    struct SpawnGroup {
        Spawn player;
        std::array<Spawn, 3> teamMates, opponents;
    };
    struct VsLevel {
        int index = 0;
        std::string objective;
        std::vector<int> enemyNumbers; // VS vehicle numbers, three
    };
    struct Vs {
        std::vector<std::array<int, 3>> teams; // VS vehicle numbers of each team's cars
        SpawnGroup arenas0and1, arena2;
        std::vector<VsLevel> levels;
    };

    // Throw JsonReader::Error naming the file and the field. Every car and spawn must lie
    // inside each of `arenas`; vehicles index the garage (kill levels) or the VS vehicle
    // list of `vsVehicles` entries (VS).
    static std::vector<Level> loadKill(const std::string& file, int garageVehicles, const std::vector<ArenaData>& arenas);
    static Vs loadVs(const std::string& file, int vsVehicles, const std::vector<ArenaData>& arenas01,
                     const std::vector<ArenaData>& arenas2);

    // Lists are capped: every car is a full vehicle, every level a scene object.
    static constexpr int kGunKinds = 3; // as VehicleFactory mounts them
    static constexpr size_t kMaxLevels = 100, kMaxCars = 64, kMaxWaves = 64, kMaxRewards = 64;

    // The current content library's.
    static const std::vector<Level>& derby();
    static const std::vector<Level>& shooting();
    static const Vs& vs();
    static constexpr int DerbyLevels = 16, ShootingLevels = 20, VsLevels = 10, VsTeams = 5;
};

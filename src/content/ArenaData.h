#pragma once
#include <array>
#include <string>
#include <vector>

#include "engine/core/Vector3.h"

// One arena as data/arenas/arenaN.json describes it (fields in docs/CONTENT.md).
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

    int index = 0;
    std::string name;
    std::string sky; // "day" or "night"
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

    static constexpr int Count = 3;
    // Throws JsonReader::Error naming the file and the field.
    static ArenaData load(const std::string& file);
    static ArenaData loadIndex(int index); // from the data folder of the build
    // Whether a point (x, z) lies inside the fence polygon.
    bool inside(float x, float z) const;
};

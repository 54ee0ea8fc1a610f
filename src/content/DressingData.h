#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class JsonReader;
struct ArenaData;

// How an arena looks beyond its colliders, the optional "dressing" object of
// data/arenas/arenaN.json (fields and ranges in docs/CONTENT.md): ground and patch surfaces,
// the wall style drawn over the fence, light masts and each prop's look. Nothing here reaches
// the simulation; without the object an arena is drawn as plain coloured boxes.
struct DressingData {
    struct Patch {
        std::string surface;           // a texture kind ("mud", "concrete", ...)
        std::array<float, 2> position{}; // x/z of its middle
        std::array<float, 2> size{};     // x/z extent before turning
        float heading = 0;
    };
    struct Mast {
        std::array<float, 2> position{}; // x/z of its foot
        float height = 16;
    };

    bool present = false;
    uint32_t seed = 1;
    std::string ground = "packedDirt"; // texture kind of the floor
    float texelMetres = 0.03f;         // ground texel size: sets how often the picture repeats
    std::vector<Patch> patches;
    std::string walls = "plain"; // one of kWalls
    std::vector<Mast> masts;
    std::array<float, 3> lampColor{1, 0.92f, 0.75f};
    std::vector<std::string> propLooks; // by prop index; missing entries look like their kind

    static constexpr const char* kWalls[] = {"plain", "tyres", "concrete", "sheets"};
    static constexpr const char* kLooks[] = {"plain", "crates", "container", "concrete", "barrier", "tyres"};
    static constexpr size_t kMaxPatches = 64, kMaxMasts = 16;

    // Throws JsonReader::Error naming the file and the field.
    static DressingData read(const JsonReader& arena, const ArenaData& a);
};

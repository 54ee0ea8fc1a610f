#pragma once
#include <array>
#include <cstddef>
#include <vector>

struct ArenaData;
class JsonReader;

// Where an arena's flags stand in Flag matches: the "flags" object of arenaN.json (fields in
// docs/CONTENT.md). An arena without one has no flags.
struct FlagData {
    std::vector<std::array<float, 2>> points; // x/z on the floor, inside the fence, clear of props
    std::array<float, 3> clothColor{0.9f, 0.12f, 0.1f};

    static constexpr size_t kMaxFlags = 64;
    // Room a car needs around a flag: no prop closer than this to it (metres).
    static constexpr float kClearance = 1.5f;

    bool empty() const { return points.empty(); }

    // Reads "flags" of an arena whose floor, fence and props are already read; throws
    // JsonReader::Error naming the file and the field.
    static FlagData read(const JsonReader& arena, const ArenaData& a);
};

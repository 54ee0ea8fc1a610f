#pragma once
#include <array>
#include <vector>

#include "content/ArenaData.h"

class JsonReader;

// A race level's finish line and the way to it, as the "finishLine" of a level in
// data/levels/*.json describes them (fields in docs/CONTENT.md). The line is a gate across
// the floor at `position`, `width` wide, crossed in the direction `heading` points; the route
// is open: it starts at the starting grid and its last leg runs through the gate.
struct FinishLineData {
    std::array<float, 2> position{}; // x/z of the gate's middle
    float heading = 0;               // the way over the line, degrees about y (0: +z)
    float width = 16;                // across the floor, metres
    std::vector<std::array<float, 2>> route; // x/z, in driving order

    // Throws JsonReader::Error naming the file and field. The gate and every route point must
    // lie inside the fence of each of `arenas`, clear of its fences and props (where the nav
    // mesh is), and the route's last leg must cross the gate. No car of `starts` (x/z) may
    // start on the line: it would have crossed before the race began.
    static FinishLineData read(const JsonReader& r, const std::vector<ArenaData>& arenas,
                               const std::vector<std::array<float, 2>>& starts);

    // Whether the segment a-b crosses the gate (between its ends, from either side).
    bool legCrosses(const std::array<float, 2>& a, const std::array<float, 2>& b) const;
    // Whether a point lies within `margin` of the gate's strip.
    bool near(const std::array<float, 2>& p, float margin) const;

    // A point in the gate's frame: x along the line, z along the way over it.
    std::array<float, 2> toLocal(const std::array<float, 2>& p) const;

    static constexpr size_t kMaxRoutePoints = 64;
    static constexpr float kMinWidth = 4, kMaxWidth = 60;
    // How far a route point or gate end stays from fences and props: half a car and some.
    static constexpr float kClearance = 3;
    static constexpr float kDepth = 2; // of the line's trigger, along the way over it
};

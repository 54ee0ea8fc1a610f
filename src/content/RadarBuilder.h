#pragma once

namespace engine {
class GameObject;
}

// The match radar, carried by the player's vehicle (its centre and its heading): opponents
// in red, VS team-mates in cyan, the rescue characters in yellow, in the top-left corner
// under the health bar.
struct RadarBuilder {
    static constexpr float kSize = 200;     // canvas units
    static constexpr float kDistance = 100; // the range is kDistance x kScale world units
    static constexpr float kScale = 0.8f;
    static void build(engine::GameObject& playerVehicle);
};

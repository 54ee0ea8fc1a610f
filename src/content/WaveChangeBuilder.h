#pragma once

namespace engine {
class GameObject;
}
class LevelBaseTask;

// The objects of a level's wave change, all hidden until it plays: a camera high over the
// arena that draws while the match camera is hidden, the plane bringing the next wave with
// its cars beneath, the wave's text and, on a boss level, the boss panel.
struct WaveChangeBuilder {
    // Where the camera sits and what it looks at (the arena's centre), in the level's frame.
    static constexpr float kCameraHeight = 55, kCameraBack = -85, kLookAtZ = -5;
    static constexpr float kPlaneHeight = 26, kPlaneZ = -25;
    static void build(engine::GameObject& level, LevelBaseTask& task, int carsArriving, bool boss);
};

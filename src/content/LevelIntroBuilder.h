#pragma once

#include "content/VehicleData.h"

namespace engine {
class GameObject;
}

// A level's air-drop intro as scene objects: its three cameras (the sweep over the arena, the
// watch on the plane, the view of the descent), the plane with its flight, an animated copy of
// every garage vehicle in its hold, the showpiece opponents, the landing marks, the player's
// parachute and the skip button; and the landing waiter, which takes the level's opponents out
// of sight until the intro ends. Built into levels whose data asks for an intro, after their
// opponents.
struct LevelIntroBuilder {
    static void build(engine::GameObject& level, const VehicleData::Catalog& vehicles);

    // Where the player's vehicle starts its descent and where it lands (the match's spawn).
    static constexpr float kSpawnX = 0, kSpawnZ = -30, kDescentHeight = 22;
    // The plane's flight: along +z at this height, over the spawn when the copy falls.
    static constexpr float kPlaneHeight = 45, kPlaneFromZ = -300, kFlightSeconds = 18;
};

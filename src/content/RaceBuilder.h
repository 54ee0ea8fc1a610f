#pragma once

namespace engine {
class GameObject;
}
struct FinishLineData;
class RaceLevelEnd;

// Puts a kill level's routes into its scene. Every level: an opponent that follows waypoints
// and was handed no route gets the arena's patrol. A race level also gets its finish line (a
// trigger with a chequered strip and an arch over it) and its open route to the line, which
// every opponent of the level then drives from the start.
class RaceBuilder {
public:
    // `level` is the level's root with its opponents built (awake not yet run); the arena is
    // in the scene already. Returns the line, or null on a level without one.
    static RaceLevelEnd* build(engine::GameObject& level, const FinishLineData* line);

    // Racers pass a waypoint this close: the way to a gate is drawn tighter than a patrol.
    static constexpr int kRacePassRadius = 10;
};

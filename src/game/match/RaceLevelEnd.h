#pragma once
#include <vector>

#include "engine/core/Engine.h"

class AIWaypointsContainer;
class GamePlayHud;

// The finish line of a race level, a trigger across the floor. The player wins by crossing
// it before every opponent; the first opponent over it loses the player the match, and each
// opponent that crosses stops driving. A vehicle is judged once, found through the body its
// collider belongs to, whichever of its colliders enters first; a destroyed vehicle (a wreck,
// whatever tag it carries by then, or a player without health) is out of the race.
class RaceLevelEnd : public engine::Component {
    DERBY_COMPONENT(RaceLevelEnd)
public:
    int PlayerNum = 0;              // opponents over the line so far
    engine::Ref<GamePlayHud> Menu;  // the match HUD, found at the start
    engine::Ref<AIWaypointsContainer> route; // the way to the line, for whoever drives it

    RaceLevelEnd();

    void start() override;
    void onTriggerEnter(engine::Collider& other) override;

    // Whether this vehicle (its root) has been judged at the line.
    bool hasCrossed(const engine::GameObject& vehicle) const;
    int crossedCount() const { return static_cast<int>(crossed_.size()); }

private:
    void playerCrossed();
    void opponentCrossed(engine::GameObject& car);

    std::vector<engine::Ref<engine::GameObject>> crossed_;
    int entries_ = 0; // colliders of vehicles that entered, each vehicle's every one
};

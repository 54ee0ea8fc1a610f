#pragma once
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"

namespace engine {
class GameObject;
}

// A route for the AI: the waypoint objects in driving order, read by their world positions.
// A closed route (an arena's patrol) leads from the last back to the first; an open one (the
// way to a finish line) ends at its last, which the car keeps driving at. The waypoints are
// borrowed scene objects; a removed one reads as empty.
class AIWaypointsContainer : public engine::Component {
    DERBY_COMPONENT(AIWaypointsContainer)
public:
    std::vector<engine::Ref<engine::GameObject>> waypoints;
    bool closed = true;

    AIWaypointsContainer();
};

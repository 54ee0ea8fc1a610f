#pragma once
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"

namespace engine {
class GameObject;
}

// An arena's route for the AI: the waypoint objects in driving order, read by their world
// positions. The last one leads back to the first (a closed route). The waypoints are
// borrowed scene objects; a removed one reads as empty.
class AIWaypointsContainer : public engine::Component {
    DERBY_COMPONENT(AIWaypointsContainer)
public:
    std::vector<engine::Ref<engine::GameObject>> waypoints;

    AIWaypointsContainer();
};

/*
 * Exposes the route's length by name; entries whose object is gone still count.
 */
#include "game/vehicles/AIWaypointsContainer.h"

#include "engine/core/Value.h"

AIWaypointsContainer::AIWaypointsContainer() {
    exposeField("waypointCount", [this] { return engine::Value(static_cast<int>(waypoints.size())); });
}

/*
 * Exposes the zone's speed by name, read afresh on each query.
 */
#include "game/vehicles/AIBrakeZone.h"

#include "engine/core/Value.h"

AIBrakeZone::AIBrakeZone() {
    exposeField("targetSpeed", [this] { return engine::Value(targetSpeed); });
}

/*
 * Switches on the borrowed opponents when the intro calls for it, directly or by exposed name,
 * skipping empty entries.
 */
#include "game/cinematics/waitforlanding.h"

#include "engine/core/GameObject.h"

waitforlanding::waitforlanding() {
    expose("waitforlandingfunction", [this](const engine::Args&) { waitforlandingfunction(); });
}

void waitforlanding::waitforlandingfunction() {
    for (auto& o : EnemyArray)
        if (engine::GameObject* g = o.get()) g->setActive(true);
}

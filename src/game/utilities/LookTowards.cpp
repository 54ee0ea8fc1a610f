/*
 * Faces its object to the tagged camera through a kept reference, so the tag search runs only at
 * start and on updates that find the reference empty.
 */
#include "game/utilities/LookTowards.h"

#include "engine/core/GameObject.h"
#include "engine/core/Runtime.h"
#include "engine/core/Transform.h"
#include "game/state/Tags.h"

void LookTowards::start() { player = engine::findWithTag(Tags::MainCamera); }

void LookTowards::update() {
    if (engine::GameObject* cam = player.get()) {
        transform().lookAt(cam->transform().position());
        return;
    }
    // The turn waits for the next frame.
    player = engine::findWithTag(Tags::MainCamera);
}

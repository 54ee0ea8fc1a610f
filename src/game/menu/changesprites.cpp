#include "game/menu/changesprites.h"

#include "engine/core/GameObject.h"
#include "engine/render/Material.h"
#include "engine/render/SkinTexture.h"

void changesprites::start() { startRoutine(flip()); }

engine::Routine changesprites::flip() {
    // A wait never ends in the frame it began, so even a zero delay flips once a frame.
    for (;;) {
        co_await engine::waitSeconds(delay);
        if (banner_material) banner_material->setMainTexture(two);
        co_await engine::waitSeconds(delay);
        if (banner_material) banner_material->setMainTexture(one);
    }
}

#include "game/utilities/UvScroll.h"

#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/render/MeshRenderer.h"

void UvScroll::start() { rend = getComponent<engine::MeshRenderer>(); }

void UvScroll::update() {
    engine::MeshRenderer* r = rend.get();
    if (!r) return;
    // The renderer's own offset, so renderers sharing a material scroll on their own.
    const float t = static_cast<float>(engine::Time::time());
    r->textureOffsetX = -t * scrollSpeed_u;
    r->textureOffsetY = -t * scrollSpeed_v;
}

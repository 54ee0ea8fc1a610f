#include "engine/render/Camera.h"

#include "engine/core/Runtime.h"

namespace engine {

Camera* Camera::active() {
    Runtime* rt = Runtime::current();
    if (!rt) return nullptr;
    Camera* best = nullptr;
    // Ties go to the first created, so the pick is stable between frames.
    for (Camera* c : rt->findObjectsOfType<Camera>())
        if (c->isActiveAndEnabled() && (!best || c->depth > best->depth)) best = c;
    return best;
}

} // namespace engine

/*
 * Switches the renderers of the listed cars on or off by their floor distance from the focus
 * object. The renderers are gathered once, on the first late update that has a focus, so cars
 * added to the list later are not handled.
 */
#include "game/menu/ShowroomCulling.h"

#include "engine/render/MeshRenderer.h"

void ShowroomCulling::lateUpdate() {
    engine::GameObject* f = focus.get();
    if (!f) return;
    if (!collected_) {
        for (auto& c : cars) {
            engine::GameObject* car = c.get();
            if (!car) continue;
            Entry e{c, {}, true};
            for (engine::MeshRenderer* r : car->getComponentsInChildren<engine::MeshRenderer>(true)) e.renderers.emplace_back(*r);
            entries_.push_back(std::move(e));
        }
        collected_ = true;
    }
    const engine::Vector3 at = f->transform().position();
    // Compared squared, which saves a root: 18 gives 324, so a car 10 by 15 away (325) is hidden.
    const float limit = drawDistance * drawDistance;
    for (Entry& e : entries_) {
        engine::GameObject* car = e.car.get();
        if (!car) continue;
        engine::Vector3 d = car->transform().position() - at;
        d.y = 0;
        const bool near = d.sqrMagnitude() <= limit;
        // Renderers are touched only when a car crosses the limit; drawn starts true to match cars
        // that begin visible.
        if (near == e.drawn) continue;
        e.drawn = near;
        for (auto& r : e.renderers)
            if (engine::MeshRenderer* m = r.get()) m->setEnabled(near);
    }
}

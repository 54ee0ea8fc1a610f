#pragma once
#include <vector>

#include "engine/core/Engine.h"

namespace engine {
class MeshRenderer;
}

// Draws only the showroom vehicles near the camera's focus: the others stand outside the
// picture, and every extra painted body costs the software renderer a texture switch.
class ShowroomCulling : public engine::Component {
    DERBY_COMPONENT(ShowroomCulling)
public:
    engine::Ref<engine::GameObject> focus;
    std::vector<engine::Ref<engine::GameObject>> cars;
    float drawDistance = 18; // metres from the focus, along the floor

    void lateUpdate() override;

private:
    struct Entry {
        engine::Ref<engine::GameObject> car;
        std::vector<engine::Ref<engine::MeshRenderer>> renderers;
        bool drawn = true;
    };
    std::vector<Entry> entries_;
    bool collected_ = false;
};

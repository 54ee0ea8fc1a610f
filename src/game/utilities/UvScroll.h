#pragma once
#include "engine/core/Component.h"
#include "engine/core/Ref.h"

namespace engine {
class MeshRenderer;
}

// Slides the texture of its object's renderer with the game clock (water, banners).
class UvScroll : public engine::Component {
    DERBY_COMPONENT(UvScroll)
public:
    float scrollSpeed_u = 0.5f;
    float scrollSpeed_v = 0.5f;
    engine::Ref<engine::MeshRenderer> rend;

    void start() override;
    void update() override;
};

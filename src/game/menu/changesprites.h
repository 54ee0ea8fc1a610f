#pragma once
#include <memory>

#include "engine/core/Component.h"
#include "engine/core/Routine.h"

namespace engine {
class Material;
class SkinTexture;
} // namespace engine

// A banner that flips between two pictures: every `delay` seconds its material shows the
// other one, for as long as the object is active.
class changesprites : public engine::Component {
    DERBY_COMPONENT(changesprites)
public:
    std::shared_ptr<engine::Material> banner_material;
    std::shared_ptr<engine::SkinTexture> one, two;
    float delay = 1.5f;

    void start() override;

private:
    engine::Routine flip();
};

#pragma once
#include <memory>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/ui/Color.h"

namespace engine {
class Material;
}
class HealthScript;

// Dirt and scorch building up on a vehicle's paint as its health falls: the paint material's
// colour is pulled toward `grime` and its gloss dulled, in steps so the renderer is not
// told of a change every frame. Reads the HealthScript on its own object.
class PaintWear : public engine::Component {
    DERBY_COMPONENT(PaintWear)
public:
    std::shared_ptr<engine::Material> paint;
    engine::Color grime{0.42f, 0.36f, 0.3f, 1};
    float maxWear = 0.7f; // how far toward grime a car at no health goes
    float cleanGloss = 0.6f, dirtyGloss = 0.12f;
    static constexpr int kSteps = 10;

    // Wear (0 clean .. 1 worn out) at a health fraction, in the steps it is shown at.
    static float wearAt(float healthFraction);

    void start() override;
    void update() override;

private:
    engine::Ref<HealthScript> health_;
    int shown_ = -1;
};

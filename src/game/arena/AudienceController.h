#pragma once
#include <memory>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Routine.h"

namespace engine {
class Material;
class SkinTexture;
} // namespace engine

// Animates a painted crowd: every half second the crowd material shows its next frame.
class AudienceController : public engine::Component {
    DERBY_COMPONENT(AudienceController)
public:
    std::vector<std::shared_ptr<engine::SkinTexture>> mAudienceTextures;
    std::shared_ptr<engine::Material> mAudienceMaterial;
    const float mAudienceWait = 0.5f; // one beat, reused for every frame
    int currentAudienceIndex = 0;

    void start() override;

private:
    engine::Routine beat();
};

#pragma once
#include <memory>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/core/Routine.h"

namespace engine {
class SkinTexture;
class SpriteRenderer;
} // namespace engine

// A cheering crowd sprite: its frames play one after another, a tenth of a second each, for ever.
class AudienceCheer : public engine::Component {
    DERBY_COMPONENT(AudienceCheer)
public:
    static constexpr float kFrameSeconds = 0.1f;

    engine::Ref<engine::SpriteRenderer> spriteRenderer;
    std::vector<std::shared_ptr<engine::SkinTexture>> spriteArray;

    void start() override;

private:
    engine::Routine cheer();
};

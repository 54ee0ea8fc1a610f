#pragma once
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/core/Routine.h"

namespace engine {
class GameObject;
}

// A chaser: two lit objects run from both ends of `Products` toward and past each other,
// one step every `time` seconds, over and over.
class RocketAndShieldActive : public engine::Component {
    DERBY_COMPONENT(RocketAndShieldActive)
public:
    std::vector<engine::Ref<engine::GameObject>> Products;
    float time = 0.2f;
    int currentCutSceneCamIndex = 0;
    int lastCutSceneCamIndex = 0;
    engine::Ref<engine::Component> mSoundManager; // not used

    void start() override;

private:
    engine::Routine chase();
    void set(int i, bool on);
};

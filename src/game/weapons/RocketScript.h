#pragma once
#include "engine/core/Component.h"

namespace engine {
class Rigidbody;
}

// A flat rocket (a menu or banner decoration): flies at (velX, velY) and removes itself
// `lifeTime` seconds after its first frame, leaving its trail effects to fade where they are.
class RocketScript : public engine::Component {
    DERBY_COMPONENT(RocketScript)
public:
    static constexpr float kTrailSeconds = 3;

    float velX = 5, velY = 0;
    engine::Rigidbody* rb = nullptr;
    float lifeTime = 5;

    void awake() override;
    void start() override;
    void update() override;

    void destroyGameobject();

private:
    bool scheduled_ = false;
};

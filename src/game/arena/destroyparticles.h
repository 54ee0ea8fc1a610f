#pragma once
#include "engine/core/Component.h"

// On an effect object: each time it becomes active it is removed 2.5 s later.
class destroyparticles : public engine::Component {
    DERBY_COMPONENT(destroyparticles)
public:
    static constexpr float kLifeSeconds = 2.5f;
    void onEnable() override;
};

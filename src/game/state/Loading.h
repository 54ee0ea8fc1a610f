#pragma once
#include "engine/core/Engine.h"

// The transit scene's component: opens the scene named by Constant::CurrentScene.
class Loading : public engine::Component {
    DERBY_COMPONENT(Loading)
public:
    void start() override;
};

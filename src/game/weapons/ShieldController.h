#pragma once
#include <functional>

#include "engine/core/Component.h"

// The shield's countdown, on the shield object itself: it runs while that object is shown,
// so a paused match (time scale near 0) all but stops it.
class ShieldController : public engine::Component {
    DERBY_COMPONENT(ShieldController)
public:
    static constexpr float kShieldSeconds = 10;

    bool isStartTime = false;
    float time = kShieldSeconds;
    std::function<void()> isShieldDeactive;

    // (Re)starts the full count; a shield raised again while up keeps one end, the new callback's.
    void ShieldTimer(std::function<void()> callback);

    void update() override;
};

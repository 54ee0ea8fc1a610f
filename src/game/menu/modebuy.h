#pragma once
#include "engine/core/Engine.h"
#include "engine/ui/Button.h"

// A lock on one mode button: it opens once three Derby levels are won.
class modebuy : public engine::Component {
    DERBY_COMPONENT(modebuy)
public:
    static constexpr int kLevelsToUnlock = 3;
    static inline const char* kLockedCaption = "Unlock After 3 Levels";

    // The mode button; the text in its first child is the lock caption.
    engine::Ref<engine::Button> gunsmode;

    void start() override;
    void modeunlock();
};

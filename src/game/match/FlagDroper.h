#pragma once
#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/core/Routine.h"

namespace engine {
class Collider;
class TextMesh;
} // namespace engine

// The bundle a destroyed Flag opponent leaves: it shows how many flags it holds, stays locked
// for a few seconds, and then the player (only the player) drives through it to take them
// all, even none. It is taken once and removed.
//
// Readable by name: "totalFlagCount", "start".
class FlagDroper : public engine::Component {
    DERBY_COMPONENT(FlagDroper)
public:
    engine::Ref<engine::TextMesh> textFlag; // the count, in the world above the bundle
    int totalFlagCount = 0;
    bool start = false; // the bundle can be collected

    static constexpr float kLockSeconds = 5.0f;

    FlagDroper();

    // Collider on, count shown.
    void OnInit();

    void update() override;
    void onTriggerEnter(engine::Collider& other) override;

private:
    // The field `start` takes the start hook's name, so the lock begins in the first update.
    engine::Routine unlockLater();
    void setCollider(bool on);
    bool begun_ = false;
    bool taken_ = false;
};

#pragma once
#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/core/Routine.h"

namespace engine {
class Animator;
class Collision;
} // namespace engine

// On the intro's showcase vehicle: its first collision ends the intro. The AI lets go of the
// car, the engine settles to a low note, and 3 s later the menu camera turns to its title view
// and the title screen's entrance animation starts. Coming back from a won match
// (Constant::Isnext) the intro is skipped at once.
class MainMenu3D : public engine::Component {
    DERBY_COMPONENT(MainMenu3D)
public:
    static constexpr float kIdleEnginePitch = 0.35f;
    static constexpr float kTitleDelay = 3.0f; // seconds from the crash to the title screen

    engine::Ref<engine::GameObject> AnotherCar;
    engine::Ref<engine::GameObject> Menu; // found by its tag at start
    bool isCollison = false;              // the intro has ended

    MainMenu3D();

    void start() override;
    void onCollisionEnter(const engine::Collision& collision) override;

private:
    void releaseCar();
    void switchCamera();
    void enableMenuAnimator();
    engine::Routine showTitle();

    engine::Ref<engine::Animator> enabledAnimator_; // the animator this intro switched on
};

#include "game/menu/MainMenu3D.h"

#include "engine/anim/Animator.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Runtime.h"
#include "engine/core/Value.h"
#include "engine/physics/Collision.h"
#include "engine/vehicle/VehicleController.h"
#include "game/menu/SmoothFollowMainMenu.h"
#include "game/state/Constant.h"
#include "game/state/Tags.h"
#include "game/vehicles/AICarController.h"

MainMenu3D::MainMenu3D() {
    exposeField("isCollison", [this] { return engine::Value(isCollison); });
    // Whether the title's entrance animator was found and switched on.
    exposeField("menuAnimatorEnabled", [this] {
        engine::Animator* a = enabledAnimator_.get();
        return engine::Value(a != nullptr && a->enabled());
    });
}

void MainMenu3D::start() {
    Menu = engine::findWithTag(Tags::Menu);
    if (!Constant::Isnext) return;
    // Back from a won match on the way to the next level: no show.
    isCollison = true;
    releaseCar();
    switchCamera();
    if (AnotherCar) AnotherCar->setActive(false);
    enableMenuAnimator();
}

void MainMenu3D::onCollisionEnter(const engine::Collision&) {
    if (isCollison) return;
    isCollison = true;
    releaseCar();
    startRoutine(showTitle());
}

void MainMenu3D::releaseCar() {
    if (auto* ai = getComponent<AICarController>()) ai->setEnabled(false);
    if (auto* car = getComponent<engine::VehicleController>()) {
        car->minEngineSoundPitch = kIdleEnginePitch;
        // The AI's last inputs would keep the throttle down and push the other car off the
        // showcase floor; the car coasts to a stop instead.
        car->canControl = false;
    }
}

void MainMenu3D::switchCamera() {
    engine::GameObject* camera = engine::findWithTag(Tags::MainCamera);
    SmoothFollowMainMenu* follow = camera ? camera->getComponent<SmoothFollowMainMenu>() : nullptr;
    if (follow) follow->switchTarget();
    else engine::Log::warning("MainMenu3D: no menu camera to turn to the title view");
}

void MainMenu3D::enableMenuAnimator() {
    engine::Animator* animator = Menu ? Menu->getComponentInChildren<engine::Animator>() : nullptr;
    if (!animator) {
        engine::Log::warning("MainMenu3D: no title animation under the Menu object");
        return;
    }
    animator->setEnabled(true);
    enabledAnimator_ = animator;
}

engine::Routine MainMenu3D::showTitle() {
    co_await engine::waitSeconds(kTitleDelay);
    switchCamera();
    enableMenuAnimator();
}

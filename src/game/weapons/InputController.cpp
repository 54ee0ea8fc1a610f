/*
 * Keeps the first instance to wake as runtime and passes the model's actions to the listeners.
 */
#include "game/weapons/InputController.h"

InputController* InputController::runtime = nullptr;

void InputController::awake() {
    if (!runtime) runtime = this;
    ChangeControllers(isMobile);
}

void InputController::ChangeControllers(bool mobile) {
    isMobile = mobile;
    if (InputModel) InputModel->SetModelType(mobile ? InputModelType::Mobile : InputModelType::Keyboard);
}

void InputController::fixedUpdate() {
    // Without listeners the model is not polled at all.
    if (!InputModel || AcionPressed.empty()) return;
    const std::vector<ActionCode> pressed = InputModel->ProcessingInput();
    AcionPressed.raise(pressed);
}

void InputController::onDestroy() {
    // Another instance going away leaves the registered one in place.
    if (runtime == this) runtime = nullptr;
}

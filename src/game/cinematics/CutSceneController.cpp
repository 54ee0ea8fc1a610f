#include "game/cinematics/CutSceneController.h"

CutSceneController::CutSceneController() {
    expose("ShowMainMenu3D", [this](const engine::Args&) { ShowMainMenu3D(); });
    exposeField("currentCutSceneCamIndex", [this] { return engine::Value(currentCutSceneCamIndex); });
}

void CutSceneController::start() {
    currentCutSceneCamIndex = 0;
    running_ = startRoutine(cycle());
}

void CutSceneController::ShowMainMenu3D() {
    // One cycle at a time: two would show and hide the same cameras out of step.
    if (running_) stopRoutine(running_);
    hideAll();
    currentCutSceneCamIndex = 0;
    running_ = startRoutine(cycle());
}

void CutSceneController::show(int index, bool on) {
    if (index < 0 || index >= static_cast<int>(CutSceneCam.size())) return;
    if (engine::GameObject* cam = CutSceneCam[index].get()) cam->setActive(on);
}

void CutSceneController::hideAll() {
    for (int i = 0; i < static_cast<int>(CutSceneCam.size()); ++i) show(i, false);
}

engine::Routine CutSceneController::cycle() {
    if (CutSceneCam.empty()) co_return;
    int last = -1; // the camera shown last, hidden when the next one comes
    for (;;) {
        bool any = false;
        for (int i = 0; i < static_cast<int>(CutSceneCam.size()); ++i) {
            if (!CutSceneCam[i]) continue; // a removed camera loses its turn
            any = true;
            co_await engine::waitSeconds(kCameraSeconds);
            show(i, true);
            // The last camera of a cycle stays up through the pause and goes when the first
            // one of the next cycle comes, so one camera is shown at a time.
            if (last != i) show(last, false);
            last = i;
            currentCutSceneCamIndex = i + 1;
        }
        co_await engine::waitSeconds(any ? kRestartSeconds : kCameraSeconds);
        currentCutSceneCamIndex = 0;
    }
}

#pragma once
#include <vector>

#include "engine/core/Engine.h"

// Cycles the cut-scene cameras: every 4 s the next one is shown and the one before hidden,
// then after the last a 0.1 s pause and round again, for as long as the object is active.
// Works with any number of cameras (none: nothing happens); ShowMainMenu3D starts the cycle
// over from the first camera instead of running a second cycle beside the first.
class CutSceneController : public engine::Component {
    DERBY_COMPONENT(CutSceneController)
public:
    static constexpr float kCameraSeconds = 4.0f;
    static constexpr float kRestartSeconds = 0.1f;

    std::vector<engine::Ref<engine::GameObject>> CutSceneCam;
    int currentCutSceneCamIndex = 0;
    engine::Ref<engine::GameObject> mSoundManager; // kept for the scene; not read

    CutSceneController();
    void start() override;
    void ShowMainMenu3D();

private:
    engine::Routine cycle();
    void show(int index, bool on);
    void hideAll();
    engine::RoutineId running_ = 0;
};

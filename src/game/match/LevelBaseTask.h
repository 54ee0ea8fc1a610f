#pragma once
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/core/Routine.h"

namespace engine {
class GameObject;
class Text;
} // namespace engine

// The kill objective of a Derby or Shooting level object: sets how many opponents each wave
// needs destroyed (Constant::EnemyTaskLevelBase, lowered by vehicle health), plays the wave
// change between waves and calls the HUD's ShowLevelCompleteDialog once after the last one.
// Every object it holds is borrowed.
class LevelBaseTask : public engine::Component {
    DERBY_COMPONENT(LevelBaseTask)
public:
    using ObjRef = engine::Ref<engine::GameObject>;

    int EnemyWaves = 1;
    std::vector<int> WaveTask;
    ObjRef MainCamera;
    ObjRef canvas;
    ObjRef GarageCamera;
    std::vector<ObjRef> CarAnimation;
    std::vector<ObjRef> carsWave2;
    std::vector<ObjRef> carsWave3;
    ObjRef SoundManager;
    ObjRef plane;
    ObjRef bossPanel;
    bool isLevelComplete = false;
    bool isWave = false;
    int index = 0;
    ObjRef drumBarrel, woodBarrel;
    // Shown with the wave-change camera, reading "WAVE n" for the wave that is coming.
    engine::Ref<engine::Text> waveText;

    // Gravity while the wave change plays, and the normal one it restores.
    static constexpr float kWaveChangeGravity = -0.6f;
    static constexpr float kNormalGravity = -9.81f;

    LevelBaseTask();
    void start() override;
    void update() override;

    // The last wave's count is reached (the win is declared, or will be in its next update).
    bool lastWaveCleared() const;

private:
    int waveCount(int i) const;
    engine::Routine waveChange();
};

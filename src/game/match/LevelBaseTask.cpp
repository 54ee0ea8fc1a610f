/*
 * Runs a level as a series of kill waves counted down through the shared
 * Constant::EnemyTaskLevelBase. start() loads the first wave's count and looks up scene objects by
 * tag. update() returns at once while kills are outstanding; at zero it either loads the next
 * count and starts the waveChange() routine, or calls the HUD's win dialog and sets
 * isLevelComplete. waveChange() spreads its camera cut, car animation and restore over timed
 * waits, so update() keeps running alongside it.
 */
#include "game/match/LevelBaseTask.h"

#include <algorithm>
#include <string>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Runtime.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/store/Prefs.h"
#include "engine/ui/Text.h"
#include "game/match/GamePlayHud.h"
#include "game/state/Constant.h"
#include "game/state/Operations.h"
#include "game/state/PrefStrings.h"
#include "game/state/Tags.h"
#include "game/utilities/ComponentCalls.h"

using engine::GameObject;

namespace {
// An unset reference is skipped, so optional scene objects need no check at the call.
void show(const engine::Ref<GameObject>& o, bool on) {
    if (GameObject* g = o.get()) g->setActive(on);
}
void setGravityY(float y) { engine::PhysicsWorld::get().setGravity({0, y, 0}); }
} // namespace

LevelBaseTask::LevelBaseTask() {
    exposeField("EnemyWaves", [this] { return engine::Value(EnemyWaves); });
    exposeField("index", [this] { return engine::Value(index); });
    exposeField("isLevelComplete", [this] { return engine::Value(isLevelComplete); });
}

// A wave without an entry gets 0, which update() treats as already cleared.
int LevelBaseTask::waveCount(int i) const {
    if (i >= 0 && i < static_cast<int>(WaveTask.size())) return WaveTask[static_cast<size_t>(i)];
    // Level data is checked when read; a level built by hand may still be short.
    engine::Log::warning("LevelBaseTask: no WaveTask entry for wave " + std::to_string(i) + " on \"" +
                         gameObject().name() + "\"; the wave needs no kills");
    return 0;
}

void LevelBaseTask::start() {
    Constant::EnemyTaskLevelBase = waveCount(index);
    MainCamera = engine::findWithTag(Tags::MainCamera);
    canvas = engine::findWithTag(Tags::Menu);
    SoundManager = engine::findWithTag(Tags::Sound);
    // A missing key reads as 0, so an unset save hides the barrels too.
    if (engine::Prefs::getInt(PrefStrings::ModeSelection, 0) == 0 &&
        engine::Prefs::getInt(PrefStrings::EnvironmentSelection, 0) == 0) {
        show(drumBarrel, false);
        show(woodBarrel, false);
    }
}

bool LevelBaseTask::lastWaveCleared() const {
    return isLevelComplete || (EnemyWaves <= 1 && Constant::EnemyTaskLevelBase <= 0);
}

void LevelBaseTask::update() {
    if (Constant::EnemyTaskLevelBase > 0 || isLevelComplete) return;
    if (EnemyWaves > 1) {
        --EnemyWaves;
        ++index;
        // The new count goes in before the routine starts: update() runs again during the waits,
        // and a count still at zero would use up another wave. With WaveTask {5, 8} and EnemyWaves
        // 2, clearing the 5 leaves EnemyWaves 1, index 1 and a count of 8.
        Constant::EnemyTaskLevelBase = waveCount(index);
        startRoutine(waveChange());
        return;
    }
    // The canvas is hidden while a wave change plays; the one found at start still counts.
    GameObject* menu = engine::findWithTag(Tags::Menu);
    if (!menu) menu = canvas.get();
    engine::Component* hud = menu ? menu->getComponentByName(GamePlayHud::kTypeName) : nullptr;
    if (!hud) engine::Log::warning("LevelBaseTask: no GamePlayHud on the canvas to declare the win");
    ComponentCalls::call(hud, Operations::ShowLevelCompleteDialog);
    // Set even when no HUD was found, so the warning above is logged once and not on each update.
    isLevelComplete = true;
}

// The cut starts 4 s after the wave is cleared, the cars animate from 11 s, and the normal view
// and gravity return at 21 s.
engine::Routine LevelBaseTask::waveChange() {
    co_await engine::waitSeconds(4.0f);
    show(canvas, false);
    show(MainCamera, false);
    setGravityY(kWaveChangeGravity);
    show(GarageCamera, true);
    if (engine::Text* t = waveText.get()) {
        // index counts from zero and update() has already advanced it, so index 1 reads "WAVE 2".
        t->text = "WAVE " + std::to_string(index + 1);
        t->gameObject().setActive(true);
    }
    if (bossPanel) show(bossPanel, true);
    show(plane, true);
    co_await engine::waitSeconds(7.0f);
    for (auto& o : CarAnimation) show(o, true);
    co_await engine::waitSeconds(10.0f);
    show(canvas, true);
    show(MainCamera, true);
    show(GarageCamera, false);
    if (engine::Text* t = waveText.get()) t->gameObject().setActive(false);
    show(plane, false);
    if (bossPanel) show(bossPanel, false);
    for (auto& o : CarAnimation) show(o, false);
    setGravityY(kNormalGravity);
    if (Constant::Selected_Level <= 10) {
        for (auto& o : carsWave2) show(o, true);
    } else if (!carsWave2.empty()) {
        // Cars that never come cannot be destroyed; without this the wave could not end.
        const int withheld = static_cast<int>(carsWave2.size());
        // Subtracted and not assigned, so kills made since the count was loaded still count: 8
        // needed with 3 withheld leaves 5. The result may fall below zero, which is why the tests
        // elsewhere use <= 0 and the log clamps it.
        Constant::EnemyTaskLevelBase -= withheld;
        engine::Log::info("LevelBaseTask: " + std::to_string(withheld) + " wave-2 cars withheld on level " +
                          std::to_string(Constant::Selected_Level) + "; the wave needs " +
                          std::to_string(std::max(Constant::EnemyTaskLevelBase, 0)) + " more kills");
    }
}

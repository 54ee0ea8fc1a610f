/*
 * Runs a coin counter from its start value up to the score the HUD holds for the saved mode. Each
 * frame adds to a timer, and once that passes the wait, one step either raises the count with a
 * tick sound or, at the target, sets the stop flag that ends the stepping. The HUD's state must
 * hold the score before the first step, since a target of 0 stops the count at once.
 */
#include "game/match/CounterScript.h"

#include "engine/audio/AudioSource.h"
#include "engine/core/TimeScaleOwner.h"
#include "engine/store/Prefs.h"
#include "game/match/GamePlayHud.h"
#include "game/state/PrefStrings.h"
#include "game/state/SavedNumbers.h"
#include "game/state/TimeRanks.h"

CounterScript::CounterScript() {
    exposeField("coinCount", [this] { return engine::Value(coinCount); });
    exposeField("stop", [this] { return engine::Value(stop); });
}

void CounterScript::start() {
    coinCount = startPoint;
    Mode = engine::Prefs::getInt(PrefStrings::ModeSelection, 0);
}

void CounterScript::update() {
    // At most one step a frame, with no catching up: at 0.004 s a frame and a 0.01 s wait, it
    // steps every third frame.
    if (time > waitTime && !stop) {
        step();
        time = 0;
    }
    time += engine::Time::deltaTime();
}

void CounterScript::raise(int by) {
    coinCount = SavedNumbers::add(coinCount, by);
    if (engine::Text* t = CoinText.get()) t->text = std::to_string(coinCount);
    // Each tick gets an object of its own, so a new one does not cut off the last.
    engine::GameObject& tick = engine::GameObject::create("CoinAudio");
    auto& source = tick.addComponent<engine::AudioSource>();
    source.clip = coinAudioClip;
    source.volume = engine::Random::range(0.4f, 0.6f);
    source.pitch = engine::Random::range(0.7f, 1.0f);
    source.play();
    engine::destroy(tick, 0.3f);
}

void CounterScript::step() {
    GamePlayHud* hud = gamePlay.get();
    if (!hud) return;
    switch (Mode) {
    case 0:
    case 1:
        if (coinCount < hud->state.LevelScore) {
            raise(1);
        } else {
            stop = true;
            // With a reward on show the count still stops, but time is not held.
            if (!hud->rewardAvail) engine::TimeScaleOwner::request(TimeRanks::LevelHold, GamePlayHud::kFrozenTimeScale);
        }
        break;
    case 2:
        if (coinCount >= hud->state.FlagModeScore) {
            stop = true;
            engine::TimeScaleOwner::request(TimeRanks::LevelHold, GamePlayHud::kFrozenTimeScale);
        } else {
            raise(1);
        }
        break;
    case 3:
        if (coinCount >= hud->state.VSModeScore) {
            stop = true;
            engine::TimeScaleOwner::request(TimeRanks::LevelHold, GamePlayHud::kFrozenTimeScale);
        } else {
            raise(5);
        }
        break;
    default:
        break;
    }
}

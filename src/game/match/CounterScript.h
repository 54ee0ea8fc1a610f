#pragma once
#include <memory>

#include "engine/audio/AudioClip.h"
#include "engine/core/Engine.h"
#include "engine/ui/Text.h"

class GamePlayHud;

// On a level-complete panel: counts the paid coins up on screen, then freezes the game.
// Display only; the coins were paid by the HUD.
class CounterScript : public engine::Component {
    DERBY_COMPONENT(CounterScript)
public:
    engine::Ref<GamePlayHud> gamePlay;
    int startPoint = 0;
    engine::Ref<engine::Text> CoinText; // optional
    int Mode = 0;
    float waitTime = 0.01f;
    std::shared_ptr<engine::AudioClip> coinAudioClip;
    float time = 0;
    int coinCount = 0;
    bool stop = false;

    CounterScript();
    void start() override;
    void update() override;

private:
    void step();
    void raise(int by);
};

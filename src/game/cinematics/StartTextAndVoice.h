#pragma once
#include <memory>
#include <string>

#include "engine/audio/AudioClip.h"
#include "engine/core/Engine.h"

// The match banner. Its animation calls the steps: three texts, each with its voice line,
// then SetActiveText, which hides the banner and makes the player's kit launcher live (the
// match begins). Showing the banner again plays its animation from the start.
class StartTextAndVoice : public engine::Component {
    DERBY_COMPONENT(StartTextAndVoice)
public:
    static inline const std::string kText1 = "DEATH MATCH!";
    static inline const std::string kText2 = "FIGHT!";
    static inline const std::string kText3 = " LET'S FIGHT!";

    std::shared_ptr<engine::AudioClip> Sound1, Sound2, Sound3;

    StartTextAndVoice();
    void onEnable() override;

    void PlaySound1();
    void PlaySound2();
    void PlaySound3();
    void SetActiveText();

    // Kit launchers SetActiveText made live (for the match's checks).
    int armedLaunchers() const { return armed_; }

private:
    void step(const std::shared_ptr<engine::AudioClip>& clip, const std::string& words);
    int armed_ = 0;
};

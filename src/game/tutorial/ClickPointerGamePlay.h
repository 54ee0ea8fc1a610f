#pragma once
#include <string>

#include "engine/core/Engine.h"
#include "engine/ui/Button.h"
#include "game/tutorial/TutorialGamePlay.h"

// On a lesson window: a tap on it (a click, a touch) goes on to `nextWindow`. For desktop
// and pad players the control the window teaches counts as a tap too (the accelerate keys
// on the accelerate hint), and so do Enter and the pad's A; for touch players, pressing the
// pedal the window points at. Keys count only while the lesson's freeze holds the clock,
// so the keys a pause panel uses stay the panel's.
class ClickPointerGamePlay : public engine::Component {
    DERBY_COMPONENT(ClickPointerGamePlay)
public:
    engine::Ref<TutorialGamePlay> tutorialGamePlay;
    TutorialGamePlay::WindowType nextWindow = TutorialGamePlay::WindowType::Done;
    // The input binding action the window teaches ("gas", "brake", "steer"); for a two-way
    // action, `negative` picks its negative side (steering left). Empty: none.
    std::string action;
    bool negative = false;
    // The on-screen control the window points at; may be absent.
    engine::Ref<engine::Button> pedal;

    ClickPointerGamePlay();
    void OnPointerClick();
    void update() override;
    void onEnable() override;

    // Whether this frame's input taps the window (the freeze holds the clock).
    bool tappedByControls();

private:
    float lastValue_ = 0;
    bool pedalWasHeld_ = false;
};

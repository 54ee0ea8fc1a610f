#include "game/tutorial/ClickPointerGamePlay.h"

#include "engine/core/TimeScaleOwner.h"
#include "engine/input/Input.h"
#include "engine/input/InputBindings.h"
#include "game/state/TimeRanks.h"

using engine::Input;
using engine::InputBindings;

namespace {
// A stick or trigger past this counts as the control going down.
constexpr float kAxisOn = 0.5f;

float sideValue(const std::string& action, bool negative) {
    const float v = InputBindings::current().value(action);
    return negative ? -v : v;
}
} // namespace

ClickPointerGamePlay::ClickPointerGamePlay() {
    expose("OnPointerClick", [this](const engine::Args&) { OnPointerClick(); });
}

void ClickPointerGamePlay::OnPointerClick() {
    // The lesson's freeze goes; a pause above it still holds the clock.
    engine::TimeScaleOwner::release(TimeRanks::TutorialFreeze);
    if (TutorialGamePlay* t = tutorialGamePlay.get()) t->HideWindow(nextWindow);
}

void ClickPointerGamePlay::onEnable() {
    // A control already held when the window comes up has not answered it.
    lastValue_ = action.empty() ? 0 : sideValue(action, negative);
    const engine::Button* p = pedal.get();
    pedalWasHeld_ = p && p->held();
}

bool ClickPointerGamePlay::tappedByControls() {
    const float value = action.empty() ? 0 : sideValue(action, negative);
    const bool crossed = lastValue_ < kAxisOn && value >= kAxisOn;
    lastValue_ = value;
    const engine::Button* p = pedal.get();
    const bool pedalHeld = p && p->held() && p->gameObject().activeInHierarchy();
    const bool pedalDown = pedalHeld && !pedalWasHeld_;
    pedalWasHeld_ = pedalHeld;

    // Only while the lesson holds the clock: under a pause these keys belong to its panel.
    if (engine::TimeScaleOwner::top() != TimeRanks::TutorialFreeze || engine::Time::timeScale() != 0) return false;
    bool pressed = crossed || pedalDown;
    pressed |= Input::keyPressed("return") || Input::keyPressed("keypad enter") ||
               Input::gamepadButtonPressed(engine::GamepadButton::A);
    if (const engine::ActionBinding* b = action.empty() ? nullptr : InputBindings::current().find(action)) {
        for (const std::string& k : negative ? b->negativeKeys : b->keys) pressed |= Input::keyPressed(k);
        if (!negative)
            for (engine::GamepadButton g : b->buttons) pressed |= Input::gamepadButtonPressed(g);
    }
    return pressed;
}

void ClickPointerGamePlay::update() {
    if (tappedByControls()) OnPointerClick();
}

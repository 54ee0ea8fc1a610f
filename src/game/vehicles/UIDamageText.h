#pragma once
#include <string>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"

namespace engine {
class Text;
class RectTransform;
} // namespace engine

// One floating damage number: drifts up and right, shrinks and fades, and is removed once it
// has travelled its distance (hidden after 5 s at the latest). It steps kStepsPerSecond
// times a second of game time (one step a frame at 60 frames a second), so a fast window
// does not sweep it away before it can be read.
class UIDamageText : public engine::Component {
    DERBY_COMPONENT(UIDamageText)
public:
    std::string textValue;
    float yMaxPos = 120;
    float yPosIncrement = 2;
    float xMaxPos = 120;
    float xPosIncrement = 2;
    float textLastScale = 0.7f;
    float textScaleDecrement = 0.01f;
    float textLastAlpha = 0.3f;
    float textAlphaDecrement = 0.01f;
    float interval = 0.5f;
    float waitTime = 0;
    float waitTime2 = 0;
    float yEndPos = 0;
    float xEndPos = 0;
    engine::Ref<engine::Text> text;
    bool start = false; // the animation runs
    engine::Ref<engine::RectTransform> rectTransform;

    static constexpr float kStepsPerSecond = 60;

    UIDamageText();

    void StartText(const std::string& value);

    void update() override;

private:
    // The field `start` takes the start hook's name, so the start-up work runs before the
    // first update instead (nothing here needs it earlier).
    void startUp();
    void step();
    bool startedUp_ = false;
    double stepClock_ = 0; // game seconds the stepping has run
    long stepsMade_ = 0;
};

/*
 * Animates a floating text by fixed steps of game time. StartText sets the words and fixes the end
 * position relative to where the text stands at that call; until then update returns early. After
 * that update turns elapsed time into whole steps, and step moves, shrinks and fades the text
 * until one axis reaches its end and the object is destroyed.
 */
#include "game/vehicles/UIDamageText.h"

#include "engine/core/GameObject.h"
#include "engine/core/Runtime.h"
#include "engine/core/Time.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"

UIDamageText::UIDamageText() {
    expose("StartText", [this](const engine::Args& a) { StartText(a.empty() ? std::string() : a[0].asString()); });
}

void UIDamageText::StartText(const std::string& value) {
    // Looked up here as well as in startUp, since a caller may set the text before the first
    // update has run.
    text = getComponent<engine::Text>();
    textValue = value;
    if (engine::Text* t = text.get()) t->text = textValue;
    auto* rect = getComponent<engine::RectTransform>();
    const engine::Vector2 at = rect ? rect->anchoredPosition : engine::Vector2{};
    yEndPos = at.y + yMaxPos;
    xEndPos = at.x + xMaxPos;
    start = true;
}

void UIDamageText::startUp() {
    startedUp_ = true;
    text = getComponent<engine::Text>();
    rectTransform = getComponent<engine::RectTransform>();
    if (engine::Text* t = text.get()) t->text = textValue;
}

void UIDamageText::update() {
    if (!startedUp_) startUp();
    if (!start) return;
    if (waitTime < interval) {
        // Steps due by now at the fixed rate; a frame of 1/60 s makes exactly one.
        stepClock_ += engine::Time::deltaTime();
        // The small tolerance keeps rounding from losing a step: sixty frames of 1/60 s may sum to
        // just under 1, which would truncate to 59.
        const auto due = static_cast<long>(stepClock_ * kStepsPerSecond + 1e-3);
        for (; stepsMade_ < due && start; ++stepsMade_) {
            // Destruction is requested inside step, so a frame that owes several steps must stop
            // here once the text has arrived.
            if (gameObject().isPendingDestroy()) break;
            step();
        }
    }
    waitTime += engine::Time::deltaTime();
    if (waitTime2 > 5) gameObject().setActive(false);
    waitTime2 += engine::Time::deltaTime();
}

void UIDamageText::step() {
    if (engine::RectTransform* rect = rectTransform.get()) {
        engine::Vector2& p = rect->anchoredPosition;
        if (p.y <= yEndPos) {
            p.y += yPosIncrement;
            // With the defaults 120 / 2 gives 60 steps, so the text lasts about one second. An
            // alpha that began at 1 is then near 0.4, still above its 0.3 floor.
            if (p.y >= yEndPos) engine::destroy(gameObject());
        }
        if (p.x <= xEndPos) {
            p.x += xPosIncrement;
            if (p.x >= xEndPos) engine::destroy(gameObject());
        }
    }
    engine::Transform& t = transform();
    const engine::Vector3 s = t.localScale();
    if (s.x >= textLastScale)
        t.setLocalScale({s.x - textScaleDecrement, s.y - textScaleDecrement, s.z - textScaleDecrement});
    if (engine::Text* txt = text.get())
        if (txt->color.a >= textLastAlpha) txt->color.a -= textAlphaDecrement;
    waitTime = 0;
}

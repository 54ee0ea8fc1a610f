/*
 * Steps a timer each frame and switches the image's sprite and tint when it passes the two waiting
 * times.
 */
#include "game/menu/ChangeSprite.h"

ChangeSprite::ChangeSprite() {
    exposeField("sprite", [this] { return engine::Value(thisImage ? thisImage->sprite : std::string()); });
    exposeField("waitTime", [this] { return engine::Value(waitTime); });
}

void ChangeSprite::start() {
    thisImage = getComponent<engine::Image>();
    waitTime = 0;
    showPicture(Pic1);
}

// The timer is tested before the frame's time is added. With waits of 0.5 and 0.5, Pic2 shows once
// it exceeds 0.5 and Pic1 returns once it exceeds 1.0.
void ChangeSprite::update() {
    if (waitTime > Pic1WaitTime + Pic2WaitTime) {
        showPicture(Pic1);
        waitTime = 0;
    } else if (waitTime > Pic1WaitTime) {
        showPicture(Pic2);
    }
    waitTime += engine::Time::deltaTime();
}

void ChangeSprite::showPicture(const Picture& p) {
    if (engine::Image* image = thisImage.get()) {
        image->sprite = p.sprite;
        image->color = p.color;
    }
}

#pragma once
#include <string>

#include "engine/core/Engine.h"
#include "engine/ui/Color.h"
#include "engine/ui/Image.h"

// Makes the image on its object blink between two pictures: Pic1 for Pic1WaitTime seconds,
// then Pic2 for Pic2WaitTime seconds, over and over (the tutorial's pointing hand).
class ChangeSprite : public engine::Component {
    DERBY_COMPONENT(ChangeSprite)
public:
    // A picture on a canvas image: its sprite and its tint.
    struct Picture {
        std::string sprite;
        engine::Color color = engine::Color::white();
    };

    Picture Pic1, Pic2;
    float Pic1WaitTime = 0.5f;
    float Pic2WaitTime = 0.5f;
    float waitTime = 0;
    engine::Ref<engine::Image> thisImage;

    ChangeSprite();
    void start() override;
    void update() override;

private:
    void showPicture(const Picture& p);
};

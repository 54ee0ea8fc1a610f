#pragma once
#include <string>

#include "engine/ui/Color.h"

namespace engine {
class GameObject;
class Image;
class Text;
} // namespace engine

// Building blocks of the canvases the content makes: a rect placed on the 1280 x 720
// reference canvas (centre anchors, x/y from the centre), optionally with text or an image.
struct CanvasElements {
    static engine::GameObject& rect(const std::string& name, engine::GameObject& parent, float x, float y, float w,
                                    float h, bool active = true);
    static engine::Text& text(const std::string& name, engine::GameObject& parent, float x, float y,
                              const std::string& label, float size = 24, float w = 300, float h = 40);
    // Keeps an element placed on the reference canvas at its distance from the nearer side
    // edge, so narrower windows (4:3) bring it in instead of cutting it off.
    static engine::GameObject& pinToSide(engine::GameObject& element);
    static engine::Image& image(const std::string& name, engine::GameObject& parent, float x, float y, float w,
                                float h, engine::Color color = engine::Color::white());
};

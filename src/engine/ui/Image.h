#pragma once
#include <string>

#include "engine/core/Component.h"
#include "engine/ui/Color.h"

namespace engine {

// A canvas image: a named sprite (or a plain rectangle) tinted by colour, drawn up to
// fillAmount of its width (horizontal fill from the left), for bars and timers.
class Image : public Component {
    DERBY_COMPONENT(Image)
public:
    std::string sprite;
    Color color = Color::white();
    float fillAmount = 1;

    void awake() override {
        exposeField("fillAmount", [this] { return Value(fillAmount); });
    }
};

} // namespace engine

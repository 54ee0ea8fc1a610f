#pragma once
#include "engine/core/Component.h"

namespace engine {

struct Vector2 {
    float x = 0, y = 0;
    constexpr bool operator==(const Vector2&) const = default;
};

// Placement of a canvas element inside its parent's rectangle, in canvas units (the
// reference canvas is 1280 x 720). Anchors are fractions of the parent; the element's
// Transform still carries its scale and rotation.
class RectTransform : public Component {
    DERBY_COMPONENT(RectTransform)
public:
    Vector2 anchorMin{0.5f, 0.5f};
    Vector2 anchorMax{0.5f, 0.5f};
    Vector2 pivot{0.5f, 0.5f};
    Vector2 anchoredPosition{};
    Vector2 sizeDelta{100, 100};
    // On a root: roots of a higher order are drawn after the others, so over them, and take
    // the pointer first (ads over the scene's own canvas); equal orders keep scene order.
    int sortingOrder = 0;
};

} // namespace engine

#pragma once
#include <array>
#include <vector>

#include "engine/ui/RectTransform.h"

namespace engine {

class Button;
class GameObject;

// A rectangle in window pixels: origin top-left, y down.
struct ScreenRect {
    float x = 0, y = 0, w = 0, h = 0;
    bool contains(float px, float py) const { return px >= x && px < x + w && py >= y && py < y + h; }
    constexpr bool operator==(const ScreenRect&) const = default;
};

// Where canvas elements land in a window. The 1280 x 720 reference canvas is scaled
// uniformly (proportions kept) to the window: by height, by width, or to fit inside it; the
// canvas area is the whole window divided by that scale. A RectTransform sits in the
// rectangle of its nearest ancestor with a RectTransform, or in the canvas area.
// Canvas units have +y up (as anchoredPosition); pixels have +y down. A Transform's x and y
// scale grows its rectangle about the pivot and carries over to its children; rotation is
// not applied. Pure math: no window or library needed.
class CanvasLayout {
public:
    static constexpr float kReferenceWidth = 1280;
    static constexpr float kReferenceHeight = 720;
    enum class ScaleMode { MatchHeight, MatchWidth, Fit };

    struct Element {
        GameObject* object;
        ScreenRect rect;
        float unit; // pixels per canvas unit here, Transform scales included (text sizes)
    };
    struct Hit {
        GameObject* target = nullptr; // topmost element that takes pointer input
        Button* button = nullptr;     // the button on it or its ancestors; null when blocked
    };

    CanvasLayout(float windowWidth, float windowHeight, ScaleMode mode = ScaleMode::MatchHeight);

    float scale() const { return scale_; }
    float windowWidth() const { return width_; }
    float windowHeight() const { return height_; }

    // The rectangle of rt given its parent's rectangle (both in pixels), the scale its
    // ancestors' Transforms carry over and its own Transform's scale.
    ScreenRect place(const RectTransform& rt, const ScreenRect& parent, Vector2 inherited = {1, 1},
                     Vector2 own = {1, 1}) const;
    // The rectangle of rt through its ancestors.
    ScreenRect rectOf(const RectTransform& rt) const;
    // Every active object with a RectTransform under the active roots, in drawing order
    // (each root depth first, parents before children, children in sibling order).
    std::vector<Element> elements(const std::vector<GameObject*>& roots) const;
    // Pointer targets are objects with an enabled Button or a visible Image (alpha > 0);
    // the last one drawn under the point wins, so a panel over a button blocks it.
    static Hit hitTest(const std::vector<Element>& drawn, float px, float py);
    Hit hitTest(const std::vector<GameObject*>& roots, float px, float py) const;

    // Corners (top-left, top-right, bottom-right, bottom-left) of r turned by angleDeg
    // about the point at fractions (pivotX, pivotY) of r from its top-left; positive
    // turns clockwise on screen, so a heading turns a "forward is up" arrow to the right.
    static std::array<Vector2, 4> rotatedCorners(const ScreenRect& r, float pivotX, float pivotY, float angleDeg);

private:
    void collect(GameObject& obj, const ScreenRect& parent, Vector2 inherited, std::vector<Element>& out) const;

    float width_, height_, scale_;
};

} // namespace engine

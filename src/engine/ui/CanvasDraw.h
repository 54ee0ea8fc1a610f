#pragma once
#include <string>
#include <vector>

#include "engine/core/EngineSystem.h"
#include "engine/ui/CanvasLayout.h"
#include "engine/ui/Color.h"

namespace engine {

class Runtime;

// Immediate drawing with the canvas: components add pictures during the frame's drawing pass
// (onGui), in window pixels (y down); the canvas renderer draws them, in the order added,
// either under the canvas elements (so the HUD's panels cover them) or over them. The list lives until the next frame's drawing pass begins,
// so without a window it can still be read (tests, scripts). The window size is the canvas
// renderer's; without one it is the 1280 x 720 reference unless set.
class CanvasDraw : public EngineSystem {
public:
    enum class Shape {
        Rect,     // the whole rectangle
        Disc,     // the circle inscribed in it
        Ring,     // that circle's outline, `thickness` of its width
        Triangle, // apex at the middle of the top edge: an arrow that points up
        Wedge,    // a pie slice of that circle, `span` degrees, its leading edge pointing up
    };
    // A procedural picture (or a sprite by name, when the renderer has its texture) with its
    // natural size in canvas units; the shape and colour stand in when there is no sprite.
    struct Picture {
        Shape shape = Shape::Rect;
        Color color = Color::white();
        float width = 16, height = 16;
        float span = 60;         // Wedge
        float thickness = 0.05f; // Ring, and the edge: a fraction of the width
        Color edge = Color::clear(); // an outline around a filled shape, when not clear
        std::string sprite;
    };
    enum class Layer { UnderCanvas, OverCanvas };
    struct Item {
        Layer layer = Layer::OverCanvas;
        Picture picture;
        ScreenRect rect;
        float pivotX = 0.5f, pivotY = 0.5f; // fractions of rect
        float angle = 0;                    // degrees, clockwise on screen, about the pivot
        Color tint = Color::white();
        Color color() const; // the picture's colour times the tint
        Color edgeColor() const;
    };

    // The runtime's drawing list, added on first use.
    static CanvasDraw& of(Runtime& rt);

    void draw(Layer layer, const Picture& picture, const ScreenRect& rect, float angleDeg = 0, const Color& tint = Color::white(),
              float pivotX = 0.5f, float pivotY = 0.5f);
    const std::vector<Item>& items() const { return items_; }

    void setLayout(const CanvasLayout& layout) { layout_ = layout; }
    const CanvasLayout& layout() const { return layout_; }

    // The outline of a Rect, Triangle or Wedge item in window pixels (a convex polygon);
    // a Disc or Ring gives its circle as `segments` points.
    static std::vector<Vector2> outline(const Item& item, int segments = 32);
    // Where an item's rectangle centre lands after its rotation about the pivot.
    static Vector2 centre(const Item& item);

    void render() override { items_.clear(); }
    void sceneUnloading() override { items_.clear(); }

private:
    std::vector<Item> items_;
    CanvasLayout layout_{CanvasLayout::kReferenceWidth, CanvasLayout::kReferenceHeight};
};

} // namespace engine

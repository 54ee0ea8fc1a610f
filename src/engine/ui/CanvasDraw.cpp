/*
 * Keeps the list of pictures to draw this frame and works out their shapes in window pixels.
 * draw() appends to the list, CanvasRenderer::present() reads it and render() empties it, so a
 * picture has to be added between render() and present() to be seen. outline() and centre() depend
 * only on the item passed in.
 */
#include "engine/ui/CanvasDraw.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Runtime.h"

namespace engine {
namespace {
constexpr float kDegToRad = 3.14159265358979f / 180.0f;

Vector2 turn(Vector2 p, Vector2 about, float angleDeg) {
    const float c = std::cos(angleDeg * kDegToRad), s = std::sin(angleDeg * kDegToRad);
    const float dx = p.x - about.x, dy = p.y - about.y;
    return {about.x + dx * c - dy * s, about.y + dx * s + dy * c}; // y down: clockwise on screen
}
} // namespace

Color CanvasDraw::Item::color() const {
    const Color& c = picture.color;
    return {c.r * tint.r, c.g * tint.g, c.b * tint.b, c.a * tint.a};
}

Color CanvasDraw::Item::edgeColor() const {
    const Color& c = picture.edge;
    return {c.r * tint.r, c.g * tint.g, c.b * tint.b, c.a * tint.a};
}

CanvasDraw& CanvasDraw::of(Runtime& rt) {
    if (auto* d = rt.getSystem<CanvasDraw>()) return *d;
    return rt.addSystem<CanvasDraw>();
}

void CanvasDraw::draw(Layer layer, const Picture& picture, const ScreenRect& rect, float angleDeg, const Color& tint, float pivotX,
                      float pivotY) {
    if (rect.w <= 0 || rect.h <= 0) return;
    items_.push_back({layer, picture, rect, pivotX, pivotY, angleDeg, tint});
}

Vector2 CanvasDraw::centre(const Item& item) {
    const ScreenRect& r = item.rect;
    // A pivot off the middle makes the centre orbit it: a 100 x 20 rectangle at (0, 0) with pivot
    // (0, 0.5), turned by 90, moves its centre from (50, 10) to (0, 60).
    const Vector2 pivot{r.x + item.pivotX * r.w, r.y + item.pivotY * r.h};
    return turn({r.x + r.w * 0.5f, r.y + r.h * 0.5f}, pivot, item.angle);
}

std::vector<Vector2> CanvasDraw::outline(const Item& item, int segments) {
    const ScreenRect& r = item.rect;
    segments = std::max(segments, 3);
    std::vector<Vector2> out;
    switch (item.picture.shape) {
    case Shape::Rect:
        for (const Vector2& p : CanvasLayout::rotatedCorners(r, item.pivotX, item.pivotY, item.angle)) out.push_back(p);
        break;
    case Shape::Triangle: {
        const auto c = CanvasLayout::rotatedCorners(r, item.pivotX, item.pivotY, item.angle);
        // The corners are already turned, so the middle of the top two is the turned apex; c[2]
        // and c[3] are the bottom right and left.
        out = {{(c[0].x + c[1].x) * 0.5f, (c[0].y + c[1].y) * 0.5f}, c[2], c[3]};
        break;
    }
    case Shape::Disc:
    case Shape::Ring: {
        const Vector2 o = centre(item);
        const float radius = std::min(r.w, r.h) * 0.5f;
        // The angle has done its work in centre(); a turned circle looks the same.
        for (int i = 0; i < segments; ++i) {
            const float a = 2 * 3.14159265358979f * static_cast<float>(i) / static_cast<float>(segments);
            out.push_back({o.x + radius * std::cos(a), o.y + radius * std::sin(a)});
        }
        break;
    }
    case Shape::Wedge: {
        // Convex only up to half a turn; a wider span is drawn as half a turn.
        const float span = std::clamp(item.picture.span, 0.0f, 180.0f);
        const Vector2 o = centre(item);
        const float radius = std::min(r.w, r.h) * 0.5f;
        out.push_back(o);
        // segments counts a full circle, and the slice gets its share rounded up: 32 segments and
        // a span of 60 give 6 steps, so 7 points on the arc plus the centre.
        const int steps = std::max(2, static_cast<int>(std::ceil(static_cast<float>(segments) * span / 360.0f)));
        const float lead = -90 + item.angle; // screen angle of the leading edge; 0 points up
        for (int i = 0; i <= steps; ++i) {
            // Runs from the trailing edge to the leading one, so the points go clockwise on screen
            // like those of the other shapes.
            const float a = (lead - span * static_cast<float>(steps - i) / static_cast<float>(steps)) * kDegToRad;
            out.push_back({o.x + radius * std::cos(a), o.y + radius * std::sin(a)});
        }
        break;
    }
    }
    return out;
}

} // namespace engine

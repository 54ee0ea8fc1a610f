/*
 * Draws small HUD symbols from plain rectangles, triangles, rings and discs instead of picture
 * files. On each GUI pass, onGui checks that drawing makes sense, finds the element's rectangle on
 * the canvas, settles which symbol and tint to show, and hands the result of shapes to the canvas
 * one item at a time. shapes keeps no state between calls: it fills a local Parts, whose
 * unit-square coordinates become window pixels as parts are added. Later parts cover earlier ones,
 * so the order of the add calls is part of each picture.
 */
#include "game/match/HudIcon.h"

#include <algorithm>
#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/core/Runtime.h"
#include "engine/render/RenderSystem.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"

using engine::CanvasDraw;
using engine::Color;
using engine::ScreenRect;
using Shape = CanvasDraw::Shape;

namespace {

constexpr float kDegToRad = 3.14159265358979f / 180.0f;

// Builds an icon from parts placed on a unit square (x right, y down), the whole turned by
// `turn` degrees about the square's centre.
struct Parts {
    ScreenRect box;
    // Read by each add, so it must be set before the first part; parts already added do not turn
    // with it.
    float turn = 0;
    std::vector<CanvasDraw::Item> out;

    // Corners are fractions of the box, while `angle` turns the part about its own centre, on top
    // of `turn`.
    void add(Shape shape, const Color& color, float x0, float y0, float x1, float y1, float angle = 0,
             float thickness = 0.05f) {
        const float cx = box.x + box.w * 0.5f, cy = box.y + box.h * 0.5f;
        float px = box.x + box.w * (x0 + x1) * 0.5f - cx, py = box.y + box.h * (y0 + y1) * 0.5f - cy;
        const float c = std::cos(turn * kDegToRad), s = std::sin(turn * kDegToRad);
        // Only the part's centre is moved here. With a 100-pixel box and a turn of 45, the
        // rocket's nose centre (0.5, 0.17) is offset (0, -33) and lands at about (23, -23), up and
        // to the right.
        const float rx = px * c - py * s, ry = px * s + py * c; // y down: clockwise on screen
        const float w = box.w * (x1 - x0), h = box.h * (y1 - y0);
        CanvasDraw::Item item;
        item.layer = CanvasDraw::Layer::OverCanvas;
        item.picture.shape = shape;
        item.picture.color = color;
        item.picture.thickness = thickness;
        // The rectangle keeps its unturned size around the moved centre; the turn itself travels
        // in `angle`.
        item.rect = {cx + rx - w * 0.5f, cy + ry - h * 0.5f, w, h};
        item.angle = angle + turn;
        out.push_back(item);
    }
};

// Alpha is left alone, so a darkened part stays as see-through as the rest of its icon.
Color shade(const Color& c, float f) { return {c.r * f, c.g * f, c.b * f, c.a}; }

// Icons are drawn over the whole canvas, so one under a panel (pause, failure, win) would
// show through it: a panel is a later sibling of the icon's top element that has a visible
// picture the size of the canvas.
bool underAPanel(const engine::GameObject& obj) {
    // Climbs until `top` is a direct child of the root, the level where panels are siblings. An
    // object with no parent has no siblings to compare and counts as uncovered.
    const engine::Transform* top = &obj.transform();
    while (top->parent() && top->parent()->parent()) top = top->parent();
    const engine::Transform* root = top->parent();
    if (!root) return false;
    bool after = false;
    for (const engine::Transform* child : root->children()) {
        if (child == top) {
            after = true;
            continue;
        }
        if (!after || !child->gameObject().activeSelf()) continue;
        const auto* image = child->gameObject().getComponent<engine::Image>();
        const auto* r = child->gameObject().getComponent<engine::RectTransform>();
        if (image && image->enabled() && image->color.a > 0 && r &&
            r->sizeDelta.x >= engine::CanvasLayout::kReferenceWidth && r->sizeDelta.y >= engine::CanvasLayout::kReferenceHeight)
            return true;
    }
    return false;
}

} // namespace

std::vector<CanvasDraw::Item> HudIcon::shapes(Kind kind, const ScreenRect& area, const Color& color) {
    // The largest centred square keeps icons undistorted: a 200 by 100 area gives a side of 100,
    // starting 50 pixels in.
    const float side = std::min(area.w, area.h);
    Parts p;
    p.box = {area.x + (area.w - side) * 0.5f, area.y + (area.h - side) * 0.5f, side, side};
    const Color dark = shade(color, 0.55f);
    switch (kind) {
    case Kind::Gun: // cross-hairs
        p.add(Shape::Ring, color, 0.14f, 0.14f, 0.86f, 0.86f, 0, 0.1f);
        p.add(Shape::Rect, color, 0.46f, 0.0f, 0.54f, 0.32f);
        p.add(Shape::Rect, color, 0.46f, 0.68f, 0.54f, 1.0f);
        p.add(Shape::Rect, color, 0.0f, 0.46f, 0.32f, 0.54f);
        p.add(Shape::Rect, color, 0.68f, 0.46f, 1.0f, 0.54f);
        p.add(Shape::Disc, color, 0.43f, 0.43f, 0.57f, 0.57f);
        break;
    case Kind::Rocket: // flying up and to the right
        p.turn = 45;
        p.add(Shape::Triangle, Color(1, 0.62f, 0.1f, color.a), 0.40f, 0.76f, 0.60f, 1.0f, 180);
        p.add(Shape::Triangle, dark, 0.24f, 0.56f, 0.46f, 0.84f);
        p.add(Shape::Triangle, dark, 0.54f, 0.56f, 0.76f, 0.84f);
        p.add(Shape::Rect, Color(0.9f, 0.9f, 0.92f, color.a), 0.40f, 0.28f, 0.60f, 0.80f);
        p.add(Shape::Triangle, color, 0.40f, 0.04f, 0.60f, 0.30f);
        break;
    case Kind::Shield: {
        // Each channel is capped at 1: the tint (0.2, 0.55, 1) becomes (0.55, 0.85, 1).
        const Color light = Color(std::min(1.0f, color.r + 0.35f), std::min(1.0f, color.g + 0.3f),
                                  std::min(1.0f, color.b + 0.2f), color.a);
        p.add(Shape::Rect, color, 0.16f, 0.08f, 0.84f, 0.48f);
        // Starts at 0.46, slightly above the rectangle's lower edge at 0.48, so no gap shows at
        // the join.
        p.add(Shape::Triangle, color, 0.16f, 0.46f, 0.84f, 0.96f, 180);
        p.add(Shape::Rect, light, 0.30f, 0.18f, 0.70f, 0.48f);
        p.add(Shape::Triangle, light, 0.30f, 0.46f, 0.70f, 0.80f, 180);
        break;
    }
    case Kind::Flag:
        p.add(Shape::Rect, Color(0.9f, 0.9f, 0.9f, color.a), 0.20f, 0.06f, 0.28f, 0.96f);
        // The quarter turn swaps width and height about the centre (0.52, 0.31), so the cloth
        // spans 0.24 to 0.80 across and overlaps the pole.
        p.add(Shape::Triangle, color, 0.30f, 0.03f, 0.74f, 0.59f, 90);
        break;
    case Kind::Coin:
        p.add(Shape::Disc, color, 0.06f, 0.06f, 0.94f, 0.94f);
        p.add(Shape::Ring, dark, 0.2f, 0.2f, 0.8f, 0.8f, 0, 0.08f);
        p.add(Shape::Rect, dark, 0.44f, 0.32f, 0.56f, 0.68f);
        break;
    case Kind::Health:
        p.add(Shape::Rect, color, 0.36f, 0.08f, 0.64f, 0.92f);
        p.add(Shape::Rect, color, 0.08f, 0.36f, 0.92f, 0.64f);
        break;
    case Kind::Pause:
        p.add(Shape::Rect, color, 0.24f, 0.14f, 0.42f, 0.86f);
        p.add(Shape::Rect, color, 0.58f, 0.14f, 0.76f, 0.86f);
        break;
    case Kind::Respawn: // an arrow going round
        p.add(Shape::Ring, color, 0.14f, 0.14f, 0.86f, 0.86f, 0, 0.12f);
        p.add(Shape::Triangle, color, 0.56f, 0.0f, 0.92f, 0.34f, 90);
        break;
    }
    return p.out;
}

void HudIcon::onGui() {
    const auto* rect = gameObject().getComponent<engine::RectTransform>();
    engine::Runtime* rt = engine::Runtime::current();
    // Nothing shows these without a renderer; a headless match must not pay for them.
    if (!rect || !rt || !engine::RenderSystem::drawing() || underAPanel(gameObject())) return;
    CanvasDraw& draw = CanvasDraw::of(*rt);
    const ScreenRect box = draw.layout().rectOf(*rect);
    // Local copies, so the component's own kind and colour apply again once no image is
    // referenced.
    Kind shown = kind;
    Color tint = color;
    if (const engine::Image* img = showsSpriteOf.get()) {
        // The rocket is tested first and wins if both names match; the gun keeps the component's
        // own colour.
        shown = img->sprite == rocketSprite ? Kind::Rocket : img->sprite == shieldSprite ? Kind::Shield : Kind::Gun;
        if (shown == Kind::Rocket) tint = Color(0.95f, 0.25f, 0.15f);
        if (shown == Kind::Shield) tint = Color(0.2f, 0.55f, 1);
    }
    for (const CanvasDraw::Item& item : shapes(shown, box, tint))
        draw.draw(item.layer, item.picture, item.rect, item.angle, item.tint, item.pivotX, item.pivotY);
}

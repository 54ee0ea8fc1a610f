/*
 * Turns anchors, offsets, pivots and Transform scales into window-pixel rectangles, and finds the
 * element under a point. The constructor fixes the pixels per canvas unit; place() then handles a
 * single rectangle, given its parent's. rectOf() feeds it the chain from the root down to one
 * object, while elements() walks whole trees through collect(). hitTest() reads the resulting list
 * backwards, so the drawing order also decides who gets the pointer.
 */
#include "engine/ui/CanvasLayout.h"

#include <algorithm>
#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"

namespace engine {

// The floor of one pixel keeps the scale above zero when a window reports a size of 0.
CanvasLayout::CanvasLayout(float windowWidth, float windowHeight, ScaleMode mode)
    : width_(std::max(windowWidth, 1.0f)), height_(std::max(windowHeight, 1.0f)) {
    const float byHeight = height_ / kReferenceHeight;
    const float byWidth = width_ / kReferenceWidth;
    switch (mode) {
    case ScaleMode::MatchHeight: scale_ = byHeight; break;
    case ScaleMode::MatchWidth: scale_ = byWidth; break;
    // A 1280 x 1440 window gives 2 by height and 1 by width, so Fit takes 1 and the reference
    // canvas stays fully visible.
    case ScaleMode::Fit: scale_ = std::min(byHeight, byWidth); break;
    }
}

namespace {
Vector2 scaleOf(const Transform& t) { return {t.localScale().x, t.localScale().y}; }
} // namespace

// With anchors and pivot at (0.5, 0.5), size 200 x 50 and position (0, 100) in a 1280 x 720
// window, the pivot lands at (640, 260) and the result is {540, 235, 200, 50}.
ScreenRect CanvasLayout::place(const RectTransform& rt, const ScreenRect& parent, Vector2 inherited, Vector2 own) const {
    const float ux = scale_ * inherited.x, uy = scale_ * inherited.y; // pixels per local unit
    // The stretch between the anchors is a share of the parent's pixels, which are scaled already;
    // only sizeDelta is in units.
    float w = (rt.anchorMax.x - rt.anchorMin.x) * parent.w + rt.sizeDelta.x * ux;
    float h = (rt.anchorMax.y - rt.anchorMin.y) * parent.h + rt.sizeDelta.y * uy;
    // The pivot sits at anchoredPosition from the point between the anchors chosen by the pivot.
    const float ax = rt.anchorMin.x + (rt.anchorMax.x - rt.anchorMin.x) * rt.pivot.x;
    const float ay = rt.anchorMin.y + (rt.anchorMax.y - rt.anchorMin.y) * rt.pivot.y;
    const float pivotX = parent.x + ax * parent.w + rt.anchoredPosition.x * ux;
    const float pivotY = parent.y + parent.h - (ay * parent.h + rt.anchoredPosition.y * uy);
    // Applied after the pivot is found, so the rectangle grows about it. The absolute value keeps
    // a negative own scale from flipping the sign of the size.
    w *= std::fabs(own.x);
    h *= std::fabs(own.y);
    return {pivotX - rt.pivot.x * w, pivotY - (1 - rt.pivot.y) * h, w, h};
}

ScreenRect CanvasLayout::rectOf(const RectTransform& rt) const {
    std::vector<const Transform*> chain;
    for (const Transform* t = &rt.gameObject().transform(); t; t = t->parent()) chain.push_back(t);
    ScreenRect r{0, 0, width_, height_};
    Vector2 inherited{1, 1};
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        const Vector2 own = scaleOf(**it);
        // An object without a RectTransform passes its parent's rectangle on unchanged, but its
        // scale still reaches its descendants.
        if (auto* p = (*it)->gameObject().getComponent<RectTransform>()) r = place(*p, r, inherited, own);
        inherited = {inherited.x * own.x, inherited.y * own.y};
    }
    return r;
}

void CanvasLayout::collect(GameObject& obj, const ScreenRect& parent, Vector2 inherited, std::vector<Element>& out) const {
    // Returning here skips the whole subtree, so children of an object awaiting destruction are
    // neither drawn nor hit.
    if (!obj.activeInHierarchy() || obj.isPendingDestroy()) return;
    ScreenRect here = parent;
    const Vector2 own = scaleOf(obj.transform());
    if (auto* rt = obj.getComponent<RectTransform>()) {
        here = place(*rt, parent, inherited, own);
        out.push_back({&obj, here, scale_ * std::fabs(inherited.y * own.y)});
    }
    const Vector2 next{inherited.x * own.x, inherited.y * own.y};
    for (Transform* child : obj.transform().children()) collect(child->gameObject(), here, next, out);
}

std::vector<CanvasLayout::Element> CanvasLayout::elements(const std::vector<GameObject*>& roots) const {
    std::vector<Element> out;
    const ScreenRect area{0, 0, width_, height_};
    std::vector<GameObject*> ordered;
    for (GameObject* root : roots)
        if (root) ordered.push_back(root);
    auto order = [](GameObject* g) {
        const auto* r = g->getComponent<RectTransform>();
        return r ? r->sortingOrder : 0;
    };
    // Stable, so roots with equal sortingOrder keep the order they came in; a root without a
    // RectTransform counts as 0.
    std::stable_sort(ordered.begin(), ordered.end(), [&](GameObject* a, GameObject* b) { return order(a) < order(b); });
    for (GameObject* root : ordered) collect(*root, area, {1, 1}, out);
    return out;
}

CanvasLayout::Hit CanvasLayout::hitTest(const std::vector<Element>& drawn, float px, float py) {
    for (auto it = drawn.rbegin(); it != drawn.rend(); ++it) {
        if (!it->rect.contains(px, py)) continue;
        GameObject& obj = *it->object;
        auto* button = obj.getComponent<Button>();
        auto* image = obj.getComponent<Image>();
        // Anything else, such as bare text or a fully transparent image, lets the pointer through
        // to what was drawn beneath.
        const bool takesPointer = (button && button->enabled()) || (image && image->enabled() && image->color.a > 0);
        if (!takesPointer) continue;
        Hit hit;
        hit.target = &obj;
        hit.button = obj.getComponentInParent<Button>();
        // The hit still has its target, so a disabled button's visible picture blocks whatever
        // lies under it.
        if (hit.button && !hit.button->enabled()) hit.button = nullptr;
        return hit;
    }
    return {};
}

CanvasLayout::Hit CanvasLayout::hitTest(const std::vector<GameObject*>& roots, float px, float py) const {
    return hitTest(elements(roots), px, py);
}

std::array<Vector2, 4> CanvasLayout::rotatedCorners(const ScreenRect& r, float pivotX, float pivotY, float angleDeg) {
    const float rad = angleDeg * 3.14159265358979f / 180.0f;
    const float c = std::cos(rad), s = std::sin(rad);
    const float ox = r.x + pivotX * r.w, oy = r.y + pivotY * r.h;
    const std::array<Vector2, 4> local{{{r.x, r.y}, {r.x + r.w, r.y}, {r.x + r.w, r.y + r.h}, {r.x, r.y + r.h}}};
    std::array<Vector2, 4> out;
    // A 100 x 20 rectangle at (0, 0) turned by 90 about its middle sends its top-left corner to
    // (60, -40), now the top right on screen; the order in the array stays the same.
    for (size_t i = 0; i < 4; ++i) {
        const float dx = local[i].x - ox, dy = local[i].y - oy;
        // y points down, so this standard turn is clockwise on screen.
        out[i] = {ox + dx * c - dy * s, oy + dx * s + dy * c};
    }
    return out;
}

} // namespace engine

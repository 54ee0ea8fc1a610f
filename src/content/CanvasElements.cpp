/*
 * Creates canvas objects from a name, a parent and a centre-based rectangle. The text and image
 * helpers both go through rect, so placement is set in one place, and they return the added
 * component. A placed element can afterwards be re-anchored to a side edge.
 */
#include "content/CanvasElements.h"

#include "engine/core/GameObject.h"
#include "engine/ui/CanvasLayout.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"

using engine::GameObject;

GameObject& CanvasElements::rect(const std::string& name, GameObject& parent, float x, float y, float w, float h,
                                 bool active) {
    GameObject& obj = GameObject::create(name, &parent.transform());
    auto& r = obj.addComponent<engine::RectTransform>();
    r.anchoredPosition = {x, y};
    r.sizeDelta = {w, h};
    if (!active) obj.setActive(false);
    return obj;
}

engine::Text& CanvasElements::text(const std::string& name, GameObject& parent, float x, float y,
                                   const std::string& label, float size, float w, float h) {
    auto& t = rect(name, parent, x, y, w, h).addComponent<engine::Text>();
    t.text = label;
    t.fontSize = size;
    return t;
}

engine::Image& CanvasElements::image(const std::string& name, GameObject& parent, float x, float y, float w, float h,
                                     engine::Color color) {
    auto& img = rect(name, parent, x, y, w, h).addComponent<engine::Image>();
    img.color = color;
    return img;
}

GameObject& CanvasElements::pinToSide(GameObject& element) {
    auto* r = element.getComponent<engine::RectTransform>();
    // Only centre-anchored elements are converted, which also makes a second call harmless: after
    // the first, the anchors are 0 or 1.
    if (!r || r->anchorMin.x != 0.5f || r->anchorMax.x != 0.5f) return element; // already placed otherwise
    const float x = r->anchoredPosition.x;
    if (x == 0) return element;
    const float side = x > 0 ? 1.0f : 0.0f;
    r->anchorMin.x = r->anchorMax.x = side;
    // With the 1280-wide reference, x = 500 becomes -140 from the right edge and x = -500 becomes
    // 140 from the left, so at the reference width nothing moves.
    r->anchoredPosition.x = x > 0 ? x - engine::CanvasLayout::kReferenceWidth / 2 : x + engine::CanvasLayout::kReferenceWidth / 2;
    return element;
}

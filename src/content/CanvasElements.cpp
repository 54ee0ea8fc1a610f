#include "content/CanvasElements.h"

#include "engine/core/GameObject.h"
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

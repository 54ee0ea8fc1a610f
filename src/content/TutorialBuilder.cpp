#include "content/TutorialBuilder.h"

#include "content/CanvasElements.h"
#include "engine/core/Engine.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "game/menu/ChangeSprite.h"
#include "game/menu/ClickPointer.h"
#include "game/menu/Tutorial.h"

using engine::Color;
using engine::GameObject;

namespace {

constexpr float kHeight = 76;
constexpr float kPointer = 44;
const Color kPaper(0.99f, 0.86f, 0.27f, 0.96f);
const Color kInk(0.12f, 0.1f, 0.05f, 1);
const Color kPointerOn(1, 0.55f, 0.1f, 1);
const Color kPointerOff(1, 0.92f, 0.6f, 1);

void stretch(GameObject& o) {
    auto& r = o.addComponent<engine::RectTransform>();
    r.anchorMin = {0, 0};
    r.anchorMax = {1, 1};
    r.sizeDelta = {0, 0};
}

} // namespace

GameObject& TutorialBuilder::root(Tutorial& tutorial) {
    GameObject& holder = tutorial.gameObject();
    if (!holder.getComponent<engine::RectTransform>()) stretch(holder);
    GameObject& windows = GameObject::create("Windows", &holder.transform());
    stretch(windows);
    tutorial.mainObject = &windows;
    return windows;
}

GameObject& TutorialBuilder::window(Tutorial& tutorial, const std::string& name, const std::string& hint,
                                    Placement at) {
    GameObject* parent = tutorial.mainObject.get();
    if (!parent) parent = &root(tutorial);
    GameObject& w = CanvasElements::rect(name, *parent, at.x, at.y, at.width, kHeight, false);
    w.addComponent<engine::Image>().color = kPaper;
    w.addComponent<ClickPointer>().tutorial = &tutorial;
    engine::Text& text = CanvasElements::text("HintText", w, 0, 0, hint, 24, at.width - 16, kHeight);
    text.color = kInk;

    // The pointer sits just outside the window, on the side of what it points at.
    float px = 0, py = 0;
    std::string arrow;
    const float gapX = at.width / 2 + kPointer / 2 + 2, gapY = kHeight / 2 + kPointer / 2 + 2;
    switch (at.pointer) {
    case Side::Left: px = -gapX; arrow = "<"; break;
    case Side::Right: px = gapX; arrow = ">"; break;
    case Side::Up: py = gapY; arrow = "^"; break;
    case Side::Down: py = -gapY; arrow = "v"; break;
    }
    GameObject& pointer = CanvasElements::rect("Pointer", w, px, py, kPointer, kPointer);
    auto& picture = pointer.addComponent<engine::Image>();
    picture.color = kPointerOn;
    auto& blink = pointer.addComponent<ChangeSprite>();
    blink.Pic1 = {"hand", kPointerOn};
    blink.Pic2 = {"hand-pressed", kPointerOff};
    blink.Pic1WaitTime = 0.5f;
    blink.Pic2WaitTime = 0.5f;
    blink.thisImage = &picture;
    engine::Text& mark = CanvasElements::text("Arrow", pointer, 0, 0, arrow, 30, kPointer, kPointer);
    mark.color = kInk;
    return w;
}

void TutorialBuilder::buildMenuWindows(Tutorial& t) {
    root(t);
    // Beside the menu's own buttons (title Play, the Derby and Shooting mode buttons).
    t.mainScreenPlayWindow = &window(t, "MainScreenPlayWindow", "Press Play to start", {337, 50, 260, Side::Left});
    t.mode1SelectionWindow = &window(t, "Mode1SelectionWindow", "Choose Derby first", {-330, -165, 260, Side::Up});
    t.mode2SelectionWindow = &window(t, "Mode2SelectionWindow", "Now try Shooting", {-110, -165, 260, Side::Up});
    // On the screens of the garage, the level selection and the gun shop: their go-on
    // controls sit along the bottom right, the first level and gun at the top left.
    t.carSelectionNextWindow =
        &window(t, "CarSelectionNextWindow", "Pick a car, then go on", {150, -230, 320, Side::Right});
    t.levelSelectio1DurbyWindow =
        &window(t, "LevelSelection1DurbyWindow", "Pick the first level", {-150, 230, 300, Side::Left});
    t.levelSelectio1NextWindow =
        &window(t, "LevelSelection1NextWindow", "Now press Play", {150, -230, 300, Side::Right});
    t.gunSelectionWindow = &window(t, "GunSelectionWindow", "Open the gun shop", {150, -150, 300, Side::Right});
    t.selectGun1Window = &window(t, "SelectGun1Window", "Look at the first gun", {-150, 230, 300, Side::Left});
    t.purcheseGun1Window = &window(t, "PurchaseGun1Window", "Buy it with your coins", {150, -230, 320, Side::Right});
    t.gunSelectionBackWindow =
        &window(t, "GunSelectionBackWindow", "Leave the gun shop", {-150, -230, 300, Side::Left});
}

Tutorial& TutorialBuilder::buildMatch() {
    Tutorial& t = GameObject::create("Tutorial").addComponent<Tutorial>();
    root(t);
    // Over the level-complete screen, above its Menu button (the middle one of the three).
    t.homeButtonPressWindow = &window(t, "HomeButtonPressWindow", "Press Menu to go on", {0, -85, 320, Side::Down});
    return t;
}

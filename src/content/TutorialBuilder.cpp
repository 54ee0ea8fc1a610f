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
constexpr float kPointer = TutorialBuilder::kPointerSize;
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
    auto* r = w.getComponent<engine::RectTransform>();
    r->anchorMin = r->anchorMax = {at.anchorX, at.anchorY};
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
    pointer(w, px, py, arrow);
    return w;
}

GameObject& TutorialBuilder::pointer(GameObject& window, float x, float y, const std::string& arrow) {
    GameObject& p = CanvasElements::rect("Pointer", window, x, y, kPointer, kPointer);
    auto& picture = p.addComponent<engine::Image>();
    picture.color = kPointerOn;
    auto& blink = p.addComponent<ChangeSprite>();
    blink.Pic1 = {"hand", kPointerOn};
    blink.Pic2 = {"hand-pressed", kPointerOff};
    blink.Pic1WaitTime = 0.5f;
    blink.Pic2WaitTime = 0.5f;
    blink.thisImage = &picture;
    CanvasElements::text("Arrow", p, 0, 0, arrow, 30, kPointer, kPointer).color = kInk;
    return p;
}

void TutorialBuilder::buildMenuWindows(Tutorial& t) {
    root(t);
    // Beside the menu's own buttons (title Play, the Derby and Shooting mode buttons).
    t.mainScreenPlayWindow = &window(t, "MainScreenPlayWindow", "Press Play to start", {337, 50, 260, Side::Left});
    t.mode1SelectionWindow = &window(t, "Mode1SelectionWindow", "Choose Derby first", {-330, -165, 260, Side::Up});
    t.mode2SelectionWindow = &window(t, "Mode2SelectionWindow", "Now try Shooting", {-110, -165, 260, Side::Up});
    // The garage's hints sit by the controls they point at, pinned to the same window corner,
    // clear of every other control (a hint's box takes the clicks under it). Select (and Buy)
    // sits bottom right, the gun shop's button top right.
    using S = Side;
    t.carSelectionNextWindow =
        &window(t, "CarSelectionNextWindow", "Press Select", {-130, 176, 220, S::Down, 1, 0});
    t.gunSelectionWindow = &window(t, "GunSelectionWindow", "Open the gun shop", {-130, -227, 240, S::Up, 1, 1});
    // The level selection: level 1 top left of the grid, Play bottom right.
    t.levelSelectio1DurbyWindow =
        &window(t, "LevelSelection1DurbyWindow", "Pick level 1", {-375, 242, 200, S::Down});
    t.levelSelectio1NextWindow =
        &window(t, "LevelSelection1NextWindow", "Now press Play", {47, -280, 210, S::Right});
    // The gun shop stands at the right, its first gun, Buy and Close down its middle; the
    // hints to their left stay short so they clear the car's details at 4:3.
    t.selectGun1Window = &window(t, "SelectGun1Window", "Look at the first gun", {-563, 140, 290, S::Right, 1, 0.5f});
    t.purcheseGun1Window = &window(t, "PurchaseGun1Window", "Buy this gun", {-508, -150, 180, S::Right, 1, 0.5f});
    t.gunSelectionBackWindow =
        &window(t, "GunSelectionBackWindow", "Now press Close", {-523, -232, 210, S::Right, 1, 0.5f});
}

Tutorial& TutorialBuilder::buildMatch() {
    Tutorial& t = GameObject::create("Tutorial").addComponent<Tutorial>();
    root(t);
    // Over the level-complete screen, above its Menu button (the middle one of the three).
    t.homeButtonPressWindow = &window(t, "HomeButtonPressWindow", "Press Menu to go on", {0, -85, 320, Side::Down});
    return t;
}

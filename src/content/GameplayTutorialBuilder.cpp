/*
 * Builds the four-step driving lesson shown over a match: one window per control, linked so that a
 * tap on one names the next, and a closing text. It looks up the canvas tagged Menu to find the
 * touch controls and the HUD's start text, so that canvas should be there first; without it the
 * windows are still built, with keyboard hints. Whether the hints speak of pedals or keys is
 * settled once, while the windows are made. The resulting TutorialGamePlay holds references to the
 * windows and the closing text.
 */
#include "content/GameplayTutorialBuilder.h"

#include <algorithm>
#include <string>
#include <vector>

#include "content/CanvasElements.h"
#include "content/TutorialBuilder.h"
#include "engine/core/Engine.h"
#include "engine/input/InputBindings.h"
#include "engine/input/KeyNames.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "engine/vehicle/TouchDrivingControls.h"
#include "game/match/GamePlayHud.h"
#include "game/state/Tags.h"
#include "game/tutorial/ClickPointerGamePlay.h"
#include "game/tutorial/TextDisableHandler.h"
#include "game/tutorial/TutorialGamePlay.h"

using engine::Color;
using engine::GameObject;
using W = TutorialGamePlay::WindowType;

namespace {

// Windows sit in a row just above the pedals, inside the part of the canvas that an
// 800 x 600 window still shows (x within +-480), clear of the pause panel's buttons.
constexpr float kWidth = 400, kHeight = 118, kRowY = -100, kSideX = 250;
constexpr float kPointer = TutorialBuilder::kPointerSize;
const Color kPaper(0.99f, 0.86f, 0.27f, 0.97f);
const Color kInk(0.12f, 0.1f, 0.05f, 1);
const Color kSoftInk(0.3f, 0.25f, 0.12f, 1);

// One row of the lesson table. `next` links the windows into a chain that ends with Done. The
// strings are literals, so plain pointers to them stay valid.
struct Lesson {
    const char* name;
    const char* title;      // what the control does
    const char* verb;       // "to accelerate"
    const char* action;     // the binding action
    bool negative;          // its negative side
    const char* pedalWords; // the on-screen pedal's label
    float x;                // the window's centre
    W next;
};

// The players' own keys for one side of an action, in words: "Up Arrow or W".
std::string keyWords(const char* action, bool negative) {
    // An unknown action or one without keys gives an empty string, which window() answers with a
    // general hint that names no key.
    const engine::ActionBinding* b = engine::InputBindings::current().find(action);
    std::vector<std::string> words;
    if (b)
        for (const std::string& k : negative ? b->negativeKeys : b->keys) words.push_back(engine::KeyNames::words(k));
    std::string out;
    // Commas between words and "or" before the last: three keys read "A, B or C", two read "A or
    // B", and one stands alone.
    for (size_t i = 0; i < words.size(); ++i) out += (i == 0 ? "" : (i + 1 == words.size() ? " or " : ", ")) + words[i];
    return out;
}

// Finds the on-screen button a lesson is about. The reference is empty without touch controls, and
// window() then draws no pointer.
engine::Ref<engine::Button> pedalOf(const engine::TouchDrivingControls* touch, W type) {
    if (!touch) return {};
    switch (type) {
    case W::Race: return touch->gasButton;
    case W::Brake: return touch->brakeButton;
    case W::Left: return touch->leftButton;
    case W::Right: return touch->rightButton;
    case W::Done: break;
    }
    return {};
}

float pedalX(const engine::Ref<engine::Button>& pedal) {
    const engine::Button* b = pedal.get();
    const auto* r = b ? b->getComponent<engine::RectTransform>() : nullptr;
    return r ? r->anchoredPosition.x : 0;
}

// Builds one lesson window with its texts and, on a touch screen, a pointer to the pedal. The
// whole window is the button, so a tap anywhere on it reaches OnPointerClick. `number` is the step
// shown to the player, counted from 1.
GameObject& window(TutorialGamePlay& lesson, GameObject& root, const Lesson& l, W type, int number,
                   const engine::TouchDrivingControls* touch) {
    GameObject& w = CanvasElements::rect(l.name, root, l.x, kRowY, kWidth, kHeight, false);
    w.addComponent<engine::Image>().color = kPaper;
    auto& tap = w.addComponent<ClickPointerGamePlay>();
    tap.tutorialGamePlay = &lesson;
    tap.nextWindow = l.next;
    tap.action = l.action;
    tap.negative = l.negative;
    tap.pedal = pedalOf(touch, type);
    // The listener holds a Ref and asks it for the object at each click, so a click does nothing
    // once the component is gone.
    engine::Ref<ClickPointerGamePlay> target(tap);
    w.addComponent<engine::Button>().addListener([target] {
        if (ClickPointerGamePlay* c = target.get()) c->OnPointerClick();
    });

    // On a touch screen the pedals are on screen and the hint points at its own; the keys
    // are named for everyone else.
    const bool onTouch = touch && touch->wanted();
    const std::string keys = keyWords(l.action, l.negative);
    const std::string how = onTouch ? std::string("Hold the ") + l.pedalWords + " button below"
                                    : (keys.empty() ? std::string("Use your controls ") + l.verb
                                                    : "Press " + keys + " " + l.verb);
    const std::string goOn = onTouch ? "Tap here to go on" : "Click here or press Enter to go on";

    // Adds one centred line of text. The 16 units taken off the width leave 8 free on either side,
    // and the box is 8 units taller than the letters.
    auto line = [&](const char* name, float y, const std::string& words, float size, Color color) {
        engine::Text& t = CanvasElements::text(name, w, 0, y, words, size, kWidth - 16, size + 8);
        t.color = color;
    };
    line("StepText", 40, "Driving lesson " + std::to_string(number) + " of 4", 16, kSoftInk);
    line("TitleText", 12, l.title, 30, kInk);
    line("HintText", -20, how, 20, kInk);
    line("GoOnText", -45, goOn, 16, kSoftInk);

    if (onTouch && tap.pedal) {
        // Below the window, over toward the pedal it means.
        const float dx = std::clamp(pedalX(tap.pedal) - l.x, -(kWidth / 2 - kPointer), kWidth / 2 - kPointer);
        // Half the window, half the pointer and a gap of 2 put the pointer just under the lower
        // edge. dx is measured from the window's centre and was clamped above: a pedal 350 to the
        // right counts as 200 less the pointer's size, so the pointer stays under the window.
        TutorialBuilder::pointer(w, dx, -(kHeight / 2 + kPointer / 2 + 2), "v");
    }
    return w;
}

} // namespace

TutorialGamePlay& GameplayTutorialBuilder::build() {
    GameObject& root = GameObject::create("GameplayTutorial");
    // Anchors at opposite corners with no extra size make the root fill its parent, so the
    // windows' positions are measured across the whole area.
    auto& stretch = root.addComponent<engine::RectTransform>();
    stretch.anchorMin = {0, 0};
    stretch.anchorMax = {1, 1};
    stretch.sizeDelta = {0, 0};
    TutorialGamePlay& lesson = root.addComponent<TutorialGamePlay>();
    lesson.MianObject = &root;
    lesson.firstWindow = W::Race;

    GameObject* canvas = engine::findWithTag(Tags::Menu);
    // Both lookups may give null. The lesson then has no pedals to point at, or keeps its
    // StartText unset.
    const auto* touch = canvas ? canvas->getComponent<engine::TouchDrivingControls>() : nullptr;
    if (const GamePlayHud* hud = canvas ? canvas->getComponent<GamePlayHud>() : nullptr) lesson.StartText = hud->StartText;

    // The chain in the order the controls are learnt; the last tap ends it.
    const Lesson lessons[] = {
        {"RaceWindow", "Accelerate", "to accelerate", "gas", false, "Accelerate", kSideX, W::Brake},
        {"BrakeWindow", "Brake", "to brake and reverse", "brake", false, "Brake", kSideX, W::Left},
        {"LeftWindow", "Steer left", "to steer left", "steer", true, "Left", -kSideX, W::Right},
        {"RightWindow", "Steer right", "to steer right", "steer", false, "Right", -kSideX, W::Done},
    };
    // Same order as the table above and as the window types, because the loop uses i for all
    // three: i = 2 is the left window, W::Left and lesson 3 of 4.
    engine::Ref<GameObject>* fields[] = {&lesson.RaceWindow, &lesson.BrakeWindow, &lesson.LeftWindow,
                                         &lesson.RightWindow};
    for (int i = 0; i < 4; ++i)
        *fields[i] = &window(lesson, root, lessons[i], static_cast<W>(i), i + 1, touch);

    engine::Text& done = CanvasElements::text("DoneText", root, 0, 170, "You're ready. Good luck!", 40, 900, 56);
    done.color = kPaper;
    done.gameObject().addComponent<TextDisableHandler>();
    // Hidden from the start; the lesson gets a reference to it below so that it can be shown
    // later.
    done.gameObject().setActive(false);
    lesson.DoneText = &done.gameObject();
    return lesson;
}

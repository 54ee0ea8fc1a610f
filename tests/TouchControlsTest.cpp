// The on-screen pedals of the match canvas drive the player's car while a finger holds them,
// and stay off a desktop's screen until a finger is seen (or the settings say otherwise).
#include <gtest/gtest.h>

#include <SDL.h>

#include <cctype>
#include <cstdio>
#include <string>
#include <vector>

#include "content/GameSettings.h"
#include "content/HudBuilder.h"
#include "engine/core/Engine.h"
#include "engine/input/Input.h"
#include "engine/store/Prefs.h"
#include "engine/ui/Button.h"
#include "engine/ui/CanvasLayout.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/CanvasRenderer.h"
#include "engine/ui/Text.h"
#include "engine/vehicle/TouchDrivingControls.h"
#include "engine/vehicle/VehicleController.h"
#include "game/match/GamePlayHud.h"
#include "game/state/Constant.h"
#include "game/vehicles/PlayerDriver.h"
#include "support/CommandRun.h"
#include "support/TempDir.h"

using namespace engine;
using Show = TouchDrivingControls::Show;

namespace {

// Objects directly under the canvas, five in all, so a full count is 5. The pause button is left
// out because it stays on screen whatever the setting.
const char* const kPedals[] = {"SteerLeftButton", "SteerRightButton", "BrakePedalButton", "GasPedalButton",
                               "BoostButton"};

// The match canvas with a player's car, and a canvas routing the pointer over 1280 x 720.
class TouchControlsTest : public ::testing::Test {
protected:
    // Prefs, Constant and Input are static and outlive a test, so they are reset here to keep one
    // test's setting or touch from deciding the next. The fixed size lets the tests name pointer
    // positions in window pixels.
    void SetUp() override {
        Prefs::resetForTests();
        Constant::reset();
        Input::reset();
        Log::setStderrEnabled(false);
        canvas.setHeadlessSize(1280, 720);
    }
    void TearDown() override {
        Input::reset();
        Constant::reset();
        Log::setStderrEnabled(true);
    }
    // Starts a new match under the given setting, which is stored before the scene is built so
    // that it holds from the first frame. Input is deliberately not reset: a finger seen in one
    // match is still known in the next, and the test of the settings relies on that.
    void build(Show show = Show::OnFirstTouch) {
        Constant::touchControls = show;
        // Destroys the old runtime first. The assignment alone would construct the new one while
        // the old one was still alive.
        rt.reset();
        rt = std::make_unique<Runtime>();
        rt->build([&] {
            HudBuilder::build();
            GameObject& player = GameObject::create("PlayerCar");
            car = &player.addComponent<VehicleController>();
            player.addComponent<PlayerDriver>();
        });
    }
    // One frame with the pointer (a mouse, or SDL's mouse for a finger) at x, y.
    void frame(float x, float y, bool down) {
        // The order matters: the pointer is set and routed to the buttons before the frame runs,
        // so the car's update already sees the press or release of this frame.
        Input::beginFrame();
        Input::setMouseForTests(x, y);
        Input::setMouseButtonForTests(1, down);
        canvas.routePointer(canvas.layout());
        rt->runFrames(1);
    }
    // How many of the pedals and steering buttons are on screen.
    int pedalsShown() const {
        int n = 0;
        // The search includes inactive objects, and a pedal counts only if its parents are active
        // too. One that is not found counts as not shown, so a wrong name lowers the number
        // instead of crashing.
        for (const char* p : kPedals)
            if (GameObject* o = rt->find(std::string("Canvas/") + p, true); o && o->activeInHierarchy()) ++n;
        return n;
    }

    // The tests use it only to lay out the canvas and route the pointer, and pass null for both
    // arguments.
    CanvasRenderer canvas{nullptr, nullptr};
    std::unique_ptr<Runtime> rt;
    // Belongs to the scene in rt, so each build() replaces it and an older copy must not be kept.
    VehicleController* car = nullptr;
};

TEST_F(TouchControlsTest, HeldPedalsDriveAndLettingGoStops) {
    // Under the default setting the pedals stay hidden until a finger is seen, and hidden pedals
    // would not react to the presses below.
    Input::setFingerForTests(true);
    build();
    // Canvas (380, -280) is window pixel (640 + 380, 360 + 280).
    struct Case { const char* pedal; float x, y; float gas, brake, steer; } cases[] = {
        {"gas", 1020, 640, 1, 0, 0},
        {"brake", 880, 640, 0, 1, 0},
        {"left", 80, 640, 0, 0, -1},
        {"right", 220, 640, 0, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pedal);
        frame(c.x, c.y, true);
        // The second frame with the pointer still down shows that the input lasts while the pedal
        // is held, not just on the frame of the press.
        frame(c.x, c.y, true);
        EXPECT_FLOAT_EQ(car->gasInput, c.gas);
        EXPECT_FLOAT_EQ(car->brakeInput, c.brake);
        EXPECT_FLOAT_EQ(car->steerInput, c.steer);
        frame(c.x, c.y, false);
        frame(c.x, c.y, false);
        EXPECT_FLOAT_EQ(car->gasInput, 0);
        EXPECT_FLOAT_EQ(car->steerInput, 0);
    }
    // Sliding the finger off the pedal lets go of it.
    frame(1020, 640, true);
    // The button stays down while the pointer moves away, so leaving the pedal is the only thing
    // that can end the gas.
    frame(640, 100, true);
    EXPECT_FLOAT_EQ(car->gasInput, 0);
}

// Each setting before any touch, after a finger and the mouse, and on the next match.
TEST_F(TouchControlsTest, ShownFromTheFirstTouchOnOrAsTheSettingsSay) {
    // The numbers are pedals on screen at each stage. With OnFirstTouch they go 0, 0, 5, 5: the
    // mouse changes nothing, a finger brings all five, and the next match begins with them.
    struct Case { Show show; int atStart, afterMouse, afterTouch, nextMatch; } cases[] = {
        {Show::OnFirstTouch, 0, 0, 5, 5},
        {Show::Always, 5, 5, 5, 5},
        {Show::Never, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(TouchDrivingControls::showName(c.show));
        // Forgets the finger of the case before, which would otherwise show the pedals at once
        // under OnFirstTouch.
        Input::reset();
        build(c.show);
        EXPECT_EQ(pedalsShown(), c.atStart) << "built";
        rt->runFrames(1);
        EXPECT_EQ(pedalsShown(), c.atStart) << "first frame";
        // A mouse held where the gas pedal would be: no touch, and no driving while hidden.
        frame(1020, 640, true);
        frame(1020, 640, true);
        EXPECT_EQ(pedalsShown(), c.afterMouse) << "mouse";
        // The mouse may drive too, but only where the pedals are visible: gas is 1 under Always
        // and 0 in the other two cases.
        EXPECT_FLOAT_EQ(car->gasInput, c.afterMouse ? 1.0f : 0.0f);
        frame(1020, 640, false);
        EXPECT_EQ(rt->find("Canvas/PauseButton")->activeInHierarchy(), true) << "a mouse player's way to pause";

        // The finger is there for a single frame and then gone for 30, so pedals still on screen
        // show that one touch is remembered.
        Input::setFingerForTests(true);
        rt->runFrames(1);
        Input::setFingerForTests(false);
        rt->runFrames(30);
        EXPECT_EQ(pedalsShown(), c.afterTouch) << "a finger came and went";
        build(c.show);
        rt->runFrames(1);
        EXPECT_EQ(pedalsShown(), c.nextMatch) << "the next match";
    }
}

// A first touch after the end of the match does not bring the driving controls back.
TEST_F(TouchControlsTest, AFirstTouchAfterTheMatchEndedShowsNothing) {
    build();
    rt->runFrames(1);
    // The race controls are switched off before any finger is seen, so the touch that follows is
    // the first one and would normally bring the pedals up.
    rt->findObjectOfType<GamePlayHud>()->DisableRaceUI();
    Input::setFingerForTests(true);
    rt->runFrames(2);
    EXPECT_EQ(pedalsShown(), 0);
}

// SDL reports a finger twice: as a finger, and as the mouse marked as a touch. Either counts;
// a real mouse does not.
TEST_F(TouchControlsTest, FingerEventsAndTouchMiceCountButTheMouseDoesNot) {
    struct Case { const char* what; SDL_Event event; bool touch; };
    // SDL_Event is a union, so the mouse id goes only into the member that belongs to the event
    // type. Key and finger events ignore the second argument.
    auto ev = [](Uint32 type, Uint32 which) {
        SDL_Event e{};
        e.type = type;
        if (type == SDL_MOUSEMOTION) e.motion.which = which;
        else if (type == SDL_MOUSEBUTTONDOWN) {
            e.button.which = which;
            e.button.button = 1;
        }
        return e;
    };
    // SDL gives mouse events that it makes from a touch the id SDL_TOUCH_MOUSEID, which is all
    // that separates the last two cases from the first two.
    const Case cases[] = {
        {"mouse motion", ev(SDL_MOUSEMOTION, 0), false},
        {"mouse button", ev(SDL_MOUSEBUTTONDOWN, 0), false},
        {"key", ev(SDL_KEYDOWN, 0), false},
        {"finger down", ev(SDL_FINGERDOWN, 0), true},
        {"finger motion", ev(SDL_FINGERMOTION, 0), true},
        {"touch as mouse motion", ev(SDL_MOUSEMOTION, SDL_TOUCH_MOUSEID), true},
        {"touch as mouse button", ev(SDL_MOUSEBUTTONDOWN, SDL_TOUCH_MOUSEID), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A touch once seen stays seen, so without this each case after the first finger would
        // report one.
        Input::reset();
        Input::handleEvent(&c.event);
        EXPECT_EQ(Input::touchSeen(), c.touch);
    }
}

// Every word a player can read on the match canvas, panels included.
void collectTexts(const GameObject& obj, std::vector<const Text*>& out) {
    // Nothing here asks whether an object is active, so the texts of hidden panels are collected
    // as well.
    if (const Text* t = obj.getComponent<Text>()) out.push_back(t);
    for (Transform* child : obj.transform().children()) collectTexts(child->gameObject(), out);
}

// "SteerLeft", "gasPedal", "Brake_Pedal", "FireButton": a name from the code, not a word.
bool looksLikeAnIdentifier(const std::string& label) {
    std::string word;
    // A word is bad if a capital follows a small letter, if it is longer than one of the tails and
    // ends with it, or if it has an underscore. "GasPedal" fails at "sP", while "LEVEL" has no
    // small letter and a plain "Pedal" is no longer than its tail. The casts to unsigned char are
    // needed because islower and isupper are undefined for negative values.
    auto bad = [](const std::string& w) {
        for (size_t i = 1; i < w.size(); ++i)
            if (std::islower(static_cast<unsigned char>(w[i - 1])) && std::isupper(static_cast<unsigned char>(w[i])))
                return true;
        for (const char* tail : {"Pedal", "Button", "pedal", "button"})
            if (w.size() > std::string(tail).size() && w.ends_with(tail)) return true;
        return w.find('_') != std::string::npos;
    };
    // A word is judged when a space ends it, so the added space is what gets the last one checked:
    // in "Hold GasPedal" the name would otherwise be missed. Two spaces in a row give an empty
    // word, which passes.
    for (char ch : label + " ") {
        if (ch == ' ') {
            if (bad(word)) return true;
            word.clear();
        } else {
            word += ch;
        }
    }
    return false;
}

TEST_F(TouchControlsTest, EveryButtonOfTheMatchSaysAWordNotAnObjectName) {
    // The helper is tried on known names and known words first, since one that accepted everything
    // would let the whole canvas pass.
    for (const char* name : {"SteerLeft", "GasPedal", "BrakePedalButton", "Fire_Button", "gasPedal"})
        EXPECT_TRUE(looksLikeAnIdentifier(std::string("Hold ") + name)) << name << ": the check itself";
    for (const char* words : {"Accelerate", "LEVEL COMPLETE", "Collect health!", "OK", "00:00", "AIR STRIKE!"})
        EXPECT_FALSE(looksLikeAnIdentifier(words)) << words << ": the check itself";

    build(Show::Always);
    GameObject* canvasObj = rt->find("Canvas", true);
    ASSERT_NE(canvasObj, nullptr);
    std::vector<const Text*> texts;
    collectTexts(*canvasObj, texts);
    // Guards against an empty pass: if the walk found hardly any texts, the loop below would
    // succeed without checking much.
    ASSERT_GT(texts.size(), 20u);
    for (const Text* t : texts)
        EXPECT_FALSE(looksLikeAnIdentifier(t->text)) << t->gameObject().name() << " reads \"" << t->text << "\"";

    // A button without words of its own would show its object name instead.
    std::vector<const Button*> buttons;
    // Walks the whole tree with its own stack, hidden objects included. The order of the buttons
    // does not matter to the checks.
    std::vector<const GameObject*> stack{canvasObj};
    while (!stack.empty()) {
        const GameObject* o = stack.back();
        stack.pop_back();
        if (const Button* b = o->getComponent<Button>()) buttons.push_back(b);
        for (Transform* c : o->transform().children()) stack.push_back(&c->gameObject());
    }
    ASSERT_GE(buttons.size(), 19u);
    for (const Button* b : buttons) {
        std::string words;
        // Only an active text directly under the button counts, and it needs more than one
        // character, so a lone symbol does not pass for a word.
        for (Transform* c : b->gameObject().transform().children())
            if (const Text* t = c->gameObject().getComponent<Text>(); t && c->gameObject().activeSelf() && t->text.size() > 1)
                words = t->text;
        EXPECT_FALSE(words.empty()) << b->gameObject().name() << " has no words of its own";
    }
    struct Want { const char* path; const char* words; } wants[] = {
        {"Canvas/SteerLeftButton", "Left"},   {"Canvas/SteerRightButton", "Right"}, {"Canvas/BrakePedalButton", "Brake"},
        {"Canvas/GasPedalButton", "Accelerate"}, {"Canvas/BoostButton", "Boost"}, {"Canvas/FireButton", "Fire"},
        {"Canvas/PauseButton", "Pause"},      {"Canvas/RespawnButton", "Respawn"}, {"Canvas/ShieldButton", "Shield"},
        {"Canvas/RocketButton", "Rocket"},
    };
    for (const Want& w : wants) {
        // Inactive objects are searched too, so a button that is hidden at the start of a match
        // can still have its label checked.
        GameObject* label = rt->find(std::string(w.path) + "/Label", true);
        ASSERT_NE(label, nullptr) << w.path;
        EXPECT_EQ(label->getComponent<Text>()->text, w.words) << w.path;
    }
}

// On a 4:3 window the match's side controls come in with the window's edges instead of being
// cut off (the canvas scales by height, so a narrower window shows less of the sides).
TEST_F(TouchControlsTest, TheSideControlsStayInsideNarrowAndWideWindows) {
    // One scene serves all three windows, because the layout is worked out from the window size
    // without running a frame.
    build(Show::Always);
    for (auto [w, h] : {std::pair{800.0f, 600.0f}, std::pair{1280.0f, 720.0f}, std::pair{2560.0f, 1080.0f}}) {
        CanvasLayout layout(w, h);
        for (const char* path : {"Canvas/HealthBar", "Canvas/PauseButton", "Canvas/RespawnButton", "Canvas/FireButton",
                                 "Canvas/SteerLeftButton", "Canvas/SteerRightButton", "Canvas/BrakePedalButton",
                                 "Canvas/GasPedalButton", "Canvas/BoostButton", "Canvas/ShieldButton",
                                 "Canvas/RocketButton", "Canvas/FlagObject"}) {
            GameObject* o = rt->find(path, true);
            ASSERT_NE(o, nullptr) << path;
            // In window pixels. At 800 x 600 the scale is 600 / 720, so 960 canvas units fit
            // across, 480 to each side. The left steering button, pressed at pixel 80 of 1280 in
            // the test above, lies 560 units from the middle and would be cut off if it did not
            // move in.
            const ScreenRect r = layout.rectOf(*o->getComponent<RectTransform>());
            EXPECT_GE(r.x, 0) << path << " at " << w << "x" << h;
            EXPECT_LE(r.x + r.w, w) << path << " at " << w << "x" << h;
        }
    }
}

// The setting as the files give it: the base settings.json, then the player's.
TEST(TouchControlsSettingTest, ReadFromTheSettingsAndABadValueIsRefusedNamingFileAndField) {
    support::TempDir tmp;
    const std::string base = tmp.file("settings.json"), user = tmp.file("user.json");
    // The base file leaves touchControls out, so the case without a player's file shows the
    // default.
    tmp.write("settings.json", R"({"packageName": "com.example.x", "storeLinkFormat": "https://store.example.com/app/{id}",
                                    "moreGamesUrl": "https://store.example.com/maker"})");
    // The value must match exactly: "Always" with a capital is refused, and true, 1 and null are
    // errors rather than being converted or taken as the default.
    struct Case { const char* user; bool ok; Show show; const char* needle; } cases[] = {
        {"", true, Show::OnFirstTouch, ""},
        {R"({"touchControls": "auto"})", true, Show::OnFirstTouch, ""},
        {R"({"touchControls": "always"})", true, Show::Always, ""},
        {R"({"touchControls": "never"})", true, Show::Never, ""},
        {R"({"touchControls": "sometimes"})", false, Show::OnFirstTouch, R"(got "sometimes")"},
        {R"({"touchControls": "Always"})", false, Show::OnFirstTouch, R"(got "Always")"},
        {R"({"touchControls": ""})", false, Show::OnFirstTouch, R"(got "")"},
        {R"({"touchControls": true})", false, Show::OnFirstTouch, "got true"},
        {R"({"touchControls": 1})", false, Show::OnFirstTouch, "got 1"},
        {R"({"touchControls": null})", false, Show::OnFirstTouch, "got null"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.user);
        // Clears away the file of the case before. On the first pass there is none, and the failed
        // removal is ignored.
        std::remove(user.c_str());
        if (*c.user) tmp.write("user.json", c.user);
        // A fresh object for each case, so a value loaded earlier cannot be mistaken for this
        // one's.
        GameSettings s;
        std::string error;
        ASSERT_EQ(GameSettings::load(base, user, s, &error), c.ok) << error;
        if (c.ok) {
            EXPECT_EQ(s.touchControls, c.show);
            continue;
        }
        // The message has to give the path of the player's file, not of the base file, so that the
        // reader knows which one to correct.
        EXPECT_NE(error.find(user + ": field \"touchControls\": expected \"auto\", \"always\" or \"never\""),
                  std::string::npos) << error;
        // The value is quoted as it stood in the JSON, so a string shows its quotation marks and
        // true or 1 does not.
        EXPECT_NE(error.find(c.needle), std::string::npos) << error;
    }
}

// Error output is merged into the normal output, so r.out holds the messages of a refused start as
// well.
support::CommandRun derby(const std::string& args) {
    return support::runCommand(std::string(DERBY_BINARY) + " " + args + " 2>&1");
}

// Through `derby script`, as the game starts: the player's settings.json in the data folder.
TEST(TouchControlsScriptTest, TheSettingReachesTheMatchAndABadOneStopsTheStart) {
    // The "never" script sends a touch before it looks, so the pedals must stay away even then,
    // while the pause button remains. The refused setting must end the program with code 3 and
    // name the file and the field.
    struct Case { const char* setting; const char* script; int code; const char* needle; } cases[] = {
        {R"({"touchControls": "always"})",
         "start-scene GamePlayNew\nframes 2\nexpect Constant.touchControls always\n"
         "expect-active Canvas/GasPedalButton true\nexpect-active Canvas/SteerLeftButton true\n",
         0, ""},
        {R"({"touchControls": "never"})",
         "start-scene GamePlayNew\nframes 2\ntouch\nframes 2\nexpect-active Canvas/GasPedalButton false\n"
         "expect-active Canvas/BoostButton false\nexpect-active Canvas/PauseButton true\n",
         0, ""},
        {R"({"touchControls": "on touch"})", "start\n", 3, R"(settings.json: field "touchControls")"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.setting);
        // Each case gets a data folder of its own, and the setting is written there before the
        // program starts.
        support::TempDir tmp;
        tmp.write("settings.json", c.setting);
        tmp.write("s.derby", c.script);
        const support::CommandRun r = derby("script " + tmp.file("s.derby") + " --data-dir " + tmp.dir());
        EXPECT_EQ(r.code, c.code) << r.out;
        EXPECT_NE(r.out.find(c.needle), std::string::npos) << r.out;
    }
    const support::CommandRun help = derby("--help");
    // The spaces on both sides make this match the command's own entry and not a longer word such
    // as touchControls.
    EXPECT_NE(help.out.find("  touch  "), std::string::npos) << "the script command is documented";
}

} // namespace

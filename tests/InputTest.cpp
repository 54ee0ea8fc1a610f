// Input state and edges, the default bindings, their file round trip and refusals, and the
// player's car and HUD driven from a fake input state.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/TimeScaleOwner.h"
#include "engine/input/Input.h"
#include "engine/input/InputBindings.h"
#include "engine/vehicle/VehicleController.h"
#include "game/match/GamePlayHud.h"
#include "game/state/TimeRanks.h"
#include "game/vehicles/PlayerDriver.h"
#include "support/OperationRecorder.h"
#include "support/TempDir.h"

using namespace engine;

namespace {

// Input and the log switch are static, so each test starts with no input and a silent stderr, and
// TearDown puts both back for the tests that follow.
class InputTest : public ::testing::Test {
protected:
    void SetUp() override {
        Input::reset();
        Log::setStderrEnabled(false);
    }
    void TearDown() override {
        Input::reset();
        Log::setStderrEnabled(true);
    }
};

// The HUD's operations, recorded; pausing holds the clock as the real one does.
struct FakeHud : support::OperationRecorder {
    // Declared as GamePlayHud, not FakeHud, so the recorder takes the real HUD's place when
    // PlayerDriver calls it.
    DERBY_COMPONENT(GamePlayHud)
public:
    FakeHud()
        : OperationRecorder({"OnPausePressed", "OnResumePressed", "gun_fire", "FireRocket", "ShieldActiveButton",
                             "RepawnPlayer"}) {
        // The clock has to be really held here, as the last test expects a paused match to block
        // the gun and a second pause press to resume. Request and release name the same rank, so
        // the resume ends the hold that the pause made.
        onCall = [](const std::string& op, const Args&) {
            if (op == "OnPausePressed") TimeScaleOwner::request(TimeRanks::Pause, GamePlayHud::kPausedTimeScale);
            if (op == "OnResumePressed") TimeScaleOwner::release(TimeRanks::Pause);
        };
    }
};

} // namespace

// Key names match whatever their case. A press or release edge lasts until the next beginFrame(),
// while the held state stays until the key is let go.
TEST_F(InputTest, KeysReportHeldPressedAndReleasedPerFrame) {
    Input::setKeyForTests("Left Shift", true);
    EXPECT_TRUE(Input::key("left shift"));
    EXPECT_TRUE(Input::keyPressed("LEFT SHIFT"));
    Input::beginFrame();
    EXPECT_TRUE(Input::key("left shift"));
    EXPECT_FALSE(Input::keyPressed("left shift"));
    Input::setKeyForTests("left shift", false);
    EXPECT_FALSE(Input::key("left shift"));
    EXPECT_TRUE(Input::keyReleased("left shift"));
    Input::beginFrame();
    EXPECT_FALSE(Input::keyReleased("left shift"));

    // No pad counts as connected after the reset in SetUp; setting a button's state is what
    // connects one.
    EXPECT_FALSE(Input::gamepadConnected());
    Input::setGamepadButtonForTests(GamepadButton::Start, true);
    EXPECT_TRUE(Input::gamepadConnected());
    EXPECT_TRUE(Input::gamepadButtonPressed(GamepadButton::Start));
    Input::beginFrame();
    EXPECT_TRUE(Input::gamepadButton(GamepadButton::Start));
    EXPECT_FALSE(Input::gamepadButtonPressed(GamepadButton::Start));

    // Edges last one frame even when nobody calls beginFrame (headless scripts).
    Runtime rt;
    // No beginFrame() here: running the frame has to end the edge itself, and the key still reads
    // as held.
    Input::setKeyForTests("f", true);
    EXPECT_TRUE(Input::keyPressed("f"));
    rt.runFrames(1);
    EXPECT_TRUE(Input::key("f"));
    EXPECT_FALSE(Input::keyPressed("f"));
}

TEST_F(InputTest, DefaultBindingsReadKeysSticksTriggersAndButtons) {
    const InputBindings b = InputBindings::defaults();
    struct Case {
        const char* label;
        std::function<void()> set;
        const char* action;
        // Axis values are rescaled past a dead zone. A trigger at 0.575 reads 0.5 and at 1 reads
        // 1, which fits (x - 0.15) / 0.85: 0.425 / 0.85 = 0.5. The stick at 0.1 lies below 0.15
        // and reads 0.
        float value;
        // True where a bound key or button went down. Triggers and sticks change the value without
        // a press edge, and a and d together give a press although -1 and +1 add up to 0.
        bool pressed;
    } cases[] = {
        {"up arrow", [] { Input::setKeyForTests("up", true); }, "gas", 1, true},
        {"w", [] { Input::setKeyForTests("w", true); }, "gas", 1, true},
        {"right trigger", [] { Input::setGamepadAxisForTests(GamepadAxis::RightTrigger, 1); }, "gas", 1, false},
        {"s", [] { Input::setKeyForTests("s", true); }, "brake", 1, true},
        {"left trigger half", [] { Input::setGamepadAxisForTests(GamepadAxis::LeftTrigger, 0.575f); }, "brake", 0.5f, false},
        {"a", [] { Input::setKeyForTests("a", true); }, "steer", -1, true},
        {"right arrow", [] { Input::setKeyForTests("right", true); }, "steer", 1, true},
        {"both ways", [] { Input::setKeyForTests("a", true); Input::setKeyForTests("d", true); }, "steer", 0, true},
        {"stick at rest", [] { Input::setGamepadAxisForTests(GamepadAxis::LeftX, 0.1f); }, "steer", 0, false},
        {"stick full left", [] { Input::setGamepadAxisForTests(GamepadAxis::LeftX, -1); }, "steer", -1, false},
        {"space", [] { Input::setKeyForTests("space", true); }, "handbrake", 1, true},
        {"left shift", [] { Input::setKeyForTests("left shift", true); }, "boost", 1, true},
        {"pad A", [] { Input::setGamepadButtonForTests(GamepadButton::A, true); }, "boost", 1, true},
        {"escape", [] { Input::setKeyForTests("escape", true); }, "pause", 1, true},
        {"pad Start", [] { Input::setGamepadButtonForTests(GamepadButton::Start, true); }, "pause", 1, true},
        {"r", [] { Input::setKeyForTests("r", true); }, "respawn", 1, true},
        {"f", [] { Input::setKeyForTests("f", true); }, "gun", 1, true},
        {"pad X", [] { Input::setGamepadButtonForTests(GamepadButton::X, true); }, "gun", 1, true},
        {"q", [] { Input::setKeyForTests("q", true); }, "rocket", 1, true},
        {"pad Y", [] { Input::setGamepadButtonForTests(GamepadButton::Y, true); }, "rocket", 1, true},
        {"e", [] { Input::setKeyForTests("e", true); }, "shield", 1, true},
        {"pad B", [] { Input::setGamepadButtonForTests(GamepadButton::B, true); }, "shield", 1, true},
        {"unbound key", [] { Input::setKeyForTests("z", true); }, "gun", 0, false},
    };
    for (const Case& c : cases) {
        // Input persists between cases, so without the reset the w of one case would still be held
        // in the next. No frame runs after set(), so the press edge is still there to read.
        Input::reset();
        c.set();
        EXPECT_NEAR(b.value(c.action), c.value, 1e-4f) << c.label;
        EXPECT_EQ(b.pressed(c.action), c.pressed) << c.label;
    }
}

TEST_F(InputTest, BindingsSurviveASaveAndLoad) {
    InputBindings b = InputBindings::defaults();
    // The fields are keys, negative keys, gamepad buttons and axis. gun and lookback between them
    // fill all four, so each kind of field goes through the file.
    b.set("gun", {{"g", "return"}, {}, {GamepadButton::RightShoulder}, std::nullopt});
    b.set("lookback", {{"l"}, {"j"}, {}, GamepadAxis::RightX});
    // An empty binding has to come back empty; were it left out of the file, load() would fill in
    // the default for respawn and the comparison would fail.
    b.set("respawn", {{}, {}, {}, std::nullopt}); // unbound on purpose
    support::TempDir tmp;
    const std::string path = tmp.file("roundtrip.json");
    std::string error;
    ASSERT_TRUE(b.save(path, error)) << error;
    const auto loaded = InputBindings::load(path, error);
    ASSERT_TRUE(loaded) << error;
    EXPECT_EQ(*loaded, b);
    EXPECT_EQ(loaded->toJson(), b.toJson());
    EXPECT_EQ(*InputBindings::parse(R"({"actions": {}})", error), InputBindings::defaults());
    std::vector<std::string> warnings;
    EXPECT_EQ(*InputBindings::parse(InputBindings::defaults().toJson(), error, &warnings), InputBindings::defaults());
    // The message is built only when the check fails, so warnings[0] is not read from an empty
    // vector.
    EXPECT_TRUE(warnings.empty()) << "the file written on the first run reads back cleanly: " << warnings[0];
}

TEST_F(InputTest, OnlyAFileWithoutActionsIsRefusedWhole) {
    struct Case {
        const char* text;
        const char* field;
    } cases[] = {
        {"not json", "not valid JSON"},
        {R"({"bindings": {}})", "actions: expected an object"},
        {R"({"actions": [1]})", "actions: expected an object"},
    };
    for (const Case& c : cases) {
        std::string error;
        // A refusal is an empty result with the reason in error.
        EXPECT_FALSE(InputBindings::parse(c.text, error)) << c.text;
        EXPECT_NE(error.find(c.field), std::string::npos) << c.text << " -> " << error;
    }
    support::TempDir tmp;
    const std::string path = tmp.file("missing.json");
    std::string error;
    EXPECT_FALSE(InputBindings::load(path, error));
    EXPECT_NE(error.find("cannot open"), std::string::npos);
}

TEST_F(InputTest, EachBindingsMistakeIsNamedAndCostsOnlyItself) {
    // Every file also rebinds the gun to g, which must survive the mistake next to it.
    struct Case {
        const char* entry;
        const char* warning;
        const char* action;
        ActionBinding expected;
    };
    const InputBindings d = InputBindings::defaults();
    // An entry with at least one usable part replaces the action's whole default; one with none
    // leaves the default in place. Keys s and dwon bind brake to s alone, without the default
    // trigger, while dwon by itself keeps the default brake. A bad axis next to key w leaves gas
    // with w and no axis.
    const Case cases[] = {
        {R"("gas": 3)", "actions.gas: expected an object", "gas", *d.find("gas")},
        {R"("steer": {"keys": "a"})", "actions.steer.keys: expected an array", "steer", *d.find("steer")},
        {R"("steer": {"keys": ["d"], "negativeKeys": ["a", 7]})", "actions.steer.negativeKeys[1]: expected a key name",
         "steer", {{"d"}, {"a"}, {}, std::nullopt}},
        {R"("brake": {"keys": ["s", "dwon"]})", "actions.brake.keys[1]: unknown key name \"dwon\"", "brake",
         {{"s"}, {}, {}, std::nullopt}},
        {R"("brake": {"keys": ["dwon"]})", "unknown key name \"dwon\"", "brake", *d.find("brake")},
        {R"("rocket": {"buttons": ["z", "y"]})", "actions.rocket.buttons[0]: expected a gamepad button", "rocket",
         {{}, {}, {GamepadButton::Y}, std::nullopt}},
        {R"("gas": {"keys": ["w"], "axis": "sideways"})", "actions.gas.axis: expected a gamepad axis", "gas",
         {{"w"}, {}, {}, std::nullopt}},
        {R"("gas": {"key": ["w"]})", "actions.gas.key: unknown field", "gas", *d.find("gas")},
        {R"("jump": {"keys": ["j"]})", "actions.jump: unknown action", "jump", {}},
    };
    for (const Case& c : cases) {
        const std::string text = std::string(R"({"actions": {"gun": {"keys": ["g"]}, )") + c.entry + "}}";
        SCOPED_TRACE(text);
        std::string error;
        std::vector<std::string> warnings;
        auto b = InputBindings::parse(text, error, &warnings);
        ASSERT_TRUE(b) << error;
        ASSERT_FALSE(warnings.empty());
        EXPECT_NE(warnings[0].find(c.warning), std::string::npos) << warnings[0];
        ASSERT_TRUE(b->find("gun"));
        EXPECT_EQ(b->find("gun")->keys, std::vector<std::string>{"g"});
        // An unknown action is dropped, not added, so find() gives null and there is nothing to
        // compare.
        if (std::string(c.action) == "jump") EXPECT_FALSE(b->find("jump"));
        else EXPECT_EQ(*b->find(c.action), c.expected);
    }
    // Named keys and single characters are known; the file is named with each warning.
    std::string error;
    std::vector<std::string> warnings;
    ASSERT_TRUE(InputBindings::parse(R"({"actions": {"boost": {"keys": ["Left Shift", "keypad 0", "/", "é"]}}})", error,
                                     &warnings));
    EXPECT_TRUE(warnings.empty()) << warnings[0];
    support::TempDir tmp;
    const std::string path = tmp.file("bad.json");
    // The temporary stream is closed at the end of this statement, so the text is written out
    // before load() opens the file.
    std::ofstream(path) << R"({"actions": {"gas": {"axis": 1}, "boost": {"keys": ["x"]}}})";
    auto loaded = InputBindings::load(path, error, &warnings);
    ASSERT_TRUE(loaded) << error;
    ASSERT_EQ(warnings.size(), 2u);
    // rfind with position 0 is a starts-with test: the path has to come first, then the field.
    EXPECT_EQ(warnings[0].rfind(path + ": actions.gas.axis", 0), 0u) << warnings[0];
    EXPECT_EQ(loaded->find("boost")->keys, std::vector<std::string>{"x"});
}

TEST_F(InputTest, PlayerDriverDrivesTheCarAndCallsTheHud) {
    Runtime rt;
    VehicleController* car = nullptr;
    FakeHud* hud = nullptr;
    rt.build([&] {
        GameObject& player = GameObject::create("PlayerCar");
        car = &player.addComponent<VehicleController>();
        player.addComponent<PlayerDriver>();
        GameObject& canvas = GameObject::create("Canvas");
        canvas.setTag("Menu");
        hud = &canvas.addComponent<FakeHud>();
    });
    // beginFrame() must come before set(): called after it, it would wipe the press edge before
    // PlayerDriver sees it. An empty function changes nothing, so held keys stay held.
    auto frame = [&](const std::function<void()>& set) {
        Input::beginFrame();
        if (set) set();
        rt.runFrames(1);
    };
    struct Case {
        const char* label;
        std::function<void()> set;
        // boost rests at 1, not 0, and goes to 2.5 while held. The pad's steer of 0.5 comes from a
        // stick at 0.575, rescaled as in the bindings test.
        float gas, brake, steer, handbrake, boost;
    } cases[] = {
        {"nothing", [] {}, 0, 0, 0, 0, 1},
        {"w and d", [] { Input::setKeyForTests("w", true); Input::setKeyForTests("d", true); }, 1, 0, 1, 0, 1},
        {"s, a, space", [] { Input::setKeyForTests("s", true); Input::setKeyForTests("a", true); Input::setKeyForTests("space", true); }, 0, 1, -1, 1, 1},
        {"boost held", [] { Input::setKeyForTests("left shift", true); }, 0, 0, 0, 0, 2.5f},
        {"pad", [] { Input::setGamepadAxisForTests(GamepadAxis::RightTrigger, 1); Input::setGamepadAxisForTests(GamepadAxis::LeftX, 0.575f); }, 1, 0, 0.5f, 0, 1},
    };
    for (const Case& c : cases) {
        Input::reset();
        frame(c.set);
        EXPECT_NEAR(car->gasInput, c.gas, 1e-4f) << c.label;
        EXPECT_NEAR(car->brakeInput, c.brake, 1e-4f) << c.label;
        EXPECT_NEAR(car->steerInput, c.steer, 1e-4f) << c.label;
        EXPECT_NEAR(car->handbrakeInput, c.handbrake, 1e-4f) << c.label;
        EXPECT_NEAR(car->boostInput, c.boost, 1e-4f) << c.label;
    }

    Input::reset();
    // The cases above press no key bound to a HUD operation, so calls is still empty here. From
    // now on w must not touch gasInput, while the weapon keys still reach the HUD.
    car->AIController = true; // an AI's inputs stay
    car->gasInput = 0.3f;
    frame([] { Input::setKeyForTests("w", true); Input::setKeyForTests("f", true); });
    EXPECT_FLOAT_EQ(car->gasInput, 0.3f);
    frame({}); // held: no second shot
    // f is let go so that pressing it again later makes a real edge. q and e go down in one frame,
    // and the expected list fixes their order: rocket first, then shield.
    frame([] { Input::setKeyForTests("f", false); Input::setKeyForTests("q", true); Input::setKeyForTests("e", true); });
    frame([] { Input::setKeyForTests("r", true); });
    frame([] { Input::setKeyForTests("escape", true); });
    // f makes a fresh press here, so only the pause can keep a second gun_fire out of the list.
    frame([] { Input::setKeyForTests("escape", false); Input::setKeyForTests("f", true); }); // paused: no shot
    // Start is bound to the same pause action as escape; with the clock held, that action calls
    // OnResumePressed instead.
    frame([] { Input::setGamepadButtonForTests(GamepadButton::Start, true); });
    const std::vector<std::string> want{"gun_fire", "FireRocket", "ShieldActiveButton", "RepawnPlayer",
                                        "OnPausePressed", "OnResumePressed"};
    // Compares the whole list, so an extra shot, a missing call or a wrong order fails. f was down
    // in three frames, yet gun_fire appears once.
    EXPECT_EQ(hud->calls, want);
    EXPECT_FLOAT_EQ(Time::timeScale(), 1);
}

// Keys, gamepad, touch and the HUD's buttons reach the same HUD operations, so the stock
// rules and the end of the match hold for all of them.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "content/HudBuilder.h"
#include "engine/core/Engine.h"
#include "engine/input/Input.h"
#include "engine/store/Prefs.h"
#include "engine/ui/CanvasRenderer.h"
#include "engine/vehicle/TouchDrivingControls.h"
#include "engine/ui/Button.h"
#include "engine/vehicle/VehicleController.h"
#include "game/match/GamePlayHud.h"
#include "game/state/Constant.h"
#include "game/vehicles/PlayerDriver.h"
#include "game/weapons/CarController.h"
#include "support/GameSceneTest.h"

using namespace engine;

namespace {

// Counts the times its object is shown: the shield object of the player's CarController.
class ShowCounter : public Component {
    DERBY_COMPONENT(ShowCounter)
public:
    // Points at the fixture's counter and is dereferenced without a check, so it has to be set
    // before the object is first enabled; build() keeps the shield inactive until then.
    int* count = nullptr;
    void onEnable() override { ++*count; }
};

// Each test calls fresh() and then build() for a new match, sends input with tap(), and reads the
// results from hud, car and the two counters. Input, Prefs and the time scale are static state
// that outlives a Runtime, so they are put back by hand.
class HudInputTest : public support::GameSceneTest {
protected:
    void SetUp() override {
        GameSceneTest::SetUp();
        Input::reset();
    }
    void TearDown() override {
        Input::reset();
        Time::setTimeScale(1);
        GameSceneTest::TearDown();
    }

    // The old Runtime is destroyed before the new one is made, so the two never exist side by
    // side. hud and car point into the old scene until build() sets them again.
    void fresh() {
        rt.reset();
        rt = std::make_unique<Runtime>();
    }
    // The stock is written to Prefs before the scene is built, so the HUD finds it when it starts.
    void build(int rockets, int shields) {
        Prefs::setInt("ModeSelection", 0);
        Prefs::setInt("Rockets", rockets);
        Prefs::setInt("Shields", shields);
        rt->build([&] {
            hud = HudBuilder::build().getComponent<GamePlayHud>();
            GameObject& player = GameObject::create("PlayerCar");
            player.setTag("Player");
            car = &player.addComponent<VehicleController>();
            player.addComponent<PlayerDriver>();
            auto& powerUps = player.addComponent<CarController>();
            // Instantiating this prefab runs the callback, which adds one to fired, so shots are
            // counted without a real rocket.
            powerUps.rocket = Prefab{"Rocket", {}, {}, [this](GameObject&) { ++fired; }};
            powerUps.rocketinstiatepos = &player;
            GameObject& shield = GameObject::create("Shield", &player.transform());
            // Made inactive before the counter is added, so onEnable cannot run while count is
            // still null.
            shield.setActive(false);
            shield.addComponent<ShowCounter>().count = &raised;
            powerUps.Shield = &shield;
        });
        rt->runFrames(1);
    }
    // One frame with a key (or gamepad button) pressed, then one with it let go.
    void tap(const std::function<void(bool)>& key) {
        // beginFrame() drops the edges of the frame before, then the press makes a new one for
        // this frame to read. Without the second, released frame a following tap() would find the
        // key already held and make no press edge.
        Input::beginFrame();
        key(true);
        rt->runFrames(1);
        Input::beginFrame();
        key(false);
        rt->runFrames(1);
    }
    static std::function<void(bool)> keyName(const char* k) {
        return [k](bool down) { Input::setKeyForTests(k, down); };
    }
    static std::function<void(bool)> pad(GamepadButton b) {
        return [b](bool down) { Input::setGamepadButtonForTests(b, down); };
    }
    bool shown(const std::string& path) { return rt->find(path, true)->activeInHierarchy(); }

    std::unique_ptr<Runtime> rt;
    GamePlayHud* hud = nullptr;
    VehicleController* car = nullptr;
    int fired = 0, raised = 0; // rockets the player's car fired, shields it raised
};

TEST_F(HudInputTest, KeysAndGamepadFireAndShieldOnlyFromStock) {
    struct Case { const char* what; std::function<void(bool)> rocket, shield; };
    const Case cases[] = {
        {"keyboard", keyName("q"), keyName("e")},
        {"gamepad", pad(GamepadButton::Y), pad(GamepadButton::B)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Prefs::resetForTests();
        fresh();
        // The counters belong to the fixture and survive fresh(), so the gamepad pass has to start
        // them at zero itself.
        fired = raised = 0;
        build(0, 0);
        tap(c.rocket);
        tap(c.shield);
        EXPECT_EQ(fired, 0) << "no rocket in stock";
        EXPECT_EQ(raised, 0) << "no shield in stock";
        EXPECT_FALSE(shown("Canvas/ShieldOverlay"));
        EXPECT_EQ(hud->state.totalRockets, 0);
        ASSERT_TRUE(rt->find("Canvas/PauseButton", true)->getComponent<Button>()->press());
        ASSERT_TRUE(rt->find("Canvas/PausePanel/RestartButton", true)->getComponent<Button>()->press());
        EXPECT_EQ(Prefs::getInt("Rockets"), 0) << "never below zero";
        EXPECT_EQ(Prefs::getInt("Shields"), 0);
        Time::setTimeScale(1);

        fresh();
        build(1, 1);
        tap(c.rocket);
        tap(c.rocket);
        EXPECT_EQ(fired, 1) << "one in stock, one shot";
        tap(c.shield);
        tap(c.shield);
        EXPECT_EQ(raised, 1) << "one shield at a time";
        EXPECT_TRUE(shown("Canvas/ShieldOverlay"));
        // With the shield gone, the next tap can be refused only by the empty stock, not by a
        // shield that is still up.
        hud->HideShield2DEffect(); // the shield runs out
        tap(c.shield);
        EXPECT_EQ(raised, 1) << "used up";
        EXPECT_EQ(hud->state.totalShields, 0);
        EXPECT_EQ(hud->state.totalRockets, 0);
    }
}

TEST_F(HudInputTest, TheEndOfTheMatchSwitchesOffEveryDrivingControl) {
    for (bool won : {false, true}) {
        SCOPED_TRACE(won ? "won" : "failed");
        fresh();
        // Set before build() so the first frame already sees touch.
        Input::setFingerForTests(true); // the pedals show on a touch screen
        // Two of each in stock, so an empty stock cannot be the reason why nothing fires or
        // shields below.
        build(2, 2);
        ASSERT_TRUE(shown("Canvas/GasPedalButton"));
        if (won) hud->ShowLevelCompleteDialog();
        else hud->ShowFailedDialog();
        for (const char* pedal : {"SteerLeftButton", "SteerRightButton", "BrakePedalButton", "GasPedalButton", "BoostButton"})
            EXPECT_FALSE(shown(std::string("Canvas/") + pedal)) << pedal;
        EXPECT_FALSE(rt->findObjectOfType<TouchDrivingControls>(true)->enabled());

        // Touch held on the gas pedal's place does not drive.
        CanvasRenderer canvas(nullptr, nullptr);
        canvas.setHeadlessSize(1280, 720);
        // The first pass makes the press, the second holds it. The pointer is routed before the
        // frame runs, so the frame would see a pressed pedal if one still took touches.
        for (int i = 0; i < 2; ++i) {
            Input::beginFrame();
            Input::setMouseForTests(1020, 640);
            Input::setMouseButtonForTests(1, true);
            canvas.routePointer(canvas.layout());
            rt->runFrames(1);
        }
        EXPECT_FLOAT_EQ(car->gasInput, 0);
        Input::reset();

        tap(keyName("escape"));
        EXPECT_FALSE(shown("Canvas/PausePanel")) << "no pause over the end panels";
        EXPECT_FLOAT_EQ(Time::timeScale(), 1.0f);
        tap(keyName("q"));
        tap(keyName("e"));
        EXPECT_EQ(fired, 0);
        EXPECT_EQ(raised, 0);
        Time::setTimeScale(1);
    }
}

} // namespace

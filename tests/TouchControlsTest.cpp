// The on-screen pedals of the match canvas drive the player's car while a finger holds them.
#include <gtest/gtest.h>

#include "content/HudBuilder.h"
#include "engine/core/Engine.h"
#include "engine/input/Input.h"
#include "engine/store/Prefs.h"
#include "engine/ui/CanvasRenderer.h"
#include "engine/vehicle/TouchDrivingControls.h"
#include "engine/vehicle/VehicleController.h"
#include "game/state/Constant.h"
#include "game/vehicles/PlayerDriver.h"

using namespace engine;

TEST(TouchControlsTest, HeldPedalsDriveAndLettingGoStops) {
    Prefs::resetForTests();
    Constant::reset();
    Input::reset();
    Log::setStderrEnabled(false);
    Runtime rt;
    VehicleController* car = nullptr;
    rt.build([&] {
        HudBuilder::build();
        GameObject& player = GameObject::create("PlayerCar");
        car = &player.addComponent<VehicleController>();
        player.addComponent<PlayerDriver>();
    });
    CanvasRenderer canvas(nullptr, nullptr);
    canvas.setHeadlessSize(1280, 720);
    auto frame = [&](float x, float y, bool down) {
        Input::beginFrame();
        Input::setMouseForTests(x, y);
        Input::setMouseButtonForTests(1, down);
        canvas.routePointer(canvas.layout());
        rt.runFrames(1);
    };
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
    frame(640, 100, true);
    EXPECT_FLOAT_EQ(car->gasInput, 0);
    Input::reset();
    Log::setStderrEnabled(true);
}

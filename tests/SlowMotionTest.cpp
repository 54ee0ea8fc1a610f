// Slow motion at a destruction: half speed for two game seconds with the car's own camera up,
// ended only by the last wreck still slowing the game, never undoing a pause or a hold above
// it, and ended too when its wreck goes away first.
#include <gtest/gtest.h>

#include <memory>

#include "content/SlowMotionBuilder.h"
#include "engine/core/Engine.h"
#include "engine/core/TimeScaleOwner.h"
#include "engine/render/Camera.h"
#include "game/cinematics/SlowMoCameraEffect.h"
#include "game/match/GamePlayHud.h"
#include "game/state/TimeRanks.h"

using namespace engine;

namespace {

class SlowMotionTest : public ::testing::Test {
protected:
    void SetUp() override {
        rt = std::make_unique<Runtime>();
        rt->setFrameDelta(1.0f / 128); // a binary frame time keeps the clock exact
        rt->registerScene("Match", [] {});
        rt->loadSceneNow("Match");
        GameObject& main = GameObject::create("MainCamera");
        main.addComponent<Camera>();
    }
    void TearDown() override { rt.reset(); }

    SlowMoCameraEffect& car(const std::string& name) {
        GameObject& root = GameObject::create(name);
        VehicleData d;
        d.bodySize = {2, 1.4f, 4};
        SlowMotionBuilder::equip(root, d);
        return *root.getComponent<SlowMoCameraEffect>();
    }
    static bool cameraUp(const SlowMoCameraEffect& e) { return e.SlowMoCamera->activeSelf(); }
    // Real seconds at the runtime's frame time.
    void real(double s) { rt->advance(s); }

    std::unique_ptr<Runtime> rt;
};

TEST_F(SlowMotionTest, HalfSpeedForTwoGameSecondsWithTheCarsCameraOnTheWreck) {
    SlowMoCameraEffect& fx = car("Opponent");
    rt->runFrames(1);
    EXPECT_FALSE(cameraUp(fx)) << "hidden in normal play";
    EXPECT_EQ(Camera::active()->gameObject().name(), "MainCamera");
    fx.gameObject().transform().setRotation(Quaternion::euler(40, 70, 120)); // the wreck tumbles
    fx.SlowMoEffect();
    EXPECT_FLOAT_EQ(Time::timeScale(), 0.5f);
    rt->runFrames(1);
    Camera* shown = Camera::active();
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->gameObject().name(), "SlowMoCamera");
    const Vector3 toCar = fx.transform().position() - shown->transform().position();
    EXPECT_LT(Vector3::angle(shown->transform().forward(), toCar), 10.0f) << "looks at the wreck";
    EXPECT_GT(shown->transform().up().y, 0.9f) << "level, whatever the wreck's own turn";
    const double start = Time::time();
    real(3.9);
    EXPECT_FLOAT_EQ(Time::timeScale(), 0.5f);
    real(0.2);
    EXPECT_FLOAT_EQ(Time::timeScale(), 1.0f);
    EXPECT_FALSE(cameraUp(fx));
    EXPECT_FALSE(fx.running());
    EXPECT_NEAR(Time::time() - start, 2.0 + 0.2 - 0.1, 0.05) << "two game seconds, then 0.1 s at full speed";
}

// The Part's end routine set the time scale to 1 whatever held it: a pause, a tutorial freeze
// or the level-complete hold opened during slow motion was undone when it ended.
TEST_F(SlowMotionTest, EndingSlowMotionLeavesAPauseOrHoldOpenedDuringIt) {
    struct Case { int rank; float scale; const char* what; };
    for (Case c : {Case{TimeRanks::Pause, GamePlayHud::kPausedTimeScale, "pause"},
                   Case{TimeRanks::TutorialFreeze, 0.0f, "tutorial freeze"},
                   Case{TimeRanks::LevelHold, GamePlayHud::kFrozenTimeScale, "level-complete hold"}}) {
        SCOPED_TRACE(c.what);
        SlowMoCameraEffect& fx = car("Opponent");
        fx.SlowMoEffect();
        real(3.0);
        TimeScaleOwner::request(c.rank, c.scale);
        EXPECT_FLOAT_EQ(Time::timeScale(), c.scale);
        if (c.rank == TimeRanks::Pause) {
            // 0.5 game seconds are left; at 1/10,000 speed they take 5000 real ones.
            rt->setFrameDelta(0.25f);
            real(5100);
            rt->setFrameDelta(1.0f / 128);
        } else {
            fx.gameObject().setActive(false); // a frozen clock never ends it: its wreck goes instead
        }
        EXPECT_FALSE(fx.running());
        EXPECT_FALSE(cameraUp(fx));
        EXPECT_FLOAT_EQ(Time::timeScale(), c.scale) << "still held after slow motion ended";
        TimeScaleOwner::release(c.rank);
        EXPECT_FLOAT_EQ(Time::timeScale(), 1.0f);
        destroy(fx.gameObject());
        rt->runFrames(1);
    }
}

// Destroyed while paused: the game stays paused, the two seconds wait for the resume.
TEST_F(SlowMotionTest, ADestructionDuringAPauseSlowsTheGameOnlyAfterTheResume) {
    SlowMoCameraEffect& fx = car("Opponent");
    TimeScaleOwner::request(TimeRanks::Pause, GamePlayHud::kPausedTimeScale);
    fx.SlowMoEffect();
    EXPECT_FLOAT_EQ(Time::timeScale(), GamePlayHud::kPausedTimeScale);
    real(10);
    EXPECT_TRUE(fx.running());
    EXPECT_TRUE(cameraUp(fx));
    TimeScaleOwner::release(TimeRanks::Pause);
    EXPECT_FLOAT_EQ(Time::timeScale(), 0.5f);
    real(3.9);
    EXPECT_TRUE(fx.running());
    real(0.2);
    EXPECT_FALSE(fx.running());
    EXPECT_FLOAT_EQ(Time::timeScale(), 1.0f);
}

// The Part gave normal speed back when the first of two wrecks' routines ended, with the
// second's camera still up: the game stays slow until the last one ends.
TEST_F(SlowMotionTest, TwoWrecksInARowKeepTheGameSlowUntilTheSecondEnds) {
    SlowMoCameraEffect& first = car("First");
    SlowMoCameraEffect& second = car("Second");
    first.SlowMoEffect();
    real(1.0);
    second.SlowMoEffect();
    real(3.1); // the first's two game seconds are over
    EXPECT_FALSE(first.running());
    EXPECT_FALSE(cameraUp(first));
    EXPECT_TRUE(cameraUp(second));
    EXPECT_FLOAT_EQ(Time::timeScale(), 0.5f) << "the second wreck is still in slow motion";
    real(1.0);
    EXPECT_FALSE(second.running());
    EXPECT_FALSE(cameraUp(second));
    EXPECT_FLOAT_EQ(Time::timeScale(), 1.0f);
}

// The same car hit again while its slow motion runs (a wreck takes more damage): the two
// seconds start over, and one release ends it.
TEST_F(SlowMotionTest, CalledAgainWhileRunningStartsTheTwoSecondsOver) {
    SlowMoCameraEffect& fx = car("Opponent");
    fx.SlowMoEffect();
    real(3.0);
    fx.SlowMoEffect();
    real(3.0);
    EXPECT_FLOAT_EQ(Time::timeScale(), 0.5f);
    real(1.1);
    EXPECT_FLOAT_EQ(Time::timeScale(), 1.0f);
    EXPECT_FALSE(TimeScaleOwner::holds(TimeRanks::SlowMotion));
}

// A wreck removed, switched off or with its effect disabled while its camera is up: its routine
// would never end, and the game would stay at half speed for the rest of the match.
TEST_F(SlowMotionTest, AWreckGoneWhileItsCameraIsUpGivesNormalSpeedBack) {
    enum class Gone { Removed, Deactivated, EffectDisabled };
    for (Gone g : {Gone::Removed, Gone::Deactivated, Gone::EffectDisabled}) {
        SCOPED_TRACE(static_cast<int>(g));
        SlowMoCameraEffect& other = car("Other");
        SlowMoCameraEffect& fx = car("Opponent");
        other.SlowMoEffect();
        fx.SlowMoEffect();
        real(0.5);
        other.gameObject().setActive(false); // the other one went first
        EXPECT_FLOAT_EQ(Time::timeScale(), 0.5f) << "one wreck is still slowing the game";
        GameObject* camera = fx.SlowMoCamera.get();
        switch (g) {
        case Gone::Removed: destroy(fx.gameObject()); break;
        case Gone::Deactivated: fx.gameObject().setActive(false); break;
        case Gone::EffectDisabled: fx.setEnabled(false); break;
        }
        rt->runFrames(1);
        EXPECT_FLOAT_EQ(Time::timeScale(), 1.0f);
        EXPECT_FALSE(TimeScaleOwner::holds(TimeRanks::SlowMotion));
        if (g != Gone::Removed) {
            EXPECT_FALSE(camera->activeSelf());
        }
        real(5);
        EXPECT_FLOAT_EQ(Time::timeScale(), 1.0f);
        destroy(other.gameObject());
        if (g != Gone::Removed) destroy(fx.gameObject());
        rt->runFrames(1);
    }
}

// Next or Restart pressed while a wreck is still in slow motion: the new match is not slowed.
TEST_F(SlowMotionTest, TheNextMatchStartsAtFullSpeed) {
    car("Opponent").SlowMoEffect();
    rt->loadScene("Match");
    rt->runFrames(1);
    EXPECT_FLOAT_EQ(Time::timeScale(), 1.0f);
    real(5);
    EXPECT_FLOAT_EQ(Time::timeScale(), 1.0f);
}

} // namespace

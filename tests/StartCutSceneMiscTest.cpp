/*
 * Steps a StartCutSceneMisc component through simulated time and compares tyre angles, sound clips
 * and gravity with the seconds gone by. A shared struct builds a car with an audio source, a body
 * and four tyre children for the first two tests, while the last one uses a bare car. Each test
 * builds its scene and runs one frame before it calls a routine, by name or directly.
 */
#include "game/cinematics/StartCutSceneMisc.h"

#include <gtest/gtest.h>

#include <vector>

#include "engine/audio/AudioSource.h"
#include "engine/core/GameObject.h"
#include "engine/core/Runtime.h"
#include "engine/core/Time.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"
#include "support/GameSceneTest.h"

using namespace engine;

namespace {

using StartCutSceneMiscTest = support::GameSceneTest;

struct Showcase {
    Runtime rt;
    StartCutSceneMisc* misc = nullptr;
    std::vector<GameObject*> tyres;
    Rigidbody* body = nullptr;
    Showcase() {
        rt.addSystem<PhysicsWorld>();
        rt.build([&] {
            GameObject& car = GameObject::create("Car");
            car.addComponent<AudioSource>();
            body = &car.addComponent<Rigidbody>();
            // Gravity starts off, so finding it on later shows that the routine switched it.
            body->setUseGravity(false);
            misc = &car.addComponent<StartCutSceneMisc>();
            // 5000 samples at 1000 a second make 5 s, so neither clip can run out before the last
            // check at 2.6 s.
            misc->CarStartSound = AudioClip::create("Start", std::vector<float>(5000), 1, 1000);
            misc->CarSkidSound = AudioClip::create("Skid", std::vector<float>(5000), 1, 1000);
            // This order fixes the indices: 0 and 1 are the front tyres, 2 and 3 the rear ones.
            for (Ref<GameObject>* t : {&misc->TireFL, &misc->TireFR, &misc->TireRL, &misc->TireRR}) {
                tyres.push_back(&GameObject::create("Tyre", &car.transform()));
                *t = tyres.back();
            }
        });
        rt.setFrameDelta(0.05f);
        rt.runFrames(1);
    }
    float turned(int i) const { return tyres[i]->transform().localEulerAngles().x; }
};

TEST_F(StartCutSceneMiscTest, TheAnimationsFlagsSpinFrontAndRearTyresAndStay) {
    Showcase s;
    s.rt.runFrames(4);
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(s.turned(i), 0, 1e-3) << "still until asked";
    s.misc->callOperation("TireRotateRear");
    s.rt.runFrames(4); // 0.2 s at 50 degrees a second
    EXPECT_NEAR(s.turned(0), 0, 1e-3);
    EXPECT_NEAR(s.turned(1), 0, 1e-3);
    EXPECT_NEAR(s.turned(2), 10, 0.05);
    EXPECT_NEAR(s.turned(3), 10, 0.05);
    s.misc->callOperation("TireRotateForent");
    s.rt.runFrames(4);
    EXPECT_NEAR(s.turned(0), 10, 0.05);
    // The rear tyres have now turned for eight frames, 0.4 s at 50 degrees a second, against four
    // for the front.
    EXPECT_NEAR(s.turned(2), 20, 0.05) << "nothing clears a flag";
}

TEST_F(StartCutSceneMiscTest, CarSoundStartsTheEngineThenSkids) {
    Showcase s;
    auto* source = s.misc->gameObject().getComponent<AudioSource>();
    s.misc->callOperation("CarSound");
    const float from = Time::time();
    while (Time::time() - from < 0.45f) s.rt.runFrames(1);
    EXPECT_FALSE(source->isPlaying());
    EXPECT_FALSE(s.body->useGravity());
    while (Time::time() - from < 0.6f) s.rt.runFrames(1);
    ASSERT_NE(source->clip, nullptr);
    EXPECT_EQ(source->clip->name(), "Start");
    EXPECT_TRUE(source->isPlaying());
    EXPECT_TRUE(s.body->useGravity()) << "the car drops onto its wheels as the engine starts";
    while (Time::time() - from < 2.6f) s.rt.runFrames(1);
    // The start clip would still be sounding here, so the name is what proves the change.
    EXPECT_EQ(source->clip->name(), "Skid");
    EXPECT_TRUE(source->isPlaying());
}

// Without an audio source or a body (a display model) the routine still runs through.
TEST_F(StartCutSceneMiscTest, ADisplayModelWithoutSourceOrBodyIsFine) {
    Runtime rt;
    StartCutSceneMisc* misc = nullptr;
    rt.build([&] { misc = &GameObject::create("Car").addComponent<StartCutSceneMisc>(); });
    rt.setFrameDelta(0.05f);
    rt.runFrames(1);
    misc->CarSound();
    misc->TireRotateForent();
    // 80 frames of 0.05 s are 4 s, well past the skid sound of the test above.
    rt.runFrames(80);
    EXPECT_TRUE(misc->TireTriggerFront);
}

} // namespace

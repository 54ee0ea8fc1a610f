// What a driver sees and hears of the driving: skid marks only while a tyre slides, fading
// and recycled in a fixed ring; tyre smoke by slip; crash sounds louder and heavier by force;
// the engine's pitch through the gears; boost flames and the camera's widening only while
// the boost fires; the crowd's roar once per wreck; the blast's flash and shockwave.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "content/ArenaSandbox.h"
#include "engine/audio/AudioSource.h"
#include "engine/audio/AudioSystem.h"
#include "engine/audio/SilentBackend.h"
#include "engine/core/Engine.h"
#include "engine/render/Camera.h"
#include "engine/render/CameraShake.h"
#include "engine/render/ExplosionFlash.h"
#include "engine/render/Mesh.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/SkidMarks.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "engine/vehicle/FollowCamera.h"
#include "engine/vehicle/VehicleController.h"
#include "engine/vehicle/WheelCollider.h"
#include "game/arena/AudienceCheer.h"
#include "game/arena/KillCheer.h"
#include "game/audio/VehicleSounds.h"
#include "game/vehicles/AICarController.h"
#include "game/vehicles/HealthScript.h"
#include "game/vehicles/UIDamageText.h"
#include "game/vehicles/VehicleFeedback.h"
#include "support/GameSceneTest.h"

using namespace engine;

namespace {

class FeedbackTest : public support::GameSceneTest {};

// One sandbox car held by the test (its AI off), its effects on as if drawn.
struct Car {
    Runtime rt;
    GameObject* car = nullptr;
    VehicleController* vc = nullptr;
    VehicleFeedback* fx = nullptr;
    VehicleSounds* sounds = nullptr;
    Camera* camera = nullptr;

    explicit Car(bool followed = false) {
        Random::seed(3);
        auto cars = ArenaSandbox::build(rt, {0, 1, /*invulnerable=*/true, /*withNav=*/false});
        car = cars.at(0).get();
        car->getComponent<AICarController>()->setEnabled(false);
        vc = car->getComponent<VehicleController>();
        fx = car->getComponent<VehicleFeedback>();
        sounds = car->getComponent<VehicleSounds>();
        fx->simulateHeadless = true;
        if (followed) {
            GameObject& cam = GameObject::create("Camera");
            camera = &cam.addComponent<Camera>();
            cam.addComponent<FollowCamera>().target = car;
            cam.addComponent<CameraShake>();
        }
        rt.runFrames(1);
    }
    void drive(float gas, float steer, float hand, float boost, double seconds) {
        for (double t = 0; t < seconds; t += rt.frameDelta()) {
            vc->gasInput = gas;
            vc->brakeInput = 0;
            vc->steerInput = steer;
            vc->handbrakeInput = hand;
            vc->boostInput = boost;
            rt.runFrames(1);
        }
    }
    SkidMarks* marks() const { return rt.findObjectOfType<SkidMarks>(true); }
};

TEST_F(FeedbackTest, SkidMarksAreLaidOnlyWhileATyreSlidesAndFadeAway) {
    Car c;
    ASSERT_NE(c.fx, nullptr);
    c.drive(1, 0, 0, 1, 2.5); // straight ahead, gripping
    ASSERT_GT(c.vc->speed, 30.0f);
    ASSERT_NE(c.marks(), nullptr);
    EXPECT_EQ(c.marks()->usedSlots(), 0) << "marks from straight driving";

    // Handbrake and full lock at speed: the rear slides.
    bool smoked = false;
    for (int i = 0; i < 60; ++i) {
        c.drive(0, 1, 1, 1, 1.0 / 60);
        for (int w = 0; w < c.fx->wheelCount(); ++w)
            smoked = smoked || (c.fx->smokeOf(w) && c.fx->smokeOf(w)->emitting);
    }
    SkidMarks& marks = *c.marks();
    const int laid = marks.usedSlots();
    EXPECT_GT(laid, 4);
    EXPECT_TRUE(smoked);
    EXPECT_EQ(marks.mesh()->vertices.size(), static_cast<size_t>(laid) * 4);
    EXPECT_GT(marks.liveSegments(), 0);

    // Stopped, nothing more is laid and the marks fade out.
    c.drive(0, 0, 0, 1, 4);
    const int after = marks.usedSlots();
    c.drive(0, 0, 0, 1, marks.fadeSeconds);
    EXPECT_EQ(marks.usedSlots(), after);
    EXPECT_EQ(marks.liveSegments(), 0);
    for (int w = 0; w < c.fx->wheelCount(); ++w) EXPECT_FALSE(c.fx->smokeOf(w)->emitting);
}

TEST_F(FeedbackTest, SkidMarkRingStaysItsSizeAndReusesTheOldestSlot) {
    Runtime rt;
    SkidMarks* marks = nullptr;
    rt.build([&] { marks = &GameObject::create("Marks").addComponent<SkidMarks>(); });
    marks->maxSegments = 16;
    marks->minSegmentLength = 0.5f;
    const int a = marks->newTrack(), b = marks->newTrack();
    // Two tyres side by side, 100 m each: far more quads than slots.
    for (int i = 0; i <= 200; ++i) {
        marks->addPoint(a, {0, 0, i * 0.5f}, {0, 1, 0}, 1);
        marks->addPoint(b, {1.5f, 0, i * 0.5f}, {0, 1, 0}, 1);
    }
    EXPECT_EQ(marks->usedSlots(), 16);
    const Mesh& m = *marks->mesh();
    EXPECT_EQ(m.vertices.size(), 64u);
    EXPECT_EQ(m.triangles.size(), 96u);
    EXPECT_EQ(m.uvs.size(), 128u);
    // What is kept is the newest stretch of both tracks, lifted off the ground.
    float minZ = 1e9f;
    for (const Vector3& v : m.vertices) {
        minZ = std::min(minZ, v.z);
        EXPECT_NEAR(v.y, marks->lift, 1e-5f);
    }
    EXPECT_GT(minZ, 100 - 16 * 0.5f);

    // A jump (a respawn) starts a new ribbon instead of a quad across the arena.
    marks->endTrack(a);
    marks->addPoint(a, {50, 0, 0}, {0, 1, 0}, 1);
    marks->addPoint(a, {50, 0, 0.6f}, {0, 1, 0}, 1);
    for (const Vector3& v : m.vertices) EXPECT_FALSE(v.x > 2 && v.x < 49) << "a quad spans the jump";

    // Faded by age, never by count: half-way through the fade, half as strong.
    marks->advance(marks->fadeSeconds * 0.5f);
    EXPECT_NEAR(marks->opacityOf(0), 0.5f, 0.01f);
    marks->advance(marks->fadeSeconds);
    EXPECT_EQ(marks->liveSegments(), 0);
}

TEST_F(FeedbackTest, TyreSmokeThickensWithSlip) {
    Car c;
    ASSERT_GT(c.fx->wheelCount(), 0);
    auto* wc = c.car->getComponentsInChildren<WheelCollider>(true).front();
    struct Case {
        float skid, speed;
        bool smokes;
    };
    const Case cases[] = {{0, 40, false}, {0.2f, 40, false}, {0.5f, 40, true}, {0.8f, 40, true},
                          {1, 40, true},  {1, 3, false}};
    float lastRate = -1;
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << "skid " << k.skid << " at " << k.speed << " km/h");
        // The readings as a physics step leaves them; the effects' own update reads them.
        wc->isGrounded = true;
        wc->skid = k.skid;
        c.vc->speed = k.speed;
        c.fx->update();
        ParticleSystem* smoke = c.fx->smokeOf(0);
        ASSERT_NE(smoke, nullptr);
        EXPECT_EQ(smoke->emitting, k.smokes);
        if (k.speed > 10) {
            EXPECT_GE(smoke->rate, lastRate);
            lastRate = smoke->rate;
        }
    }
    EXPECT_FLOAT_EQ(lastRate, c.fx->maxSmokeRate);
}

TEST_F(FeedbackTest, CrashSoundsGrowLouderAndHeavierWithForce) {
    Car c;
    auto& audio = c.rt.addSystem<AudioSystem>();
    struct Case {
        float impact;
        const char* clip;
    };
    const Case cases[] = {{3, "crashThud"},   {6, "crashThud"},   {10, "crash"},
                          {14, "crash"},      {18, "crashHeavy"}, {20, "crashHeavy"},
                          {30, "crashHeavy"}};
    float last = 0;
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << k.impact << " m/s");
        audio.silentBackend()->clearRecords();
        c.vc->playCrashSound(k.impact);
        c.rt.runFrames(1);
        const PlayRecord* crash = nullptr;
        for (const PlayRecord& r : audio.silentBackend()->plays())
            if (r.sourceObject == "CrashSound" && r.clip != "sparkScrape") crash = &r;
        ASSERT_NE(crash, nullptr);
        EXPECT_EQ(crash->clip, k.clip);
        if (k.impact <= c.sounds->crashFullImpact) EXPECT_GT(crash->volume, last);
        else EXPECT_FLOAT_EQ(crash->volume, last); // full volume holds
        last = crash->volume;
    }
    EXPECT_FLOAT_EQ(last, 1.0f);
}

TEST_F(FeedbackTest, EnginePitchClimbsWithSpeedAndFallsAtEachUpshift) {
    // The pitch curve: higher in a gear as it revs, lower just after the shift up than just
    // before it, and a higher gear starts above the one below.
    const float lo = 0.8f, hi = 1.8f;
    struct Case {
        int gear;
        float revs, pitch;
    };
    const Case cases[] = {{0, 0, 0.8f}, {0, 0.5f, 1.3f}, {0, 1, 1.8f}, {2, 0, 0.975f}, {4, 0, 1.15f}, {4, 1, 1.8f}};
    for (const Case& k : cases)
        EXPECT_NEAR(VehicleSounds::enginePitch(lo, hi, k.gear, 5, k.revs, 0.35f), k.pitch, 1e-4f)
            << "gear " << k.gear << " revs " << k.revs;
    // Just after a shift up the pitch is lower than at the top of the gear below.
    EXPECT_LT(VehicleSounds::enginePitch(lo, hi, 2, 5, 0.05f, 0.35f), VehicleSounds::enginePitch(lo, hi, 1, 5, 0.95f, 0.35f));

    // A real car flat out: what the engine source is set to, frame by frame.
    Car c;
    const AudioSource* engine = c.sounds->engineSource.get();
    ASSERT_NE(engine, nullptr);
    std::vector<float> pitch;
    std::vector<int> gear;
    // Up to the arena's far wall: recording stops when the car is slowed.
    float lastSpeed = 0;
    for (double t = 0; t < 6 && c.vc->speed >= lastSpeed - 2; t += c.rt.frameDelta()) {
        lastSpeed = std::max(lastSpeed, c.vc->speed);
        c.drive(1, 0, 0, 1, 1.0 / 60);
        pitch.push_back(engine->pitch);
        gear.push_back(c.vc->currentGear);
    }
    ASSERT_GE(*std::max_element(gear.begin(), gear.end()), 1) << "no shift up: " << lastSpeed << " km/h at most";
    // Through first gear the pitch climbs.
    size_t firstShift = 0;
    while (firstShift < gear.size() && gear[firstShift] == 0) ++firstShift;
    ASSERT_GT(firstShift, 20u);
    EXPECT_GT(pitch[firstShift - 1], pitch[5] + 0.3f);
    // After every shift up it falls below where it was.
    int shifts = 0;
    for (size_t i = 1; i < gear.size(); ++i) {
        if (gear[i] <= gear[i - 1]) continue;
        ++shifts;
        float lowest = pitch[i - 1];
        for (size_t j = i; j < std::min(gear.size(), i + 20); ++j) lowest = std::min(lowest, pitch[j]);
        EXPECT_LT(lowest, pitch[i - 1] - 0.15f) << "no drop at the shift into gear " << gear[i];
    }
    EXPECT_GE(shifts, 1);
    // And the engine is on load while the throttle is down.
    EXPECT_GT(c.sounds->load(), 0.8f);
}

TEST_F(FeedbackTest, BoostFlamesAndTheWiderViewShowOnlyWhileBoosting) {
    Car c(/*followed=*/true);
    ASSERT_EQ(c.fx->flames().size(), 2u);
    const float fov = c.camera->fieldOfView;
    auto flaming = [&] {
        for (const auto& f : c.fx->flames())
            if (!f || !f->emitting) return false;
        return true;
    };
    c.drive(1, 0, 0, 1, 1);
    EXPECT_FALSE(c.vc->boosting);
    EXPECT_FALSE(flaming());
    EXPECT_FLOAT_EQ(c.camera->fieldOfView, fov);

    int boostingFrames = 0;
    for (int i = 0; i < 60; ++i) {
        c.drive(1, 0, 0, 2.5f, 1.0 / 60);
        EXPECT_EQ(flaming(), c.vc->boosting);
        boostingFrames += c.vc->boosting;
    }
    EXPECT_GT(boostingFrames, 50);
    EXPECT_GT(c.camera->fieldOfView, fov + 0.5f * c.fx->boostFovKick);

    c.drive(1, 0, 0, 1, 2);
    EXPECT_FALSE(flaming());
    EXPECT_NEAR(c.camera->fieldOfView, fov, 1e-3f);

    // Another camera takes over mid-boost: the widened one gets its view back at once and
    // the new one, which follows nobody, is left alone.
    c.drive(1, 0, 0, 2.5f, 0.5);
    EXPECT_GT(c.camera->fieldOfView, fov + 1);
    Camera& cut = GameObject::create("CutCamera").addComponent<Camera>();
    cut.depth = c.camera->depth + 1;
    const float cutFov = cut.fieldOfView;
    c.drive(1, 0, 0, 2.5f, 0.3);
    EXPECT_TRUE(flaming());
    EXPECT_NEAR(c.camera->fieldOfView, fov, 1e-3f);
    EXPECT_NEAR(cut.fieldOfView, cutFov, 1e-3f);
}

TEST_F(FeedbackTest, CrashShakesTheCameraByForceOnlyForTheFollowedCar) {
    Car c(/*followed=*/true);
    auto* shake = c.camera->getComponent<CameraShake>();
    EXPECT_LT(c.fx->shakeFor(4), c.fx->shakeFor(12));
    EXPECT_LT(c.fx->shakeFor(12), c.fx->shakeFor(20));
    EXPECT_FLOAT_EQ(c.fx->shakeFor(40), c.fx->shakeFor(20));
    c.vc->playCrashSound(12);
    EXPECT_TRUE(shake->shaking());
    EXPECT_NEAR(shake->amplitude(), 0, 1e-6f); // fading in from nothing
    c.rt.runFrames(2);
    EXPECT_GT(shake->amplitude(), 0);
    shake->stop();
    c.camera->getComponent<FollowCamera>()->target = {};
    c.vc->playCrashSound(20);
    EXPECT_FALSE(shake->shaking());
}

TEST_F(FeedbackTest, WithoutARendererTheEffectsBuildNothing) {
    Runtime rt;
    Random::seed(3);
    auto cars = ArenaSandbox::build(rt, {0, 2, true, false});
    rt.runFrames(30);
    EXPECT_EQ(rt.findObjectOfType<SkidMarks>(true), nullptr);
    for (auto& car : cars) {
        auto* fx = car->getComponent<VehicleFeedback>();
        ASSERT_NE(fx, nullptr);
        EXPECT_EQ(fx->wheelCount(), 0);
        EXPECT_TRUE(fx->flames().empty());
    }
}

TEST_F(FeedbackTest, TheCrowdRoarsOncePerWreck) {
    Runtime rt;
    auto& audio = rt.addSystem<AudioSystem>();
    KillCheer* crowd = nullptr;
    AudienceCheer* fan = nullptr;
    std::vector<HealthScript*> cars;
    rt.build([&] {
        GameObject& root = GameObject::create("Audience");
        crowd = &root.addComponent<KillCheer>();
        crowd->simulateHeadless = true;
        GameObject& f = GameObject::create("Cheer0", &root.transform());
        f.transform().setLocalPosition({3, 2, 1});
        fan = &f.addComponent<AudienceCheer>();
        for (int i = 0; i < 3; ++i) {
            GameObject& car = GameObject::create("Car" + std::to_string(i));
            car.setTag("Enemy");
            cars.push_back(&car.addComponent<HealthScript>());
        }
    });
    rt.runFrames(2);
    auto roars = [&] {
        int n = 0;
        for (const PlayRecord& r : audio.silentBackend()->plays()) n += r.clip == "crowdRoar";
        return n;
    };
    EXPECT_EQ(roars(), 0);
    cars[0]->Damage(1000);
    rt.advance(0.3);
    EXPECT_EQ(crowd->cheers(), 1);
    EXPECT_EQ(roars(), 1);
    EXPECT_TRUE(crowd->jumping());
    // More hits on the same wreck are no new kill.
    cars[0]->Damage(50);
    rt.advance(0.5);
    EXPECT_EQ(roars(), 1);
    // Two wrecks at once: two roars.
    cars[1]->Damage(1000);
    cars[2]->Damage(1000);
    rt.advance(0.3);
    EXPECT_EQ(roars(), 3);
    rt.advance(crowd->jumpSeconds + 0.5);
    EXPECT_FALSE(crowd->jumping());
    EXPECT_NEAR(fan->transform().localPosition().y, 2, 1e-5f); // the fans are back in their seats
}

TEST_F(FeedbackTest, BlastFlashAndShockwaveGrowThenEnd) {
    Runtime rt;
    ExplosionFlash* fx = nullptr;
    GameObject* blast = nullptr;
    rt.build([&] {
        blast = &GameObject::create("Blast");
        blast->transform().setPosition({4, 1.5f, -2});
        blast->setActive(false); // as a wreck's blast waits
        fx = &blast->addComponent<ExplosionFlash>();
        fx->simulateHeadless = true;
    });
    blast->setActive(true);
    ASSERT_TRUE(fx->flash && fx->ring);
    // The curves: the ball swells then is gone, the ring runs out and thins to nothing.
    EXPECT_LT(fx->flashRadiusAt(0), fx->flashRadiusAt(fx->flashSeconds * 0.5f));
    EXPECT_GT(fx->flashOpacityAt(0), fx->flashOpacityAt(fx->flashSeconds * 0.8f));
    EXPECT_EQ(fx->flashRadiusAt(fx->flashSeconds), 0);
    float r = 0, a = 2;
    for (float t = 0; t < fx->ringSeconds; t += 0.05f) {
        EXPECT_GT(fx->ringRadiusAt(t), r);
        EXPECT_LT(fx->ringOpacityAt(t), a);
        r = fx->ringRadiusAt(t);
        a = fx->ringOpacityAt(t);
    }
    EXPECT_GT(r, 0.8f * fx->ringRadius);

    // In a scene: the ring lies on the ground under the blast and both pieces go when done.
    rt.advance(0.1);
    EXPECT_TRUE(fx->ring->activeSelf());
    EXPECT_NEAR(fx->ring->transform().position().y, fx->groundHeight, 1e-5f);
    EXPECT_NEAR(fx->ring->transform().position().x, 4, 1e-5f);
    EXPECT_GT(fx->ring->transform().localScale().x, fx->ringRadiusAt(0));
    rt.advance(1);
    EXPECT_TRUE(fx->finished());
    EXPECT_FALSE(fx->flash->activeSelf());
    EXPECT_FALSE(fx->ring->activeSelf());
    // Shown again (a reused blast), it starts over.
    blast->setActive(false);
    blast->setActive(true);
    EXPECT_FALSE(fx->finished());
    EXPECT_TRUE(fx->ring->activeSelf());

    // Headless, a blast adds no objects: only its clock runs.
    ExplosionFlash* bare = nullptr;
    rt.build([&] { bare = &GameObject::create("Bare").addComponent<ExplosionFlash>(); });
    EXPECT_FALSE(bare->flash || bare->ring || bare->glare);
    EXPECT_EQ(bare->transform().childCount(), 0);
    rt.advance(1);
    EXPECT_TRUE(bare->finished());
}

TEST_F(FeedbackTest, DamageNumberFloatsForASecondWhateverTheFrameRate) {
    // At 600 frames a second a number stepped once a frame was gone in a tenth of a second.
    for (float fps : {30.0f, 60.0f, 600.0f}) {
        SCOPED_TRACE(testing::Message() << fps << " frames a second");
        Runtime rt;
        rt.setFrameDelta(1.0f / fps);
        GameObject* o = nullptr;
        RectTransform* rect = nullptr;
        Text* text = nullptr;
        rt.build([&] {
            o = &GameObject::create("damage");
            rect = &o->addComponent<RectTransform>();
            rect->anchoredPosition = {10, 20};
            text = &o->addComponent<Text>();
            o->addComponent<UIDamageText>().StartText("-25");
        });
        Ref<GameObject> alive(*o);
        rt.advance(0.5);
        ASSERT_TRUE(alive);
        EXPECT_NEAR(rect->anchoredPosition.y, 20 + 60, 2.5f); // half-way up
        EXPECT_NEAR(text->color.a, 0.7f, 0.03f);               // and half faded
        rt.advance(0.55);
        EXPECT_FALSE(alive);
    }
}

} // namespace

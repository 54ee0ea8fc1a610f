// The camera shake's envelope (fade in, fade out, end), its bounds, how a new shake takes over
// and that it runs on scaled time.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/core/Engine.h"
#include "engine/render/CameraShake.h"

using namespace engine;

namespace {

CameraShake& shaker() { return GameObject::create("Camera").addComponent<CameraShake>(); }

TEST(CameraShakeTest, EnvelopeRisesOverFadeInAndFallsOverFadeOut) {
    Runtime rt;
    CameraShake& c = shaker();
    c.ShakeOnce(2, 3, 0.1f, 2.0f);
    struct Point {
        float at, envelope;
    };
    // Times from the start of the shake.
    const Point points[] = {{0.05f, 0.5f}, {0.1f, 1.0f}, {0.6f, 0.75f}, {1.1f, 0.5f}, {2.05f, 0.025f}};
    float t = 0;
    for (const Point& p : points) {
        c.advance(p.at - t);
        t = p.at;
        SCOPED_TRACE(p.at);
        EXPECT_TRUE(c.shaking());
        EXPECT_NEAR(c.envelope(), p.envelope, 1e-3f);
        EXPECT_NEAR(c.amplitude(), 2 * p.envelope, 2e-3f);
    }
    c.advance(0.05f); // 2.1 s: over
    EXPECT_FALSE(c.shaking());
    EXPECT_EQ(c.amplitude(), 0);
    EXPECT_EQ(c.positionOffset(), Vector3{});
    EXPECT_EQ(c.rotationOffset(), Vector3{});
}

TEST(CameraShakeTest, OffsetsMoveAndStayWithinAmplitudeTimesInfluence) {
    Runtime rt;
    CameraShake& c = shaker();
    const Vector3 pos{0.3f, 0.3f, 0.3f}, rot{1, 1, 1};
    c.ShakeOnce(1, 3, 0.1f, 2.0f, pos, rot);
    Vector3 lo{1e9f, 1e9f, 1e9f}, hi{-1e9f, -1e9f, -1e9f};
    for (int i = 0; i < 100; ++i) {
        c.advance(0.02f);
        float a = c.amplitude();
        Vector3 p = c.positionOffset(), r = c.rotationOffset();
        EXPECT_LE(std::fabs(p.x), a * pos.x + 1e-5f);
        EXPECT_LE(std::fabs(p.y), a * pos.y + 1e-5f);
        EXPECT_LE(std::fabs(r.z), a * rot.z + 1e-5f);
        lo = {std::min(lo.x, p.x), std::min(lo.y, r.y), 0};
        hi = {std::max(hi.x, p.x), std::max(hi.y, r.y), 0};
    }
    EXPECT_GT(hi.x - lo.x, 0.05f) << "the camera does move";
    EXPECT_GT(hi.y - lo.y, 0.2f);
}

// A new shake replaces the running one, starting from its present amplitude, unless the running
// one is stronger: the camera never jumps.
TEST(CameraShakeTest, ANewShakeTakesOverWithoutAJump) {
    Runtime rt;
    CameraShake& c = shaker();
    c.ShakeOnce(1, 3, 0.1f, 2.0f);
    c.advance(1.1f); // amplitude 0.5
    ASSERT_NEAR(c.amplitude(), 0.5f, 1e-3f);
    c.ShakeOnce(2, 3, 0.4f, 1.0f);
    EXPECT_NEAR(c.amplitude(), 0.5f, 1e-3f);
    c.advance(0.2f); // half way up from 0.25 of the new magnitude
    EXPECT_NEAR(c.envelope(), 0.625f, 1e-3f);
    c.advance(0.2f);
    EXPECT_NEAR(c.amplitude(), 2.0f, 1e-3f);
    // A weaker one while a stronger one runs is dropped; once the running one has faded below
    // it, it takes over.
    EXPECT_FALSE(c.ShakeOnce(0.5f, 3, 0.1f, 1.0f));
    EXPECT_NEAR(c.amplitude(), 2.0f, 1e-3f);
    c.advance(0.8f); // 2 × (1 − 0.8)
    ASSERT_NEAR(c.amplitude(), 0.4f, 1e-3f);
    EXPECT_TRUE(c.ShakeOnce(0.5f, 3, 0.1f, 1.0f));
    EXPECT_NEAR(c.amplitude(), 0.4f, 1e-3f);
    c.advance(0.1f);
    EXPECT_NEAR(c.amplitude(), 0.5f, 1e-3f);
}

TEST(CameraShakeTest, FadesOnScaledTime) {
    Runtime rt;
    CameraShake& c = shaker();
    rt.runFrames(1);
    c.ShakeOnce(1, 3, 0.0f, 1.0f);
    Time::setTimeScale(0);
    rt.runFrames(120); // two real seconds, paused
    EXPECT_NEAR(c.envelope(), 1.0f, 1e-4f);
    Time::setTimeScale(0.5f);
    rt.runFrames(60); // one real second, half a game second
    EXPECT_NEAR(c.envelope(), 0.5f, 0.02f);
    Time::setTimeScale(1);
    rt.runFrames(40);
    EXPECT_FALSE(c.shaking());
}

TEST(CameraShakeTest, ANullShakeDoesNothing) {
    Runtime rt;
    CameraShake& c = shaker();
    c.ShakeOnce(0, 3, 0.1f, 2);
    EXPECT_FALSE(c.shaking());
    c.ShakeOnce(1, 3, 0, 0);
    EXPECT_FALSE(c.shaking());
}

} // namespace

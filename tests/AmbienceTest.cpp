// The crowd's frame beat and cheer flip-book, the ambient sound groups, and the scene
// utilities: frame-rate request, the FPS text, the spinner, the texture scroll and the
// billboard. Frames of 1/128 s keep the clock exact.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "engine/audio/AudioSource.h"
#include "engine/core/Engine.h"
#include "engine/core/QualitySettings.h"
#include "engine/render/Material.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/SkinTexture.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/ui/Text.h"
#include "game/arena/AudienceCheer.h"
#include "game/arena/AudienceController.h"
#include "game/arena/EnvAudios.h"
#include "game/state/Tags.h"
#include "game/utilities/FPSCSHARP.h"
#include "game/utilities/LookTowards.h"
#include "game/utilities/Rotate.h"
#include "game/utilities/UvScroll.h"
#include "game/utilities/framerate.h"
#include "support/GameSceneTest.h"
#include "support/LogCapture.h"

using namespace engine;

namespace {

using Frames = std::vector<std::shared_ptr<SkinTexture>>;

// The textures are blank but separate objects, so a frame is told from another by its pointer
// alone.
Frames frames(int n) {
    Frames f;
    for (int i = 0; i < n; ++i) f.push_back(std::make_shared<SkinTexture>());
    return f;
}

// Compares pointers, not content. A null or foreign texture gives -1, which matches no expected
// index, so a frame that was never set fails the test.
int indexOf(const Frames& f, const std::shared_ptr<SkinTexture>& t) {
    for (size_t i = 0; i < f.size(); ++i)
        if (f[i] == t) return static_cast<int>(i);
    return -1;
}

// Adds a Runtime with exact 1/128 s frames to the shared scene fixture. The quality settings and
// the time scale are static state, so they are reset around each test.
class AmbienceTest : public support::GameSceneTest {
protected:
    void SetUp() override {
        GameSceneTest::SetUp();
        QualitySettings::reset();
        rt.setFrameDelta(1.0f / 128);
    }
    void TearDown() override {
        // Some tests slow the clock or stop it. Left at 0, the scale would keep runUntil in a
        // later test looping forever, because it waits for scaled time to grow.
        Time::setTimeScale(1);
        QualitySettings::reset();
        GameSceneTest::TearDown();
    }
    // Runs until the scaled clock reaches t.
    void runUntil(double t) {
        while (Time::time() < t) rt.runFrames(1);
    }
    Runtime rt;
};

// The index moves on before the first texture is shown, so a crowd with two textures starts on 1
// and one with three runs 1, 2, 0. With a single texture the step wraps back to 0.
TEST_F(AmbienceTest, CrowdMaterialStepsThroughItsFramesEveryHalfSecond) {
    struct Case {
        int textures;
        std::vector<int> shown; // at 0.25 s, 0.75 s, 1.25 s, ...
    } cases[] = {{2, {1, 0, 1, 0, 1}}, {1, {0, 0, 0}}, {3, {1, 2, 0, 1, 2}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.textures);
        Frames f = frames(c.textures);
        auto material = std::make_shared<Material>();
        auto& crowd = GameObject::create("Crowd").addComponent<AudienceController>();
        crowd.mAudienceTextures = f;
        crowd.mAudienceMaterial = material;
        // The clock runs on from case to case, so the probe times count from here.
        const double start = Time::time();
        for (size_t i = 0; i < c.shown.size(); ++i) {
            // Probing in the middle of each half-second beat keeps the check a quarter of a second
            // away from any change.
            runUntil(start + 0.25 + 0.5 * static_cast<double>(i));
            EXPECT_EQ(indexOf(f, material->mainTexture), c.shown[i]) << "beat " << i;
            EXPECT_EQ(crowd.currentAudienceIndex, c.shown[i]);
        }
        rt.destroy(crowd.gameObject());
        // One more frame after the destroy lets the old crowd go before the next case builds its
        // own.
        rt.runFrames(1);
    }
}

TEST_F(AmbienceTest, CrowdWithoutFramesOrMaterialStaysStillAndSaysSoOnce) {
    support::LogCapture log;
    auto material = std::make_shared<Material>();
    auto& empty = GameObject::create("EmptyCrowd").addComponent<AudienceController>();
    empty.mAudienceMaterial = material;
    auto& noMaterial = GameObject::create("BareCrowd").addComponent<AudienceController>();
    noMaterial.mAudienceTextures = frames(2);
    // Two seconds span four beats, so a warning repeated on every beat would show up in the counts
    // below. Each count filters by object name, which keeps the two crowds apart.
    rt.advance(2);
    EXPECT_EQ(material->mainTexture, nullptr);
    EXPECT_EQ(empty.currentAudienceIndex, 0);
    EXPECT_EQ(noMaterial.currentAudienceIndex, 0);
    EXPECT_EQ(log.count(LogLevel::Warning, "EmptyCrowd"), 1);
    EXPECT_EQ(log.count(LogLevel::Warning, "BareCrowd"), 1);
}

// Unlike the crowd, the flip-book shows sprite 0 first and only then steps on.
TEST_F(AmbienceTest, CheerShowsEachSpriteForATenthOfASecondEndlessly) {
    struct Case {
        int sprites;
        std::vector<int> shown; // at 0.05 s, 0.15 s, ...
    } cases[] = {{3, {0, 1, 2, 0, 1, 2, 0}}, {1, {0, 0, 0, 0, 0}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sprites);
        Frames f = frames(c.sprites);
        GameObject& o = GameObject::create("Cheer");
        auto& sprite = o.addComponent<SpriteRenderer>();
        o.addComponent<AudienceCheer>().spriteArray = f;
        const double start = Time::time();
        for (size_t i = 0; i < c.shown.size(); ++i) {
            // The probes fall halfway through each tenth of a second, at 0.05, 0.15 and so on.
            runUntil(start + 0.05 + 0.1 * static_cast<double>(i));
            EXPECT_EQ(indexOf(f, sprite.sprite), c.shown[i]) << "at step " << i;
        }
        // About fifty steps in total, enough to show that the loop goes on well past its first
        // rounds.
        runUntil(start + 5);
        if (c.sprites == 1) {
            EXPECT_EQ(sprite.sprite, f[0]) << "a single sprite stays shown";
        }
        rt.destroy(o);
        rt.runFrames(1);
    }
}

TEST_F(AmbienceTest, CheerWithoutSpritesDoesNotSpinTheFrame) {
    support::LogCapture log;
    GameObject& o = GameObject::create("EmptyCheer");
    auto& sprite = o.addComponent<SpriteRenderer>();
    auto& cheer = o.addComponent<AudienceCheer>();
    rt.advance(1); // an endless loop without a wait would never return
    // Proves that the component did start, so the missing sprite is not merely a sign that it
    // never ran.
    EXPECT_TRUE(cheer.started());
    EXPECT_EQ(sprite.sprite, nullptr);
    EXPECT_EQ(log.count(LogLevel::Warning, "EmptyCheer"), 1);
}

TEST_F(AmbienceTest, AmbientGroupSwitchesEverySourceAndSkipsGoneOnes) {
    auto& group = GameObject::create("Ambience").addComponent<EnvAudios>();
    std::vector<AudioSource*> sources;
    for (int i = 0; i < 3; ++i) {
        sources.push_back(&GameObject::create("Source" + std::to_string(i)).addComponent<AudioSource>());
        group.allAudios.emplace_back(sources.back());
    }
    // The empty reference stays in the list through both calls, so each of them has to pass over
    // it without dereferencing it.
    group.allAudios.emplace_back(); // a source the scene lost
    rt.runFrames(1);
    // Operations are looked up by string, so the spelling here must match the registered name
    // exactly. The assert stops the test if the name is not found, before the loop could blame the
    // sources.
    ASSERT_TRUE(group.callOperation("DisablaAudios"));
    for (auto* s : sources) EXPECT_FALSE(s->enabled());
    ASSERT_TRUE(group.callOperation("EnablaAudios"));
    for (auto* s : sources) EXPECT_TRUE(s->enabled());
}

TEST_F(AmbienceTest, FrameRateRequestAsksForSixHundred) {
    // The reset in SetUp leaves 0, so the 600 read later can only come from the component.
    EXPECT_EQ(QualitySettings::targetFrameRate(), 0);
    GameObject::create("Rate").addComponent<framerate>();
    rt.runFrames(1);
    EXPECT_EQ(QualitySettings::targetFrameRate(), 600);
    EXPECT_DOUBLE_EQ(QualitySettings::targetFrameSeconds(), 1.0 / 600);
}

TEST_F(AmbienceTest, FpsTextReadsQualityAndRateWithTwoDecimals) {
    EXPECT_EQ(FPSCSHARP::format(2, 59.5f), "Q2FPS = 59.50");
    EXPECT_EQ(FPSCSHARP::format(0, 144.0f), "Q0FPS = 144.00");
    QualitySettings::setQualityLevel(2);
    rt.setFrameDelta(1.0f / 64);
    GameObject& o = GameObject::create("Fps");
    auto& text = o.addComponent<Text>();
    auto& fps = o.addComponent<FPSCSHARP>();
    rt.runFrames(1);
    EXPECT_EQ(text.text, "Q2FPS = 64.00") << "written on the first frame";
    // Clearing the text makes the next write visible, since the refreshed string would be the same
    // as the first.
    text.text.clear();
    // 31 frames of 1/64 s stay just short of the half second, and the 32nd reaches exactly 0.5 s
    // and triggers the refresh.
    rt.runFrames(31); // 0.484 s
    EXPECT_EQ(text.text, "");
    rt.runFrames(1);
    EXPECT_EQ(text.text, "Q2FPS = 64.00");
    // The countdown has been set back to its full half second by the refresh.
    EXPECT_FLOAT_EQ(fps.timeleft, 0.5f);
}

TEST_F(AmbienceTest, FpsTextUnderTheDeepPauseShowsTheRealRateAfterHalfAScaledSecond) {
    struct Case {
        float scale;
        // At scale 0.0001 a frame adds 0.00001 s of scaled time, so the refresh is due after about
        // 50000 frames. At scale 1 it is due after 5. The two counts bracket that by a margin,
        // which leaves room for float error piling up over so many tiny steps.
        int framesBefore, framesAfter; // frames of 0.1 s real time before and after the refresh
    } cases[] = {{0.0001f, 45000, 55000}, {1.0f, 4, 6}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.scale);
        rt.setFrameDelta(0.1f);
        Time::setTimeScale(c.scale);
        GameObject& o = GameObject::create("Fps");
        auto& text = o.addComponent<Text>();
        o.addComponent<FPSCSHARP>();
        rt.runFrames(1);
        // The level is 1 because that is what the quality reset leaves, and 10 is one over the
        // real frame time of 0.1 s.
        EXPECT_EQ(text.text, "Q1FPS = 10.00");
        text.text.clear();
        rt.runFrames(c.framesBefore);
        EXPECT_EQ(text.text, "") << "refreshed before half a second of scaled time";
        rt.runFrames(c.framesAfter - c.framesBefore);
        EXPECT_EQ(text.text, "Q1FPS = 10.00") << "the real rate, not the scaled one";
        rt.destroy(o);
        rt.runFrames(1);
    }
}

TEST_F(AmbienceTest, FpsTextWithTheClockStoppedShowsARateNotNan) {
    rt.setFrameDelta(0.05f);
    Time::setTimeScale(0);
    GameObject& o = GameObject::create("Fps");
    auto& text = o.addComponent<Text>();
    auto& fps = o.addComponent<FPSCSHARP>();
    rt.runFrames(10);
    EXPECT_EQ(text.text, "Q1FPS = 20.00");
    EXPECT_FALSE(std::isnan(fps.accum));
    // With no scaled time passing, the countdown never ends, so the text keeps its first value
    // while each later frame adds its rate of 1 / 0.05 = 20, making 180.
    EXPECT_FLOAT_EQ(fps.accum, 9 * 20.0f) << "nine frames counted since the first write";
}

TEST_F(AmbienceTest, SpinnerTurnsAboutTheVerticalAndKeepsItsTilt) {
    GameObject& sign = GameObject::create("Sign");
    sign.transform().setRotation(Quaternion::euler(20, 30, 10));
    sign.addComponent<Rotate>();
    rt.runFrames(1); // starts, then turns by one frame
    // The first frame already turns the sign, so 1 + 127 frames make exactly one second, which at
    // 100 degrees a second takes the y angle from 30 to 130.
    rt.runFrames(127);
    const Quaternion want = Quaternion::euler(20, 130, 10);
    const Quaternion got = sign.transform().rotation();
    // Comparing where the axes end up avoids comparing quaternion components, since q and -q stand
    // for the same rotation.
    for (Vector3 axis : {Vector3::forward(), Vector3::up(), Vector3::right()}) {
        Vector3 a = got * axis, b = want * axis;
        EXPECT_NEAR((a - b).magnitude(), 0, 1e-3f);
    }
    EXPECT_NEAR(sign.getComponent<Rotate>()->angle.y, 130, 1e-3f);
}

TEST_F(AmbienceTest, SpinnerAngleGrowsWithoutWrapping) {
    GameObject& sign = GameObject::create("Sign");
    auto& spin = sign.addComponent<Rotate>();
    rt.advance(5);
    // Five seconds at 100 degrees give 500, not 140, so code reading the angle must not expect it
    // to stay below 360.
    EXPECT_NEAR(spin.angle.y, 500, 1e-2f);
}

TEST_F(AmbienceTest, TextureScrollFollowsTheScaledClockBackwards) {
    GameObject& banner = GameObject::create("Banner");
    auto& r = banner.addComponent<MeshRenderer>();
    auto& scroll = banner.addComponent<UvScroll>();
    scroll.scrollSpeed_v = 0.25f;
    runUntil(2);
    // The offset is worked out from the clock itself, so the test reads the same clock instead of
    // assuming exactly 2. At t = 2 the offsets are -1 and -0.5, where the horizontal 0.5 is the
    // component's default speed.
    const float t = static_cast<float>(Time::time());
    EXPECT_FLOAT_EQ(r.textureOffsetX, -t * 0.5f);
    EXPECT_FLOAT_EQ(r.textureOffsetY, -t * 0.25f);
}

TEST_F(AmbienceTest, BillboardKeepsLookingForTheCameraAndThenFacesIt) {
    GameObject& board = GameObject::create("Board");
    board.transform().setPosition({0, 0, 0});
    auto& look = board.addComponent<LookTowards>();
    // Thirty frames without a camera must leave both the reference empty and the board unturned,
    // and the search must still be going on afterwards.
    rt.runFrames(30);
    EXPECT_FALSE(look.player);
    EXPECT_NEAR((board.transform().rotation() * Vector3::forward() - Vector3::forward()).magnitude(), 0, 1e-5f);

    GameObject& cam = GameObject::create("Camera");
    cam.setTag(Tags::MainCamera);
    cam.transform().setPosition({10, 0, 0});
    rt.runFrames(1);
    EXPECT_EQ(look.player.get(), &cam) << "found again";
    EXPECT_NEAR((board.transform().rotation() * Vector3::forward() - Vector3::forward()).magnitude(), 0, 1e-5f)
        << "the turn waits for the next frame";
    // The camera stands at +x, so the board's forward axis has to end up on the right vector.
    rt.runFrames(1);
    EXPECT_NEAR((board.transform().rotation() * Vector3::forward() - Vector3::right()).magnitude(), 0, 1e-4f);

    cam.transform().setPosition({0, 0, -10});
    // One frame is enough this time, because the camera is already held and no search comes first.
    rt.runFrames(1);
    EXPECT_NEAR((board.transform().rotation() * Vector3::forward() - Vector3::back()).magnitude(), 0, 1e-4f);
    rt.destroy(cam);
    rt.runFrames(3);
    // The reference turns empty once its object is destroyed, and three more frames find no other
    // camera to take its place.
    EXPECT_FALSE(look.player);
}

} // namespace

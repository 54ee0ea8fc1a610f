// Animation: keys sampled at, between and beyond them; loops and clamps; cross-fades; the
// animator's clocks; events once per pass whatever the step; and clips read from data.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>

#include "content/AnimationData.h"
#include "content/JsonReader.h"
#include "engine/anim/Animator.h"
#include "engine/core/Engine.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "support/LogCapture.h"
#include "support/TempDir.h"
#include "support/OperationRecorder.h"

using namespace engine;

namespace {

// Receives the clip events. Its record of calls holds the name alone, or the name and the argument
// with a space between, as in "Show start".
struct Banner : support::OperationRecorder {
    DERBY_COMPONENT(Banner)
public:
    Banner() : OperationRecorder({"Show", "Arm"}) {}
};

// A panel with a glow image and a label; the animator sits on the panel.
struct AnimScene : ::testing::Test {
    // Members are built from top to bottom, so the runtime exists before the objects, and the
    // panel before the children that hang from its transform.
    Runtime rt;
    GameObject& panel = GameObject::create("panel");
    GameObject& glow = GameObject::create("Glow", &panel.transform());
    GameObject& label = GameObject::create("Label", &panel.transform());
    Image& image = glow.addComponent<Image>();
    Text& text = label.addComponent<Text>();
    Animator& anim = panel.addComponent<Animator>();
    Banner& banner = panel.addComponent<Banner>();

    // Slides x from 0 to 10 over 1 s.
    static std::shared_ptr<AnimationClip> slide(bool loop = false, const std::string& path = "Glow") {
        auto c = std::make_shared<AnimationClip>("slide", 1.0f, loop);
        // With a length of 1 s, x is ten times the clip's time, so the tests can read the clock
        // from the position: 0.25 s gives 2.5.
        c->track(path, AnimatedProperty::Position).key(0, {0, 0, 0, 0}).key(1, {10, 0, 0, 0});
        return c;
    }
    float x() const { return glow.transform().localPosition().x; }
};

TEST(AnimationTrackTest, SamplesAtBetweenAndBeyondItsKeys) {
    AnimationTrack t("", AnimatedProperty::FillAmount);
    // A key's curve governs the stretch from that key to the next. The step at 1.5 therefore holds
    // 0.6 up to 2.5, and the ease at 2.5 shapes the way down to 3.5: a quarter along, 3·0.25² -
    // 2·0.25³ = 0.15625 of the fall is done.
    t.key(0.5f, 0.2f).key(1.5f, 0.6f, KeyCurve::Step).key(2.5f, 1.0f, KeyCurve::Ease).key(3.5f, 0.0f);
    struct Case {
        float time, value;
    } cases[] = {
        {-1, 0.2f},   {0, 0.2f},   {0.5f, 0.2f}, // before and at the first key: the first key's
        {1.0f, 0.4f}, {1.49f, 0.596f},            // linear between keys
        {1.5f, 0.6f}, {2.49f, 0.6f},              // a step key holds until the next
        {2.5f, 1.0f}, {2.75f, 1.0f - 0.15625f}, {3.0f, 0.5f}, // ease: slow at the ends, half at the middle
        {3.5f, 0.0f}, {9, 0.0f},                  // at and after the last key: the last key's
    };
    for (const Case& c : cases) EXPECT_NEAR(t.sample(c.time)[0], c.value, 1e-4f) << "at " << c.time;

    AnimationTrack jump("", AnimatedProperty::FillAmount);
    // Keys may share a time. Just before it the first key's value holds, and from that time on the
    // later key's.
    jump.key(1, 0.0f).key(1, 1.0f);
    EXPECT_FLOAT_EQ(jump.sample(0.999f)[0], 0.0f);
    EXPECT_FLOAT_EQ(jump.sample(1)[0], 1.0f) << "two keys at one time jump there";

    AnimationTrack active("", AnimatedProperty::Active);
    // The key asks for the default, linear curve, but a property that is only on or off cannot
    // take 0.99, so the earlier key holds until the next one is reached.
    active.key(0, 0.0f).key(1, 1.0f);
    EXPECT_EQ(active.sample(0.99f)[0], 0.0f) << "active is never blended";
    EXPECT_EQ(active.sample(1)[0], 1.0f);
}

TEST(AnimationTrackTest, RotationKeysSlerpAndEulerKeysSpinPastAHalfTurn) {
    AnimationTrack rot("", AnimatedProperty::Rotation);
    Quaternion a = Quaternion::euler(0, 0, 0), b = Quaternion::euler(0, 90, 0);
    rot.key(0, {a.x, a.y, a.z, a.w}).key(1, {b.x, b.y, b.z, b.w});
    auto v = rot.sample(0.5f);
    // Compared by the angle between the rotations and not by components, since a quaternion and
    // its negative are the same rotation.
    EXPECT_NEAR(Quaternion::angle({v[0], v[1], v[2], v[3]}, Quaternion::euler(0, 45, 0)), 0, 0.1f);

    AnimationTrack spin("", AnimatedProperty::EulerAngles);
    // As quaternions, 0 and 720 degrees are the same rotation and nothing would turn. Blending the
    // angles as plain numbers keeps both turns: a quarter of the way is 180.
    spin.key(0, {0, 0, 0, 0}).key(1, {0, 720, 0, 0});
    EXPECT_FLOAT_EQ(spin.sample(0.25f)[1], 180);
}

TEST_F(AnimScene, LoopWrapsAndClampHoldsTheLastFrame) {
    anim.addState("once", slide(false));
    auto looped = slide(true);
    anim.addState("loop", looped);
    anim.play("once");
    anim.step(0.25f);
    EXPECT_NEAR(x(), 2.5f, 1e-4f);
    // The clock would stand at 1.25 s, past the end of the 1 s clip, so both the pose and the
    // normalized time stop at 1.
    anim.step(1.0f);
    EXPECT_NEAR(x(), 10, 1e-4f) << "a clip that does not loop holds its last frame";
    EXPECT_FLOAT_EQ(anim.normalizedTime(), 1);

    anim.play("loop");
    anim.step(0.999f);
    EXPECT_NEAR(x(), 9.99f, 1e-3f);
    // Now at 1.001 s, which is 0.001 s into the second pass: x is 0.01. The next step leads to
    // 2.501 s, so the pose is that of 0.501 s while the normalized time keeps the whole passes.
    anim.step(0.002f);
    EXPECT_NEAR(x(), 0.01f, 1e-3f) << "just past the end wraps to the start";
    anim.step(1.5f);
    EXPECT_NEAR(anim.normalizedTime(), 2.501f, 1e-4f) << "a loop counts its passes";
    EXPECT_NEAR(x(), 5.01f, 1e-3f);
}

TEST_F(AnimScene, CanvasPropertiesAndActiveFollowTheClip) {
    auto c = std::make_shared<AnimationClip>("show", 1.0f);
    c->track("Glow", AnimatedProperty::FillAmount).key(0, 0.0f).key(1, 1.0f);
    c->track("Glow", AnimatedProperty::Color).key(0, {1, 0, 0, 0}).key(1, {1, 0, 0, 1});
    // The same property drives the colour of an Image on one object and of a Text on another; the
    // animator has to find which of them is there.
    c->track("Label", AnimatedProperty::Color).key(0, {0, 0, 1, 1});
    c->track("Label", AnimatedProperty::Active).key(0, 0.0f).key(0.5f, 1.0f);
    c->track("Glow", AnimatedProperty::Scale).key(0, {1, 1, 1, 0}).key(1, {2, 2, 2, 0});
    anim.addState("show", c);
    anim.play("show");
    // Stops just short of the label's key at 0.5. The label is still inactive here, yet its text
    // already has the clip's colour: tracks are applied to inactive objects too.
    anim.step(0.49f);
    EXPECT_FALSE(label.activeSelf());
    EXPECT_NEAR(image.fillAmount, 0.49f, 1e-5f);
    EXPECT_NEAR(image.color.a, 0.49f, 1e-5f);
    EXPECT_EQ(text.color, Color(0, 0, 1, 1));
    EXPECT_NEAR(glow.transform().localScale().y, 1.49f, 1e-5f);
    anim.step(0.01f);
    EXPECT_TRUE(label.activeSelf()) << "on at its key, not before";
}

TEST_F(AnimScene, CrossFadeBlendsHalfwayAndEndsOnTheNewState) {
    auto left = std::make_shared<AnimationClip>("left", 10.0f);
    left->track("Glow", AnimatedProperty::Position).key(0, {-10, 0, 0, 0});
    left->track("Label", AnimatedProperty::FillAmount); // no keys: samples nothing harmful
    auto right = std::make_shared<AnimationClip>("right", 10.0f);
    right->track("Glow", AnimatedProperty::Position).key(0, {10, 0, 0, 0});
    right->track("Glow", AnimatedProperty::FillAmount).key(0, 0.0f);
    anim.addState("left", left);
    anim.addState("right", right);
    anim.play("left");
    anim.step(0.1f);
    ASSERT_FLOAT_EQ(x(), -10);
    // Set by hand because the left clip does not animate it. The fade to 0 has to start from this
    // value, which makes 0.5 at the halfway point.
    image.fillAmount = 1;

    ASSERT_TRUE(anim.crossFade("right", 1.0f));
    anim.step(0.5f);
    EXPECT_TRUE(anim.inTransition());
    // The target counts as the current state from the start of the fade, not from its end.
    EXPECT_EQ(anim.currentStateName(), "right");
    EXPECT_NEAR(x(), 0, 1e-4f) << "halfway between the two poses";
    EXPECT_NEAR(image.fillAmount, 0.5f, 1e-4f) << "a property only the new state has fades from its value at the start";
    anim.step(0.49f);
    EXPECT_TRUE(anim.inTransition());
    // Brings the fade to its full 1 s. From here on the new state's values apply unmixed: x is 10
    // and the fill is 0.
    anim.step(0.01f);
    EXPECT_FALSE(anim.inTransition());
    EXPECT_NEAR(x(), 10, 1e-4f);
    EXPECT_FLOAT_EQ(image.fillAmount, 0);

    // A fade over a fade starts from the pose of the moment.
    anim.crossFade("left", 1.0f);
    anim.step(0.5f);
    // Halfway from 10 to -10 the object stands at 0, and this fade starts there, so its own
    // halfway point is 5. Starting from the left clip's pose of -10 it would be 0.
    anim.crossFade("right", 1.0f);
    anim.step(0.5f);
    EXPECT_NEAR(x(), 5, 1e-4f);
}

TEST_F(AnimScene, UnscaledAnimatorsMoveAtTimeScaleZeroAndDisabledOnesDoNot) {
    anim.addState("slide", slide(true));
    anim.play("slide");
    Time::setTimeScale(0);
    rt.frame(0.25f);
    EXPECT_FLOAT_EQ(x(), 0) << "scaled time stands still at time scale 0";
    anim.updateMode = AnimatorUpdateMode::UnscaledTime;
    rt.frame(0.25f);
    EXPECT_NEAR(x(), 2.5f, 1e-4f);
    // The time scale is set through a static call and is not the animator's, so it goes back to 1
    // before the rest of the test.
    Time::setTimeScale(1);

    anim.setEnabled(false);
    rt.frame(0.25f);
    EXPECT_NEAR(x(), 2.5f, 1e-4f) << "a disabled animator holds its pose";
    anim.setEnabled(true);
    rt.frame(0.25f);
    EXPECT_NEAR(x(), 5.0f, 1e-4f) << "and goes on where it stopped";
    // The same state seen through the fields read by name. Two of the four frames moved the clock,
    // so it stands at 0.5 of the 1 s clip.
    Value state, t;
    ASSERT_TRUE(anim.readField("state", state));
    ASSERT_TRUE(anim.readField("normalizedTime", t));
    EXPECT_EQ(state.asString(), "slide");
    EXPECT_NEAR(t.asFloat(), 0.5f, 1e-4f);
}

TEST_F(AnimScene, DefaultStateStartsWhenTheAnimatorIsFirstEnabled) {
    anim.setEnabled(false);
    anim.addState("slide", slide());
    anim.defaultState = "slide";
    // Time that passes while the animator is disabled does not count. Once enabled the state
    // starts at 0, so the next 0.25 s give x 2.5 and not 7.5.
    rt.frame(0.5f);
    EXPECT_EQ(anim.currentStateName(), "");
    anim.setEnabled(true);
    rt.frame(0.25f);
    EXPECT_EQ(anim.currentStateName(), "slide");
    EXPECT_NEAR(x(), 2.5f, 1e-4f);
}

// Events at the start, the middle and the end of a 1 s clip, for steps of many sizes.
TEST_F(AnimScene, EventsFireOncePerPassWhateverTheStep) {
    struct Case {
        float step;
        bool loop;
        float seconds;
        // For a loop this is the number of starts and middles; the end comes once less. In 2.5 s a
        // loop starts at 0, 1 and 2, reaches its middle at 0.5, 1.5 and 2.5, and ends at 1 and 2.
        // A value of -1 marks the run that stops at 0.9 s.
        int expected; // each of the three events
    } cases[] = {
        {1.0f / 60, false, 3.0f, 1}, {0.5f, false, 3.0f, 1}, {2.5f, false, 2.5f, 1}, {0.3f, false, 0.9f, -1},
        {1.0f / 60, true, 2.5f, 3},  {0.5f, true, 2.5f, 3},  {2.5f, true, 2.5f, 3},
    };
    for (const Case& c : cases) {
        auto clip = std::make_shared<AnimationClip>("c", 1.0f, c.loop);
        clip->event(0, "Show", "start").event(0.5f, "Show", "middle").event(1, "Arm");
        // Each case has its own object and recorder, so its counts begin at zero.
        Animator& a = GameObject::create("x").addComponent<Animator>();
        Banner& b = a.gameObject().addComponent<Banner>();
        a.updateMode = AnimatorUpdateMode::UnscaledTime;
        a.addState("s", clip);
        a.play("s");
        // Rounded, not cut off: 2.5 divided by a float sixtieth may come out slightly under 150,
        // and a plain cast would then lose a frame.
        int frames = static_cast<int>(std::lround(c.seconds / c.step));
        for (int i = 0; i < frames; ++i) rt.frame(c.step);
        std::string what = "step " + std::to_string(c.step) + (c.loop ? " looped" : " clamped");
        if (c.expected < 0) { // 0.9 s: start and middle, not yet the end
            EXPECT_EQ(b.count("Show start"), 1) << what;
            EXPECT_EQ(b.count("Show middle"), 1) << what;
            EXPECT_EQ(b.count("Arm"), 0) << what;
            continue;
        }
        // A loop's pass three has begun at 2.5 s, and its middle is reached.
        EXPECT_EQ(b.count("Show start"), c.expected) << what;
        EXPECT_EQ(b.count("Show middle"), c.expected) << what;
        EXPECT_EQ(b.count("Arm"), c.loop ? c.expected - 1 : 1) << what;
        // Checked for every step size, because one step of 2.5 s has to fire the events of several
        // passes in the order of their times, not grouped by event.
        if (c.loop) {
            ASSERT_GE(b.calls.size(), 3u);
            EXPECT_EQ(b.calls[0], "Show start");
            EXPECT_EQ(b.calls[1], "Show middle");
            EXPECT_EQ(b.calls[2], "Arm") << "the end of a pass before the start of the next";
        }
    }
}

TEST_F(AnimScene, AStallOnAShortLoopFiresOnlyTheLastHundredPasses) {
    // 0.0625 is 1/16 and exact in binary, so 20 s is 320 passes without rounding. Firing all 320
    // in one step would flood the receiver; the limit is 100, and the next ordinary step must fire
    // once, with none of the skipped ones made up for.
    auto clip = std::make_shared<AnimationClip>("tick", 0.0625f, true);
    clip->event(0, "Show");
    anim.addState("s", clip);
    anim.play("s");
    anim.step(20); // 320 passes
    EXPECT_EQ(banner.count("Show"), 100);
    anim.step(0.0625f);
    EXPECT_EQ(banner.count("Show"), 101) << "and one a pass after it";
}

TEST_F(AnimScene, EventsOnTheBoundaryFireInTheFrameThatReachesIt) {
    auto clip = std::make_shared<AnimationClip>("c", 1.0f);
    clip->event(0.5f, "Show");
    anim.updateMode = AnimatorUpdateMode::UnscaledTime;
    anim.addState("s", clip);
    anim.play("s");
    rt.frame(0.25f);
    // All three steps are multiples of 1/128: 32, 31 and 1 of them make exactly 0.5. Decimal steps
    // could miss the event's time by a rounding error and fire a frame early or late.
    rt.frame(0.2421875f); // steps that add up exactly
    EXPECT_EQ(banner.count("Show"), 0);
    rt.frame(0.0078125f);
    EXPECT_EQ(banner.count("Show"), 1);
    rt.frame(0.01f);
    // This frame starts exactly on the event's time, which belonged to the frame before, so it
    // must not fire again.
    EXPECT_EQ(banner.count("Show"), 1);
}

TEST_F(AnimScene, RestartInTheSameFrameFiresNoEventTwice) {
    auto clip = std::make_shared<AnimationClip>("c", 1.0f);
    clip->event(0, "Show");
    anim.addState("s", clip);
    anim.addState("t", clip);
    // The handler restarts the clip from its own start event, every time.
    banner.onCall = [&](const std::string&, const Args&) { anim.play("s"); };
    anim.play("s");
    rt.frame(1.0f / 60);
    EXPECT_EQ(banner.count("Show"), 1);
    rt.frame(1.0f / 60);
    EXPECT_EQ(banner.count("Show"), 1) << "restarted in the frame its start event fired";
    banner.onCall = nullptr;

    // Played again in a later frame, it is a new pass.
    rt.frame(1.0f / 60);
    // The state and the clip are the same as before, but the start event fired in an earlier
    // frame, so this play counts as a fresh pass and the count goes to 2.
    anim.play("s");
    rt.frame(1.0f / 60);
    EXPECT_EQ(banner.count("Show"), 2);
}

TEST_F(AnimScene, UnknownStateIsRefusedAndThePlayingOneGoesOn) {
    support::LogCapture log;
    anim.addState("slide", slide());
    anim.play("slide");
    anim.step(0.25f);
    // Names are matched with regard to case, so "Slide" is not "slide". The refused call returns
    // false and logs a warning.
    EXPECT_FALSE(anim.play("Slide"));
    EXPECT_FALSE(anim.crossFade("nothing", 0.5f));
    EXPECT_EQ(log.count(LogLevel::Warning, "no state 'Slide'"), 1);
    EXPECT_EQ(log.count(LogLevel::Warning, "no state 'nothing'"), 1);
    EXPECT_EQ(anim.currentStateName(), "slide");
    // Two steps of 0.25 s give x 5, so the refused calls neither stopped nor restarted the clip.
    anim.step(0.25f);
    EXPECT_NEAR(x(), 5, 1e-4f);
    EXPECT_FALSE(anim.addState("slide", slide())) << "a second state of a name";
    // A missing clip and a negative last argument are refused by the return value, like the
    // repeated name above.
    EXPECT_FALSE(anim.addState("none", nullptr));
    EXPECT_FALSE(anim.addState("back", slide(), -1));
}

TEST_F(AnimScene, AMissingPathWarnsOnceAndTheRestAnimates) {
    support::LogCapture log;
    auto clip = slide();
    clip->track("Gone/Away", AnimatedProperty::Scale).key(0, {3, 3, 3, 0});
    anim.addState("s", clip);
    anim.play("s");
    // Ten steps look for the missing object, but one warning is enough; at one a frame the log
    // would be useless. The Glow track goes on and reaches x 5 at 0.5 s.
    for (int i = 0; i < 10; ++i) anim.step(0.05f);
    EXPECT_EQ(log.count(LogLevel::Warning, "'Gone/Away'"), 1);
    EXPECT_NEAR(x(), 5, 1e-4f);

    // An object the clip names that appears later is animated from then on.
    auto& gone = GameObject::create("Gone", &panel.transform());
    auto& away = GameObject::create("Away", &gone.transform());
    anim.step(0.05f);
    EXPECT_FLOAT_EQ(away.transform().localScale().x, 3);
    EXPECT_EQ(log.count(LogLevel::Warning, "'Gone/Away'"), 1);
}

TEST_F(AnimScene, AnEventWithoutAReceiverWarnsOnce) {
    support::LogCapture log;
    auto clip = std::make_shared<AnimationClip>("c", 0.1f, true);
    clip->event(0.05f, "StartTextAndVoice");
    anim.addState("s", clip);
    anim.play("s");
    // Each step is one full pass of the 0.1 s loop, so the event comes up five times and must be
    // reported just once.
    for (int i = 0; i < 5; ++i) anim.step(0.1f);
    EXPECT_EQ(log.count(LogLevel::Warning, "'StartTextAndVoice'"), 1);
}

TEST(AnimationDataTest, ReadsClipsThatPlay) {
    auto clips = AnimationData::parse("anim.json", nlohmann::json::parse(R"({"clips": [{
        "name": "enter", "length": 2, "loop": true,
        "tracks": [
          {"path": "Glow", "property": "position", "keys": [{"time": 0, "value": [0, 0, 0], "curve": "step"},
                                                             {"time": 2, "value": [4, 0, 0]}]},
          {"property": "color", "keys": [{"time": 0, "value": [1, 0.5, 0]}]},
          {"path": "Glow", "property": "active", "keys": [{"time": 1, "value": false}]}
        ],
        "events": [{"time": 1, "call": "Show", "argument": "FIGHT!"}]
    }]})"));
    ASSERT_EQ(clips.size(), 1u);
    const AnimationClip& c = *clips[0];
    EXPECT_EQ(c.name(), "enter");
    EXPECT_TRUE(c.loop());
    ASSERT_EQ(c.tracks().size(), 3u);
    // The step curve keeps the first value until the key at 2 s; a linear one would already give
    // 3.8 here.
    EXPECT_EQ(c.tracks()[0].sample(1.9f)[0], 0) << "a step key";
    // The file gives three numbers for the colour, and the fourth is filled in as fully opaque.
    EXPECT_EQ(c.tracks()[1].sample(0)[3], 1) << "alpha defaults to 1";
    ASSERT_EQ(c.events().size(), 1u);
    EXPECT_EQ(c.events()[0].argument, "FIGHT!");
}

TEST(AnimationDataTest, RefusesBadFilesNamingTheField) {
    // Each file breaks one rule, and field is the place the error has to name. Among the rules: a
    // length above 0, key times inside the clip and in ascending order, a fill amount no higher
    // than 1, a real true or false for active, and one track for each property of a path.
    struct Case {
        const char* json;
        const char* field;
    } cases[] = {
        {R"({})", "clips"},
        {R"({"clips": []})", "clips"},
        {R"({"clips": [{"length": 1}]})", "clips[0].name"},
        {R"({"clips": [{"name": "a", "length": 0}]})", "clips[0].length"},
        {R"({"clips": [{"name": "a", "length": 1}, {"name": "a", "length": 1}]})", "clips[1].name"},
        {R"({"clips": [{"name": "a", "length": 1, "tracks": [{"property": "size", "keys": [{"time": 0, "value": 1}]}]}]})",
         "clips[0].tracks[0].property"},
        {R"({"clips": [{"name": "a", "length": 1, "tracks": [{"property": "scale", "keys": []}]}]})",
         "clips[0].tracks[0].keys"},
        {R"({"clips": [{"name": "a", "length": 1, "tracks": [{"property": "fillAmount", "keys": [{"time": 2, "value": 1}]}]}]})",
         "clips[0].tracks[0].keys[0].time"},
        {R"({"clips": [{"name": "a", "length": 1, "tracks": [{"property": "fillAmount", "keys": [{"time": 0.5, "value": 1}, {"time": 0.2, "value": 1}]}]}]})",
         "clips[0].tracks[0].keys[1].time"},
        {R"({"clips": [{"name": "a", "length": 1, "tracks": [{"property": "fillAmount", "keys": [{"time": 0, "value": 1.5}]}]}]})",
         "clips[0].tracks[0].keys[0].value"},
        {R"({"clips": [{"name": "a", "length": 1, "tracks": [{"property": "color", "keys": [{"time": 0, "value": [1, 1]}]}]}]})",
         "clips[0].tracks[0].keys[0].value"},
        {R"({"clips": [{"name": "a", "length": 1, "tracks": [{"property": "active", "keys": [{"time": 0, "value": 1}]}]}]})",
         "clips[0].tracks[0].keys[0].value"},
        {R"({"clips": [{"name": "a", "length": 1, "tracks": [{"property": "scale", "keys": [{"time": 0, "value": [1, 1, 1], "curve": "bounce"}]}]}]})",
         "clips[0].tracks[0].keys[0].curve"},
        {R"({"clips": [{"name": "a", "length": 1, "tracks": [{"property": "scale", "keys": [{"time": 0, "value": [1, 1, 1]}]}, {"property": "scale", "keys": [{"time": 0, "value": [1, 1, 1]}]}]}]})",
         "clips[0].tracks[1].property"},
        {R"({"clips": [{"name": "a", "length": 1, "events": [{"time": 0.5, "call": ""}]}]})", "clips[0].events[0].call"},
        {R"({"clips": [{"name": "a", "length": 1, "events": [{"time": -1, "call": "Show"}]}]})", "clips[0].events[0].time"},
    };
    for (const Case& c : cases) {
        try {
            // The path is only a label here: the JSON is passed in already parsed, and the name
            // has to turn up in the message.
            AnimationData::parse("data/animations/menu.json", nlohmann::json::parse(c.json));
            // Reached only when parse did not throw. It records the failure without throwing, so
            // the remaining cases still run.
            ADD_FAILURE() << "accepted " << c.json;
        } catch (const JsonReader::Error& e) {
            std::string msg = e.what();
            EXPECT_NE(msg.find("data/animations/menu.json"), std::string::npos) << msg;
            // The quotes make the match exact: an error about "clips[0].name" would not pass for
            // one about "clips".
            EXPECT_NE(msg.find(std::string("\"") + c.field + "\""), std::string::npos) << msg;
        }
    }
    // A file that cannot be read is reported with the same error type as bad content, so a caller
    // needs only one handler.
    EXPECT_THROW(AnimationData::load("/nonexistent/anim.json"), JsonReader::Error);
}

TEST(AnimationDataTest, AFolderGivesClipsByNameAndRefusesANameTwice) {
    support::TempDir dir;
    EXPECT_TRUE(AnimationData::loadFolder(dir.dir() + "/animations").empty()) << "no folder, no clips";
    std::filesystem::create_directories(dir.dir() + "/animations");
    // The temporary stream replaces any earlier content and closes at the end of the statement, so
    // the file is complete before the folder is loaded.
    auto write = [&](const std::string& name, const std::string& text) {
        std::ofstream(dir.dir() + "/animations/" + name) << text;
    };
    write("a.json", R"({"clips": [{"name": "enter", "length": 1}, {"name": "leave", "length": 1}]})");
    write("notes.txt", "not a clip");
    auto lib = AnimationData::loadFolder(dir.dir() + "/animations");
    // Two clips from one file, and the .txt file beside it is passed over instead of being refused
    // as bad JSON.
    ASSERT_EQ(lib.size(), 2u);
    EXPECT_EQ(lib.at("leave")->name(), "leave");

    write("b.json", R"({"clips": [{"name": "pulse", "length": 1}, {"name": "enter", "length": 2}]})");
    try {
        AnimationData::loadFolder(dir.dir() + "/animations");
        ADD_FAILURE() << "a clip name used in two files";
    } catch (const JsonReader::Error& e) {
        std::string msg = e.what();
        // The blame falls on the second clip of b.json, so a.json must have been read first. The
        // expected message depends on the files being taken in name order.
        EXPECT_NE(msg.find("b.json: field \"clips[1].name\""), std::string::npos) << msg;
    }
    write("b.json", "{ not json");
    // Broken syntax must also come out as the reader's error, not as the JSON library's own
    // exception type.
    EXPECT_THROW(AnimationData::loadFolder(dir.dir() + "/animations"), JsonReader::Error);
}

} // namespace

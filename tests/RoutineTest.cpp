// Routines: scaled waits, frames, fixed steps, nesting, and when they stop.
#include <gtest/gtest.h>

#include "engine/core/Engine.h"

using namespace engine;

namespace {

// Checks how routines suspend, resume and stop under a Runtime that the tests step by hand. Each
// test builds its own Runtime before creating an object, adds a Host to it, starts Host's routines
// and moves time with advance or runFrames. The routines report progress through the shared stage
// field or an array lent by the caller, so a test can tell which wait a routine is parked at.
// Several tests end by reading routineCount, which must fall to zero once a routine has finished
// or been stopped.
struct Host : Component {
    DERBY_COMPONENT(Host)
public:
    int stage = 0;
    Routine timed(float s) {
        stage = 1;
        co_await waitSeconds(s);
        stage = 2;
        co_await waitSeconds(s);
        stage = 3;
    }
    Routine frames() {
        for (int i = 0; i < 3; ++i) {
            co_await nextFrame();
            ++stage;
        }
    }
    // Keeps just the pointer across its waits, so the array needs three elements and must still
    // exist at the last resumption.
    Routine fixedSteps(uint64_t* marks) {
        for (int i = 0; i < 3; ++i) {
            co_await nextFixedStep();
            marks[i] = Runtime::get().fixedStepCount();
        }
    }
    Routine inner() {
        co_await waitSeconds(0.5f);
        stage += 10;
    }
    // Each inner must finish before outer goes on, so stage climbs 10, 11, 21, 22.
    Routine outer() {
        co_await inner();
        stage += 1;
        co_await inner();
        stage += 1;
    }
    Routine selfDeactivate() {
        co_await nextFrame();
        gameObject().setActive(false);
        stage = 1; // runs on to the next wait, then stops
        co_await nextFrame();
        stage = 2;
    }
};

TEST(RoutineTest, WaitSecondsBothSidesOfTheBoundary) {
    Runtime rt;
    auto& h = GameObject::create("h").addComponent<Host>();
    h.startRoutine(h.timed(0.3f));
    EXPECT_EQ(h.stage, 1) << "runs at once up to its first wait";
    rt.advance(0.25);
    EXPECT_EQ(h.stage, 1);
    rt.advance(0.1);
    EXPECT_EQ(h.stage, 2);
    // The second wait begins when the first resumes, at 0.35 s at the latest, so it is over by
    // 0.65 s; the total here is 0.7 s.
    rt.advance(0.35);
    EXPECT_EQ(h.stage, 3);
    EXPECT_EQ(rt.routineCount(), 0u) << "finished routines are freed";
}

TEST(RoutineTest, TimeScaleStretchesWaits) {
    struct Case { float scale; double realSeconds; int stage; };
    // Two waits of 0.5 game seconds: 1.1 s at full speed covers both, at half speed it gives 0.55
    // and covers one, and 20 s at 0.0001 gives just 0.002.
    for (Case c : {Case{1, 1.1, 3}, Case{0.5, 1.1, 2}, Case{0.0001f, 20, 1}, Case{0, 20, 1}}) {
        Runtime rt;
        auto& h = GameObject::create("h").addComponent<Host>();
        Time::setTimeScale(c.scale);
        h.startRoutine(h.timed(0.5f));
        rt.advance(c.realSeconds);
        EXPECT_EQ(h.stage, c.stage) << "scale " << c.scale;
    }
}

TEST(RoutineTest, NextFrameAndNextFixedStep) {
    Runtime rt;
    auto& h = GameObject::create("h").addComponent<Host>();
    h.startRoutine(h.frames());
    rt.runFrames(2);
    EXPECT_EQ(h.stage, 2);
    rt.runFrames(5);
    EXPECT_EQ(h.stage, 3);

    uint64_t marks[3] = {};
    // The frames above may already have run fixed steps, so the marks are compared with this
    // count, not with zero.
    uint64_t before = rt.fixedStepCount();
    h.startRoutine(h.fixedSteps(marks));
    rt.advance(0.5);
    EXPECT_EQ(marks[0], before + 1);
    EXPECT_EQ(marks[1], before + 2);
    EXPECT_EQ(marks[2], before + 3);

    Time::setTimeScale(0);
    uint64_t m2[3] = {};
    h.startRoutine(h.fixedSteps(m2));
    rt.advance(1.0);
    EXPECT_EQ(m2[0], 0u) << "no fixed steps while time is stopped";
}

TEST(RoutineTest, NestedRoutinesRunInOrder) {
    Runtime rt;
    auto& h = GameObject::create("h").addComponent<Host>();
    h.startRoutine(h.outer());
    rt.advance(0.55);
    EXPECT_EQ(h.stage, 11);
    // The second inner starts by 0.55 s and ends by 1.05 s, inside the 1.1 s total.
    rt.advance(0.55);
    EXPECT_EQ(h.stage, 22);
}

TEST(RoutineTest, SurvivesDisabledComponentStopsOnDeactivation) {
    Runtime rt;
    GameObject& parent = GameObject::create("p");
    GameObject& o = GameObject::create("o", &parent.transform());
    auto& h = o.addComponent<Host>();
    h.startRoutine(h.timed(0.2f));
    h.setEnabled(false);
    rt.advance(0.25);
    EXPECT_EQ(h.stage, 2) << "a disabled component's routine keeps running";
    parent.setActive(false); // inactive in the hierarchy stops it
    // Switching the parent back on must not revive the routine; if it lived on, the next second
    // would take stage to 3.
    parent.setActive(true);
    rt.advance(1.0);
    EXPECT_EQ(h.stage, 2);
    EXPECT_EQ(rt.routineCount(), 0u);

    parent.setActive(false);
    EXPECT_EQ(h.startRoutine(h.timed(0.1f)), 0u) << "refused on an inactive object";
}

TEST(RoutineTest, StopsWhenItDeactivatesItsOwnObject) {
    Runtime rt;
    auto& h = GameObject::create("h").addComponent<Host>();
    h.startRoutine(h.selfDeactivate());
    rt.runFrames(5);
    EXPECT_EQ(h.stage, 1);
    EXPECT_EQ(rt.routineCount(), 0u);
}

TEST(RoutineTest, StopRoutineAndRemovalFreeTheRoutine) {
    Runtime rt;
    GameObject& o = GameObject::create("h");
    auto& h = o.addComponent<Host>();
    RoutineId id = h.startRoutine(h.timed(0.2f));
    h.stopRoutine(id);
    rt.advance(1.0);
    EXPECT_EQ(h.stage, 1);
    h.startRoutine(h.timed(0.2f));
    rt.destroy(o);
    rt.runFrames(1);
    EXPECT_EQ(rt.routineCount(), 0u);
}

} // namespace

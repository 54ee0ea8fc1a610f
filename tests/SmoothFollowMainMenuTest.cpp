// The menu camera: target cycling by the frame time, eased yaw and height, the place behind
// the target, and what it does with a single, a replaced or a missing target.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/core/Engine.h"
#include "game/menu/SmoothFollowMainMenu.h"
#include "support/GameSceneTest.h"

using namespace engine;

namespace {

class SmoothFollowMainMenuTest : public support::GameSceneTest {
protected:
    void build(int targets) {
        rt.build([&] {
            for (int i = 0; i < targets; ++i) {
                GameObject& t = GameObject::create("Target" + std::to_string(i));
                t.transform().setPosition({static_cast<float>(i) * 30, 1, 0});
                objects.push_back(&t);
            }
            extra = &GameObject::create("Extra");
            extra->transform().setPositionAndRotation({0, 2, 50}, Quaternion::euler(0, 90, 0));
            camera = &GameObject::create("MainCamera");
            follow = &camera->addComponent<SmoothFollowMainMenu>();
            for (GameObject* o : objects) follow->target.emplace_back(*o);
            follow->extraTarget = extra;
        });
    }
    float yaw() const { return camera->transform().eulerAngles().y; }
    Vector3 at() const { return camera->transform().position(); }

    Runtime rt;
    std::vector<GameObject*> objects;
    GameObject *extra = nullptr, *camera = nullptr;
    SmoothFollowMainMenu* follow = nullptr;
};

TEST_F(SmoothFollowMainMenuTest, StepsToTheNextTargetOnceTheSwitchTimeIsReachedAndWraps) {
    build(3);
    rt.setFrameDelta(0.25f);
    struct Step { int frames; int index; };
    // 5 s a target: 19 frames reach 4.75 s, the 20th reaches 5 and moves on; 2 wraps to 0.
    for (Step s : {Step{19, 0}, Step{1, 1}, Step{19, 1}, Step{1, 2}, Step{20, 0}}) {
        rt.runFrames(s.frames);
        EXPECT_EQ(follow->targetIndex, s.index);
    }
    EXPECT_FLOAT_EQ(follow->switchTime, 0);
}

TEST_F(SmoothFollowMainMenuTest, SettlesBehindAndAboveTheTargetLookingAtIt) {
    build(1);
    objects[0]->transform().setRotation(Quaternion::euler(0, 90, 0));
    rt.setFrameDelta(0.1f);
    rt.runFrames(300);
    const Vector3 target = objects[0]->transform().position();
    // Facing +x, so "behind" is 20 m toward -x, 12 m above.
    EXPECT_NEAR(at().x, target.x - 20, 0.01);
    EXPECT_NEAR(at().y, target.y + 12, 0.01);
    EXPECT_NEAR(at().z, target.z, 0.01);
    const Vector3 look = camera->transform().forward();
    const Vector3 toTarget = (target - at()).normalized();
    EXPECT_NEAR(Vector3::dot(look, toTarget), 1, 1e-4);
}

TEST_F(SmoothFollowMainMenuTest, EasesYawAndHeightByTheDampingTimesTheFrameTime) {
    build(1);
    objects[0]->transform().setRotation(Quaternion::euler(0, 90, 0));
    camera->transform().setPosition({0, 1, -20}); // yaw 0, height 1
    rt.setFrameDelta(0.1f);
    rt.runFrames(1);
    // 3 x 0.1 of the way from 0 to 90 degrees; 2 x 0.1 of the way from 1 to 13 m.
    EXPECT_NEAR(yaw(), 27, 0.05);
    EXPECT_NEAR(at().y, 1 + 0.2f * 12, 1e-3);
}

TEST_F(SmoothFollowMainMenuTest, TurnsTheShorterWayRound) {
    build(1);
    objects[0]->transform().setRotation(Quaternion::euler(0, -170, 0));
    rt.setFrameDelta(0.1f);
    camera->transform().setRotation(Quaternion::euler(0, 170, 0));
    rt.runFrames(1);
    // From 170 toward 190 (= -170): a 20 degree turn through 180, 30% of it in this frame.
    const float y = std::fmod(yaw() + 360.0f, 360.0f);
    EXPECT_NEAR(y, 176, 0.05);
}

TEST_F(SmoothFollowMainMenuTest, SingleTargetKeepsBeingFollowedAndSwitchTargetReplacesIt) {
    build(1);
    rt.setFrameDelta(0.25f);
    rt.runFrames(60); // three switch times
    EXPECT_EQ(follow->targetIndex, 0);
    EXPECT_NEAR(at().x, objects[0]->transform().position().x, 0.01);
    follow->switchTarget();
    ASSERT_EQ(follow->target.size(), 1u);
    EXPECT_EQ(follow->target[0].get(), extra);
    rt.setFrameDelta(0.1f);
    rt.runFrames(300);
    // The extra target faces +x from (0, 2, 50).
    EXPECT_NEAR(at().x, -20, 0.01);
    EXPECT_NEAR(at().z, 50, 0.01);
}

TEST_F(SmoothFollowMainMenuTest, SwitchTargetChangesOnlyTheFirstSlot) {
    build(3);
    follow->switchTarget();
    ASSERT_EQ(follow->target.size(), 3u);
    EXPECT_EQ(follow->target[0].get(), extra);
    EXPECT_EQ(follow->target[1].get(), objects[1]);
    EXPECT_EQ(follow->target[2].get(), objects[2]);
}

TEST_F(SmoothFollowMainMenuTest, DoesNothingInAFrameWithoutItsTarget) {
    struct Case { const char* what; int targets; int index; bool removeFirst; };
    for (Case c : {Case{"removed target", 2, 0, true}, Case{"index past the end", 2, 5, false},
                   Case{"negative index", 2, -1, false}, Case{"empty list", 0, 0, false}}) {
        SCOPED_TRACE(c.what);
        objects.clear();
        build(c.targets);
        follow->targetIndex = c.index;
        follow->targetSwitchTime = 1000;
        rt.setFrameDelta(0.1f);
        if (c.removeFirst) {
            destroy(*objects[0]);
            rt.runFrames(1); // gone at the end of the frame
        }
        camera->transform().setPosition({7, 8, 9});
        rt.runFrames(5);
        EXPECT_EQ(at(), (Vector3{7, 8, 9}));
        destroy(*camera);
        rt.runFrames(1);
    }
}

} // namespace

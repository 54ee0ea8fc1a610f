#include "game/cinematics/CutSceneController.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Runtime.h"
#include "engine/core/Time.h"
#include "support/GameSceneTest.h"

using namespace engine;

namespace {

using CutSceneControllerTest = support::GameSceneTest;

// A controller with n cameras, all hidden, run in 0.05 s frames.
struct Cameras {
    Runtime rt;
    std::vector<GameObject*> cams;
    CutSceneController* cut = nullptr;
    explicit Cameras(int n) {
        rt.build([&] {
            cut = &GameObject::create("CutScene").addComponent<CutSceneController>();
            for (int i = 0; i < n; ++i) {
                cams.push_back(&GameObject::create("Cam" + std::to_string(i)));
                cams.back()->setActive(false);
                cut->CutSceneCam.emplace_back(*cams.back());
            }
        });
        rt.setFrameDelta(0.05f);
    }
    void runTo(float t) {
        while (Time::time() < t - 1e-4f) rt.runFrames(1);
    }
    // Which cameras are shown, as a string of 0/1.
    std::string shown() const {
        std::string s;
        for (GameObject* c : cams) s += c->activeSelf() ? '1' : '0';
        return s;
    }
};

// Every 4 s the next camera; after the third a 0.1 s pause and round again. The last camera
// goes when the first of the next cycle comes, so one is shown at a time.
TEST_F(CutSceneControllerTest, CyclesTheCamerasOnTheTimetableOneAtATime) {
    Cameras c(3);
    struct Step {
        float at;
        const char* shown;
        int index;
    } steps[] = {
        {2, "000", 0},  {6, "100", 1},  {10, "010", 2}, {12.05f, "001", 3}, {14, "001", 0},
        {16.3f, "100", 1}, {20.3f, "010", 2}, {24.3f, "001", 0}, {28.5f, "100", 1},
    };
    for (const Step& s : steps) {
        c.runTo(s.at);
        EXPECT_EQ(c.shown(), s.shown) << "at " << s.at;
        EXPECT_EQ(c.cut->currentCutSceneCamIndex, s.index) << "at " << s.at;
    }
}

// The routine addressed three entries whatever the array held.
TEST_F(CutSceneControllerTest, FewerThanThreeCamerasCycleThroughThoseThereAre) {
    struct Case {
        int cameras;
        std::vector<std::pair<float, const char*>> shown;
    } cases[] = {
        {0, {{5, ""}, {20, ""}}},
        {1, {{3, "0"}, {5, "1"}, {9, "1"}, {13, "1"}}},
        {2, {{3, "00"}, {5, "10"}, {9, "01"}, {12, "01"}, {13, "10"}, {17, "01"}}},
    };
    for (const Case& k : cases) {
        Cameras c(k.cameras);
        for (auto [at, want] : k.shown) {
            c.runTo(at);
            EXPECT_EQ(c.shown(), want) << k.cameras << " cameras, at " << at;
        }
    }
}

TEST_F(CutSceneControllerTest, ARemovedCameraIsSkipped) {
    Cameras c(3);
    destroy(*c.cams[1]);
    c.rt.runFrames(1);
    c.cams.erase(c.cams.begin() + 1);
    c.runTo(6);
    EXPECT_EQ(c.shown(), "10");
    c.runTo(10);
    EXPECT_EQ(c.shown(), "01") << "the missing camera loses its turn";
    c.runTo(13);
    EXPECT_EQ(c.shown(), "10") << "round again";
}

// A second cycle begun over a running one ran beside it, both showing and hiding the same
// cameras out of step. Now it starts over alone.
TEST_F(CutSceneControllerTest, ASecondCycleStartsOverInsteadOfRunningBesideTheFirst) {
    Cameras c(3);
    c.runTo(6);
    ASSERT_EQ(c.shown(), "100");
    c.cut->callOperation("ShowMainMenu3D");
    EXPECT_EQ(c.shown(), "000") << "starting over hides what the old cycle showed";
    EXPECT_EQ(c.cut->currentCutSceneCamIndex, 0);
    int most = 0;
    std::string at9;
    while (Time::time() < 40) {
        c.rt.runFrames(1);
        int n = 0;
        for (GameObject* cam : c.cams) n += cam->activeSelf();
        most = std::max(most, n);
        if (at9.empty() && Time::time() >= 9) at9 = c.shown();
    }
    EXPECT_EQ(most, 1) << "one camera at a time";
    EXPECT_EQ(at9, "000") << "the old cycle's next camera (due at 8 s) never comes";
    Cameras d(3);
    d.runTo(6);
    d.cut->ShowMainMenu3D();
    d.runTo(10.1f);
    EXPECT_EQ(d.shown(), "100") << "the new cycle's first camera 4 s after the call";
    d.runTo(14.1f);
    EXPECT_EQ(d.shown(), "010");
}

} // namespace

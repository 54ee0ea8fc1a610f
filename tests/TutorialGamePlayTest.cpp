// The match's driving lesson: a window up freezes the match under the tutorial's rank of
// the clock, a tap (or the control it teaches) releases it, the next window comes after two
// seconds of play; a pause above keeps holding; "DoneTutorial" ends it; the self-hiding text.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "content/SceneCatalog.h"
#include "engine/core/Engine.h"
#include "engine/core/TimeScaleOwner.h"
#include "engine/input/Input.h"
#include "engine/store/Prefs.h"
#include "engine/ui/Button.h"
#include "engine/ui/Text.h"
#include "game/state/TimeRanks.h"
#include "game/tutorial/ClickPointerGamePlay.h"
#include "game/tutorial/TextDisableHandler.h"
#include "game/tutorial/TutorialGamePlay.h"
#include "support/GameSceneTest.h"

using namespace engine;
using W = TutorialGamePlay::WindowType;

namespace {

class TutorialGamePlayTest : public support::GameSceneTest {
protected:
    void SetUp() override {
        GameSceneTest::SetUp();
        Prefs::setInt("DoneTutorial", 0); // a new player
        TimeScaleOwner::clear();
        Input::reset();
        rt.setFrameDelta(0.1f);
        rt.registerScene("Empty", [] {});
    }
    void TearDown() override {
        Input::reset();
        TimeScaleOwner::clear();
        GameSceneTest::TearDown();
    }

    // A lesson in the enumeration's order, its first window due at the first frame.
    TutorialGamePlay& make(W first = W::Race) {
        GameObject& root = GameObject::create("GameplayTutorial");
        TutorialGamePlay& t = root.addComponent<TutorialGamePlay>();
        t.MianObject = &root;
        t.firstWindow = first;
        Ref<GameObject>* fields[] = {&t.RaceWindow, &t.BrakeWindow, &t.LeftWindow, &t.RightWindow};
        const char* actions[] = {"gas", "brake", "steer", "steer"};
        for (int i = 0; i < 4; ++i) {
            GameObject& w = GameObject::create("W" + std::to_string(i), &root.transform());
            w.setActive(false);
            auto& tap = w.addComponent<ClickPointerGamePlay>();
            tap.tutorialGamePlay = &t;
            tap.nextWindow = static_cast<W>(i + 1);
            tap.action = actions[i];
            tap.negative = i == 2;
            *fields[i] = &w;
            taps.push_back(&tap);
        }
        GameObject& done = GameObject::create("DoneText", &root.transform());
        done.addComponent<TextDisableHandler>();
        done.setActive(false);
        t.DoneText = &done;
        return t;
    }
    // Taps the window up now, as a click does.
    void tap(const TutorialGamePlay& t) {
        const int shown = static_cast<int>(t.shown());
        ASSERT_LT(shown, 4) << "no window to tap";
        taps[static_cast<size_t>(shown)]->OnPointerClick();
    }
    void pressKey(const std::string& key) {
        Input::setKeyForTests(key, true);
        rt.runFrames(1);
        Input::setKeyForTests(key, false);
        rt.runFrames(1);
    }

    Runtime rt;
    std::vector<ClickPointerGamePlay*> taps;
};

TEST_F(TutorialGamePlayTest, AWindowFreezesTheMatchAndATapReleasesIt) {
    TutorialGamePlay& t = make();
    rt.runFrames(1);
    EXPECT_EQ(t.shown(), W::Race);
    EXPECT_EQ(Time::timeScale(), 0);
    EXPECT_TRUE(t.frozen());
    const double frozenAt = Time::time();
    rt.runFrames(50); // a window left alone keeps the match stopped
    EXPECT_EQ(Time::time(), frozenAt);
    EXPECT_EQ(t.shown(), W::Race);

    tap(t);
    EXPECT_EQ(t.shown(), W::Done);
    EXPECT_EQ(Time::timeScale(), 1);
    EXPECT_FALSE(t.frozen());
    EXPECT_TRUE(t.waiting());
}

TEST_F(TutorialGamePlayTest, TheNextWindowComesAfterTwoSecondsOfPlay) {
    TutorialGamePlay& t = make();
    rt.runFrames(1);
    tap(t);
    const double tappedAt = Time::time();
    rt.runFrames(19); // 1.9 s of play
    EXPECT_EQ(t.shown(), W::Done);
    EXPECT_EQ(Time::timeScale(), 1);
    rt.runFrames(2);
    EXPECT_EQ(t.shown(), W::Brake);
    EXPECT_EQ(Time::timeScale(), 0);
    EXPECT_NEAR(Time::time() - tappedAt, 2.0, 0.1 + 1e-6);
}

TEST_F(TutorialGamePlayTest, TheChainRunsInOrderAndEndsRunning) {
    TutorialGamePlay& t = make();
    rt.runFrames(1);
    std::vector<W> seen;
    for (int i = 0; i < 6 && t.shown() != W::Done; ++i) {
        seen.push_back(t.shown());
        EXPECT_EQ(Time::timeScale(), 0) << "window " << static_cast<int>(t.shown());
        tap(t);
        rt.runFrames(21);
    }
    EXPECT_EQ(seen, (std::vector<W>{W::Race, W::Brake, W::Left, W::Right}));
    // After the last tap: nothing more, the match runs, the closing text is up for a while.
    rt.runFrames(100);
    EXPECT_EQ(t.shown(), W::Done);
    EXPECT_FALSE(t.waiting());
    EXPECT_EQ(Time::timeScale(), 1);
    EXPECT_FALSE(t.DoneText->activeSelf()); // gone after its 2.5 s
}

TEST_F(TutorialGamePlayTest, ATapDuringAPauseKeepsThePause) {
    TutorialGamePlay& t = make();
    rt.runFrames(1);
    TimeScaleOwner::request(TimeRanks::Pause, 0.0001f); // the pause opened over the hint
    tap(t);
    EXPECT_FALSE(t.frozen());
    EXPECT_TRUE(TimeScaleOwner::holds(TimeRanks::Pause));
    EXPECT_FLOAT_EQ(Time::timeScale(), 0.0001f);
    // The two seconds are of play: none pass under the pause.
    rt.runFrames(50);
    EXPECT_EQ(t.shown(), W::Done);
    TimeScaleOwner::release(TimeRanks::Pause);
    EXPECT_EQ(Time::timeScale(), 1);
    rt.runFrames(21);
    EXPECT_EQ(t.shown(), W::Brake);
    EXPECT_EQ(Time::timeScale(), 0);
}

TEST_F(TutorialGamePlayTest, UnderAPauseTheKeysBelongToThePanel) {
    TutorialGamePlay& t = make();
    rt.runFrames(1);
    TimeScaleOwner::request(TimeRanks::Pause, 0.0001f);
    pressKey("return");
    pressKey("up");
    EXPECT_EQ(t.shown(), W::Race);
    EXPECT_TRUE(t.frozen());
    EXPECT_FLOAT_EQ(Time::timeScale(), 0.0001f);
    TimeScaleOwner::release(TimeRanks::Pause);
    EXPECT_EQ(Time::timeScale(), 0); // back to the hint, still frozen
    pressKey("return");
    EXPECT_EQ(t.shown(), W::Done);
    EXPECT_EQ(Time::timeScale(), 1);
}

TEST_F(TutorialGamePlayTest, TheControlAWindowTeachesTapsIt) {
    struct Case {
        W window;
        const char* key;
        bool taps;
    };
    const Case cases[] = {
        {W::Race, "up", true},     {W::Race, "w", true},     {W::Race, "return", true}, {W::Race, "down", false},
        {W::Brake, "s", true},     {W::Brake, "up", false},  {W::Left, "left", true},   {W::Left, "a", true},
        {W::Left, "right", false}, {W::Right, "d", true},    {W::Right, "left", false}, {W::Right, "keypad enter", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("window ") + std::to_string(static_cast<int>(c.window)) + " key " + c.key);
        rt.loadSceneNow("Empty"); // a fresh scene per case
        TimeScaleOwner::clear();
        taps.clear();
        TutorialGamePlay& t = make(c.window);
        rt.runFrames(1);
        ASSERT_EQ(t.shown(), c.window);
        pressKey(c.key);
        EXPECT_EQ(t.shown() == W::Done, c.taps);
        EXPECT_EQ(Time::timeScale(), c.taps ? 1.0f : 0.0f);
    }
}

TEST_F(TutorialGamePlayTest, DoneTutorialMeansNoLesson) {
    Prefs::setInt("DoneTutorial", 1);
    TutorialGamePlay& t = make();
    rt.runFrames(30);
    EXPECT_FALSE(t.gameObject().activeSelf());
    EXPECT_EQ(t.shown(), W::Done);
    EXPECT_FALSE(t.frozen());
    EXPECT_EQ(Time::timeScale(), 1);
    // Asked by name for a window, the hidden lesson still shows nothing and freezes nothing.
    t.ActiveWindow(W::Race);
    EXPECT_EQ(t.shown(), W::Done);
    EXPECT_EQ(Time::timeScale(), 1);
}

TEST_F(TutorialGamePlayTest, NoWindowToShowMeansNoFreeze) {
    // A freeze with nothing to tap would stop the match for good.
    TutorialGamePlay& t = make(W::Done);
    rt.runFrames(5);
    EXPECT_EQ(Time::timeScale(), 1);
    for (int type : {4, 7, -1}) {
        t.callOperation("ActiveWindow", {Value(type)});
        EXPECT_EQ(Time::timeScale(), 1) << type;
        EXPECT_FALSE(t.frozen()) << type;
    }
    t.LeftWindow = nullptr; // a scene without that window
    t.ActiveWindow(W::Left);
    EXPECT_EQ(Time::timeScale(), 1);
    // Hiding the windows by name while one is up lets the match run too.
    t.ActiveWindow(W::Race);
    ASSERT_EQ(Time::timeScale(), 0);
    t.callOperation("HideWindow", {Value(4)});
    EXPECT_EQ(Time::timeScale(), 1);
}

TEST_F(TutorialGamePlayTest, TwoTapsBringUpOneWindow) {
    TutorialGamePlay& t = make();
    rt.runFrames(1);
    taps[0]->OnPointerClick();
    rt.runFrames(10);
    taps[0]->OnPointerClick(); // a scene's second call while the first still waits
    rt.runFrames(11);
    EXPECT_EQ(t.shown(), W::Done); // the wait started again with the second
    rt.runFrames(10);
    EXPECT_EQ(t.shown(), W::Brake);
    tap(t);
    rt.runFrames(21);
    EXPECT_EQ(t.shown(), W::Left);
}

TEST_F(TutorialGamePlayTest, ALessonGoneMidFreezeLeavesTheClockRunning) {
    TutorialGamePlay& t = make();
    rt.runFrames(1);
    ASSERT_EQ(Time::timeScale(), 0);
    t.gameObject().setActive(false);
    EXPECT_EQ(Time::timeScale(), 1);
    t.gameObject().setActive(true);
    t.ActiveWindow(W::Race);
    ASSERT_EQ(Time::timeScale(), 0);
    rt.loadSceneNow("Empty"); // the scene goes with the window up
    EXPECT_FALSE(TimeScaleOwner::holds(TimeRanks::TutorialFreeze));
    EXPECT_EQ(Time::timeScale(), 1);
}

TEST_F(TutorialGamePlayTest, TheFirstWindowWaitsForTheStartTextToGo) {
    GameObject& start = GameObject::create("StartText");
    start.setActive(false);
    TutorialGamePlay& t = make();
    t.StartText = &start;
    rt.runFrames(5);
    EXPECT_EQ(t.shown(), W::Done); // the start text has not been shown yet (an intro plays)
    start.setActive(true);
    rt.runFrames(5);
    EXPECT_EQ(t.shown(), W::Done);
    EXPECT_EQ(Time::timeScale(), 1);
    start.setActive(false);
    rt.runFrames(1);
    EXPECT_EQ(t.shown(), W::Race);
    EXPECT_EQ(Time::timeScale(), 0);
}

TEST_F(TutorialGamePlayTest, TextDisableHandlerHidesAfterTwoAndAHalfSecondsOfPlay) {
    GameObject& text = GameObject::create("Text");
    text.addComponent<TextDisableHandler>();
    rt.runFrames(24);
    EXPECT_TRUE(text.activeSelf());
    rt.runFrames(2);
    EXPECT_FALSE(text.activeSelf());

    // Shown while the match is frozen: it stays up until 2.5 s of running time.
    text.setActive(true);
    rt.runFrames(10);
    TimeScaleOwner::request(TimeRanks::TutorialFreeze, 0);
    rt.runFrames(100);
    EXPECT_TRUE(text.activeSelf());
    TimeScaleOwner::release(TimeRanks::TutorialFreeze);
    rt.runFrames(14);
    EXPECT_TRUE(text.activeSelf());
    rt.runFrames(2);
    EXPECT_FALSE(text.activeSelf());

    // Shown again before it ran out: the new showing gets its full time.
    text.setActive(true);
    rt.runFrames(20);
    text.setActive(false);
    text.setActive(true);
    rt.runFrames(24);
    EXPECT_TRUE(text.activeSelf());
    rt.runFrames(2);
    EXPECT_FALSE(text.activeSelf());
}

// The match scene as a new player gets it: the accelerate hint once the start text has
// gone, in the player's key names, frozen; none once the tutorial is done.
TEST_F(TutorialGamePlayTest, TheMatchCarriesTheLessonUntilTheTutorialIsDone) {
    SceneCatalog::registerAll(rt);
    for (int done : {0, 1}) {
        SCOPED_TRACE("DoneTutorial " + std::to_string(done));
        Prefs::setInt("DoneTutorial", done);
        TimeScaleOwner::clear();
        rt.loadSceneNow("GamePlayNew");
        rt.runFrames(30); // the match banner is up 3.3 s
        auto* t = rt.findObjectOfType<TutorialGamePlay>();
        if (done == 1) {
            EXPECT_EQ(t, nullptr); // hidden with its root
            rt.runFrames(50);
            EXPECT_EQ(Time::timeScale(), 1);
            continue;
        }
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(t->shown(), W::Done);
        EXPECT_EQ(Time::timeScale(), 1);
        rt.runFrames(10);
        ASSERT_EQ(t->shown(), W::Race);
        EXPECT_EQ(Time::timeScale(), 0);
        GameObject* race = t->RaceWindow.get();
        std::string words;
        for (Text* x : race->getComponentsInChildren<Text>()) words += x->text + "|";
        EXPECT_NE(words.find("Press Up Arrow or W to accelerate"), std::string::npos) << words;
        ASSERT_NE(race->getComponent<Button>(), nullptr);
        race->getComponent<Button>()->press();
        EXPECT_EQ(Time::timeScale(), 1);
        EXPECT_EQ(t->shown(), W::Done);
        rt.runFrames(21);
        EXPECT_EQ(t->shown(), W::Brake);
    }
}

} // namespace

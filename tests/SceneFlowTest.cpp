// Scene flow: start-up state, the moves between scenes, the back stack and the menu handler.
#include <gtest/gtest.h>
#include <algorithm>

#include <stdexcept>
#include <string>
#include <vector>

#include "content/SceneCatalog.h"
#include "engine/core/Engine.h"
#include "engine/store/Prefs.h"
#include "game/state/BackStack.h"
#include "game/state/Constant.h"
#include "game/state/MainMenuHandler.h"
#include "game/state/SceneFlow.h"
#include "support/GameSceneTest.h"
#include "support/LogCapture.h"
#include "support/OperationRecorder.h"

using namespace engine;

namespace {

// Stand-ins for the ads facade and the cross-promotion pieces, found by type name.
struct AdsCallingManager : support::OperationRecorder {
    DERBY_COMPONENT(AdsCallingManager)
public:
    // Set by a test to make the LevelStart report fail, which shows that entering gameplay does
    // not depend on it.
    bool throwOnLevelStart = false;
    AdsCallingManager() : OperationRecorder({"LevelStart", "ShowBigBanner"}) {
        onCall = [this](const std::string& op, const Args&) {
            if (op == "LevelStart" && throwOnLevelStart) throw std::runtime_error("analytics not ready");
        };
    }
};
struct jsonParsing : support::OperationRecorder {
    DERBY_COMPONENT(jsonParsing)
public:
    jsonParsing() : OperationRecorder({"showIcons", "HideIcons"}) {}
};
struct VelmiraManager : Component {
    DERBY_COMPONENT(VelmiraManager)
public:
    int shown = 0;
    void awake() override { expose("showVelmira", [this](const Args&) { ++shown; }); }
};
struct Host : Component {
    DERBY_COMPONENT(Host)
};

class SceneFlowTest : public support::GameSceneTest {
protected:
    void SetUp() override {
        GameSceneTest::SetUp();
        // The stack is static and would otherwise carry panels over from the test before.
        BackStack::Clear();
        SceneCatalog::registerAll(rt);
    }
    // The scenes loaded since the log was last cleared, in order.
    std::vector<std::string> loads() const {
        std::vector<std::string> out;
        // Searching backwards from position 0 is a test for the prefix. The prefix is 14
        // characters long, so substr(14) leaves the scene name.
        for (const support::LogCapture::Line& l : log.lines)
            if (l.text.rfind("Scene loaded: ", 0) == 0) out.push_back(l.text.substr(14));
        return out;
    }
    bool logged(const std::string& text) const {
        return std::any_of(log.lines.begin(), log.lines.end(), [&](const auto& l) { return l.text == text; });
    }
    Runtime rt;
    support::LogCapture log;
};

TEST_F(SceneFlowTest, FirstStartSetsLevelAndReachesMenuAfterATenthOfASecond) {
    struct Case { int saved; int level; int unlock; };
    // A saved level of 0 becomes 1. The expected unlock number equals the last digit of the level
    // in these cases: 23 gives 3 and 10 gives 0.
    for (Case c : {Case{0, 1, 1}, Case{23, 23, 3}, Case{10, 10, 0}}) {
        Prefs::resetForTests();
        Prefs::setInt("Level", c.saved);
        rt.loadSceneNow("Startup");
        EXPECT_EQ(Prefs::getInt("Level"), c.level);
        EXPECT_EQ(Constant::currentLevel, c.level);
        EXPECT_EQ(Constant::NumberOfLeveUnlock, c.unlock);
        // 0.08 s is short of the tenth of a second and 0.13 s is past it, so the two checks
        // bracket the wait.
        rt.advance(0.08);
        EXPECT_EQ(rt.activeScene(), "Startup");
        rt.advance(0.05);
        EXPECT_EQ(rt.activeScene(), "MainMenu");
        EXPECT_NE(rt.find("GameState"), nullptr) << "the start-up object survives";
        // GameState survives scene loads, so every root is destroyed by hand, and the frame after
        // it carries out the removal before the next case.
        for (GameObject* o : rt.rootObjects()) destroy(*o);
        rt.runFrames(1);
    }
}

TEST_F(SceneFlowTest, RestartPassesThroughLoadingNextAndHomeDoNot) {
    rt.loadSceneNow("GamePlayNew");
    Prefs::setInt("selected_level", 7);
    log.lines.clear();
    SceneFlow::OnRestartPressed();
    rt.runFrames(3);
    EXPECT_EQ(loads(), (std::vector<std::string>{"Loading", "GamePlayNew"}));
    // Restart takes the level from "selected_level"; Next stores its argument under
    // "SelectedLevel". The two keys are separate and must not be mixed up.
    EXPECT_EQ(Constant::Selected_Level, 7);

    log.lines.clear();
    SceneFlow::OnNextPressed(4);
    rt.runFrames(3);
    EXPECT_EQ(loads(), (std::vector<std::string>{"GamePlayNew"}));
    EXPECT_EQ(Prefs::getInt("SelectedLevel"), 4);
    EXPECT_TRUE(Constant::Isnext);

    log.lines.clear();
    SceneFlow::OnHomePressed();
    rt.runFrames(3);
    EXPECT_EQ(loads(), (std::vector<std::string>{"MainMenu"}));
    EXPECT_TRUE(Constant::Isnext) << "Home after Next keeps it, so the menu opens at the modes";
}

TEST_F(SceneFlowTest, EnteringFromTheMenuReportsWaitsAndClears) {
    struct Case { int mode; int level; std::string report; };
    // Mode and level are stored from 0 and reported from 1, so mode 0 with level 4 reads "1 5".
    // Mode 2 reports level 1 whatever is stored, here 9.
    for (const Case& c : {Case{0, 4, "LevelStart 1 5"}, Case{1, 0, "LevelStart 2 1"}, Case{2, 9, "LevelStart 3 1"},
                          Case{3, 2, "LevelStart 4 3"},
                          // A damaged save is reported as it is, held at the top, never wrapped round.
                          Case{0, 2147483647, "LevelStart 1 2147483647"}, Case{1, -5, "LevelStart 2 -4"}}) {
        rt.loadSceneNow("MainMenu");
        Prefs::setInt("ModeSelection", c.mode);
        Prefs::setInt("SelectedLevel", c.level);
        auto& ads = GameObject::create("Ads").addComponent<AdsCallingManager>();
        // Kept through the load so that its recorded calls can still be read once gameplay is up.
        keepAcrossScenes(ads.gameObject());
        GameObject& panel = GameObject::create("Panel");
        BackStack::Push(panel);
        Constant::Isnext = true;
        Constant::LevelBaseCoins = 40;
        panel.addComponent<Host>().startRoutine(SceneFlow::WaitForGamePlay());
        // No time has passed yet: the routine makes both calls on its way to the first wait,
        // inside startRoutine.
        EXPECT_EQ(ads.calls, (std::vector<std::string>{c.report, "ShowBigBanner"}));
        // 4.95 s and 5.05 s lie on either side of the five second wait.
        rt.advance(4.95);
        EXPECT_EQ(rt.activeScene(), "MainMenu");
        rt.advance(0.1);
        EXPECT_EQ(rt.activeScene(), "GamePlayNew");
        EXPECT_EQ(BackStack::Count(), 0);
        EXPECT_FALSE(Constant::Isnext);
        EXPECT_EQ(Constant::LevelBaseCoins, 0);
        EXPECT_EQ(ads.calls.back(), "ShowBigBanner") << "loadGameplayScene asks for the banner too";
        // Being kept across scenes, it would live into the next case, where a search by type name
        // could find it instead of the new one.
        destroy(ads.gameObject());
        rt.runFrames(1);
    }
}

TEST_F(SceneFlowTest, AFailingAnalyticsCallIsLoggedAndTheMoveGoesOn) {
    rt.loadSceneNow("MainMenu");
    auto& ads = GameObject::create("Ads").addComponent<AdsCallingManager>();
    ads.throwOnLevelStart = true;
    GameObject::create("h").addComponent<Host>().startRoutine(SceneFlow::WaitForGamePlay());
    // The report throws before the wait begins, so reaching gameplay after 5.1 s shows that the
    // exception was caught inside the routine.
    rt.advance(5.1);
    EXPECT_EQ(rt.activeScene(), "GamePlayNew");
    EXPECT_TRUE(logged("analytics not ready"));
}

TEST_F(SceneFlowTest, OlderLevelButtonsEnterAfterTenSeconds) {
    rt.loadSceneNow("MainMenu");
    auto& host = GameObject::create("h").addComponent<Host>();
    SceneFlow::enterFromLevelButton(host, 12);
    EXPECT_EQ(Prefs::getInt("selected_level"), 12);
    rt.advance(9.9);
    EXPECT_EQ(rt.activeScene(), "MainMenu");
    rt.advance(0.2);
    EXPECT_EQ(rt.activeScene(), "GamePlayNew");
}

TEST_F(SceneFlowTest, LoadingWithNothingNamedGoesHome) {
    // The name is static and may be left over from an earlier test, in which case Loading would go
    // to that scene.
    Constant::CurrentScene.clear();
    rt.loadSceneNow("Loading");
    rt.runFrames(2);
    EXPECT_EQ(rt.activeScene(), "MainMenu");
}

TEST_F(SceneFlowTest, BackStackOutlivesScenesAndForgetsTheirPanels) {
    rt.loadSceneNow("MainMenu");
    rt.runFrames(1);
    BackStack::Clear(); // the menu's own title aside
    GameObject& a = GameObject::create("Title");
    GameObject& b = GameObject::create("Modes");
    BackStack::Push(a);
    BackStack::Push(b);
    EXPECT_EQ(BackStack::Peek(), &b);
    EXPECT_EQ(BackStack::Pop(), &b);
    EXPECT_EQ(BackStack::Count(), 1);
    rt.loadScene("Loading");
    rt.runFrames(1);
    EXPECT_EQ(BackStack::Count(), 1) << "only loadGameplayScene empties it";
    // The entry still counted as one above although its panel is gone, so a null from Pop does not
    // by itself mean the stack was empty.
    EXPECT_EQ(BackStack::Pop(), nullptr) << "a panel of an unloaded scene reads empty";
    EXPECT_EQ(BackStack::Pop(), nullptr);
}

TEST_F(SceneFlowTest, MainMenuHandlerWorksWithAndWithoutTheFeed) {
    {
        GameObject& panel = GameObject::create("Panel");
        panel.addComponent<MainMenuHandler>();
        rt.runFrames(2);
        // Going off and on runs the handler's hooks with no feed or house promotion in the scene,
        // which must pass quietly.
        panel.setActive(false);
        panel.setActive(true);
        panel.getComponent<MainMenuHandler>()->HideIcons(); // nothing there: no crash
    }
    // Both exist before the second panel, so its handler can find them when it first runs.
    auto& feed = GameObject::create("Feed").addComponent<jsonParsing>();
    auto& house = GameObject::create("House").addComponent<VelmiraManager>();
    GameObject& panel = GameObject::create("Panel2");
    panel.addComponent<MainMenuHandler>();
    rt.runFrames(1);
    // One call and not two, though the first panel is still active: its handler does not ask again
    // when a feed turns up later.
    EXPECT_EQ(feed.calls, (std::vector<std::string>{"showIcons"}));
    EXPECT_EQ(house.shown, 1);
    panel.setActive(false);
    panel.setActive(true);
    // Switching the panel off hides the icons and switching it on shows them again, so each
    // activation adds one showIcons and one showVelmira.
    EXPECT_EQ(feed.calls, (std::vector<std::string>{"showIcons", "HideIcons", "showIcons"}));
    EXPECT_EQ(house.shown, 2);
}

} // namespace

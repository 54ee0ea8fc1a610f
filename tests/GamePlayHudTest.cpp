// The match HUD: timer, VS end, Flag results, pause, stock, failure.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "content/HudBuilder.h"
#include "engine/core/Engine.h"
#include "engine/core/TimeScaleOwner.h"
#include "engine/store/Prefs.h"
#include "engine/ui/Button.h"
#include "engine/ui/Text.h"
#include "game/audio/SoundManager.h"
#include "game/match/FlagModeScript.h"
#include "game/match/GamePlayHud.h"
#include "game/match/LevelLoader.h"
#include "game/state/Constant.h"
#include "game/state/TimeRanks.h"
#include "support/GameSceneTest.h"
#include "support/OperationRecorder.h"

using namespace engine;

namespace {

// Stand-ins found by type name.
struct AdsCallingManager : support::OperationRecorder {
    DERBY_COMPONENT(AdsCallingManager)
public:
    // The names given here are the calls the recorder accepts. Tests count them afterwards as one
    // text, the name followed by its arguments, such as "Onpausepressed 1 5".
    AdsCallingManager()
        : OperationRecorder({"showAdds", "ShowBigBanner", "HideBigBanner", "Onpausepressed", "LevelFailAnalytics",
                             "backToHome", "LevelWinAnalytics"}) {}
};
// A level loader holding only Flag records; switched off so it builds nothing.
LevelLoader& flagRecords(const std::vector<FlagResultStore>& records) {
    auto& loader = GameObject::create("Loader").addComponent<LevelLoader>();
    loader.setEnabled(false);
    for (const auto& r : records) {
        FlagNPCStruct rec;
        rec.name = r.playerName;
        rec.flagCount = r.flagCount;
        loader.flagNPCCharacters.push_back(rec);
    }
    return loader;
}

// The fixture keeps plain pointers into the scene of the current Runtime. They are set by build,
// so after freshRuntime they must not be used until build has run again.
class GamePlayHudTest : public support::GameSceneTest {
protected:
    // The canvas, the player, the sound object and the ads facade, for a mode; `extra`
    // adds more inside the same build. Runs the first frame so the HUD has started.
    void build(int mode, const std::function<void()>& extra = {}) {
        // The mode is stored before the scene is built and its first frame runs, because the HUD
        // sets itself up for the mode it finds then. Changing the order would start it in whatever
        // mode was saved before.
        Prefs::setInt("ModeSelection", mode);
        rt->build([&] {
            hud = HudBuilder::build().getComponent<GamePlayHud>();
            player = &GameObject::create("PlayerCar");
            player->setTag("Player");
            GameObject& sound = GameObject::create("SoundManager");
            sounds = &SoundManager::createOn(sound);
            ads = &GameObject::create("Ads").addComponent<AdsCallingManager>();
            // This runs last inside the build, when the player already exists, so a test can put
            // further components on it before the first frame.
            if (extra) extra();
        });
        rt->runFrames(1);
    }
    // The second argument lets the lookup reach inactive objects too. Tests need that to read the
    // state of panels that are still hidden.
    GameObject* at(const std::string& path) { return rt->find(path, true); }
    // A missing object counts as not shown, and an object that is on below a hidden parent does
    // too. The helpers that press and read text instead need the object and its component to
    // exist.
    bool shown(const std::string& path) { return at(path) && at(path)->activeInHierarchy(); }
    bool press(const std::string& path) { return at(path)->getComponent<Button>()->press(); }
    std::string textOf(const std::string& path) { return at(path)->getComponent<Text>()->text; }

    void freshRuntime() {
        // The old runtime is destroyed before the new one is made. Assigning the new one directly
        // would construct it while the old one was still alive.
        rt.reset();
        rt = std::make_unique<Runtime>();
    }

    std::unique_ptr<Runtime> rt = std::make_unique<Runtime>();
    GamePlayHud* hud = nullptr;
    GameObject* player = nullptr;
    SoundManager* sounds = nullptr;
    AdsCallingManager* ads = nullptr;
};

TEST_F(GamePlayHudTest, TimerTextShowsMinutesThenSeconds) {
    struct Case { int left; const char* shown; };
    // 179 seconds are 2 minutes and 59 seconds. At 600 the ten minutes still get a zero in front,
    // giving "010:00", so the text grows to six characters.
    for (Case c : {Case{179, "02:59"}, Case{600, "010:00"}, Case{60, "01:00"}, Case{9, "00:09"}, Case{0, "00:00"}})
        EXPECT_EQ(GamePlayHud::timerText(c.left), c.shown) << c.left;
}

// The steps add up to a little more than each whole second: 1.04 seconds give one tick and 179
// left, 179.04 leave one second, and 180.09 bring the count to zero. Stopping just past a tick
// keeps the checks clear of frame rounding.
TEST_F(GamePlayHudTest, FlagTimerTicksFrom180AndEndsTheMatchAtZero) {
    Prefs::setInt("MatchTime", 180);
    Prefs::setInt("PlayerCount", 1);
    build(2);
    EXPECT_TRUE(shown("Canvas/TimeObject"));
    EXPECT_TRUE(hud->state.gameTimeStart);
    rt->advance(0.99);
    EXPECT_EQ(hud->state.localMatchTime, 180);
    rt->advance(0.05);
    EXPECT_EQ(textOf("Canvas/TimeObject/TimeText"), "02:59");
    rt->advance(178.0);
    EXPECT_TRUE(hud->state.gameTimeStart);
    EXPECT_FALSE(hud->matchEnded);
    rt->advance(1.05);
    EXPECT_EQ(textOf("Canvas/TimeObject/TimeText"), "00:00");
    EXPECT_FALSE(hud->state.gameTimeStart);
    EXPECT_TRUE(hud->matchEnded);
}

TEST_F(GamePlayHudTest, VsEndsOnTheLastOpponentAndPaysBySurvivingTeamMates) {
    struct Case { int mates; int score; };
    // Each case stands for a number of team mates still alive when the last opponent falls. The
    // score is 300 plus 100 for each of them, so two give 500 and none still gives 300.
    for (Case c : {Case{2, 500}, Case{1, 400}, Case{0, 300}}) {
        // Saved values and runtime are both renewed, so no score or count from the previous case
        // reaches the next one.
        Prefs::resetForTests();
        freshRuntime();
        build(3);
        EXPECT_EQ(hud->state.VSModeAICarCount, 2);
        EXPECT_FALSE(hud->state.gameTimeStart);
        EXPECT_FALSE(shown("Canvas/TimeObject"));
        hud->callOperation("set:VSModeAICarCount", {c.mates});
        // One opponent left must not end the match, even over several frames and even in the case
        // with no team mates. Setting the count to zero below then ends it on the next frame.
        hud->callOperation("set:VSModeEnemyCarCount", {1});
        rt->runFrames(5);
        EXPECT_FALSE(hud->state.VSModeAllEnemydead);
        hud->callOperation("set:VSModeEnemyCarCount", {0});
        rt->runFrames(1);
        EXPECT_TRUE(hud->state.VSModeAllEnemydead) << c.mates;
        EXPECT_EQ(hud->state.VSModeScore, c.score) << c.mates;
    }
}

TEST_F(GamePlayHudTest, FlagResultsRankByFlagsWithThePlayerFirstAmongEquals) {
    // The player goes in at the head of the list. Three entries share 3 flags, and they must come
    // out in the order they went in: You, Red, Grey.
    std::vector<FlagResultStore> sorted = {{3, "You"}, {5, "Blue"}, {3, "Red"}, {7, "Green"}, {3, "Grey"}};
    GamePlayHud::sortFlagResults(sorted);
    std::vector<std::string> names;
    for (auto& r : sorted) names.push_back(r.playerName);
    EXPECT_EQ(names, (std::vector<std::string>{"Green", "Blue", "You", "Red", "Grey"}));

    // Through the time-over: more "PlayerCount" than opponent records fills only real rows.
    Prefs::setInt("MatchTime", 180);
    // The count promises more cars than the two records supplied below. The results must hold
    // three entries, the player and those two, and not run past the records.
    Prefs::setInt("PlayerCount", 5);
    build(2, [&] {
        player->addComponent<FlagModeScript>().flagCount = 3;
        flagRecords({{3, "Red"}, {4, "Blue"}});
    });
    // Calling the time-over directly skips the 180 seconds of waiting. With 3 flags the player
    // scores 30, and Blue with 4 flags is placed ahead.
    hud->MatchTimeOver();
    ASSERT_EQ(hud->state.flagResultStore.size(), 3u);
    EXPECT_EQ(hud->state.FlagModeScore, 30);
    const char* rows = "Canvas/CompleteFlagPanel/Results/Row";
    struct Row { int n; const char* name; const char* flags; };
    for (Row r : {Row{1, "Blue", "4"}, Row{2, "You", "3"}, Row{3, "Red", "3"}}) {
        // Adding a std::string to the character pointer builds the path, so row 1 becomes
        // "Canvas/CompleteFlagPanel/Results/Row1".
        const std::string row = rows + std::to_string(r.n);
        EXPECT_TRUE(at(row)->activeSelf()) << row;
        EXPECT_EQ(textOf(row + "/NameText"), r.name);
        EXPECT_EQ(textOf(row + "/FlagCountText"), r.flags);
    }
    // Rows 4 to 6 exist in the panel but have no result to show, so they must stay switched off.
    for (int n = 4; n <= 6; ++n) EXPECT_FALSE(at(rows + std::to_string(n))->activeSelf()) << n;
}

TEST_F(GamePlayHudTest, PauseSlowsTimeAlmostToAStandstillAndResumeRestoresIt) {
    Prefs::setInt("SelectedLevel", 4);
    build(1);
    EXPECT_EQ(hud->targetFrameRate, 600);
    EXPECT_TRUE(press("Canvas/PauseButton"));
    // The pause leaves a tiny scale instead of zero, so game time still creeps forward.
    EXPECT_FLOAT_EQ(Time::timeScale(), 0.0001f);
    EXPECT_TRUE(shown("Canvas/PausePanel"));
    // The saved level 4 is reported as 5 because the call counts levels from one. The mode, 1,
    // goes out as it is stored.
    EXPECT_EQ(ads->count("Onpausepressed 1 5"), 1);
    EXPECT_EQ(ads->count("showAdds"), 1);
    EXPECT_TRUE(press("Canvas/PausePanel/ResumeButton"));
    EXPECT_FLOAT_EQ(Time::timeScale(), 1.0f);
    EXPECT_FALSE(shown("Canvas/PausePanel"));
    EXPECT_EQ(sounds->mSoundCurrentID, 0);
}

// The pause outranks slow motion and the tutorial's freeze: ending either under it leaves the
// game paused, closing the objective dialog does not resume it, Resume ends only the pause.
TEST_F(GamePlayHudTest, NothingButResumeEndsThePause) {
    build(0);
    // Slow motion is requested first, so the pause has to override a scale already in force, and
    // the freeze requested after it must not override the pause in turn.
    TimeScaleOwner::request(TimeRanks::SlowMotion, 0.5f);
    EXPECT_TRUE(press("Canvas/PauseButton"));
    TimeScaleOwner::request(TimeRanks::TutorialFreeze, 0);
    TimeScaleOwner::release(TimeRanks::TutorialFreeze); // a tutorial tap
    TimeScaleOwner::release(TimeRanks::SlowMotion);     // slow motion's end
    hud->callOperation("CloseObjectiveDialog");
    EXPECT_FLOAT_EQ(Time::timeScale(), GamePlayHud::kPausedTimeScale);
    EXPECT_TRUE(shown("Canvas/PausePanel"));
    // The request is remembered while the pause outranks it. Resume drops the pause alone, so the
    // scale becomes 0.5, and it returns to 1 once slow motion is released too.
    TimeScaleOwner::request(TimeRanks::SlowMotion, 0.5f); // a wreck slowing the game under the pause
    EXPECT_TRUE(press("Canvas/PausePanel/ResumeButton"));
    EXPECT_FLOAT_EQ(Time::timeScale(), 0.5f) << "the resume gives the slow motion back";
    TimeScaleOwner::release(TimeRanks::SlowMotion);
    EXPECT_FLOAT_EQ(Time::timeScale(), 1.0f);
}

TEST_F(GamePlayHudTest, RestartKeepsTheRocketAndShieldStock) {
    Prefs::setInt("Rockets", 2);
    Prefs::setInt("Shields", 1);
    build(0);
    EXPECT_TRUE(shown("Canvas/RocketButton"));
    EXPECT_EQ(textOf("Canvas/RocketButton/RocketCountText"), "2");
    // The rocket count goes from 2 to 5 here and to 4 with the shot below. The shield goes from 1
    // to 0 when its effect ends, not when it is raised.
    hud->callOperation("AddRocket", {3});
    EXPECT_TRUE(press("Canvas/RocketButton"));
    EXPECT_TRUE(press("Canvas/ShieldButton"));
    EXPECT_EQ(hud->state.totalShields, 1) << "raising a shield does not use it up";
    hud->callOperation("HideShield2DEffect");
    EXPECT_FALSE(shown("Canvas/ShieldButton"));
    EXPECT_EQ(textOf("Canvas/RocketButton/RocketCountText"), "4");

    press("Canvas/PauseButton");
    // Restart writes the current stock to the saved values before the scene is played again, so
    // the 4 rockets and 0 shields carry over. It must also end the pause, or the new match would
    // begin at the paused time scale.
    EXPECT_TRUE(press("Canvas/PausePanel/RestartButton"));
    EXPECT_EQ(Prefs::getInt("Rockets"), 4);
    EXPECT_EQ(Prefs::getInt("Shields"), 0);
    EXPECT_FLOAT_EQ(Time::timeScale(), 1.0f);
    EXPECT_FALSE(shown("Canvas/PausePanel"));
    EXPECT_EQ(Constant::CurrentScene, Constant::GameplayScreen);
}

TEST_F(GamePlayHudTest, FailureShowsItsPanelTwoSecondsLaterOnceEvenUnderAHiddenCanvas) {
    for (bool hidden : {false, true}) { // a wave change hides the canvas
        // A new runtime is needed because the round before ended by leaving for the home screen
        // with its failure already shown.
        freshRuntime();
        build(1);
        hud->callOperation("ShowFailedDialog");
        EXPECT_FALSE(shown("Canvas/FireButton")) << "driving controls go at once";
        if (hidden) at("Canvas")->setActive(false);
        // The checks stand at 1.95 and 2.05 seconds, on either side of the two-second delay. The
        // panel's own switch is read here, since a hidden canvas would make it look hidden in any
        // case.
        rt->advance(1.95);
        EXPECT_FALSE(at("Canvas/FailPanel")->activeSelf());
        // A second call just before the panel is due must not start the wait again, or the panel
        // would still be missing 0.1 seconds later.
        hud->callOperation("ShowFailedDialog"); // a later hit on the wreck
        rt->advance(0.1);
        // The canvas is switched back on only for the check, as the panel must have been switched
        // on while its parent was hidden.
        at("Canvas")->setActive(true);
        EXPECT_TRUE(shown("Canvas/FailPanel")) << hidden;
        EXPECT_EQ(sounds->mSoundCurrentID, 2);
        rt->advance(3);
        // Waiting three more seconds gives a second failure time to show itself. The count of one
        // proves that the repeated call reported nothing more.
        EXPECT_EQ(ads->count("LevelFailAnalytics 2 1"), 1);
        EXPECT_TRUE(press("Canvas/FailPanel/HomeButton"));
        EXPECT_EQ(Constant::CurrentScene, Constant::HomeScreen);
    }
}

TEST_F(GamePlayHudTest, ALossSavesTheStockAtOnceAndRefusesPauseAfterwards) {
    Prefs::setInt("Rockets", 2);
    build(0);
    hud->callOperation("AddRocket", {3});
    hud->callOperation("FireRocket");
    hud->callOperation("ShowFailedDialog");
    // Two saved rockets, three added and one fired leave 4. They are in the saved values already,
    // without a press on any button of the failure panel.
    EXPECT_EQ(Prefs::getInt("Rockets"), 4) << "saved when the match is lost";
    EXPECT_TRUE(hud->outcome.saved);
    // The pause is asked for through its operation, so the refusal has to come from the HUD itself
    // and not from a hidden button. No report may go out and time must keep running.
    hud->callOperation("OnPausePressed");
    EXPECT_FALSE(shown("Canvas/PausePanel"));
    EXPECT_FLOAT_EQ(Time::timeScale(), 1.0f);
    EXPECT_EQ(ads->count("Onpausepressed 0 1"), 0);
}

TEST_F(GamePlayHudTest, HealthDisplayFillsTheBarAndTintsTheOverlay) {
    build(0);
    struct Case { float h; float alpha; bool hint; };
    // The overlay gets stronger as health falls, but not in a straight line: 0.2 health gives an
    // alpha of 0.7 and 0.8 gives 0.2. The hint still shows at exactly half health.
    for (Case c : {Case{0.2f, 0.7f, true}, Case{0.5f, 0.5f, true}, Case{0.8f, 0.2f, false}}) {
        hud->callOperation("UpdateHeealth", {c.h});
        EXPECT_FLOAT_EQ(at("Canvas/HealthBar")->getComponent<Image>()->fillAmount, c.h);
        EXPECT_NEAR(hud->HelathEffect2D->color.a, c.alpha, 1e-6) << c.h;
        EXPECT_EQ(shown("Canvas/LowHealthText"), c.hint) << c.h;
    }
}

} // namespace

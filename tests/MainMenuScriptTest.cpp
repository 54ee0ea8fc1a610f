// The menu controller on the real menu scene: start-up, modes and set-up rules, the back
// stack, the lead-in into the match, music and the exit question.
#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>
#include <string>
#include <vector>

#include "content/SceneCatalog.h"
#include "engine/anim/Animator.h"
#include "engine/audio/AudioSource.h"
#include "engine/platform/StorePages.h"
#include "engine/core/Engine.h"
#include "engine/platform/LinkOpener.h"
#include "engine/platform/QuitRequest.h"
#include "engine/store/Prefs.h"
#include "engine/ui/Button.h"
#include "engine/ui/Text.h"
#include "game/menu/CarMovingScript.h"
#include "game/menu/MainMenuScript.h"
#include "game/menu/Tutorial.h"
#include "game/state/BackStack.h"
#include "game/state/Constant.h"
#include "support/GameSceneTest.h"
#include "support/LogCapture.h"
#include "support/OperationRecorder.h"

using namespace engine;

namespace {

// Records the operations the menu asks of the ads object, as text with their arguments:
// "LevelStart 3 1" is that operation with 3 and 1. Tests compare the calls list in order, or count
// one entry. The names given to the constructor are the operations it answers to.
struct AdsCallingManager : support::OperationRecorder {
    DERBY_COMPONENT(AdsCallingManager)
public:
    // Read at each call, so a test can switch the failure on for one mode choice and off for the
    // next.
    bool throwOnAnalytics = false;
    AdsCallingManager()
        : OperationRecorder({"LevelStart", "ShowBigBanner", "HideBigBanner", "showAdds", "modeselectionAnalytics"}) {
        // Runs as an operation arrives. Throwing here lets a test see whether the menu survives an
        // error raised inside a report.
        onCall = [this](const std::string& op, const Args&) {
            if (op == "modeselectionAnalytics" && throwOnAnalytics) throw std::runtime_error("analytics not ready");
        };
    }
};

// Runs the controller on the registered menu scene instead of a hand-made one. A test sets its
// preferences and Constant values first, opens the menu, calls the methods that the buttons call,
// then reads panels, preferences, the back stack and the captured log.
class MainMenuScriptTest : public support::GameSceneTest {
protected:
    // BackStack, QuitRequest and LinkOpener hold static state that outlives a scene and a test, so
    // they are emptied before the menu starts. The base set-up runs first, so the preference
    // written here is not lost to it.
    void SetUp() override {
        GameSceneTest::SetUp();
        Prefs::setInt("DoneTutorial", 0); // a new player: the menu's hints are on
        BackStack::Clear();
        QuitRequest::clear();
        LinkOpener::clearHistory();
        SceneCatalog::registerAll(rt);
    }
    void TearDown() override {
        QuitRequest::clear();
        GameSceneTest::TearDown();
    }
    // The menu scene, started (its start-up has run).
    MainMenuScript& openMenu() {
        // Start-up reads the saved progress in this frame, so preferences that decide the opening
        // screen must be written before the call. The returned reference belongs to the loaded
        // scene; after another load, use the new one.
        rt.loadSceneNow("MainMenu");
        rt.runFrames(1);
        auto* m = rt.findObjectOfType<MainMenuScript>();
        // Throws because an ASSERT macro needs a function that returns void. The exception fails
        // the test instead of handing back a reference to nothing.
        if (!m) throw std::logic_error("no menu");
        return *m;
    }
    // The object is kept across scene loads, so it can be made before openMenu() to hear the
    // start-up calls, or after it to miss them. It also outlives a pass of a loop and must then be
    // destroyed by hand.
    AdsCallingManager& ads() {
        auto& a = GameObject::create("Ads").addComponent<AdsCallingManager>();
        keepAcrossScenes(a.gameObject());
        return a;
    }
    // False for an empty reference as well as for a hidden object. Hidden parents count too, so a
    // panel switched on under a switched-off parent is not shown.
    static bool shown(const Ref<GameObject>& o) { return o && o->activeInHierarchy(); }
    // A window type without an object counts as hidden, so callers can loop over the types without
    // a null check.
    bool hint(MainMenuScript& m, Tutorial::WindowType t) const {
        GameObject* w = m.tutorial->windowOf(t);
        return w && w->activeInHierarchy();
    }
    // Counts lines whose whole text matches, over what the log holds since it was last cleared.
    // This is how a test tells one load of a scene from two.
    int loadsOf(const std::string& scene) const {
        return static_cast<int>(std::count_if(log.lines.begin(), log.lines.end(),
                                              [&](const auto& l) { return l.text == "Scene loaded: " + scene; }));
    }
    Runtime rt;
    support::LogCapture log;
};

TEST_F(MainMenuScriptTest, AFreshInstallOpensEveryModeAndPointsAtPlay) {
    MainMenuScript& m = openMenu();
    for (ModeButtonInfo* b : {&m.DeathModeButton, &m.SurvivalModeButton, &m.FlagModeButton, &m.VSModeButton}) {
        ASSERT_TRUE(b->buttonRefrence && b->buttonText);
        EXPECT_TRUE(b->buttonRefrence->interactable);
        EXPECT_FALSE(b->buttonText->gameObject().activeSelf()) << "lock caption hidden";
    }
    EXPECT_TRUE(shown(m.mianMenu));
    EXPECT_FALSE(shown(m.ModeSelectionMain));
    EXPECT_TRUE(hint(m, Tutorial::WindowType::mainScreenPlay));
    // The title itself is the one entry, so counts elsewhere in these tests start from 1 and not
    // from 0.
    EXPECT_EQ(BackStack::Count(), 1);
    // A first game draws every garage vehicle's first skin, 3 or 4.
    for (int v = 0; v < MainMenuScript::kGarageVehicles; ++v) {
        // The default of -1 makes a vehicle whose skin was never written fail the check below.
        const int skin = Prefs::getInt("Car_" + std::to_string(v) + "_Skin", -1);
        EXPECT_TRUE(skin == 3 || skin == 4) << v << ": " << skin;
    }
}

TEST_F(MainMenuScriptTest, ProgressDecidesTheOpeningScreenAndItsHint) {
    struct Case {
        int derby, shooting, level;
        bool onModes;
        Tutorial::WindowType window;
        int currentLevel, unlock;
    };
    using W = Tutorial::WindowType;
    // The last two numbers follow from Level: 23 makes the current level 23 and the unlock number
    // 3, 10 gives 0 and 1 gives 1. A Derby win without a Shooting win opens on the modes with the
    // Shooting hint; with wins in both, the title opens without a hint.
    for (const Case& c : {Case{0, 0, 1, false, W::mainScreenPlay, 1, 1}, Case{1, 0, 23, true, W::mode2Selection, 23, 3},
                          Case{5, 0, 1, true, W::mode2Selection, 1, 1}, Case{3, 2, 10, false, W::NoScreen, 10, 0}}) {
        // The three kinds of state are reset together, before the new progress is written.
        // Anything left from the pass before could change the opening screen or the stack count.
        Prefs::resetForTests();
        Constant::reset();
        BackStack::Clear();
        Prefs::setInt("LevelLockFormMode1", c.derby);
        Prefs::setInt("LevelLockFormMode2", c.shooting);
        Prefs::setInt("Level", c.level);
        // Marks the first game as over, so start-up must leave the skin keys unwritten, as the
        // last check of the pass confirms.
        Prefs::setInt("First_Game", 1);
        MainMenuScript& m = openMenu();
        SCOPED_TRACE(c.derby * 100 + c.shooting);
        EXPECT_EQ(shown(m.ModeSelectionMain), c.onModes);
        EXPECT_EQ(shown(m.mianMenu), !c.onModes);
        EXPECT_EQ(BackStack::Count(), c.onModes ? 2 : 1);
        // NoScreen comes after the real windows, so it serves as the loop's end. When it is also
        // the expected window no index matches, and every hint must be hidden.
        for (int t = 0; t < static_cast<int>(W::NoScreen); ++t)
            EXPECT_EQ(hint(m, static_cast<W>(t)), static_cast<W>(t) == c.window) << "window " << t;
        EXPECT_EQ(Constant::currentLevel, c.currentLevel);
        EXPECT_EQ(Constant::NumberOfLeveUnlock, c.unlock);
        EXPECT_FALSE(Prefs::hasKey("Car_0_Skin")) << "no first-game skins after the garage opened once";
    }
}

TEST_F(MainMenuScriptTest, DerbyAlternatesItsArenas) {
    MainMenuScript& m = openMenu();
    struct Case { int before, after; };
    // Arena 0 turns into 2 and 2 into 0, while 1 also goes to 2 and 5 is left alone. The saved
    // value is read at each press, so one menu can serve all the rows.
    for (Case c : {Case{0, 2}, Case{2, 0}, Case{1, 2}, Case{5, 5}}) {
        Prefs::setInt("EnvironmentSelection", c.before);
        m.ModeSelection(0);
        EXPECT_EQ(Prefs::getInt("EnvironmentSelection"), c.after) << c.before;
        EXPECT_EQ(Prefs::getInt("ModeSelection"), 0);
    }
    // The last row left 5 in the store, and that is the value Shooting must not touch.
    m.ModeSelection(1);
    EXPECT_EQ(Prefs::getInt("EnvironmentSelection"), 5) << "Shooting leaves the arena alone";
}

TEST_F(MainMenuScriptTest, SetUpLimitsOfFlagAndVs) {
    enum Step { P, M, TP, TM }; // players +/-, time +/-
    // An empty wanted text means that the label must not be written at all, since both labels are
    // blanked before the presses.
    struct Case {
        int mode, players, time;
        std::vector<Step> steps;
        int wantPlayers, wantTime;
        std::string playersText, timeText;
    };
    // The rows pin the ranges: 2 to 6 players in Flag, 1 to 3 a side in VS, and 120 to 600 s in
    // steps of 30 for both. In the second row five presses take 3 to 4, 5 and 6, and the last two
    // change nothing. A press at a limit writes no text either: VS at 3 with one more press leaves
    // the label empty.
    const std::vector<Case> cases{
        {2, 3, 180, {P, P, P}, 6, 180, "6", ""},
        {2, 3, 180, {P, P, P, P, P}, 6, 180, "6", ""},
        {2, 6, 180, {M, M, M}, 3, 180, "3", ""},
        {2, 3, 180, {M, M, M}, 2, 180, "2", ""},
        {3, 3, 180, {M, M}, 1, 180, "1 VS 1", ""},
        {3, 3, 180, {M, M, M}, 1, 180, "1 VS 1", ""},
        {3, 3, 180, {P}, 3, 180, "", ""},
        {3, 2, 180, {P}, 3, 180, "3 VS 3", ""},
        {2, 3, 180, {TM}, 3, 150, "", "02:30"},
        {2, 3, 180, {TM, TM}, 3, 120, "", "02:00"},
        {3, 3, 180, {TM, TM, TM}, 3, 120, "", "02:00"},
        {3, 3, 570, {TP}, 3, 600, "", "10:00"},
        {2, 3, 570, {TP, TP}, 3, 600, "", "10:00"},
        // Outside Flag and VS nothing changes.
        {0, 3, 180, {P, M, M, TP, TM}, 3, 180, "", ""},
        {1, 4, 300, {P, M, TP, TM}, 4, 300, "", ""},
    };
    MainMenuScript& m = openMenu();
    for (size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(i);
        // The mode is taken from the preference at each press, so storing it is enough to switch
        // the rules. Calling ModeSelection(2) instead would reset the counts that the row sets
        // next.
        Prefs::setInt("ModeSelection", c.mode);
        m.playerCount = c.players;
        m.matchTime = c.time;
        // Modes 0 and 1 have no labels of their own in this test, so Flag's are watched and must
        // stay empty.
        Text& players = *(c.mode == 3 ? m.textModePlayerVS : m.textModePlayerFlag);
        Text& time = *(c.mode == 3 ? m.textModeTimeVS : m.textModeTimeFlag);
        players.text = "";
        time.text = "";
        for (Step s : c.steps) {
            if (s == P) m.ModePlayerIncrement();
            if (s == M) m.ModePlayerDecrement();
            if (s == TP) m.ModeMatchTimeIncrement();
            if (s == TM) m.ModeMatchTimeDecrement();
        }
        EXPECT_EQ(m.playerCount, c.wantPlayers);
        EXPECT_EQ(m.matchTime, c.wantTime);
        EXPECT_EQ(players.text, c.playersText);
        EXPECT_EQ(time.text, c.timeText);
    }
}

TEST_F(MainMenuScriptTest, MatchTimeText) {
    struct Case { int seconds; const char* text; };
    // Minutes and seconds are both padded to two digits: 125 s is two minutes and five seconds,
    // "02:05". 599 and 600 sit on either side of the step to two-digit minutes.
    for (Case c : {Case{180, "03:00"}, Case{150, "02:30"}, Case{125, "02:05"}, Case{599, "09:59"}, Case{600, "10:00"},
                   Case{605, "10:05"}, Case{0, "00:00"}}) {
        EXPECT_EQ(MainMenuScript::matchTimeText(c.seconds), c.text);
        Text& t = GameObject::create("Time").addComponent<Text>();
        // The label writer must give the same text as the formatter, so each row checks the two
        // against one expected value.
        MainMenuScript::AssignTimeValues(c.seconds, &t);
        EXPECT_EQ(t.text, c.text);
    }
    MainMenuScript::AssignTimeValues(180, nullptr); // no text: nothing to write
}

TEST_F(MainMenuScriptTest, FlagSetUpStartsFreshAndVsKeepsWhatFlagLeft) {
    MainMenuScript& m = openMenu();
    // Values away from the defaults, so that 3 players and 180 s below can only come from Flag's
    // reset.
    m.playerCount = 5;
    m.matchTime = 300;
    m.ModeSelection(2);
    EXPECT_EQ(m.playerCount, 3);
    EXPECT_EQ(m.matchTime, 180);
    EXPECT_EQ(m.textModePlayerFlag->text, "3");
    EXPECT_EQ(m.textModeTimeFlag->text, "03:00");
    EXPECT_TRUE(shown(m.FlagModePanel));
    m.ModePlayerIncrement();
    m.ModeMatchTimeIncrement();
    // One press on each setting has made 4 players and 210 s. VS must show the same numbers, since
    // only Flag starts afresh.
    m.ModeSelection(3);
    EXPECT_EQ(m.playerCount, 4);
    EXPECT_EQ(m.matchTime, 210);
    // This press writes the two settings to the preferences, where they are read back below.
    m.ModePanelNext();
    EXPECT_EQ(Prefs::getInt("PlayerCount"), 4);
    EXPECT_EQ(Prefs::getInt("MatchTime"), 210);
}

TEST_F(MainMenuScriptTest, NextAndArenaChoiceOpenTheGarage) {
    MainMenuScript& m = openMenu();
    m.Play();
    m.ModeSelection(2);
    m.ModePanelNext();
    EXPECT_FALSE(shown(m.FlagModePanel));
    EXPECT_FALSE(shown(m.ModeSelectionMain));
    EXPECT_TRUE(shown(m.EnviorenmnetPanel));
    struct Case { int index, stored; };
    // The rows run in order, and 7 and -1 come after 0. An index outside the arenas leaves the
    // preference at 0, the value the row before stored, and the garage opens all the same.
    for (Case c : {Case{2, 2}, Case{1, 1}, Case{0, 0}, Case{7, 0}, Case{-1, 0}}) {
        // The choice closes one panel and opens the other, so both are put back before each row;
        // otherwise the second row would start with its result already in place.
        m.EnviorenmnetPanel->setActive(true);
        m.vehicleSelectionUi->setActive(false);
        m.ModeEnvSelection(c.index);
        EXPECT_EQ(Prefs::getInt("EnvironmentSelection"), c.stored) << c.index;
        EXPECT_FALSE(shown(m.EnviorenmnetPanel));
        EXPECT_TRUE(shown(m.vehicleSelectionUi)) << "the garage opens whatever the index";
    }
}

TEST_F(MainMenuScriptTest, LeavingTheGarageByMode) {
    struct Case {
        int mode;
        bool levels, loading, garageStays;
        std::vector<std::string> ads;
    };
    // Derby and Shooting go on to the levels and Flag goes straight to loading, while VS and an
    // unknown mode stay in the garage. Modes are reported counting from 1, so Flag, stored as 2,
    // appears as 3 in "LevelStart 3 1". The list also fixes the order of the banner calls.
    for (const Case& c : {Case{0, true, false, false, {"showAdds"}}, Case{1, true, false, false, {"showAdds"}},
                          Case{2, false, true, false, {"LevelStart 3 1", "ShowBigBanner", "showAdds", "ShowBigBanner"}},
                          Case{3, false, false, true, {}}, Case{9, false, false, true, {}}}) {
        SCOPED_TRACE(c.mode);
        Prefs::resetForTests();
        BackStack::Clear();
        // A saved level other than the first, so the 1 reported for Flag cannot have been taken
        // from it.
        Prefs::setInt("SelectedLevel", 6);
        MainMenuScript& m = openMenu();
        // Made after the menu has started, so start-up calls do not get into the list compared
        // below.
        AdsCallingManager& a = ads();
        Prefs::setInt("ModeSelection", c.mode);
        m.vehicleSelectionUi->setActive(true); // the garage reads the mode as it opens
        rt.runFrames(1);
        // Opening the garage with mode 9 may log too; clearing here ties the single warning to the
        // Selectvehicle press.
        log.lines.clear();
        m.Selectvehicle();
        EXPECT_EQ(shown(m.levelSelection), c.levels);
        EXPECT_EQ(shown(m.loadingPanal), c.loading);
        EXPECT_EQ(shown(m.vehicleSelectionUi), c.garageStays);
        EXPECT_EQ(m.leadInRunning(), c.mode == 2);
        EXPECT_EQ(a.calls, c.ads) << "a Flag match is reported as level 1";
        if (c.mode == 3) {
            ASSERT_TRUE(m.carMovingScript);
            EXPECT_TRUE(m.carMovingScript->teamSelected) << "the garage's first VS step: the team shown is chosen";
        }
        if (c.mode == 9) {
            EXPECT_EQ(log.count(LogLevel::Warning, "\"ModeSelection\" = 9"), 1);
        }
        // The recorder survives scene loads, so without this the next pass would have two of them.
        // The frame that follows lets the removal take effect before the next menu loads.
        destroy(a.gameObject());
        rt.runFrames(1);
    }
}

TEST_F(MainMenuScriptTest, BackWithOnlyTheTitleKeepsTheTitle) {
    MainMenuScript& m = openMenu();
    ASSERT_EQ(BackStack::Count(), 1);
    // Set so that the last check can show that going back from the modes clears it.
    Constant::Isnext = true;
    // Two presses, because a first Back that removed the title would leave the second with an
    // empty stack.
    m.OnBackPressed();
    m.OnBackPressed();
    EXPECT_EQ(BackStack::Count(), 1);
    EXPECT_TRUE(shown(m.mianMenu));
    EXPECT_EQ(BackStack::Peek(), m.mianMenu.get());
    m.Play();
    m.OnBackPressed();
    EXPECT_TRUE(shown(m.mianMenu));
    EXPECT_FALSE(shown(m.ModeSelectionMain));
    EXPECT_FALSE(Constant::Isnext);
}

// Each path of presses from the title; Back, pressed once per screen, walks it back to the
// title, showing the screen before at every step.
TEST_F(MainMenuScriptTest, BackReturnsFromEveryScreenToTheOneBefore) {
    using Fn = void (*)(MainMenuScript&);
    // The two lists run side by side: screens[i] is what must show after presses[i], so they need
    // the same length. The screens are pointers to members because each path opens a new menu, and
    // the field has to be read from that one.
    struct Path {
        const char* name;
        std::vector<Fn> presses;
        // The screens shown after each press, by field.
        std::vector<Ref<GameObject> MainMenuScript::*> screens;
    };
    const std::vector<Path> paths{
        {"Derby",
         {[](MainMenuScript& m) { m.Play(); }, [](MainMenuScript& m) { m.ModeSelection(0);
             // Both calls count as one press here, and together they may add only one entry to the
             // stack.
             m.OpenGarage(); },
          [](MainMenuScript& m) { m.Selectvehicle(); }},
         {&MainMenuScript::ModeSelectionMain, &MainMenuScript::vehicleSelectionUi, &MainMenuScript::levelSelection}},
        {"Flag",
         {[](MainMenuScript& m) { m.Play(); }, [](MainMenuScript& m) { m.ModeSelection(2); },
          [](MainMenuScript& m) { m.ModePanelNext(); }, [](MainMenuScript& m) { m.ModeEnvSelection(1); }},
         {&MainMenuScript::ModeSelectionMain, &MainMenuScript::FlagModePanel, &MainMenuScript::EnviorenmnetPanel,
          &MainMenuScript::vehicleSelectionUi}},
        {"VS",
         {[](MainMenuScript& m) { m.Play(); }, [](MainMenuScript& m) { m.ModeSelection(3);
             // As with Derby's garage, choosing the mode and opening its panel make a single step,
             // so Back needs one press to undo it.
             m.OpenVsModePanel(); },
          [](MainMenuScript& m) { m.ModePanelNext(); }, [](MainMenuScript& m) { m.ModeEnvSelection(0); },
          [](MainMenuScript& m) { m.Mode3SceneLoad(); }},
         {&MainMenuScript::ModeSelectionMain, &MainMenuScript::VsModePanel, &MainMenuScript::EnviorenmnetPanel,
          &MainMenuScript::vehicleSelectionUi, &MainMenuScript::levelSelection}},
        {"Settings", {[](MainMenuScript& m) { m.SettingPanelon(); }}, {&MainMenuScript::settingPanel}},
        {"Exit", {[](MainMenuScript& m) { m.Exitpanelon(); }}, {&MainMenuScript::Exitpanel}},
    };
    for (const Path& p : paths) {
        SCOPED_TRACE(p.name);
        // Cleared before the menu loads, so the title pushed at start-up is the bottom entry and
        // the counts below hold for each path.
        BackStack::Clear();
        MainMenuScript& m = openMenu();
        for (size_t i = 0; i < p.presses.size(); ++i) {
            p.presses[i](m);
            EXPECT_TRUE(shown(m.*p.screens[i])) << "press " << i;
            // The title is entry one, so press 0 makes two. Derby's three presses give 2, 3 and 4.
            EXPECT_EQ(BackStack::Count(), static_cast<int>(i) + 2);
        }
        // Counts down with an unsigned index: the test compares before it decrements, so the body
        // sees the last screen first and screen 0 last, and the loop ends without using a wrapped
        // value.
        for (size_t i = p.screens.size(); i-- > 0;) {
            m.OnBackPressed();
            EXPECT_FALSE(shown(m.*p.screens[i])) << "left screen " << i;
            // Screen 0 was opened from the title, so it has no earlier screen in the list; the
            // title is checked after the loop.
            if (i > 0) {
                EXPECT_TRUE(shown(m.*p.screens[i - 1])) << "back on screen " << i - 1;
            }
        }
        EXPECT_TRUE(shown(m.mianMenu));
        EXPECT_EQ(BackStack::Count(), 1);
    }
}

// Entries left by an earlier scene read empty; they must not sit under the title, where a Back
// from the title would take the title off and show nothing.
TEST_F(MainMenuScriptTest, PanelsOfAnEarlierSceneDoNotStayUnderTheTitle) {
    rt.loadSceneNow("Loading");
    // This panel belongs to the Loading scene and goes away with it, while the static stack keeps
    // the entry.
    BackStack::Push(GameObject::create("OldPanel"));
    rt.loadSceneNow("MainMenu");
    rt.runFrames(1);
    auto* m = rt.findObjectOfType<MainMenuScript>();
    ASSERT_NE(m, nullptr);
    // One entry and not two: start-up must drop the stale one before it pushes the title.
    EXPECT_EQ(BackStack::Count(), 1);
    m->OnBackPressed();
    EXPECT_TRUE(shown(m->mianMenu));
    EXPECT_EQ(BackStack::Peek(), m->mianMenu.get());
}

TEST_F(MainMenuScriptTest, PopUpsCloseByTheirOwnButtonsToo) {
    MainMenuScript& m = openMenu();
    m.Exitpanelon();
    // Opening a pop-up that is already open must not stack it again, or one close would leave a
    // second entry behind.
    m.Exitpanelon();
    EXPECT_EQ(BackStack::Count(), 2);
    m.Exitpaneloff();
    EXPECT_FALSE(shown(m.Exitpanel));
    EXPECT_EQ(BackStack::Count(), 1);
    m.SettingPanelon();
    m.SettingPaneloff();
    EXPECT_FALSE(shown(m.settingPanel));
    EXPECT_EQ(BackStack::Count(), 1);
    // An unconditional pop here would take the title off the stack, so closing has to check what
    // is really open.
    m.SettingPaneloff(); // closed already: the title stays
    EXPECT_EQ(BackStack::Peek(), m.mianMenu.get());
}

TEST_F(MainMenuScriptTest, PlayTwiceStacksTheModesOnce) {
    MainMenuScript& m = openMenu();
    m.Play();
    m.Play();
    // The title and the modes. With a second entry for the modes, the single Back below would not
    // reach the title.
    EXPECT_EQ(BackStack::Count(), 2);
    m.OnBackPressed();
    EXPECT_TRUE(shown(m.mianMenu));
}

TEST_F(MainMenuScriptTest, ASecondStartDuringTheLeadInIsIgnored) {
    // Made before the menu, so it also hears the start-up calls; these are cleared below, and the
    // count then covers the lead-in alone.
    AdsCallingManager& a = ads();
    Prefs::setInt("SelectedLevel", 3);
    MainMenuScript& m = openMenu();
    log.lines.clear();
    a.calls.clear();
    m.WaitForGamePlay();
    rt.advance(2.0);
    m.WaitForGamePlay(); // level Play pressed again
    // The same start reached by its operation name, so the guard has to hold for that route as
    // well as for the direct call.
    m.callOperation("WaitForGamePlay");
    // One report in spite of three starts. Saved level 3 is reported as 4, because the saved index
    // counts from 0.
    EXPECT_EQ(a.count("LevelStart 1 4"), 1);
    // 2.0 and 2.95 make 4.95 s, just before the 5 s lead-in ends; the next 0.2 s pass it.
    rt.advance(2.95);
    EXPECT_EQ(rt.activeScene(), "MainMenu");
    rt.advance(0.2);
    EXPECT_EQ(rt.activeScene(), "GamePlayNew");
    // A lead-in restarted by the presses at 2 s would load the match again at about 7 s. The clock
    // now stands at 8.15 s, so such a second load would be in the log.
    rt.advance(3.0);
    EXPECT_EQ(loadsOf("GamePlayNew"), 1) << "one lead-in, one load";
    EXPECT_EQ(BackStack::Count(), 0);
}

TEST_F(MainMenuScriptTest, HidingTheTitleDuringTheLeadInStillReachesTheMatch) {
    MainMenuScript& m = openMenu();
    m.WaitForGamePlay();
    // The countdown must not hang on these panels: if it ran on one of them, switching it off
    // could stop the wait and the match would never load.
    m.mianMenu->setActive(false);
    m.ModeSelectionMain->setActive(false);
    // Just over the 5 s lead-in, counted from WaitForGamePlay.
    rt.advance(5.1);
    EXPECT_EQ(rt.activeScene(), "GamePlayNew");
    EXPECT_EQ(Constant::CurrentScene, "GamePlayNew");
}

TEST_F(MainMenuScriptTest, AFailingModeReportIsLoggedAndTheModeStillStored) {
    AdsCallingManager& a = ads();
    // The first choice meets a failing report: the error must be caught and logged once, and the
    // mode must reach the preferences anyway.
    a.throwOnAnalytics = true;
    MainMenuScript& m = openMenu();
    m.ModeSelection(1);
    EXPECT_EQ(Prefs::getInt("ModeSelection"), 1);
    EXPECT_EQ(log.count(LogLevel::Error, "analytics not ready"), 1);
    a.throwOnAnalytics = false;
    m.ModeSelection(3);
    // Modes are reported counting from 1, so VS, stored as 3, is sent as 4. The earlier failure
    // has not stopped later reports.
    EXPECT_EQ(a.count("modeselectionAnalytics 4"), 1);
}

TEST_F(MainMenuScriptTest, TheMusicSwitchTogglesTheSavedStateTheSourceAndItsFaces) {
    MainMenuScript& m = openMenu();
    auto* source = m.MenuMusic->getComponent<AudioSource>();
    ASSERT_NE(source, nullptr);
    EXPECT_TRUE(source->isPlaying());
    EXPECT_TRUE(shown(m.MusicON));
    EXPECT_FALSE(shown(m.MusicOFF));
    m.OnMusicPressed();
    // The saved value is the reverse of what its name suggests: 1 means the music is off, and 0
    // means it is on.
    EXPECT_EQ(Prefs::getInt("MenuMusic"), 1);
    EXPECT_FALSE(source->isPlaying());
    EXPECT_FALSE(shown(m.MusicON));
    EXPECT_TRUE(shown(m.MusicOFF));
    m.OnMusicPressed();
    EXPECT_EQ(Prefs::getInt("MenuMusic"), 0);
    EXPECT_TRUE(source->isPlaying());
    EXPECT_TRUE(shown(m.MusicON));

    // Switched off, a new menu starts silent with the off face.
    m.OnMusicPressed();
    // Loading the scene again ends the life of the first menu, so from here on the checks go
    // through the new reference and not through m.
    MainMenuScript& again = openMenu();
    EXPECT_FALSE(again.MenuMusic->getComponent<AudioSource>()->isPlaying());
    EXPECT_TRUE(shown(again.MusicOFF));
    EXPECT_FALSE(shown(again.MusicON));
}

TEST_F(MainMenuScriptTest, YesQuitsAndTheStoreLinksAreHandedOn) {
    // The {id} part is filled in with the package name when the page is opened. Configuring comes
    // first, since the two buttons below depend on it.
    StorePages::configure("https://store.example.com/app/{id}", "https://store.example.com/maker");
    MainMenuScript& m = openMenu();
    m.Exitpanelon();
    // Opening the question alone must not ask for the quit; only Yes does that.
    EXPECT_FALSE(QuitRequest::requested());
    m.Yes();
    EXPECT_TRUE(QuitRequest::requested());
    EXPECT_EQ(log.count(LogLevel::Info, "Quit requested"), 1);
    m.RateUs();
    m.MoregamesPressed();
    const auto& links = LinkOpener::handedOn();
    // The links are kept in the order they were pressed. The count is asserted first, because the
    // two lines below index into the list.
    ASSERT_EQ(links.size(), 2u);
    EXPECT_EQ(links[0], "https://store.example.com/app/" + Constant::Package_Name);
    EXPECT_EQ(links[1], "https://store.example.com/maker");
    // The addresses are static and the fixture's TearDown does not touch them, so they are put
    // back here for later tests.
    StorePages::configure("", "");
}

TEST_F(MainMenuScriptTest, ANextLevelReturnOpensOnTheModes) {
    Prefs::setInt("LevelLockFormMode1", 0);
    // Set before the menu opens, because the opening screen is chosen at start-up. With no Derby
    // win saved the title would open otherwise, as the fresh-install test shows.
    Constant::Isnext = true;
    MainMenuScript& m = openMenu();
    EXPECT_TRUE(shown(m.ModeSelectionMain));
    EXPECT_FALSE(shown(m.mianMenu));
    EXPECT_TRUE(hint(m, Tutorial::WindowType::mode1Selection)) << "Play's own hint follows";
    // Back still finds the title under the modes, and leaving the modes clears the flag.
    m.OnBackPressed();
    EXPECT_FALSE(Constant::Isnext);
    EXPECT_TRUE(shown(m.mianMenu));
}

// A hint never stays over a screen it does not belong to: Back brings back the hint of the
// screen in front, and the Flag and VS set-up carry none.
TEST_F(MainMenuScriptTest, HintsFollowTheScreenInFront) {
    using W = Tutorial::WindowType;
    MainMenuScript& m = openMenu();
    m.Play();
    EXPECT_TRUE(hint(m, W::mode1Selection));
    m.ModeSelection(0);
    m.OpenGarage();
    EXPECT_TRUE(hint(m, W::carSelectionNext));
    // Leaving the garage must bring back the hint of the modes, and the next Back that of the
    // title: the hint is chosen again for whichever screen comes to the front.
    m.OnBackPressed();
    EXPECT_TRUE(hint(m, W::mode1Selection));
    m.OnBackPressed();
    EXPECT_TRUE(hint(m, W::mainScreenPlay));
    m.Play();
    m.ModeSelection(2);
    // Called between the two set-ups so that the loop below also covers hiding hints that are
    // already hidden.
    m.HideHints();
    m.ModeSelection(3);
    m.OpenVsModePanel();
    for (int t = 0; t < static_cast<int>(W::NoScreen); ++t) EXPECT_FALSE(hint(m, static_cast<W>(t))) << t;
    // Changed while the menu is open, to show that the hint is worked out from the saved progress
    // when a screen returns and not once at start-up. A Derby win without a Shooting win now
    // points at Shooting.
    Prefs::setInt("LevelLockFormMode1", 1);
    m.OnBackPressed(); // VS panel
    m.OnBackPressed(); // Flag panel
    EXPECT_TRUE(hint(m, W::mode2Selection)) << "no Shooting win yet";
    // Back on the title. The Play hint is for players without a Derby win, and one has just been
    // saved, so no window may show.
    m.OnBackPressed();
    for (int t = 0; t < static_cast<int>(W::NoScreen); ++t) EXPECT_FALSE(hint(m, static_cast<W>(t))) << t;

    // The pop-ups of the title hide its hint while they are up.
    Prefs::setInt("LevelLockFormMode1", 0);
    m.Exitpanelon();
    EXPECT_FALSE(hint(m, W::mainScreenPlay));
    m.Exitpaneloff();
    EXPECT_TRUE(hint(m, W::mainScreenPlay));
    m.SettingPanelon();
    EXPECT_FALSE(hint(m, W::mainScreenPlay));
    // Settings closes by Back here, while the exit question closed by its own button; both ways
    // must restore the hint.
    m.OnBackPressed();
    EXPECT_TRUE(hint(m, W::mainScreenPlay));
}

TEST_F(MainMenuScriptTest, TheMenuHasEveryPanelItNeeds) {
    MainMenuScript& m = openMenu();
    // Pointers to the references, so a single loop can test each field for an object without
    // copying it.
    for (const Ref<GameObject>* p : {&m.mianMenu, &m.ModeSelectionMain, &m.FlagModePanel, &m.VsModePanel,
                                     &m.EnviorenmnetPanel, &m.vehicleSelectionUi, &m.levelSelection, &m.MenuMusic,
                                     &m.MusicON, &m.MusicOFF, &m.Exitpanel, &m.settingPanel, &m.loadingPanal})
        EXPECT_TRUE(*p) << "a panel is missing";
    EXPECT_TRUE(m.tutorial);
    // The title's entrance runs on real time.
    auto* animator = m.mianMenu->getComponent<Animator>();
    ASSERT_NE(animator, nullptr);
    // Unscaled time keeps the entrance moving even when the game's time scale is slowed or set to
    // zero.
    EXPECT_EQ(animator->updateMode, AnimatorUpdateMode::UnscaledTime);
    EXPECT_TRUE(animator->hasState("TitleIn"));
    // Whether the entrance has played or still waits for the intro, the title ends up whole.
    rt.advance(1.0);
    // The end state is checked, not the path to it: full size here and full opacity below, with a
    // small tolerance for values the animation has stepped.
    EXPECT_NEAR(m.mianMenu->transform().localScale().x, 1.0f, 1e-4f);
    auto* title = m.mianMenu->transform().find("Title")->gameObject().getComponent<Text>();
    EXPECT_NEAR(title->color.a, 1.0f, 1e-4f);
    EXPECT_TRUE(m.mianMenu->transform().find("PlayButton")->gameObject().getComponent<Button>()->interactable)
        << "the title's buttons never wait for the intro";
}

} // namespace

// The level selection screen as the menu builds it, the mode lock and the self-contained
// level buttons: progress, pages, locks, picking, Play and Back.
#include <gtest/gtest.h>

#include <climits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "content/ContentLibrary.h"
#include "content/LevelSelectionBuilder.h"
#include "content/MenuScene.h"
#include "content/SceneCatalog.h"
#include "engine/anim/Animator.h"
#include "engine/audio/AudioSystem.h"
#include "engine/core/Engine.h"
#include "engine/store/Prefs.h"
#include "engine/ui/Button.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "game/audio/SoundManager.h"
#include "game/menu/LevelButtonController.h"
#include "game/menu/LevelProgress.h"
#include "game/menu/LevelSelection.h"
#include "game/menu/LockedButtonController.h"
#include "game/menu/MainMenuScript.h"
#include "game/menu/Tutorial.h"
#include "game/menu/modebuy.h"
#include "game/state/BackStack.h"
#include "game/state/Constant.h"
#include "support/GameSceneTest.h"
#include "support/LogCapture.h"
#include "support/OperationRecorder.h"

using namespace engine;

namespace {

// Indexed by the saved ModeSelection value, not by grid number: mode 3 finds LevelLockFormMode3,
// while the grids are numbered 1 to 3. The tests that index this table use modes 0, 1 and 3 and
// leave slot 2 alone.
const char* kKeys[] = {"LevelLockFormMode1", "LevelLockFormMode2", "", "LevelLockFormMode3"};

// The screen built by the real builder on a bare canvas, with a sound manager. The menu
// controller sits on an inactive object: the screen only reads its fields and calls it, and
// its own start-up stays out of these tests.
struct Screen {
    // Has to be declared before audio, because members are initialised in declaration order and
    // audio's initialiser already calls into rt.
    Runtime rt;
    AudioSystem& audio = rt.addSystem<AudioSystem>();
    SoundManager* sound = nullptr;
    GameObject* canvas = nullptr;
    MainMenuScript* menu = nullptr;
    GameObject* panel = nullptr;
    LevelSelection* screen = nullptr;

    Screen() {
        rt.build([&] {
            sound = &SoundManager::createOn(GameObject::create("Sound"));
            canvas = &GameObject::create("Canvas");
            canvas->addComponent<RectTransform>();
            GameObject& holder = GameObject::create("MenuController");
            // Switched off before the menu controller is added, so the component never sits on an
            // active object. The other order would give its start-up a chance to run.
            holder.setActive(false);
            menu = &holder.addComponent<MainMenuScript>();
            MenuScene scene{canvas, menu, nullptr};
            panel = LevelSelectionBuilder::build(scene);
        });
        screen = panel->getComponent<LevelSelection>();
        rt.runFrames(1);
    }
    // Opening is nothing more than activating the panel; the frames after it let the screen read
    // Prefs and lay itself out. Values in Prefs therefore have to be set before this call, and a
    // test that opens the screen twice closes it in between.
    void open() {
        panel->setActive(true);
        rt.runFrames(2);
    }
    void close() {
        panel->setActive(false);
        rt.runFrames(1);
    }
    // Turns a mode value into one of the three grids, as do the helpers below. Mode 0 is the first
    // grid, mode 1 the second and every other value the third, so mode 3 gets LevelsMode3. Flag
    // mode, 2, has no grid and would land on the third as well, so don't pass it here.
    std::vector<LevelSelection::ButtonRef>& buttons(int mode) {
        return mode == 0 ? screen->LevelsMode1 : mode == 1 ? screen->LevelsMode2 : screen->LevelsMode3;
    }
    std::vector<LevelSelection::ObjRef>& pages(int mode) {
        return mode == 0 ? screen->Mode1LevelTabs : mode == 1 ? screen->Mode2LevelTabs : screen->Mode3LevelTabs;
    }
    Button& left(int mode) {
        return *(mode == 0 ? screen->mode1TabLeft : mode == 1 ? screen->mode2TabLeft : screen->mode3TabLeft);
    }
    Button& right(int mode) {
        return *(mode == 0 ? screen->mode1TabRight : mode == 1 ? screen->mode2TabRight : screen->mode3TabRight);
    }
    int lockNum(int mode) {
        return mode == 0 ? screen->Mode1LevelLockNum : mode == 1 ? screen->Mode2LevelLockNum : screen->Mode3LevelLockNum;
    }
    // Relies on the child order of a level button: child 0 is the number and child 1 the "Lock"
    // overlay. TheMenuSceneHoldsTheScreenClosedWithEveryLevelOfTheContent checks that order, so a
    // new child must go after these two.
    bool locked(int mode, int i) { return buttons(mode)[i]->transform().getChild(1)->gameObject().activeSelf(); }
    // The highlight is read from the Animator's enabled flag, which changes with the pick itself.
    // The visible "Highlight" child follows only as the animation advances, so no extra frames are
    // needed here.
    bool highlighted(int mode, int i) { return buttons(mode)[i]->getComponent<Animator>()->enabled(); }
    int highlightCount(int mode) {
        int n = 0;
        for (size_t i = 0; i < buttons(mode).size(); ++i) n += highlighted(mode, static_cast<int>(i));
        return n;
    }
    // Gives the page index only when exactly one page is active. With none active, or with pages 0
    // and 1 both left on, it gives -1, so one comparison catches a wrong page, a missing page and
    // two overlapping pages.
    int shownPage(int mode) {
        int shown = -1, count = 0;
        for (size_t p = 0; p < pages(mode).size(); ++p)
            if (pages(mode)[p]->activeSelf()) {
                shown = static_cast<int>(p);
                ++count;
            }
        return count == 1 ? shown : -1;
    }
    // Marks the sound manager so a click (sound 0) shows.
    void hushed() { sound->mSoundCurrentID = 5; }
    bool clicked() const { return sound->mSoundCurrentID == 0; }
};

// The back stack and the content library in use are static and outlive a test. Both are put back
// here, so a test that pushes entries or swaps in a shorter level list can't change the next one.
// The base class sets up first and tears down last.
class LevelSelectionTest : public support::GameSceneTest {
protected:
    void SetUp() override {
        GameSceneTest::SetUp();
        BackStack::Clear();
    }
    void TearDown() override {
        BackStack::Clear();
        ContentLibrary::use(nullptr);
        GameSceneTest::TearDown();
    }
};

// The shown level is the saved one clamped to the list, and the page is that index divided by
// seven. Shooting saved as 25 with 20 levels shows index 19 on page 19 / 7 = 2, the last one, so
// only Left works. A value outside the list is logged as a warning, while a missing key quietly
// counts as 0.
TEST_F(LevelSelectionTest, OpeningShowsTheProgressOfTheModeAndNeverRewritesIt) {
    struct Case {
        const char* what;
        int mode;
        std::optional<int> saved;
        int open; // highest open level shown
        int page;
        bool left, right;
        bool warned;
    };
    // The Derby rows sit on the page edges: 6 / 7 = 0 is the last level of the first page and 7 /
    // 7 = 1 the first of the second. The 16 Derby levels fill pages of 7, 7 and 2, so 15 lands on
    // page 2. INT_MAX would overflow if anything added one to it before clamping.
    const Case cases[] = {
        {"fresh install, Derby", 0, std::nullopt, 0, 0, false, true, false},
        {"Derby 9 of 16", 0, 9, 9, 1, true, true, false},
        {"Derby 6, the last of page 1", 0, 6, 6, 0, false, true, false},
        {"Derby exactly 7", 0, 7, 7, 1, true, true, false},
        {"Derby 15, the top a win writes", 0, 15, 15, 2, true, false, false},
        {"Shooting 25 of 20", 1, 25, 19, 2, true, false, true},
        {"VS 9 of 10", 3, 9, 9, 1, true, false, false},
        {"VS at the top of int", 3, INT_MAX, 9, 1, true, false, true},
        {"Derby negative reads as 0", 0, -3, 0, 0, false, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts from empty Prefs; otherwise a key saved by the case before would turn a
        // "fresh install" into a played one.
        Prefs::resetForTests();
        Prefs::setInt("ModeSelection", c.mode);
        if (c.saved) Prefs::setInt(kKeys[c.mode], *c.saved);
        Screen s;
        // Starts capturing once the screen is built, so the warnings counted below come from
        // opening it.
        support::LogCapture log;
        s.open();

        EXPECT_EQ(s.screen->SelectedMode, c.mode);
        EXPECT_EQ(s.lockNum(c.mode), c.open);
        EXPECT_EQ(s.screen->SelectedLevel, c.open) << "the newest open level is preselected";
        EXPECT_EQ(s.screen->tab, c.page);
        EXPECT_EQ(s.shownPage(c.mode), c.page);
        EXPECT_EQ(s.left(c.mode).interactable, c.left);
        EXPECT_EQ(s.right(c.mode).interactable, c.right);
        for (size_t i = 0; i < s.buttons(c.mode).size(); ++i)
            EXPECT_EQ(s.locked(c.mode, static_cast<int>(i)), static_cast<int>(i) > c.open) << "level index " << i;
        // One highlight in the whole grid, not just on the shown page, so a level on a hidden page
        // can't stay lit.
        EXPECT_EQ(s.highlightCount(c.mode), 1);
        EXPECT_TRUE(s.highlighted(c.mode, c.open));
        EXPECT_EQ(s.screen->Level1GameObjec->activeSelf(), c.mode == 0);
        EXPECT_EQ(s.screen->Level2GameObjec->activeSelf(), c.mode == 1);
        EXPECT_EQ(s.screen->Level3GameObjec->activeSelf(), c.mode == 3);
        EXPECT_EQ(s.screen->levelTitleText->text, "Level " + std::to_string(c.open + 1));
        EXPECT_FALSE(s.screen->objectiveText->text.empty());
        // The saved progress is the player's: shown clamped, kept as it was.
        EXPECT_EQ(Prefs::hasKey(kKeys[c.mode]), c.saved.has_value());
        if (c.saved) {
            EXPECT_EQ(Prefs::getInt(kKeys[c.mode]), *c.saved);
        }
        EXPECT_EQ(log.count(LogLevel::Warning, kKeys[c.mode]) > 0, c.warned);
        EXPECT_FALSE(Prefs::hasKey("SelectedLevel")) << "only Play saves the pick";
    }
}

// Progress can be higher than a shortened level list allows. The screen then clamps what it shows
// but must leave the key alone, or the player would lose levels once the full list is back. Saved
// 9 with five levels shows index 4, and the full list shows 9 again.
TEST_F(LevelSelectionTest, AShorterLevelListKeepsTheSavedProgressForTheFullOne) {
    Prefs::setInt("LevelLockFormMode1", 9);
    // A copy of the current library, so cutting the Derby list leaves the shared one whole.
    auto shorter = std::make_shared<ContentLibrary>(ContentLibrary::current());
    shorter->derby.resize(5);
    ContentLibrary::use(shorter);
    {
        Screen s;
        s.open();
        ASSERT_EQ(s.screen->LevelsMode1.size(), 5u);
        EXPECT_EQ(s.screen->Mode1LevelLockNum, 4);
        EXPECT_EQ(s.shownPage(0), 0);
        // Five levels fit on a single page of seven, so there is nowhere to turn.
        EXPECT_FALSE(s.right(0).interactable);
        // Refreshing, closing and reopening are the moments when a clamped 4 could slip into Prefs
        // over the saved 9.
        s.screen->CheckLevels();
        s.close();
        s.open();
    }
    EXPECT_EQ(Prefs::getInt("LevelLockFormMode1"), 9);
    ContentLibrary::use(nullptr);
    Screen s;
    s.open();
    EXPECT_EQ(s.screen->Mode1LevelLockNum, 9) << "the full list opens where the player was";
    EXPECT_FALSE(s.locked(0, 9));
    EXPECT_TRUE(s.locked(0, 10));
}

// With 3 saved, indices 0 to 3 are open and 4 is locked. Pressing the locked one takes the
// highlight away and makes no click, but SelectedLevel keeps the last valid pick, so Play starts
// level index 2 although nothing is highlighted any more.
TEST_F(LevelSelectionTest, PickingALockedLevelSelectsNothingAndPlayStartsThePreviousPick) {
    Prefs::setInt("LevelLockFormMode1", 3);
    Screen s;
    s.open();
    s.screen->Selectlevel(2);
    EXPECT_EQ(s.screen->SelectedLevel, 2);
    EXPECT_TRUE(s.highlighted(0, 2));
    EXPECT_EQ(s.highlightCount(0), 1);
    EXPECT_TRUE(s.clicked());

    s.hushed();
    ASSERT_TRUE(s.buttons(0)[4]->press()) << "a locked level stays pressable";
    EXPECT_EQ(s.screen->SelectedLevel, 2);
    EXPECT_EQ(s.highlightCount(0), 0) << "no highlight remains";
    EXPECT_FALSE(s.clicked());
    // Indices outside the grid must be turned away before the button list is read; they leave the
    // pick as it was, just like a locked level.
    s.screen->Selectlevel(-1);
    s.screen->Selectlevel(99);
    EXPECT_EQ(s.screen->SelectedLevel, 2);

    s.screen->PlayLevel();
    EXPECT_EQ(Prefs::getInt("SelectedLevel"), 2);
    EXPECT_TRUE(s.screen->loadingScreen->activeSelf());
    // Play writes the pick and not the progress.
    EXPECT_EQ(Prefs::getInt("LevelLockFormMode1"), 3);
}

// Index 9 is the newest open level, so it is highlighted on opening. Index 7 is on the same page,
// 7 / 7 = 9 / 7 = 1, so both buttons are visible and no page turn mixes into the result.
TEST_F(LevelSelectionTest, TheHighlightFollowsThePickAndRestsWhenSwitchedOff) {
    Prefs::setInt("LevelLockFormMode1", 9);
    Screen s;
    s.open();
    GameObject& ten = s.buttons(0)[9]->gameObject();
    GameObject& eight = s.buttons(0)[7]->gameObject();
    // The highlight child and the scale are driven by the animator, so time has to pass before
    // either can be checked.
    s.rt.advance(0.3);
    EXPECT_TRUE(ten.transform().find("Highlight")->gameObject().activeSelf());
    EXPECT_GT(ten.transform().localScale().x, 1.0f) << "it pulses";
    ASSERT_TRUE(eight.getComponent<Button>()->press());
    s.rt.advance(0.3);
    EXPECT_EQ(s.screen->SelectedLevel, 7);
    EXPECT_TRUE(eight.transform().find("Highlight")->gameObject().activeSelf());
    EXPECT_FALSE(ten.transform().find("Highlight")->gameObject().activeSelf());
    // Switching an animator off in mid-pulse could freeze the button at an enlarged scale. The old
    // pick has to come back to exactly 1.
    EXPECT_FLOAT_EQ(ten.transform().localScale().x, 1.0f);
    EXPECT_EQ(s.screen->levelTitleText->text, "Level 8");
    EXPECT_EQ(s.screen->objectiveText->text, ContentLibrary::current().derby[7].objective);
}

// Mode 2 has no level grid on this screen, so opening it and every control on it must leave grids,
// pages and keys as they were. The starting state is unlike a fresh one on purpose: the Derby grid
// is on and shows page 1, so any reset to page 0 would be noticed.
TEST_F(LevelSelectionTest, FlagModeChangesNoGridPageOrKey) {
    Prefs::setInt("ModeSelection", 2);
    Prefs::setInt("LevelLockFormMode1", 5);
    Prefs::setInt("SelectedLevel", 4);
    Screen s;
    s.screen->Level1GameObjec->setActive(true); // as an earlier Derby opening left it
    s.pages(0)[0]->setActive(false);
    s.pages(0)[1]->setActive(true);
    s.open();
    EXPECT_TRUE(s.screen->Level1GameObjec->activeSelf());
    EXPECT_FALSE(s.screen->Level2GameObjec->activeSelf());
    EXPECT_FALSE(s.screen->Level3GameObjec->activeSelf());
    EXPECT_EQ(s.shownPage(0), 1);
    EXPECT_EQ(s.screen->tab, 0);
    // Still 0 although 5 is saved: the Derby progress isn't even read in this mode.
    EXPECT_EQ(s.screen->Mode1LevelLockNum, 0);
    // Level picks, both page turns and a refresh in a row: none may click, move the page, change
    // the pick or touch a key.
    s.hushed();
    s.screen->Selectlevel(1);
    s.screen->RightTab();
    s.screen->LeftTab();
    s.screen->CheckLevels();
    EXPECT_FALSE(s.clicked());
    EXPECT_EQ(s.shownPage(0), 1);
    EXPECT_EQ(s.screen->SelectedLevel, 0);
    EXPECT_EQ(Prefs::getInt("LevelLockFormMode1"), 5);
    EXPECT_EQ(Prefs::getInt("SelectedLevel"), 4);
}

// Walks each grid from the first page to the last and back. The page count is the number of levels
// divided by seven, rounded up: 16 and 20 give 3, and 10 gives 2. Left is disabled on the first
// page and Right on the last.
TEST_F(LevelSelectionTest, PagesTurnBetweenTheFirstAndTheLast) {
    struct Case {
        int mode;
        int pages;
    };
    for (Case c : {Case{0, 3}, Case{1, 3}, Case{3, 2}}) {
        SCOPED_TRACE(c.mode);
        Prefs::resetForTests();
        Prefs::setInt("ModeSelection", c.mode);
        Screen s;
        s.open();
        ASSERT_EQ(static_cast<int>(s.pages(c.mode).size()), c.pages);
        s.hushed();
        // Calls the handler directly, past the disabled button, so the handler has to hold the
        // limit itself. The press() below checks the button's own refusal.
        s.screen->LeftTab();
        EXPECT_EQ(s.screen->tab, 0);
        EXPECT_FALSE(s.clicked()) << "no turn, no click";
        EXPECT_FALSE(s.left(c.mode).press());
        for (int p = 1; p < c.pages; ++p) {
            s.hushed();
            ASSERT_TRUE(s.right(c.mode).press());
            EXPECT_TRUE(s.clicked());
            EXPECT_EQ(s.screen->tab, p);
            EXPECT_EQ(s.shownPage(c.mode), p);
            EXPECT_TRUE(s.left(c.mode).interactable);
            EXPECT_EQ(s.right(c.mode).interactable, p < c.pages - 1);
        }
        s.hushed();
        s.screen->RightTab();
        EXPECT_EQ(s.screen->tab, c.pages - 1);
        EXPECT_FALSE(s.clicked());
        EXPECT_EQ(s.screen->pageText->text, "Page " + std::to_string(c.pages) + " of " + std::to_string(c.pages));
        // Presses Left once per page after the first: with 3 pages p runs 1, 0, which is two
        // presses back to page 0. Each press has to be accepted, so a Left button disabled too
        // early fails here.
        for (int p = c.pages - 2; p >= 0; --p) ASSERT_TRUE(s.left(c.mode).press());
        EXPECT_EQ(s.screen->tab, 0);
        EXPECT_FALSE(s.left(c.mode).interactable);
        EXPECT_TRUE(s.right(c.mode).interactable);
        // Every page holds seven levels, the last what is left.
        int levels = 0;
        // The sum over all pages must equal the button count, such as 7 + 7 + 2 = 16 for Derby. A
        // level left without a page or put on two would break it.
        for (auto& page : s.pages(c.mode)) levels += page->transform().childCount();
        EXPECT_EQ(levels, static_cast<int>(s.buttons(c.mode).size()));
        EXPECT_EQ(s.pages(c.mode)[0]->transform().childCount(), LevelSelection::kLevelsPerPage);
    }
}

// The first Play saves the pick and locks Play until the screen is opened again. Picks can still
// change SelectedLevel behind the loading screen, so the second press comes with another level
// chosen: if it weren't ignored, the key would turn from 1 into 3.
TEST_F(LevelSelectionTest, PlayPressedTwiceStartsOneLeadIn) {
    Prefs::setInt("LevelLockFormMode1", 4);
    Screen s;
    s.open();
    s.screen->Selectlevel(1);
    s.screen->PlayLevel();
    EXPECT_EQ(Prefs::getInt("SelectedLevel"), 1);
    s.screen->Selectlevel(3); // behind the loading screen
    s.hushed();
    s.screen->PlayLevel();
    EXPECT_EQ(Prefs::getInt("SelectedLevel"), 1) << "the second press is ignored";
    EXPECT_FALSE(s.clicked());
    // A new opening is a new chance.
    s.close();
    s.open();
    s.screen->Selectlevel(2);
    s.screen->PlayLevel();
    EXPECT_EQ(Prefs::getInt("SelectedLevel"), 2);
}

// Back swaps the panel for the garage and clears Constant::Isnext, but pops nothing from the back
// stack. The two entries pushed here stand for what the menu leaves behind, and the count must
// still be 2 afterwards because the garage uses its own entry later.
TEST_F(LevelSelectionTest, BackReturnsToTheGarageAndKeepsTheMenusStack) {
    Screen s;
    GameObject* garage = nullptr;
    GameObject* title = nullptr;
    s.rt.build([&] {
        title = &GameObject::create("Title", &s.canvas->transform());
        garage = &GameObject::create("Garage", &s.canvas->transform());
        garage->setActive(false);
    });
    // Back takes the object to return to from the menu controller, so this field has to be set
    // before the press.
    s.menu->vehicleSelectionUi = garage;
    // As the menu's Play leaves it: the title, and this screen's entry above it.
    BackStack::Push(*title);
    BackStack::Push(*s.panel);
    Constant::Isnext = true;
    s.open();
    auto& back = *s.panel->transform().find("BackButton")->gameObject().getComponent<Button>();
    EXPECT_TRUE(back.cancel);
    s.hushed();
    ASSERT_TRUE(back.press());
    EXPECT_FALSE(s.panel->activeSelf());
    EXPECT_TRUE(garage->activeSelf());
    EXPECT_TRUE(s.clicked());
    EXPECT_FALSE(Constant::Isnext);
    EXPECT_EQ(BackStack::Count(), 2) << "the garage's own Back still finds its entry";

    // Once the lead-in runs there is no way back.
    garage->setActive(false);
    s.open();
    s.screen->PlayLevel();
    // The handler is called directly, so it must itself refuse once Play has been pressed.
    // Otherwise the garage would open while the match is about to load.
    s.screen->OnBackPressed();
    EXPECT_TRUE(s.panel->activeSelf());
    EXPECT_FALSE(garage->activeSelf());
}

// Loads the real menu scene instead of the bare canvas and checks what the builder wired up: a
// closed panel, its references and one button per level of the content.
TEST_F(LevelSelectionTest, TheMenuSceneHoldsTheScreenClosedWithEveryLevelOfTheContent) {
    Runtime rt;
    SceneCatalog::registerAll(rt);
    rt.loadSceneNow("MainMenu");
    // The flag makes the search include inactive objects, which is needed because the screen
    // starts closed.
    auto* screen = rt.findObjectOfType<LevelSelection>(true);
    ASSERT_NE(screen, nullptr);
    EXPECT_FALSE(screen->gameObject().activeSelf());
    EXPECT_EQ(screen->gameObject().path(), "Canvas/LevelSelection");
    EXPECT_NE(screen->mainMenuScript.get(), nullptr);
    EXPECT_NE(screen->loadingScreen.get(), nullptr);
    const ContentLibrary& content = ContentLibrary::current();
    EXPECT_EQ(screen->LevelsMode1.size(), content.derby.size());
    EXPECT_EQ(screen->LevelsMode2.size(), content.shooting.size());
    EXPECT_EQ(screen->LevelsMode3.size(), content.vs.levels.size());
    // Literal counts beside the content sizes, because other tests build on them: the clamps to 19
    // and 9 and the page counts. Changing the number of levels means updating those cases too.
    EXPECT_EQ(screen->LevelsMode1.size(), 16u);
    EXPECT_EQ(screen->LevelsMode2.size(), 20u);
    EXPECT_EQ(screen->LevelsMode3.size(), 10u);
    for (auto* list : {&screen->LevelsMode1, &screen->LevelsMode2, &screen->LevelsMode3})
        for (size_t i = 0; i < list->size(); ++i) {
            Button& b = *(*list)[i];
            ASSERT_GE(b.transform().childCount(), 2);
            // The child order that Screen::locked depends on, with the number in child 0 counted
            // from one while the list index starts at zero.
            EXPECT_EQ(b.transform().getChild(1)->gameObject().name(), "Lock");
            EXPECT_EQ(b.transform().getChild(0)->gameObject().getComponent<Text>()->text, std::to_string(i + 1));
            auto* animator = b.getComponent<Animator>();
            ASSERT_NE(animator, nullptr);
            EXPECT_TRUE(animator->hasState("Selected") && animator->hasState("Idle"));
        }
}

// --- the mode lock and the self-contained level buttons ---

struct Parts {
    Runtime rt;
    AudioSystem& audio = rt.addSystem<AudioSystem>();
    SoundManager* sound = nullptr;
    Parts() {
        rt.build([&] { sound = &SoundManager::createOn(GameObject::create("Sound")); });
        rt.runFrames(1);
    }
};

// The second mode opens once the Derby count reaches 3, and that count is the larger of the Derby
// progress and a separately saved number. With progress 0 and a saved 3 the larger is 3, so it
// opens; a missing or negative progress doesn't help to open it.
TEST_F(LevelSelectionTest, TheModeLockOpensAfterThreeDerbyLevelsWon) {
    struct Case {
        const char* what;
        std::optional<int> derbyProgress, unlockCount;
        bool open;
    };
    const Case cases[] = {
        {"fresh install", std::nullopt, std::nullopt, false},
        {"two Derby levels won", 2, std::nullopt, false},
        {"three Derby levels won", 3, std::nullopt, true},
        {"a saved count of 3", 0, 3, true},
        {"a saved count of 2", std::nullopt, 2, false},
        {"a damaged negative progress", -4, std::nullopt, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Prefs::resetForTests();
        if (c.derbyProgress) Prefs::setInt("LevelLockFormMode1", *c.derbyProgress);
        if (c.unlockCount) Prefs::setInt("UnlockMode1Levels", *c.unlockCount);
        Parts p;
        Button* mode = nullptr;
        Text* caption = nullptr;
        p.rt.build([&] {
            GameObject& b = GameObject::create("ShootingMode");
            mode = &b.addComponent<Button>();
            caption = &GameObject::create("Caption", &b.transform()).addComponent<Text>();
            // Neither outcome leaves this text in place, so a lock component that never ran would
            // fail in both directions.
            caption->text = "Shooting";
            GameObject::create("Lock").addComponent<modebuy>().gunsmode = mode;
        });
        p.rt.runFrames(1);
        EXPECT_EQ(mode->interactable, c.open);
        EXPECT_EQ(caption->text, c.open ? " " : "Unlock After 3 Levels");
        // Fails only if the key turns up in a case that didn't save it.
        EXPECT_FALSE(Prefs::hasKey("UnlockMode1Levels") && !c.unlockCount) << "the count is read, never written";
    }
}

// In the small band a button is pressable when its level is at most the number of levels won:
// level 4 after 4 wins opens, level 5 doesn't. The small rows start in the opposite state, so the
// controller has to change the button to pass. The medium rows come with both starting states, and
// each must stay as made.
TEST_F(LevelSelectionTest, ASmallBandLevelButtonOpensByTheDerbyLevelsWon) {
    struct Case {
        int level;
        int won;
        bool small;
        bool startsPressable;
        bool pressable;
    };
    const Case cases[] = {
        {0, 0, true, false, true},   {1, 0, true, true, false}, {1, 1, true, false, true},
        {5, 4, true, true, false},   {4, 4, true, false, true}, {5, 0, false, false, false}, // medium: as made
        {5, 0, false, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("level " + std::to_string(c.level) + " after " + std::to_string(c.won) + " wins");
        Prefs::resetForTests();
        Prefs::setInt("LevelLockFormMode1", c.won);
        Parts p;
        Button* button = nullptr;
        p.rt.build([&] {
            GameObject& o = GameObject::create("LevelButton");
            button = &o.addComponent<Button>();
            button->interactable = c.startsPressable;
            auto& ctl = o.addComponent<LevelButtonController>();
            ctl.level = c.level;
            ctl.IsSmallLevel = c.small;
            ctl.IsMediumLevel = !c.small;
        });
        p.rt.runFrames(1);
        EXPECT_EQ(button->interactable, c.pressable);
    }
}

// A press saves the level, shows the loading screen and schedules a delayed entry; until that has
// run, further presses do nothing.
TEST_F(LevelSelectionTest, ALevelButtonPressRemembersItsLevelAndEntersOnceAfterTenSeconds) {
    Parts p;
    LevelButtonController* ctl = nullptr;
    GameObject* loading = nullptr;
    p.rt.build([&] {
        loading = &GameObject::create("Loading");
        loading->setActive(false);
        ctl = &GameObject::create("LevelButton").addComponent<LevelButtonController>();
        ctl->level = 6;
        ctl->loadingScreen = loading;
    });
    p.rt.runFrames(1);
    p.sound->mSoundCurrentID = 5;
    ctl->OnPlayPressed();
    EXPECT_EQ(p.sound->mSoundCurrentID, 0);
    EXPECT_EQ(Prefs::getInt("selected_level"), 6);
    EXPECT_FALSE(Prefs::hasKey("SelectedLevel")) << "a key of its own";
    EXPECT_TRUE(loading->activeSelf());
    EXPECT_TRUE(ctl->isInvoking("waitforBigBanner"));
    p.sound->mSoundCurrentID = 5;
    // The second press comes 4 seconds in, and 4 + 6.2 = 10.2 seconds pass in all. A first wait of
    // ten seconds has then run out, whereas one restarted by the second press would still be
    // pending until 14.
    p.rt.advance(4);
    ctl->OnPlayPressed();
    EXPECT_EQ(p.sound->mSoundCurrentID, 5) << "a second press inside the wait is ignored";
    p.rt.advance(6.2);
    EXPECT_FALSE(ctl->isInvoking("waitforBigBanner")) << "one entry, at ten seconds after the first press";
}

// The overlay shows when the button's level is above a limit chosen by band. Medium compares with
// NumberOfLeveUnlock while currentLevel is below 20 and with currentLevel from 20 on; high does
// the same around 30. With small and high both set and currentLevel 25, high decides: 25 is below
// 30, so level 10 is compared with 5 and stays locked.
TEST_F(LevelSelectionTest, TheLockOverlayFollowsTheLevelStateByBand) {
    struct Case {
        const char* what;
        bool small, medium, high;
        int current, unlock, level;
        std::optional<bool> shown; // nullopt: left as it was
    };
    const Case cases[] = {
        {"small, Level 1, level 1", true, false, false, 1, 1, 1, false},
        {"small, Level 1, level 2", true, false, false, 1, 1, 2, true},
        {"medium below 20 uses the unlock count", false, true, false, 19, 9, 10, true},
        {"medium below 20, level at the count", false, true, false, 19, 9, 9, false},
        {"medium from 20 uses the level", false, true, false, 20, 0, 20, false},
        {"medium from 20, level above", false, true, false, 20, 0, 21, true},
        {"high below 30 uses the unlock count", false, false, true, 29, 9, 10, true},
        {"high from 30 uses the level", false, false, true, 30, 0, 30, false},
        {"a later band replaces an earlier", true, false, true, 25, 5, 10, true},
        {"no band", false, false, false, 1, 1, 50, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Static values that the controller reads as it starts, so they are set before the object
        // is built.
        Constant::currentLevel = c.current;
        Constant::NumberOfLeveUnlock = c.unlock;
        Parts p;
        LockedButtonController* ctl = nullptr;
        p.rt.build([&] {
            ctl = &GameObject::create("Overlay").addComponent<LockedButtonController>();
            ctl->level = c.level;
            ctl->IsSmallLevel = c.small;
            ctl->IsMediumLevel = c.medium;
            ctl->IsHighLevel = c.high;
        });
        p.rt.runFrames(1);
        EXPECT_EQ(ctl->LevelNumber, c.level);
        // The object is created active, so when no band is set, "left as it was" means still
        // showing.
        EXPECT_EQ(ctl->gameObject().activeSelf(), c.shown.value_or(true));
        // UnlockLevel is tried only on an overlay that is still up, where hiding it shows as a
        // change.
        if (ctl->gameObject().activeSelf()) {
            ctl->UnlockLevel();
            EXPECT_FALSE(ctl->gameObject().activeSelf());
        }
    }
}

// The result is the larger of the two keys, with a missing one counting as 0. Progress 7 with a
// saved 9 gives 9, and with a saved -2 it gives 7, so a bad saved count can't pull the progress
// down.
TEST_F(LevelSelectionTest, TheDerbyCountIsTheLargerOfTheProgressAndASavedCount) {
    EXPECT_EQ(LevelProgress::UnlockMode1Levels(), 0);
    Prefs::setInt("LevelLockFormMode1", 7);
    EXPECT_EQ(LevelProgress::UnlockMode1Levels(), 7);
    Prefs::setInt("UnlockMode1Levels", 9);
    EXPECT_EQ(LevelProgress::UnlockMode1Levels(), 9);
    Prefs::setInt("UnlockMode1Levels", -2);
    EXPECT_EQ(LevelProgress::UnlockMode1Levels(), 7);
}

// --- after the merge: these need the menu's tutorial and lead-in. The lead enables them. ---

TEST_F(LevelSelectionTest, TutorialHintsLeadANewPlayerThroughTheScreen) {
    struct Case {
        int mode;
        std::optional<int> progress;
        bool hints;
    };
    for (Case c : {Case{0, std::nullopt, true}, Case{1, 0, true}, Case{0, 1, false}, Case{3, std::nullopt, false}}) {
        SCOPED_TRACE(c.mode);
        Prefs::resetForTests();
        Prefs::setInt("ModeSelection", c.mode);
        if (c.progress) Prefs::setInt(kKeys[c.mode], *c.progress);
        Screen s;
        Tutorial* tutorial = nullptr;
        s.rt.build([&] {
            GameObject& root = GameObject::create("Tutorial");
            tutorial = &root.addComponent<Tutorial>();
            // Each hint window starts inactive, so one found active later was opened by the
            // screen.
            auto window = [&](const char* name) {
                GameObject& w = GameObject::create(name, &root.transform());
                w.setActive(false);
                return Ref<GameObject>(w);
            };
            tutorial->levelSelectio1DurbyWindow = window("PickFirstLevel");
            tutorial->levelSelectio1NextWindow = window("PressPlay");
            tutorial->mainScreenPlayWindow = window("PressPlayOnTitle");
            tutorial->mainObject = root;
        });
        s.menu->tutorial = tutorial;
        // Left on from the title screen on purpose: where hints run, opening must close it, and
        // where they don't, it must stay untouched.
        tutorial->mainScreenPlayWindow->setActive(true);
        s.open();
        EXPECT_EQ(tutorial->levelSelectio1DurbyWindow->activeSelf(), c.hints);
        EXPECT_EQ(tutorial->mainScreenPlayWindow->activeSelf(), !c.hints) << "the others are cleared";
        s.screen->Selectlevel(0);
        EXPECT_EQ(tutorial->levelSelectio1NextWindow->activeSelf(), c.hints && c.mode != 3);
        s.screen->PlayLevel();
        EXPECT_FALSE(tutorial->levelSelectio1DurbyWindow->activeSelf());
        EXPECT_FALSE(tutorial->levelSelectio1NextWindow->activeSelf());
    }
}

// Takes the ad calls named in its constructor and hands them to onCall, where the test below
// filters for LevelStart.
struct AdsCallingManager : support::OperationRecorder {
    DERBY_COMPONENT(AdsCallingManager)
public:
    AdsCallingManager() : OperationRecorder({"LevelStart", "ShowBigBanner", "HideBigBanner", "showAdds"}) {}
};

// Runs the double press through the real menu scene to the match itself, where
// PlayPressedTwiceStartsOneLeadIn looks only at the saved pick. Two presses must lead to one
// LevelStart and one load of GamePlayNew.
TEST_F(LevelSelectionTest, PlayTwiceInTheMenuLoadsTheMatchOnce) {
    Prefs::setInt("LevelLockFormMode1", 4);
    Runtime rt;
    SceneCatalog::registerAll(rt);
    rt.loadSceneNow("MainMenu");
    int starts = 0; // the stand-in goes with the menu scene
    rt.build([&] {
        GameObject::create("Ads").addComponent<AdsCallingManager>().onCall = [&](const std::string& op, const Args& a) {
            // Index 2 was picked, and the second argument expected here is 3, the same level
            // counted from one.
            if (op == "LevelStart" && a.size() == 2 && a[0].asInt() == 1 && a[1].asInt() == 3) ++starts;
        };
    });
    rt.runFrames(2);
    auto* screen = rt.findObjectOfType<LevelSelection>(true);
    ASSERT_NE(screen, nullptr);
    screen->gameObject().setActive(true);
    rt.runFrames(1);
    screen->Selectlevel(2);
    support::LogCapture log;
    screen->PlayLevel();
    screen->PlayLevel();
    // Long enough for the lead-in to finish and the match scene to load, so a second lead-in
    // started by the second press would show in the counts too.
    rt.advance(5.3);
    EXPECT_EQ(starts, 1);
    EXPECT_EQ(log.count(LogLevel::Info, "Scene loaded: GamePlayNew"), 1);
    EXPECT_EQ(Prefs::getInt("SelectedLevel"), 2);
}

} // namespace

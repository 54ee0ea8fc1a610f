#pragma once
#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/ui/Button.h"
#include "engine/ui/Text.h"

class MainMenuScript;
class SoundManager;

// The level selection screen: the grid of the chosen mode in pages of seven, a lock on every
// level beyond the mode's progress, the newest open level preselected, and Play, which saves
// the choice and hands over to the menu's lead-in.
class LevelSelection : public engine::Component {
    DERBY_COMPONENT(LevelSelection)
public:
    using ObjRef = engine::Ref<engine::GameObject>;
    using ButtonRef = engine::Ref<engine::Button>;

    static constexpr int kLevelsPerPage = 7;

    ObjRef Level1GameObjec, Level2GameObjec, Level3GameObjec;
    engine::Ref<MainMenuScript> mainMenuScript;
    // In level order. Child 1 of each is its lock icon; its Animator plays the highlight.
    std::vector<ButtonRef> LevelsMode1, LevelsMode2, LevelsMode3;
    std::vector<ObjRef> Mode1LevelTabs, Mode2LevelTabs, Mode3LevelTabs;
    ButtonRef mode1TabLeft, mode1TabRight, mode2TabLeft, mode2TabRight, mode3TabLeft, mode3TabRight;
    ObjRef loadingScreen;
    int Mode1LevelLockNum = 0, Mode2LevelLockNum = 0, Mode3LevelLockNum = 0;
    int SelectedLevel = 0;
    int SelectedMode = 0;
    int tab = 0;
    engine::Ref<::SoundManager> soundManager;

    // What the screen says about the chosen level and page; each may be absent.
    engine::Ref<engine::Text> levelTitleText, objectiveText, pageText;
    // Per list (Derby, Shooting, VS), in level order; a missing or empty one shows no objective.
    std::vector<std::string> Mode1Objectives, Mode2Objectives, Mode3Objectives;

    // Its operations and fields are reachable by name while the screen is still closed.
    LevelSelection();
    void start() override;
    void onEnable() override;

    void Selectlevel(int levelNumber);
    void PlayLevel();
    void LeftTab();
    void RightTab();
    void CheckLevels();
    void waitforBigBnner();
    // The Back button: to the garage the player came from.
    void OnBackPressed();

    // Highlight of a level button: its animator pulses in "Selected"; switched off, it rests
    // in "Idle" first, since a stopped animator keeps its last pose.
    static void setHighlight(engine::Button& button, bool on);

private:
    // The parts of one list; null for Flag and unknown modes.
    struct List {
        std::vector<ButtonRef>* buttons;
        std::vector<ObjRef>* pages;
        ButtonRef* left;
        ButtonRef* right;
        int* lockNum;
        const std::string* key;
        std::vector<std::string>* objectives;
        bool tutorial; // Derby and Shooting lead a new player on
    };
    bool listOf(int mode, List& out);
    void click();
    void showPage(List& list);
    void showSelected(List& list);

    bool leadInStarted_ = false;
};

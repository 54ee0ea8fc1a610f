/*
 * Runs one of three level grids. onEnable() reads the saved mode, has listOf() gather that mode's
 * buttons, pages, arrows, progress key and lock number into a List, and sets locks, page,
 * highlight and texts from it. The tab and selection methods build the same List again, so no code
 * is repeated per mode. Level and page indexes count from 0 and are raised by one for the texts.
 * PlayLevel() saves the choice and passes control to the menu; leadInStarted_ then holds off Play
 * and Back until the screen is enabled again.
 */
#include "game/menu/LevelSelection.h"

#include <algorithm>
#include <limits>

#include "engine/anim/Animator.h"
#include "engine/core/Log.h"
#include "engine/store/Prefs.h"
#include "game/audio/SoundManager.h"
#include "game/menu/MainMenuScript.h"
#include "game/menu/Tutorial.h"
#include "game/state/BackStack.h"
#include "game/state/Constant.h"
#include "game/state/PrefStrings.h"
#include "game/state/SavedNumbers.h"
#include "game/state/Tags.h"

using engine::Prefs;

namespace {

const std::string kWho = "LevelSelection";

// The progress key as the screen shows it. A negative value reads as 0. A value beyond the
// list shows the last level but stays saved: a shorter list (new content, a damaged file)
// must not take the player's progress away.
int readProgress(const std::string& key, int buttons) {
    int progress = SavedNumbers::read(key, 0, std::numeric_limits<int>::max(), 0, kWho);
    // Progress is the index of the newest open level: with 14 buttons, a saved 14 or 20 becomes
    // 13, the last index. With no buttons the value passes through unchanged.
    if (buttons > 0 && progress >= buttons) {
        engine::Log::warning(kWho + ": saved \"" + key + "\" = " + std::to_string(progress) + " is beyond the " +
                             std::to_string(buttons) + " levels of the list; showing them all, the saved value is kept");
        progress = buttons - 1;
    }
    return progress;
}

// Answers null for a button with fewer than two children; CheckLevels() then skips its lock.
engine::GameObject* lockIcon(engine::Button& button) {
    engine::Transform& t = button.transform();
    return t.childCount() > 1 ? &t.getChild(1)->gameObject() : nullptr;
}

} // namespace

LevelSelection::LevelSelection() {
    // A call without an argument becomes -1, which matches no button index, so no level is chosen.
    expose("Selectlevel", [this](const engine::Args& a) { Selectlevel(a.empty() ? -1 : a[0].asInt()); });
    expose("PlayLevel", [this](const engine::Args&) { PlayLevel(); });
    expose("LeftTab", [this](const engine::Args&) { LeftTab(); });
    expose("RightTab", [this](const engine::Args&) { RightTab(); });
    expose("CheckLevels", [this](const engine::Args&) { CheckLevels(); });
    expose("waitforBigBnner", [this](const engine::Args&) { waitforBigBnner(); });
    expose("OnBackPressed", [this](const engine::Args&) { OnBackPressed(); });
    // Opens the screen in front of whatever shows, as the menu would (tools and scripts).
    expose("Open", [this](const engine::Args&) {
        engine::Transform& t = transform();
        if (t.parent()) t.setSiblingIndex(t.parent()->childCount() - 1); // drawn over what shows now
        gameObject().setActive(true);
    });
    exposeField("SelectedLevel", [this] { return engine::Value(SelectedLevel); });
    exposeField("SelectedMode", [this] { return engine::Value(SelectedMode); });
    exposeField("tab", [this] { return engine::Value(tab); });
    exposeField("Mode1LevelLockNum", [this] { return engine::Value(Mode1LevelLockNum); });
    exposeField("Mode2LevelLockNum", [this] { return engine::Value(Mode2LevelLockNum); });
    exposeField("Mode3LevelLockNum", [this] { return engine::Value(Mode3LevelLockNum); });
}

// click() calls this again while soundManager is empty, so a press made before the sound object
// was found can still find it.
void LevelSelection::start() {
    if (engine::GameObject* sound = engine::findWithTag(Tags::Sound)) soundManager = sound->getComponent<::SoundManager>();
}

// Fills out with pointers to this component's own members, so a write through the List, such as to
// *lockNum, changes the member itself. Mode 3 takes the third set, as mode 2 has no list. On
// false, out is left untouched with its pointers unset, so a caller must return before using it.
bool LevelSelection::listOf(int mode, List& out) {
    switch (mode) {
    case 0:
        out = {&LevelsMode1, &Mode1LevelTabs, &mode1TabLeft, &mode1TabRight, &Mode1LevelLockNum,
               &PrefStrings::LevelLockFormMode1, &Mode1Objectives, true};
        return true;
    case 1:
        out = {&LevelsMode2, &Mode2LevelTabs, &mode2TabLeft, &mode2TabRight, &Mode2LevelLockNum,
               &PrefStrings::LevelLockFormMode2, &Mode2Objectives, true};
        return true;
    case 3:
        out = {&LevelsMode3, &Mode3LevelTabs, &mode3TabLeft, &mode3TabRight, &Mode3LevelLockNum,
               &PrefStrings::LevelLockFormMode3, &Mode3Objectives, false};
        return true;
    default: return false;
    }
}

void LevelSelection::click() {
    if (!soundManager) start();
    if (::SoundManager* s = soundManager.get()) s->PlaySound(0);
}

void LevelSelection::onEnable() {
    leadInStarted_ = false;
    // The tab buttons go by this copy, while CheckLevels() and Selectlevel() read the saved mode
    // again.
    SelectedMode = Prefs::getInt(PrefStrings::ModeSelection, 0);
    List list;
    if (!listOf(SelectedMode, list)) return; // Flag has no levels

    ObjRef grids[] = {Level1GameObjec, Level2GameObjec, Level3GameObjec};
    // Mode 3 maps to grid 2; a mode without a list has already returned above.
    const int shown = SelectedMode == 0 ? 0 : SelectedMode == 1 ? 1 : 2;
    for (int g = 0; g < 3; ++g)
        if (engine::GameObject* grid = grids[g].get()) grid->setActive(g == shown);

    // Must come before the lines below: it sets the lock number and SelectedLevel, from which the
    // page and the highlighted button follow.
    CheckLevels();
    // Integer division finds the page of the newest open level: index 9 at 7 per page is tab 1,
    // shown as page 2.
    tab = *list.lockNum / kLevelsPerPage;
    showPage(list);
    // Highlights go off before showSelected() turns one on, since a button may still be lit from
    // an earlier opening.
    for (ButtonRef& b : *list.buttons)
        if (engine::Button* button = b.get()) setHighlight(*button, false);
    showSelected(list);

    // A new player is shown how to pick the first level.
    if (list.tutorial && Prefs::getInt(*list.key, 0) <= 0)
        if (MainMenuScript* menu = mainMenuScript.get())
            if (Tutorial* t = menu->tutorial.get()) t->Window(Tutorial::WindowType::level1Durby, true);
}

// Reads the progress afresh and also moves the selection to the newest open level. Called by
// itself it leaves highlight and texts as they were.
void LevelSelection::CheckLevels() {
    List list;
    if (!listOf(Prefs::getInt(PrefStrings::ModeSelection, 0), list)) return;
    const int n = static_cast<int>(list.buttons->size());
    *list.lockNum = readProgress(*list.key, n);
    SelectedLevel = *list.lockNum;
    // Locks show on indexes above the lock number, so progress 0 still leaves the first level
    // open.
    for (int i = 0; i < n; ++i)
        if (engine::Button* button = (*list.buttons)[i].get())
            if (engine::GameObject* lock = lockIcon(*button)) lock->setActive(i > *list.lockNum);
}

// Clamps tab to the pages there are, so a progress that points past the last page shows the last
// one. Without pages nothing changes, tab included.
void LevelSelection::showPage(List& list) {
    const int pages = static_cast<int>(list.pages->size());
    if (pages == 0) return;
    tab = std::clamp(tab, 0, pages - 1);
    for (int p = 0; p < pages; ++p)
        if (engine::GameObject* page = (*list.pages)[p].get()) page->setActive(p == tab);
    // With 3 pages, tab 0 leaves just the right arrow pressable and tab 2 just the left.
    if (engine::Button* left = list.left->get()) left->interactable = tab > 0;
    if (engine::Button* right = list.right->get()) right->interactable = tab < pages - 1;
    if (engine::Text* t = pageText.get()) t->text = "Page " + std::to_string(tab + 1) + " of " + std::to_string(pages);
}

// Turns a highlight on but clears none; the callers take care of the other buttons.
void LevelSelection::showSelected(List& list) {
    const int n = static_cast<int>(list.buttons->size());
    if (SelectedLevel >= 0 && SelectedLevel < n)
        if (engine::Button* button = (*list.buttons)[SelectedLevel].get()) setHighlight(*button, true);
    if (engine::Text* t = levelTitleText.get()) t->text = "Level " + std::to_string(SelectedLevel + 1);
    if (engine::Text* t = objectiveText.get()) {
        const auto& objectives = *list.objectives;
        // A level without an objective empties the text, so the previous level's line does not
        // stay.
        t->text = SelectedLevel >= 0 && SelectedLevel < static_cast<int>(objectives.size()) ? objectives[SelectedLevel] : "";
    }
}

void LevelSelection::Selectlevel(int levelNumber) {
    const int mode = Prefs::getInt(PrefStrings::ModeSelection, 0);
    List list;
    if (!listOf(mode, list)) return;
    if (list.tutorial && Prefs::getInt(*list.key, 0) <= 0)
        if (MainMenuScript* menu = mainMenuScript.get())
            if (Tutorial* t = menu->tutorial.get()) t->Window(Tutorial::WindowType::levelSelection1Next, true);
    const int n = static_cast<int>(list.buttons->size());
    for (int i = 0; i < n; ++i) {
        engine::Button* button = (*list.buttons)[i].get();
        // With lock number 4, a press on index 4 is taken, while a press on 5 matches neither
        // branch for that button and SelectedLevel stays as it was.
        if (i == levelNumber && levelNumber <= *list.lockNum) {
            SelectedLevel = levelNumber;
            if (button) setHighlight(*button, true);
            click();
            showSelected(list);
        } else if (i != levelNumber && button) {
            setHighlight(*button, false);
        }
    }
}

void LevelSelection::PlayLevel() {
    // One lead-in per opening: a second press would start a second load of the match.
    if (leadInStarted_) return;
    leadInStarted_ = true;
    click();
    MainMenuScript* menu = mainMenuScript.get();
    if (menu && menu->tutorial) menu->tutorial->Window(Tutorial::WindowType::NoScreen, true);
    // WaitForGamePlay() takes no level, so the choice has to be saved before the menu takes over.
    Prefs::setInt(PrefStrings::SelectedLevel, SelectedLevel);
    if (engine::GameObject* loading = loadingScreen.get()) loading->setActive(true);
    if (menu) menu->WaitForGamePlay();
    else engine::Log::warning(kWho + ": no menu controller to start the match");
}

// Goes straight to the scene load, past WaitForGamePlay() and its guard against a second start.
void LevelSelection::waitforBigBnner() {
    if (MainMenuScript* menu = mainMenuScript.get()) menu->loadGameplayScene();
}

// On the first page this returns before the click, so a press that turns no page is silent.
void LevelSelection::LeftTab() {
    List list;
    if (!listOf(SelectedMode, list) || tab <= 0) return;
    click();
    --tab;
    showPage(list);
}

void LevelSelection::RightTab() {
    List list;
    // The cast matters: size() is unsigned, and 0 - 1 would wrap to a huge number. As an int the
    // limit for a list without pages is -1, and the method returns.
    if (!listOf(SelectedMode, list) || tab >= static_cast<int>(list.pages->size()) - 1) return;
    click();
    ++tab;
    showPage(list);
}

void LevelSelection::OnBackPressed() {
    if (leadInStarted_) return; // the match is on its way; there is no way back from the lead-in
    MainMenuScript* menu = mainMenuScript.get();
    engine::GameObject* garage = menu ? menu->vehicleSelectionUi.get() : nullptr;
    // Where the menu keeps a stack entry per screen, this screen on top of the garage, the
    // menu's own Back does it all. Otherwise the stack holds this screen as the one entry
    // above the title, which the garage's Back still needs: step to the garage by hand.
    const auto& stack = BackStack::stack;
    // The size test has to come first, because the terms after it read the top two entries.
    const bool stacked = stack.size() >= 2 && stack.back().get() == &gameObject() && garage &&
                         stack[stack.size() - 2].get() == garage;
    // Without a garage the menu's Back is the way out. Without a menu, garage is null as well, and
    // the lines below just close this screen.
    if (menu && (stacked || !garage)) {
        menu->OnBackPressed();
        return;
    }
    click();
    // The menu's own Back clears this flag too; if it stayed set, MainMenuScript::start() would
    // open the mode selection at once.
    Constant::Isnext = false;
    gameObject().setActive(false);
    if (garage) garage->setActive(true);
}

void LevelSelection::setHighlight(engine::Button& button, bool on) {
    engine::Animator* animator = button.getComponent<engine::Animator>();
    if (!animator) return;
    if (on) {
        animator->setEnabled(true);
        // A button that is already in "Selected" is left alone, so its pulse runs on and does not
        // start over.
        if (animator->currentStateName() != "Selected") animator->play("Selected");
        return;
    }
    if (animator->hasState("Idle") && animator->currentStateName() != "Idle") {
        animator->play("Idle");
        // Has to run before the switch-off below: it applies the Idle pose with no time passing,
        // and a disabled animator would keep the highlighted one.
        animator->step(0);
    }
    animator->setEnabled(false);
}

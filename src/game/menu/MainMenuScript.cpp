/*
 * Leads the player from the title to the match. Presses arrive through exposed names, open and
 * hide panels, and leave their choices in Prefs, where later steps read them back. BackStack holds
 * the path of panels with the title at the bottom: showScreen() pushes, OnBackPressed() and
 * closePopup() pop, and a panel hidden without a pop is one Back can return to. The tutorial hint
 * is chosen again from the top panel after each step back. leadIn_ covers the wait before the
 * match, so a second start is dropped.
 */
#include "game/menu/MainMenuScript.h"

#include <cstdint>
#include <random>
#include <utility>
#include <vector>

#include "engine/audio/AudioSource.h"
#include "engine/platform/QuitRequest.h"
#include "engine/platform/StorePages.h"
#include "engine/store/Prefs.h"
#include "game/ads/AdsBridge.h"
#include "game/audio/SoundManager.h"
#include "game/menu/CarMovingScript.h"
#include "game/menu/MenuOperations.h"
#include "game/state/BackStack.h"
#include "game/state/Constant.h"
#include "game/state/Operations.h"
#include "game/state/PrefKey.h"
#include "game/state/PrefStrings.h"
#include "game/state/SceneFlow.h"
#include "game/state/Tags.h"
#include "game/utilities/ComponentCalls.h"

using engine::Args;
using engine::GameObject;
using engine::Prefs;
using Op = MenuOperations;
using Window = Tutorial::WindowType;

namespace {

// These numbers are what is saved under PrefStrings::ModeSelection, so renumbering them would
// change the meaning of existing saves.
constexpr int kDerby = 0, kShooting = 1, kFlag = 2, kVs = 3;

// An empty reference is skipped, so a scene without one of the panels still works; setText() does
// the same for texts.
void show(const engine::Ref<GameObject>& obj, bool on) {
    if (GameObject* o = obj.get()) o->setActive(on);
}

void setText(const engine::Ref<engine::Text>& t, const std::string& s) {
    if (engine::Text* text = t.get()) text->text = s;
}

// A button wired without an argument gets the fallback: ModeSelection then means Derby, and
// ModeEnvSelection arena 0.
int argInt(const Args& a, size_t i, int fallback) { return a.size() > i ? a[i].asInt() : fallback; }

int progress(const std::string& key) { return Prefs::getInt(key, 0); }

} // namespace

MainMenuScript::MainMenuScript() {
    // Exposed at construction: the scene's buttons and scripts reach the menu by name.
    auto plain = [this](const std::string& name, void (MainMenuScript::*fn)()) {
        // fn is captured by value because the parameter is gone by the time a button calls the
        // operation.
        expose(name, [this, fn](const Args&) { (this->*fn)(); });
    };
    plain(Op::Play, &MainMenuScript::Play);
    expose(Op::ModeSelection, [this](const Args& a) { ModeSelection(argInt(a, 0, kDerby)); });
    plain(Op::ModePlayerIncrement, &MainMenuScript::ModePlayerIncrement);
    plain(Op::ModePlayerDecrement, &MainMenuScript::ModePlayerDecrement);
    plain(Op::ModeMatchTimeIncrement, &MainMenuScript::ModeMatchTimeIncrement);
    plain(Op::ModeMatchTimeDecrement, &MainMenuScript::ModeMatchTimeDecrement);
    plain(Op::ModePanelNext, &MainMenuScript::ModePanelNext);
    expose(Op::ModeEnvSelection, [this](const Args& a) { ModeEnvSelection(argInt(a, 0, 0)); });
    plain(Op::Selectvehicle, &MainMenuScript::Selectvehicle);
    plain(Op::Mode3SceneLoad, &MainMenuScript::Mode3SceneLoad);
    plain(Op::WaitForGamePlay, &MainMenuScript::WaitForGamePlay);
    plain(Op::loadGameplayScene, &MainMenuScript::loadGameplayScene);
    plain(Op::OnBackPressed, &MainMenuScript::OnBackPressed);
    plain(Op::OnMusicPressed, &MainMenuScript::OnMusicPressed);
    plain(Op::SettingPanelon, &MainMenuScript::SettingPanelon);
    plain(Op::SettingPaneloff, &MainMenuScript::SettingPaneloff);
    plain(Op::Exitpanelon, &MainMenuScript::Exitpanelon);
    plain(Op::Exitpaneloff, &MainMenuScript::Exitpaneloff);
    plain(Op::Yes, &MainMenuScript::Yes);
    plain(Op::RateUs, &MainMenuScript::RateUs);
    plain(Op::MoregamesPressed, &MainMenuScript::MoregamesPressed);
    plain(Op::ButtonClickSound, &MainMenuScript::ButtonClickSound);
    plain(Op::CheckModeUnlocking, &MainMenuScript::CheckModeUnlocking);
    plain(Op::CarStartingTexture, &MainMenuScript::CarStartingTexture);
    plain(Op::OpenGarage, &MainMenuScript::OpenGarage);
    plain(Op::OpenVsModePanel, &MainMenuScript::OpenVsModePanel);
    plain(Op::HideHints, &MainMenuScript::HideHints);

    exposeField("playerCount", [this] { return engine::Value(playerCount); });
    exposeField("matchTime", [this] { return engine::Value(matchTime); });
    exposeField("leadInRunning", [this] { return engine::Value(leadIn_); });
    exposeField("backStackCount", [] { return engine::Value(BackStack::Count()); });
}

// The order counts: dead stack entries go first, then the title is pushed, and only then may
// Play() put the mode selection above it. The hints come last, when it is known which panel shows.
void MainMenuScript::start() {
    adcm = ComponentCalls::findInScene(AdsBridge::FacadeType);
    {
        // The braces end this Moment right after the one call it is meant for.
        AdsBridge::Moment moment("menu opens");
        AdsBridge::call(Operations::HideBigBanner);
    }
    if (GameObject* sound = engine::findWithTag(Tags::Sound)) {
        SoundManager = sound;
        soundManager = sound->getComponent<::SoundManager>();
    }
    // Panels of an earlier visit to the menu are gone; only this scene's title is the bottom.
    std::erase_if(BackStack::stack, [](const engine::Ref<GameObject>& r) { return !r; });
    if (GameObject* title = mianMenu.get()) BackStack::Push(*title);
    if (Constant::Isnext) Play();

    const int level = Prefs::getInt(Constant::level);
    // A saved 23 gives currentLevel 23 and NumberOfLeveUnlock 3, and a saved 20 gives 20 and 0. At
    // 0 or 1 both keep their values. LockedButtonController compares with these two numbers.
    if (level > 1) {
        Constant::currentLevel = level;
        Constant::NumberOfLeveUnlock = level % 10;
    }
    CheckModeUnlocking();
    const int derby = progress(PrefStrings::LevelLockFormMode1);
    // The Play hint only over the title: a next-level return has opened the modes already.
    if (derby == 0 && mianMenu && mianMenu->activeSelf()) tutorialWindow(Window::mainScreenPlay);
    if (derby > 0 && progress(PrefStrings::LevelLockFormMode2) == 0) {
        // Play() sets a hint of its own just while there is no Derby win, so the one shown here
        // survives the call below.
        tutorialWindow(Window::mode2Selection);
        Play();
    }
    // This menu reads First_Game but does not set it, so each start of the menu paints the cars
    // again while it is 0.
    if (Prefs::getInt("First_Game") == 0) CarStartingTexture();
}

void MainMenuScript::Play() {
    clickSound();
    // The mode selection is the screen Back leaves; a second Play (the start-up opening it
    // after a next-level return) must not stack it twice.
    showScreen(ModeSelectionMain);
    // The title is hidden but keeps its stack entry, which is how Back finds it again.
    show(mianMenu, false);
    if (progress(PrefStrings::LevelLockFormMode1) == 0) tutorialWindow(Window::mode1Selection);
}

// Saves the mode first, since the later steps ask savedMode() and get no argument. Derby, Shooting
// and VS open no panel here; OpenGarage() and OpenVsModePanel() are the calls that do.
void MainMenuScript::ModeSelection(int selectedMode) {
    clickSound();
    // The report counts modes from 1: Derby goes out as 1 and VS as 4.
    AdsBridge::call(Operations::modeselectionAnalytics, {selectedMode + 1});
    Prefs::setInt(PrefStrings::ModeSelection, selectedMode);
    // The modes' hint stays behind; the mode chosen shows its own next hint, if any.
    tutorialWindow(Window::NoScreen);
    switch (selectedMode) {
    case kDerby: {
        if (progress(PrefStrings::LevelLockFormMode1) == 0) tutorialWindow(Window::carSelectionNext);
        // Derby alternates between arenas 0 and 2; an arena 1 left by another mode counts as 0.
        int env = Prefs::getInt(PrefStrings::EnvironmentSelection);
        // A saved 0 or 1 ends as 2, and 2 ends as 0; other values pass through unchanged.
        if (env == 1) env = 0;
        if (env == 0) env = 2;
        else if (env == 2) env = 0;
        Prefs::setInt(PrefStrings::EnvironmentSelection, env);
        break;
    }
    case kShooting:
        if (progress(PrefStrings::LevelLockFormMode2) == 0) tutorialWindow(Window::gunSelection);
        break;
    case kFlag:
        // Flag starts from 3 players and 3 minutes each time it is chosen, whatever was set
        // before.
        playerCount = 3;
        matchTime = 180;
        setText(textModePlayerFlag, std::to_string(playerCount));
        AssignTimeValues(matchTime, textModeTimeFlag.get());
        showScreen(FlagModePanel);
        break;
    case kVs: break;
    default:
        engine::Log::warning("MainMenuScript: \"ModeSelection\" = " + std::to_string(selectedMode) +
                             " is no mode; the garage opens");
        showScreen(vehicleSelectionUi);
        break;
    }
}

// The limits are tested before the step, so VS goes from 2 to 3 and stops there, and Flag stops at
// 6. At the limit, or in another mode, the press clicks but changes nothing.
void MainMenuScript::ModePlayerIncrement() {
    clickSound();
    const int mode = savedMode();
    if (mode == kVs && playerCount <= 2) ++playerCount;
    else if (mode == kFlag && playerCount <= 5) ++playerCount;
    else return;
    if (mode == kVs) setText(textModePlayerVS, std::to_string(playerCount) + " VS " + std::to_string(playerCount));
    else setText(textModePlayerFlag, std::to_string(playerCount));
}

// The lower ends are 1 a side in VS and 2 players in Flag.
void MainMenuScript::ModePlayerDecrement() {
    clickSound();
    const int mode = savedMode();
    if (mode == kVs && playerCount > 1) --playerCount;
    else if (mode == kFlag && playerCount > 2) --playerCount;
    else return;
    if (mode == kVs) setText(textModePlayerVS, std::to_string(playerCount) + " VS " + std::to_string(playerCount));
    else setText(textModePlayerFlag, std::to_string(playerCount));
}

void MainMenuScript::ModeMatchTimeIncrement() {
    clickSound();
    const int mode = savedMode();
    // The top is 600 seconds. From Flag's 180, steps of 30 land on it exactly, and it reads 10:00.
    if ((mode != kVs && mode != kFlag) || matchTime >= 600) return;
    matchTime += 30;
    AssignTimeValues(matchTime, (mode == kVs ? textModeTimeVS : textModeTimeFlag).get());
}

void MainMenuScript::ModeMatchTimeDecrement() {
    clickSound();
    const int mode = savedMode();
    // The floor is 120 seconds, shown as 02:00; a press at 150 still reaches it.
    if ((mode != kVs && mode != kFlag) || matchTime <= 120) return;
    matchTime -= 30;
    AssignTimeValues(matchTime, (mode == kVs ? textModeTimeVS : textModeTimeFlag).get());
}

void MainMenuScript::ModePanelNext() {
    clickSound();
    const int mode = savedMode();
    // The set-up panel stays on the back stack under the arena panel, so Back returns to it.
    if (mode == kVs || mode == kFlag) {
        show(mode == kVs ? VsModePanel : FlagModePanel, false);
        showScreen(EnviorenmnetPanel);
    }
    // Until this point the plus and minus buttons have changed just the members; Next is what
    // saves both numbers, in one call.
    Prefs::setMany({{PrefStrings::PlayerCount, playerCount}, {PrefStrings::MatchTime, matchTime}});
    show(ModeSelectionMain, false);
}

void MainMenuScript::ModeEnvSelection(int index) {
    clickSound();
    // An index outside 0 to 2 is not saved: the earlier arena stays in force and the garage opens
    // all the same.
    if (index == 0 || index == 1 || index == 2) Prefs::setInt(PrefStrings::EnvironmentSelection, index);
    show(EnviorenmnetPanel, false);
    showScreen(vehicleSelectionUi);
}

// Derby and Shooting go on to the level list, Flag straight to the match, and VS to the garage's
// own choice of team and vehicle. Where the garage is hidden it is not popped, so Back from the
// level list returns to it.
void MainMenuScript::Selectvehicle() {
    clickSound();
    const int mode = savedMode();
    switch (mode) {
    case kDerby:
    case kShooting:
        showScreen(levelSelection);
        {
            AdsBridge::Moment moment("level list opens");
            AdsBridge::call(Operations::showAdds);
        }
        show(vehicleSelectionUi, false);
        break;
    case kFlag:
        // Shown without showScreen(), so the loading panel gets no stack entry and Back cannot
        // land on it.
        show(loadingPanal, true);
        WaitForGamePlay();
        {
            AdsBridge::Moment moment("flag match loads");
            AdsBridge::call(Operations::showAdds);
            AdsBridge::call(Operations::ShowBigBanner);
        }
        show(vehicleSelectionUi, false);
        break;
    case kVs:
        if (CarMovingScript* garage = carMovingScript.get()) garage->VsModeSelectVehicle();
        else engine::Log::warning("MainMenuScript: no garage to choose the VS team and vehicle in");
        break;
    default:
        engine::Log::warning("MainMenuScript: \"ModeSelection\" = " + std::to_string(mode) +
                             " is no mode; the garage stays open");
        break;
    }
}

// Takes VS to the level list as Selectvehicle() does for Derby and Shooting. The Moment lasts to
// the end of the method here.
void MainMenuScript::Mode3SceneLoad() {
    showScreen(levelSelection);
    AdsBridge::Moment moment("vs level list opens");
    AdsBridge::call(Operations::showAdds);
    show(vehicleSelectionUi, false);
}

void MainMenuScript::WaitForGamePlay() {
    // Play pressed twice (or the level Play after a Flag start) must not report the start
    // twice nor load the match twice.
    if (leadIn_) {
        engine::Log::info("MainMenuScript: the match is already on its way; second start ignored");
        return;
    }
    // The flag is set only if a routine did start: leadIn() is what clears it, so setting it
    // without one would block every later start.
    if (startRoutine(leadIn()) != 0) leadIn_ = true;
}

engine::Routine MainMenuScript::leadIn() {
    co_await SceneFlow::WaitForGamePlay();
    // Reached when SceneFlow's wait is over; from here a new start is accepted again.
    leadIn_ = false;
}

// Loads without the wait and without looking at leadIn_. LevelButtonController comes here after a
// delay of its own.
void MainMenuScript::loadGameplayScene() { SceneFlow::loadGameplayScene(); }

void MainMenuScript::OnBackPressed() {
    clickSound();
    // With only the title left there is nothing to go back to: the title stays.
    if (BackStack::Count() <= 1) return;
    Constant::Isnext = false;
    if (GameObject* top = BackStack::Pop()) top->setActive(false);
    // Entries of panels that are gone read empty; the title at the bottom is the way home.
    while (BackStack::Count() > 1 && !BackStack::Peek()) BackStack::Pop();
    // A panel hidden on the way forward is still stacked and just needs showing: with title, modes
    // and garage stacked, Back pops the garage and shows the modes.
    if (GameObject* now = BackStack::Peek()) now->setActive(true);
    else show(mianMenu, true);
    // Has to come after the pops, since the hint is chosen by the panel now on top.
    restoreHint();
}

// Chooses the hint from the top panel, the saved mode and the two progress counts. On the mode
// selection the order of the tests puts Derby's hint before Shooting's, so the second appears once
// Derby has a win. A panel that fits no case takes the hint down.
void MainMenuScript::restoreHint() {
    const GameObject* front = BackStack::Peek();
    const bool noDerbyWin = progress(PrefStrings::LevelLockFormMode1) == 0;
    const bool noShootingWin = progress(PrefStrings::LevelLockFormMode2) == 0;
    const int mode = savedMode();
    if (front == mianMenu.get() && noDerbyWin) tutorialWindow(Window::mainScreenPlay);
    else if (front == ModeSelectionMain.get() && noDerbyWin) tutorialWindow(Window::mode1Selection);
    else if (front == ModeSelectionMain.get() && noShootingWin) tutorialWindow(Window::mode2Selection);
    else if (front == vehicleSelectionUi.get() && mode == kDerby && noDerbyWin) tutorialWindow(Window::carSelectionNext);
    else if (front == vehicleSelectionUi.get() && mode == kShooting && noShootingWin) tutorialWindow(Window::gunSelection);
    else tutorialWindow(Window::NoScreen);
}

void MainMenuScript::OnMusicPressed() {
    // Without an audio source the icons and the status still switch.
    auto* source = MenuMusic ? MenuMusic->getComponent<engine::AudioSource>() : nullptr;
    // By its use here, a true status means the music is off: this branch clears it and plays, the
    // other sets it and stops.
    if (Constant::GetMusicStatus()) {
        show(MusicON, true);
        show(MusicOFF, false);
        Constant::SetMusicStatus(false);
        if (source) source->play();
    } else {
        show(MusicOFF, true);
        show(MusicON, false);
        Constant::SetMusicStatus(true);
        if (source) source->stop();
    }
}

void MainMenuScript::SettingPanelon() {
    clickSound();
    // A hint of the title would lie over the pop-up; it comes back when the pop-up closes.
    HideHints();
    // The pop-up gets a stack entry, so Back closes it as well as its own button; the panel
    // beneath stays active.
    showScreen(settingPanel);
}

void MainMenuScript::SettingPaneloff() {
    clickSound();
    closePopup(settingPanel);
}

void MainMenuScript::Exitpanelon() {
    clickSound();
    HideHints();
    showScreen(Exitpanel);
    AdsBridge::Moment moment("exit panel opens");
    AdsBridge::call(Operations::showAdds);
}

void MainMenuScript::Exitpaneloff() {
    clickSound();
    closePopup(Exitpanel);
}

void MainMenuScript::Yes() {
    clickSound();
    engine::QuitRequest::request("the exit question");
}

void MainMenuScript::RateUs() {
    clickSound();
    engine::Log::info("Rate us: store page of " + Constant::Package_Name);
    engine::StorePages::openStorePage(Constant::Package_Name);
}

void MainMenuScript::MoregamesPressed() {
    clickSound();
    engine::StorePages::openMoreGames();
}

void MainMenuScript::ButtonClickSound() { clickSound(); }

// Looks at no progress: all four modes are made pressable and their button texts are hidden.
void MainMenuScript::CheckModeUnlocking() {
    for (ModeButtonInfo* info : {&DeathModeButton, &SurvivalModeButton, &FlagModeButton, &VSModeButton}) {
        if (engine::Button* b = info->buttonRefrence.get()) b->interactable = true;
        if (engine::Text* t = info->buttonText.get()) t->gameObject().setActive(false);
    }
}

// Pads minutes and seconds to two digits: 150 gives 02:30, 185 gives 03:05 and 600 gives 10:00.
// The time must not be negative, or the signs would end up inside the text.
std::string MainMenuScript::matchTimeText(int matchTimeVal) {
    const int minutes = matchTimeVal / 60, seconds = matchTimeVal % 60;
    std::string s = matchTimeVal < 600 ? "0" : "";
    s += std::to_string(minutes);
    s += seconds < 10 ? ":0" : ":";
    s += std::to_string(seconds);
    return s;
}

void MainMenuScript::AssignTimeValues(int matchTimeVal, engine::Text* matchTimeValText) {
    if (matchTimeValText) matchTimeValText->text = matchTimeText(matchTimeVal);
}

void MainMenuScript::CarStartingTexture() {
    // Drawn from a stream of their own, derived from the seed without taking from it: paint in
    // the menu must not change the match a seed replays.
    std::mt19937 draws(static_cast<uint32_t>(engine::Random::currentSeed() ^ 0x5d1c3a7bu));
    // Both ends belong to the range, so kFirstSkinMax itself can be drawn. The generator starts
    // afresh on each call, so the same seed paints the same skins.
    std::uniform_int_distribution<int> skin(kFirstSkinMin, kFirstSkinMax);
    std::vector<std::pair<std::string, int>> skins;
    for (int v = 0; v < kGarageVehicles; ++v) skins.emplace_back(PrefKey::make("Car_", v, "_Skin"), skin(draws));
    Prefs::setMany(skins);
}

void MainMenuScript::OpenGarage() {
    // Returning here keeps the mode selection on screen when there is no garage to take its place.
    if (!vehicleSelectionUi) return;
    show(ModeSelectionMain, false);
    showScreen(vehicleSelectionUi);
}

void MainMenuScript::HideHints() { tutorialWindow(Window::NoScreen); }

void MainMenuScript::OpenVsModePanel() {
    HideHints();
    // Both labels are filled before the panel appears, so it opens with the numbers that the plus
    // and minus buttons will change.
    setText(textModePlayerVS, std::to_string(playerCount) + " VS " + std::to_string(playerCount));
    AssignTimeValues(matchTime, textModeTimeVS.get());
    showScreen(VsModePanel);
}

// Compares with the top entry only: a repeated press adds no second entry, which would cost the
// player an extra Back, but a panel deeper in the stack is pushed again. Hiding the panel left
// behind is the caller's task.
void MainMenuScript::showScreen(const ObjRef& panel) {
    GameObject* p = panel.get();
    if (!p) return;
    if (BackStack::Peek() != p) BackStack::Push(*p);
    p->setActive(true);
}

void MainMenuScript::closePopup(const ObjRef& panel) {
    GameObject* p = panel.get();
    if (!p) return;
    p->setActive(false);
    // If another panel is on top, a pop would remove that panel's entry, so the stack and the hint
    // are left alone.
    if (BackStack::Peek() != p) return;
    BackStack::Pop();
    restoreHint();
}

// soundManager is filled in start(); until then, or in a scene without the sound object, clicks
// are silent.
void MainMenuScript::clickSound() {
    if (::SoundManager* s = soundManager.get()) s->PlaySound(0);
}

void MainMenuScript::tutorialWindow(Window type) {
    if (Tutorial* t = tutorial.get()) t->Window(type, true);
}

// Read from Prefs each time and not kept in a member, so a newly saved mode counts at once;
// without a saved one it is Derby.
int MainMenuScript::savedMode() const { return Prefs::getInt(PrefStrings::ModeSelection, kDerby); }

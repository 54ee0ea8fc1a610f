/*
 * Gives access to two kinds of state: static fields held in memory, which reset puts back, and
 * on/off flags kept in the saved preferences, which are read afresh on every call. A flag counts
 * as set only when its stored number is exactly 1. readField offers values of both kinds as text.
 */
#include "game/state/Constant.h"

#include "engine/store/Prefs.h"

using engine::Prefs;

bool Constant::GetMusicStatus() { return Prefs::getInt(MenuMusic) == 1; }
// True stores 1 and false stores 0, so GetMusicStatus afterwards returns the value passed here.
void Constant::SetMusicStatus(bool off) { Prefs::setInt(MenuMusic, off ? 1 : 0); }
bool Constant::GetSoundStatus() { return Prefs::getInt(Sound) == 1; }
bool Constant::Getfriend1Status() { return Prefs::getInt(Friend1) == 1; }
bool Constant::Getfriend2Status() { return Prefs::getInt(Friend2) == 1; }
bool Constant::GetWifeStatus() { return Prefs::getInt(Wife) == 1; }

// Works on memory only: the saved flags and Package_Name keep their values.
void Constant::reset() {
    currentLevel = 1;
    NumberOfLeveUnlock = 1;
    Selected_Level = 0;
    EnemyTaskLevelBase = 0;
    LevelBaseCoins = 0;
    Isnext = false;
    CurrentScene.clear();
    touchControls = engine::TouchDrivingControls::Show::OnFirstTouch;
}

// Names must match exactly, including case; an unknown one returns false and leaves `out`
// untouched.
bool Constant::readField(const std::string& name, std::string& out) {
    auto b = [](bool v) { return std::string(v ? "true" : "false"); };
    if (name == "currentLevel") out = std::to_string(currentLevel);
    else if (name == "NumberOfLeveUnlock") out = std::to_string(NumberOfLeveUnlock);
    else if (name == "Selected_Level") out = std::to_string(Selected_Level);
    else if (name == "EnemyTaskLevelBase") out = std::to_string(EnemyTaskLevelBase);
    else if (name == "LevelBaseCoins") out = std::to_string(LevelBaseCoins);
    else if (name == "Isnext") out = b(Isnext);
    else if (name == "CurrentScene") out = CurrentScene;
    else if (name == "HomeScreen") out = HomeScreen;
    else if (name == "GameplayScreen") out = GameplayScreen;
    else if (name == "LoadingScreen") out = LoadingScreen;
    else if (name == "Package_Name") out = Package_Name;
    else if (name == "touchControls") out = engine::TouchDrivingControls::showName(touchControls);
    else if (name == "GetMusicStatus") out = b(GetMusicStatus());
    else if (name == "GetSoundStatus") out = b(GetSoundStatus());
    else return false;
    return true;
}

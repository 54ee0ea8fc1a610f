#include "game/menu/MainMenuScript.h"

void MainMenuScript::awake() {}
void MainMenuScript::start() {}
void MainMenuScript::Play() {}
void MainMenuScript::ModeSelection(int) {}
void MainMenuScript::ModePlayerIncrement() {}
void MainMenuScript::ModePlayerDecrement() {}
void MainMenuScript::ModeMatchTimeIncrement() {}
void MainMenuScript::ModeMatchTimeDecrement() {}
void MainMenuScript::ModePanelNext() {}
void MainMenuScript::ModeEnvSelection(int) {}
void MainMenuScript::Selectvehicle() {}
void MainMenuScript::Mode3SceneLoad() {}
void MainMenuScript::WaitForGamePlay() {}
void MainMenuScript::loadGameplayScene() {}
void MainMenuScript::OnBackPressed() {}
void MainMenuScript::OnMusicPressed() {}
void MainMenuScript::SettingPanelon() {}
void MainMenuScript::SettingPaneloff() {}
void MainMenuScript::Exitpanelon() {}
void MainMenuScript::Exitpaneloff() {}
void MainMenuScript::Yes() {}
void MainMenuScript::RateUs() {}
void MainMenuScript::MoregamesPressed() {}
void MainMenuScript::ButtonClickSound() {}
void MainMenuScript::CheckModeUnlocking() {}
void MainMenuScript::AssignTimeValues(int, engine::Text*) {}
void MainMenuScript::CarStartingTexture() {}

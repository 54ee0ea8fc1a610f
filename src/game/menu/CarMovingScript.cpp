#include "game/menu/CarMovingScript.h"

void CarMovingScript::awake() {}
void CarMovingScript::start() {}
void CarMovingScript::onEnable() {}
void CarMovingScript::MoveLeft() {}
void CarMovingScript::MoveRight() {}
void CarMovingScript::unlockCar() {}
void CarMovingScript::DontHaveEnoughCoins() {}
void CarMovingScript::ChangeCarSkin(int) {}
void CarMovingScript::VsModeSelectVehicle() {}
void CarMovingScript::VsModeAssignPlayer() {}
void CarMovingScript::PlayClick() {}
void CarMovingScript::GunsInit() {}
void CarMovingScript::punchase_Gunson() {}
void CarMovingScript::Selectgun(int) {}
void CarMovingScript::Buy_Gun() {}
void CarMovingScript::punchase_Gunsoff() {}

#include "game/menu/Tutorial.h"

void Tutorial::awake() {}
void Tutorial::start() {}
void Tutorial::onEnable() {}
void Tutorial::Window(WindowType, bool) {}
void Tutorial::HideWindow() {}

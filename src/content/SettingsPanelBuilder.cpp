#include "content/SettingsPanelBuilder.h"

engine::GameObject* SettingsPanelBuilder::build(MenuScene&) { return nullptr; }

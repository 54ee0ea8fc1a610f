#include "content/LevelSelectionBuilder.h"

engine::GameObject* LevelSelectionBuilder::build(MenuScene&) { return nullptr; }

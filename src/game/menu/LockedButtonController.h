#pragma once
#include "engine/core/Engine.h"

class MainMenuScript;

// The lock overlay of a self-contained level button (this object): shown while the level
// state derived from the saved "Level" is below `level`.
class LockedButtonController : public engine::Component {
    DERBY_COMPONENT(LockedButtonController)
public:
    int level = 1;
    int LevelNumber = 0;
    bool IsSmallLevel = false, IsMediumLevel = false, IsHighLevel = false;
    engine::Ref<MainMenuScript> menu;

    void awake() override;
    void start() override;
    void refreshLevel();
    void UnlockLevel();
};

#pragma once
#include "engine/core/Engine.h"
#include "engine/ui/Text.h"

class MainMenuScript;

// A self-contained level button: it opens by the Derby levels won and, pressed, remembers
// its level in "selected_level" and enters the match 10 s later.
class LevelButtonController : public engine::Component {
    DERBY_COMPONENT(LevelButtonController)
public:
    static constexpr float kDelaySeconds = 10;

    int level = 1;
    int LevelNumber = 0;
    engine::Ref<engine::Text> LevelText;
    bool IsSmallLevel = false, IsMediumLevel = false, IsHighLevel = false;
    engine::Ref<MainMenuScript> menu;
    engine::Ref<engine::GameObject> loadingScreen;

    void awake() override;
    void start() override;
    // Small-band buttons are pressable once the Derby levels won reach `level`; the others
    // stay as the scene made them.
    void refreshLevel();
    void OnPlayPressed();
    void waitforBigBanner();
};

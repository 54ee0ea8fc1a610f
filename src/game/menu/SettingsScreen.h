#pragma once
#include <string>

#include "engine/core/Engine.h"
#include "engine/ui/Text.h"

class MainMenuScript;

// The settings screen of the menu: window size, full screen, quality, the three volumes,
// the on-screen driving controls and the sound effects. Each change is applied at once
// (window, quality and volumes through the application) and saved at once; a save that
// fails is said on the screen and in the log, and the values stay as chosen. Lives on the
// screen's panel; Back leaves it through the menu's SettingPaneloff.
class SettingsScreen : public engine::Component {
    DERBY_COMPONENT(SettingsScreen)
public:
    // The window sizes offered, smallest first.
    static constexpr int kSizes[][2] = {{800, 600}, {1280, 720}, {1600, 900}, {1920, 1080}};
    static constexpr int kVolumeStep = 10; // per cent

    engine::Ref<engine::Text> windowSizeText, fullscreenText, qualityText, masterText, musicText, effectsText,
        touchText, soundText, statusText;
    engine::Ref<MainMenuScript> menu;

    SettingsScreen();
    void onEnable() override;

    void WindowSizeNext();
    void WindowSizePrevious();
    void FullscreenToggle();
    void QualityUp();
    void QualityDown();
    void MasterUp();
    void MasterDown();
    void MusicUp();
    void MusicDown();
    void EffectsUp();
    void EffectsDown();
    void TouchControlsNext();
    void SoundToggle();
    void Back();
    // Shows the screen (what the menu's SettingPanelon does to its panel).
    void Show();

    // The words shown for the current values.
    static std::string qualityWords(int quality);
    static std::string percentWords(float volume);
    static std::string touchWords(const std::string& show);
    // One volume step up or down from v, on the 10 % grid, held to 0..1.
    static float stepVolume(float v, int steps);
    // The next offered size above (+1) or below (-1) width x height; itself at the ends.
    static void stepSize(int& width, int& height, int steps);

    // Shows the current values (the panel does so whenever it is shown).
    void refresh();

private:
    void changed(); // apply, save, refresh
    void click();
};

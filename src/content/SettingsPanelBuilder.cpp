/*
 * Builds the settings screen under the menu's canvas and wires it to its two scripts.
 * SettingsScreen handles the machine's settings on the left, KeyRebinding the key bindings on the
 * right. Small helpers lay out the rows, tie each button to a method of its script and hand the
 * text that shows a value back to that script, which is how the script can reach it later. The
 * panel fills the canvas, is linked to the menu when there is one, and is left inactive at the
 * end.
 */
#include "content/SettingsPanelBuilder.h"

#include <string>

#include "content/CanvasElements.h"
#include "engine/core/Engine.h"
#include "engine/ui/Button.h"
#include "engine/ui/FocusNavigator.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "game/menu/KeyRebinding.h"
#include "game/menu/MainMenuScript.h"
#include "game/menu/SettingsScreen.h"

using engine::Color;
using engine::GameObject;
using engine::Text;

namespace {

// Laid out for the narrowest window offered (800 x 600 shows 960 x 720 canvas units):
// the machine's settings on the left half, the controls on the right.
constexpr float kLeftX = -450, kRightX = 10, kRowH = 46;
const Color kInk(0.92f, 0.93f, 0.96f, 1);
const Color kDim(0.7f, 0.74f, 0.8f, 1);
const Color kButton(0.85f, 0.45f, 0.1f, 1);

// Takes the left edge, while CanvasElements::text wants the centre, hence left + w / 2. A row's
// label with left -220 and width 190 is centred at -125 and ends at -30, just short of the
// controls that start at -24.
Text& words(const std::string& name, GameObject& parent, float left, float y, float w, const std::string& s, float size,
            Text::Align align = Text::Align::Left, Color color = kInk) {
    Text& t = CanvasElements::text(name, parent, left + w / 2, y, s, size, w, kRowH - 6);
    t.align = align;
    t.color = color;
    return t;
}

// Placed by its left edge like words(). The label is a child text centred on the button; labelOut
// hands it to a caller that has to change it later, as toggle() does.
template <class F>
GameObject& button(const std::string& name, GameObject& parent, float left, float y, float w, const std::string& label,
                   F onPress, Text** labelOut = nullptr) {
    GameObject& obj = CanvasElements::rect(name, parent, left + w / 2, y, w, kRowH - 8);
    obj.addComponent<engine::Image>().color = kButton;
    obj.addComponent<engine::Button>().addListener(std::move(onPress));
    Text& t = CanvasElements::text("Label", obj, 0, 0, label, 22, w, kRowH - 8);
    t.color = Color(0.1f, 0.1f, 0.1f, 1);
    if (labelOut) *labelOut = &t;
    return obj;
}

// A function of the screen, called through its type while it is alive.
template <class T>
auto call(T& target, void (T::*fn)()) {
    // The listener holds a Ref instead of a plain reference because the button may outlive its
    // target; a press then does nothing.
    return [ref = engine::Ref<T>(target), fn] {
        if (T* t = ref.get()) (t->*fn)();
    };
}

// "Label   [-]  value  [+]"
void stepper(GameObject& panel, SettingsScreen& screen, const std::string& name, const std::string& label, float y,
             void (SettingsScreen::*down)(), void (SettingsScreen::*up)(), engine::Ref<Text>& value,
             const char* downWord = "-", const char* upWord = "+") {
    // The row is centred at -230 and 440 wide, so it spans -450 to -10. Its children count from
    // its centre, which makes -220 the row's left edge.
    GameObject& row = CanvasElements::rect(name, panel, kLeftX + 220, y, 440, kRowH);
    words("Label", row, -220, 0, 190, label, 24);
    // Down covers -24 to 28, the value 32 to 162 and Up 166 to 218: gaps of 4, and all inside the
    // row's right edge at 220. Widening one part means moving the others.
    button("DownButton", row, -24, 0, 52, downWord, call(screen, down));
    // 22 so the widest value ("1920 x 1080") stays between the two buttons.
    value = &words("Value", row, 32, 0, 130, "", 22, Text::Align::Center);
    button("UpButton", row, 166, 0, 52, upWord, call(screen, up));
}

// "Label   [ value ]" where pressing the value changes it
void toggle(GameObject& panel, SettingsScreen& screen, const std::string& name, const std::string& label, float y,
            void (SettingsScreen::*press)(), engine::Ref<Text>& value) {
    GameObject& row = CanvasElements::rect(name, panel, kLeftX + 220, y, 440, kRowH);
    words("Label", row, -220, 0, 190, label, 24);
    Text* t = nullptr;
    // Width 242 covers -24 to 218, the same span as a stepper's two buttons and value, so both
    // kinds of row line up. The button's own label serves as the value text.
    button("ToggleButton", row, -24, 0, 242, "", call(screen, press), &t);
    value = t;
}

} // namespace

GameObject* SettingsPanelBuilder::build(MenuScene& scene) {
    // Checked before anything is created, so a scene with no canvas is left untouched and the
    // caller gets null.
    if (!scene.canvas) return nullptr;
    GameObject& canvas = *scene.canvas;
    // The keyboard and the pad reach every screen of the menu through this one.
    if (!canvas.getComponent<engine::FocusNavigator>()) canvas.addComponent<engine::FocusNavigator>();

    GameObject& panel = CanvasElements::rect("SettingsPanel", canvas, 0, 0, 0, 0);
    auto& full = *panel.getComponent<engine::RectTransform>();
    // Anchors at opposite corners with a size of 0 x 0 make the panel follow the canvas at
    // whatever shape the window has.
    full.anchorMin = {0, 0};
    full.anchorMax = {1, 1};
    panel.addComponent<engine::Image>().color = Color(0.05f, 0.06f, 0.09f, 1);
    auto& screen = panel.addComponent<SettingsScreen>();
    // The link runs both ways: the screen knows its menu and the menu knows the panel. The menu
    // may be null, so only the second half is guarded.
    screen.menu = scene.menu;
    if (scene.menu) scene.menu->settingPanel = &panel;

    CanvasElements::text("Title", panel, 0, 310, "SETTINGS", 44, 600, 60);
    words("GameHeading", panel, kLeftX, 250, 440, "Game", 28, Text::Align::Left, kDim);
    // Each later row lowers y by 52 inside its own call, so the order of the calls is the order on
    // screen: 200, 148, 96 and so on down to -164 for the touch row.
    float y = 200;
    stepper(panel, screen, "WindowRow", "Window size", y, &SettingsScreen::WindowSizePrevious,
            &SettingsScreen::WindowSizeNext, screen.windowSizeText, "<", ">");
    toggle(panel, screen, "FullscreenRow", "Full screen", y -= kRowH + 6, &SettingsScreen::FullscreenToggle,
           screen.fullscreenText);
    stepper(panel, screen, "QualityRow", "Quality", y -= kRowH + 6, &SettingsScreen::QualityDown,
            &SettingsScreen::QualityUp, screen.qualityText, "<", ">");
    stepper(panel, screen, "MasterRow", "Master volume", y -= kRowH + 6, &SettingsScreen::MasterDown,
            &SettingsScreen::MasterUp, screen.masterText);
    stepper(panel, screen, "MusicRow", "Music volume", y -= kRowH + 6, &SettingsScreen::MusicDown,
            &SettingsScreen::MusicUp, screen.musicText);
    stepper(panel, screen, "EffectsRow", "Effects volume", y -= kRowH + 6, &SettingsScreen::EffectsDown,
            &SettingsScreen::EffectsUp, screen.effectsText);
    toggle(panel, screen, "SoundRow", "Sound effects", y -= kRowH + 6, &SettingsScreen::SoundToggle, screen.soundText);
    toggle(panel, screen, "TouchRow", "Touch controls", y -= kRowH + 6, &SettingsScreen::TouchControlsNext,
           screen.touchText);
    // Lands at -216, which leaves room above the Back button at -300. A further row would use up
    // 52 of that.
    screen.statusText = &words("Status", panel, kLeftX, y -= kRowH + 6, 440, "", 20, Text::Align::Left,
                               Color(1, 0.82f, 0.2f, 1));

    // Centred at 230, so the column spans 10 to 450 and stays clear of the left one, which ends at
    // -10.
    GameObject& controls = CanvasElements::rect("Controls", panel, kRightX + 220, 0, 440, 720);
    auto& keys = controls.addComponent<KeyRebinding>();
    keys.navigator = canvas.getComponent<engine::FocusNavigator>();
    words("ControlsHeading", controls, -220, 250, 440, "Controls", 28, Text::Align::Left, kDim);
    // Read with the index of KeyRebinding::rows(), so this list needs a name for each of those
    // rows, in the same order.
    const char* rowNames[] = {"GasRow",    "BrakeRow",  "SteerLeftRow", "SteerRightRow", "HandbrakeRow", "BoostRow",
                              "GunRow",    "RocketRow", "ShieldRow",    "RespawnRow",    "LookBackRow",  "PauseRow"};
    const auto& rows = KeyRebinding::rows();
    float ry = 212;
    const float rowStep = 38;
    for (size_t i = 0; i < rows.size(); ++i, ry -= rowStep) {
        GameObject& row = CanvasElements::rect(rowNames[i], controls, 0, ry, 440, rowStep);
        words("Action", row, -220, 0, 150, rows[i].words, 20);
        // Pushed in row order, so keyTexts[i] belongs to the same binding as Change(i).
        keys.keyTexts.push_back(&words("Keys", row, -66, 0, 180, "", 20, Text::Align::Left, kDim));
        // Copied per row, since the listener runs long after the loop counter is gone.
        const int index = static_cast<int>(i);
        // Made by hand because button() takes its height from kRowH: 38, as tall as a whole row
        // here. This one is 32 high.
        GameObject& change = CanvasElements::rect("ChangeButton", row, 170, 0, 100, rowStep - 6);
        change.addComponent<engine::Image>().color = kButton;
        change.addComponent<engine::Button>().addListener([ref = engine::Ref<KeyRebinding>(keys), index] {
            if (KeyRebinding* k = ref.get()) k->Change(index);
        });
        CanvasElements::text("Label", change, 0, 0, "Change", 20, 100, rowStep - 6).color = Color(0.1f, 0.1f, 0.1f, 1);
    }
    // ry has already stepped past the last row. With twelve rows it is 212 - 12 * 38 = -244, which
    // puts the status at -248 and the reset button at -294.
    keys.statusText = &words("Status", controls, -220, ry - 4, 440, "", 20, Text::Align::Left, Color(1, 0.82f, 0.2f, 1));
    button("ResetButton", controls, -220, ry - 50, 230, "Reset to Defaults", call(keys, &KeyRebinding::ResetToDefaults));

    GameObject& back = button("BackButton", panel, kLeftX, -300, 160, "Back", call(screen, &SettingsScreen::Back));
    back.getComponent<engine::Button>()->cancel = true;

    panel.setActive(false);
    return &panel;
}

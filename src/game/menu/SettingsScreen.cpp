/*
 * Lets the player change window, quality, volume, touch control and sound settings, and shows the
 * current values as text. Most buttons follow one path: click sound, edit of the shared
 * UserSettings values in place, then changed(), which applies, saves and redraws. The sound switch
 * differs, as it is kept in Prefs and needs only a redraw. Scripts reach the same operations and
 * values through the names exposed in the constructor.
 */
#include "game/menu/SettingsScreen.h"

#include <algorithm>
#include <cmath>

#include "engine/core/QualitySettings.h"
#include "engine/platform/UserSettings.h"
#include "engine/store/Prefs.h"
#include "engine/vehicle/TouchDrivingControls.h"
#include "game/audio/SoundManager.h"
#include "game/menu/MainMenuScript.h"
#include "game/state/Constant.h"
#include "game/state/Tags.h"

using engine::UserSettings;

namespace {

// Indexed by the quality number, so the order has to follow the levels 0 to 3.
constexpr const char* kQualityWords[] = {"Low", "Medium", "High", "Ultra"};
// The order in which TouchControlsNext cycles; the words are also what is stored and parsed, so
// they must stay as touchWords and parseShow know them.
constexpr const char* kTouchOrder[] = {"auto", "always", "never"};

void setText(const engine::Ref<engine::Text>& t, const std::string& s) {
    if (engine::Text* text = t.get()) text->text = s;
}

// A choice stored in the user settings wins; while there is none, the value in Constant is
// reported under its name.
std::string currentTouch() {
    const std::string& chosen = UserSettings::values().touchControls;
    return chosen.empty() ? engine::TouchDrivingControls::showName(Constant::touchControls) : chosen;
}

} // namespace

// Exposed at once: the screen is built hidden, and scripts reach it before it is shown.
SettingsScreen::SettingsScreen() {
    expose("WindowSizeNext", [this](const engine::Args&) { WindowSizeNext(); });
    expose("WindowSizePrevious", [this](const engine::Args&) { WindowSizePrevious(); });
    expose("FullscreenToggle", [this](const engine::Args&) { FullscreenToggle(); });
    expose("QualityUp", [this](const engine::Args&) { QualityUp(); });
    expose("QualityDown", [this](const engine::Args&) { QualityDown(); });
    expose("MasterUp", [this](const engine::Args&) { MasterUp(); });
    expose("MasterDown", [this](const engine::Args&) { MasterDown(); });
    expose("MusicUp", [this](const engine::Args&) { MusicUp(); });
    expose("MusicDown", [this](const engine::Args&) { MusicDown(); });
    expose("EffectsUp", [this](const engine::Args&) { EffectsUp(); });
    expose("EffectsDown", [this](const engine::Args&) { EffectsDown(); });
    expose("TouchControlsNext", [this](const engine::Args&) { TouchControlsNext(); });
    expose("SoundToggle", [this](const engine::Args&) { SoundToggle(); });
    expose("Back", [this](const engine::Args&) { Back(); });
    expose("Show", [this](const engine::Args&) { Show(); });
    // The getters below capture this reference and read through it at each call, so scripts see
    // the present values and not those from construction.
    const auto& v = UserSettings::values();
    exposeField("width", [&v] { return engine::Value(v.width); });
    exposeField("height", [&v] { return engine::Value(v.height); });
    exposeField("fullscreen", [&v] { return engine::Value(v.fullscreen); });
    exposeField("quality", [&v] { return engine::Value(v.quality); });
    // Rounds rather than truncates, since a float such as 0.7 may lie slightly off its decimal
    // value.
    auto percent = [](float f) { return engine::Value(static_cast<int>(std::lround(f * 100))); };
    exposeField("master", [&v, percent] { return percent(v.masterVolume); });
    exposeField("music", [&v, percent] { return percent(v.musicVolume); });
    exposeField("effects", [&v, percent] { return percent(v.effectsVolume); });
    exposeField("touchControls", [] { return engine::Value(currentTouch()); });
    exposeField("status", [this] { return engine::Value(statusText ? statusText->text : std::string()); });
}

void SettingsScreen::onEnable() {
    // Shown over whatever screen opened it, and in front of it for the keyboard's Esc.
    if (engine::Transform* parent = transform().parent()) transform().setSiblingIndex(parent->childCount() - 1);
    // Drops a save failure message left from the last time the screen was open.
    setText(statusText, "");
    refresh();
}

// Clamping keeps an out-of-range number inside the four words: 7 reads as "Ultra", -1 as "Low".
std::string SettingsScreen::qualityWords(int quality) { return kQualityWords[std::clamp(quality, 0, 3)]; }

std::string SettingsScreen::percentWords(float volume) {
    return std::to_string(static_cast<int>(std::lround(std::clamp(volume, 0.0f, 1.0f) * 100))) + " %";
}

std::string SettingsScreen::touchWords(const std::string& show) {
    if (show == "always") return "Always";
    if (show == "never") return "Never";
    return "Auto";
}

float SettingsScreen::stepVolume(float v, int steps) {
    const double percent = std::clamp(static_cast<double>(v), 0.0, 1.0) * 100;
    // Off the grid (a hand-edited 0.85), the first step lands on the grid.
    const double grid = steps > 0 ? std::floor(percent / kVolumeStep + 1e-6) : std::ceil(percent / kVolumeStep - 1e-6);
    const double next = std::clamp((grid + steps) * kVolumeStep, 0.0, 100.0);
    return static_cast<float>(next / 100);
}

// Steps through kSizes, which must run from small to large area. A listed size moves by index and
// stays put at either end. An unlisted one goes to the nearest entry in the chosen direction: the
// first with a larger area going up, the last with a smaller area going down.
void SettingsScreen::stepSize(int& width, int& height, int steps) {
    constexpr int n = static_cast<int>(std::size(kSizes));
    const long area = static_cast<long>(width) * height;
    int at = -1; // the offered size this one is, if any
    for (int i = 0; i < n; ++i)
        if (kSizes[i][0] == width && kSizes[i][1] == height) at = i;
    int next = -1;
    if (at >= 0) {
        next = std::clamp(at + steps, 0, n - 1);
    } else if (steps > 0) {
        for (int i = 0; i < n && next < 0; ++i)
            if (static_cast<long>(kSizes[i][0]) * kSizes[i][1] > area) next = i;
    } else {
        for (int i = n - 1; i >= 0 && next < 0; --i)
            if (static_cast<long>(kSizes[i][0]) * kSizes[i][1] < area) next = i;
    }
    // Reached only by an unlisted size, for instance one larger than every entry when stepping up;
    // width and height are then left as they are.
    if (next < 0) return; // already beyond the list's end
    width = kSizes[next][0];
    height = kSizes[next][1];
}

void SettingsScreen::refresh() {
    const auto& v = UserSettings::values();
    setText(windowSizeText, std::to_string(v.width) + " x " + std::to_string(v.height));
    setText(fullscreenText, v.fullscreen ? "On" : "Off");
    setText(qualityText, qualityWords(v.quality));
    setText(masterText, percentWords(v.masterVolume));
    setText(musicText, percentWords(v.musicVolume));
    setText(effectsText, percentWords(v.effectsVolume));
    setText(touchText, touchWords(currentTouch()));
    // The flag is inverted: a true status means the sound is silenced, hence "Off".
    setText(soundText, Constant::GetSoundStatus() ? "Off" : "On");
}

// Stays silent without an error when no object carries the tag or it has no SoundManager.
void SettingsScreen::click() {
    if (engine::GameObject* s = engine::findWithTag(Tags::Sound))
        if (auto* sound = s->getComponent<SoundManager>()) sound->PlaySound(0);
}

// Called after each edit of the user settings. Applying comes before saving, so a change takes
// effect for this session even if it cannot be written.
void SettingsScreen::changed() {
    UserSettings::apply();
    std::string error;
    if (UserSettings::save(&error)) {
        setText(statusText, "");
    } else {
        engine::Log::warning("Settings not saved: " + error);
        setText(statusText, "Not saved (the log says why)");
    }
    // Leaves statusText alone, so the message set above remains visible.
    refresh();
}

void SettingsScreen::WindowSizeNext() {
    click();
    auto& v = UserSettings::values();
    // Width and height are passed by reference, so the stored settings themselves are edited.
    stepSize(v.width, v.height, 1);
    changed();
}

void SettingsScreen::WindowSizePrevious() {
    click();
    auto& v = UserSettings::values();
    stepSize(v.width, v.height, -1);
    changed();
}

void SettingsScreen::FullscreenToggle() {
    click();
    UserSettings::values().fullscreen = !UserSettings::values().fullscreen;
    changed();
}

void SettingsScreen::QualityUp() {
    click();
    auto& q = UserSettings::values().quality;
    // At 3 the sum 4 is clamped back to 3, so the top level does not wrap round to the lowest.
    q = std::clamp(q + 1, 0, 3);
    changed();
}

void SettingsScreen::QualityDown() {
    click();
    auto& q = UserSettings::values().quality;
    q = std::clamp(q - 1, 0, 3);
    changed();
}

void SettingsScreen::MasterUp() {
    click();
    UserSettings::values().masterVolume = stepVolume(UserSettings::values().masterVolume, 1);
    changed();
}
void SettingsScreen::MasterDown() {
    click();
    UserSettings::values().masterVolume = stepVolume(UserSettings::values().masterVolume, -1);
    changed();
}
void SettingsScreen::MusicUp() {
    click();
    UserSettings::values().musicVolume = stepVolume(UserSettings::values().musicVolume, 1);
    changed();
}
void SettingsScreen::MusicDown() {
    click();
    UserSettings::values().musicVolume = stepVolume(UserSettings::values().musicVolume, -1);
    changed();
}
void SettingsScreen::EffectsUp() {
    click();
    UserSettings::values().effectsVolume = stepVolume(UserSettings::values().effectsVolume, 1);
    changed();
}
void SettingsScreen::EffectsDown() {
    click();
    UserSettings::values().effectsVolume = stepVolume(UserSettings::values().effectsVolume, -1);
    changed();
}

void SettingsScreen::TouchControlsNext() {
    click();
    const std::string now = currentTouch();
    size_t i = 0;
    while (i < std::size(kTouchOrder) && now != kTouchOrder[i]) ++i;
    // From "never", i is 2 and (2 + 1) % 3 gives 0, "auto". A word not in the list leaves i at 3,
    // and 4 % 3 gives 1, "always", so the index is valid in either case.
    const std::string next = kTouchOrder[(i + 1) % std::size(kTouchOrder)];
    UserSettings::values().touchControls = next;
    // Updates the running value along with the stored word; if the word did not parse, the old
    // value would stay.
    if (auto show = engine::TouchDrivingControls::parseShow(next)) Constant::touchControls = *show;
    changed();
}

void SettingsScreen::SoundToggle() {
    // "Sound" = 1 silences the effects; the click is heard when they come back on.
    engine::Prefs::setInt(Constant::Sound, Constant::GetSoundStatus() ? 0 : 1);
    click();
    // This switch is not part of UserSettings, so there is nothing to apply or save through
    // changed().
    refresh();
}

void SettingsScreen::Back() {
    // The menu's own way of closing it (its click sound included), then closed here too, so
    // the screen also leaves where no menu controller is around.
    if (MainMenuScript* m = menu.get()) m->SettingPaneloff();
    else click();
    gameObject().setActive(false);
}

// Activating the object leads to onEnable, which brings the screen to the front and fills in its
// texts.
void SettingsScreen::Show() { gameObject().setActive(true); }

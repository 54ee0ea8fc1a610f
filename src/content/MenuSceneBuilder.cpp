#include "content/MenuSceneBuilder.h"

#include "content/CanvasElements.h"
#include "content/GarageBuilder.h"
#include "content/LevelSelectionBuilder.h"
#include "content/MenuIntroBuilder.h"
#include "content/SettingsPanelBuilder.h"
#include "engine/audio/AudioSource.h"
#include "engine/audio/ClipSynth.h"
#include "engine/core/Engine.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "game/menu/MainMenuScript.h"
#include "game/menu/StartScreen.h"
#include "game/menu/Tutorial.h"
#include "game/state/Constant.h"
#include "game/state/MainMenuHandler.h"
#include "game/state/Tags.h"

using namespace engine;

namespace {

// A canvas element with an optional fill and label.
GameObject& element(GameObject& parent, const std::string& name, Vector2 pos, Vector2 size, Color fill,
                    const std::string& label = "", float fontSize = 28) {
    GameObject& o = CanvasElements::rect(name, parent, pos.x, pos.y, size.x, size.y);
    if (fill.a > 0) o.addComponent<Image>().color = fill;
    if (!label.empty()) {
        auto& t = o.addComponent<Text>();
        t.text = label;
        t.fontSize = fontSize;
    }
    return o;
}

} // namespace

void MenuSceneBuilder::build() {
    GameObject& canvas = GameObject::create("Canvas");
    canvas.setTag(Tags::Menu);
    auto& full = canvas.addComponent<RectTransform>();
    full.anchorMin = {0, 0};
    full.anchorMax = {1, 1};
    full.sizeDelta = {0, 0};
    MenuScene scene;
    scene.canvas = &canvas;
    scene.menu = &canvas.addComponent<MainMenuScript>();
    scene.tutorial = &GameObject::create("Tutorial").addComponent<Tutorial>();
    MenuIntroBuilder::build(scene);
    LevelSelectionBuilder::build(scene);
    GarageBuilder::build(scene);
    SettingsPanelBuilder::build(scene);
    GameObject& title = element(canvas, "TitlePanel", {0, 0}, {1280, 720}, {0.06f, 0.07f, 0.1f, 0.85f});
    title.addComponent<MainMenuHandler>();
    element(title, "Title", {0, 200}, {900, 90}, Color::clear(), "DEMOLITION DERBY", 64);
    element(title, "Hint", {0, 120}, {900, 40}, Color::clear(), "Ram them, wreck them, be the last one driving", 24);
    GameObject& loading = element(canvas, "LoadingPanel", {0, 0}, {1280, 720}, {0, 0, 0, 0.9f}, "LOADING...", 48);
    loading.setActive(false);
    auto& screen = title.addComponent<StartScreen>();
    screen.loadingPanel = &loading;
    // Menu music, unless the player switched it off ("MenuMusic" = 1).
    auto& music = GameObject::create("MenuMusic").addComponent<AudioSource>();
    music.clip = ClipSynth::arpeggio("menu-music", {220.0f, 277.2f, 329.6f, 440.0f, 329.6f, 277.2f}, 0.28f);
    music.loop = true;
    music.volume = 0.35f;
    music.playOnAwake = !Constant::GetMusicStatus();
    GameObject& playObject = element(title, "PlayButton", {0, -80}, {320, 90}, {0.85f, 0.45f, 0.1f, 1}, "PLAY", 40);
    auto& play = playObject.addComponent<Button>();
    play.addListener([ref = Ref<StartScreen>(screen)] {
        if (ref) ref->Play();
    });
}


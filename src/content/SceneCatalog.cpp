#include "content/SceneCatalog.h"

#include "engine/core/Engine.h"
#include "content/GameplaySceneBuilder.h"
#include "engine/ui/Button.h"
#include "game/audio/SoundManager.h"
#include "game/menu/StartScreen.h"
#include "game/state/GameState.h"
#include "game/state/Loading.h"
#include "game/state/MainMenuHandler.h"
#include "game/state/Tags.h"

using namespace engine;

namespace {

GameObject& child(GameObject& parent, const std::string& name) { return GameObject::create(name, &parent.transform()); }

void buildStartup() {
    GameObject::create("GameState").addComponent<GameState>();
    SoundManager::createOn(GameObject::create("SoundManager"));
}

void buildMainMenu() {
    GameObject& canvas = GameObject::create("Canvas");
    canvas.setTag(Tags::Menu);
    GameObject& title = child(canvas, "TitlePanel");
    title.addComponent<MainMenuHandler>();
    GameObject& loading = child(canvas, "LoadingPanel");
    loading.setActive(false);
    auto& screen = title.addComponent<StartScreen>();
    screen.loadingPanel = &loading;
    auto& play = child(title, "PlayButton").addComponent<Button>();
    play.addListener([ref = Ref<StartScreen>(screen)] {
        if (ref) ref->Play();
    });
}

void buildLoading() { GameObject::create("Loading").addComponent<Loading>(); }

} // namespace

void SceneCatalog::registerAll(Runtime& rt) {
    rt.registerScene(Startup, buildStartup);
    rt.registerScene("MainMenu", buildMainMenu);
    rt.registerScene("Loading", buildLoading);
    rt.registerScene("GamePlayNew", GameplaySceneBuilder::build);
}

/*
 * Registers a builder function with the runtime for each of the four scenes, keyed by name. The
 * menu and gameplay scenes have builders of their own, while the startup and loading scenes are
 * put together here from a few objects.
 */
#include "content/SceneCatalog.h"

#include "engine/core/Engine.h"
#include "content/GameplaySceneBuilder.h"
#include "content/MenuSceneBuilder.h"
#include "game/ads/AdsCallingManager.h"
#include "game/audio/SoundManager.h"
#include "game/state/GameState.h"
#include "game/state/Loading.h"

using namespace engine;

namespace {

void buildStartup() {
    GameObject::create("GameState").addComponent<GameState>();
    SoundManager::createOn(GameObject::create("SoundManager"));
    GameObject::create("AdsCallingManager").addComponent<AdsCallingManager>();
}

void buildLoading() { GameObject::create("Loading").addComponent<Loading>(); }

} // namespace

void SceneCatalog::registerAll(Runtime& rt) {
    // Registering only stores the function; no scene is built by this call itself.
    rt.registerScene(Startup, buildStartup);
    rt.registerScene("MainMenu", MenuSceneBuilder::build);
    rt.registerScene("Loading", buildLoading);
    rt.registerScene("GamePlayNew", GameplaySceneBuilder::build);
}

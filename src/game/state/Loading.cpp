#include "game/state/Loading.h"

#include "game/state/Constant.h"

void Loading::start() {
    // Nothing named: go home rather than sit in the transit scene for ever.
    if (Constant::CurrentScene.empty()) {
        engine::Log::warning("Loading: no scene to open; opening " + Constant::HomeScreen);
        Constant::CurrentScene = Constant::HomeScreen;
    }
    engine::SceneManager::load(Constant::CurrentScene);
}

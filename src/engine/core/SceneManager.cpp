/*
 * Passes scene loads and the active scene's name through to the current Runtime.
 */
#include "engine/core/SceneManager.h"

#include "engine/core/Runtime.h"

namespace engine {

void SceneManager::load(const std::string& name) { Runtime::get().loadScene(name); }
const std::string& SceneManager::activeSceneName() { return Runtime::get().activeScene(); }

} // namespace engine

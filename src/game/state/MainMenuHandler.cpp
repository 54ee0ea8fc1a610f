/*
 * Drives two optional components purely by operation name, so it needs none of their types.
 * Enabling the panel asks both to show their content, and disabling it hides the icons again;
 * start looks up whichever reference the scene left empty.
 */
#include "game/state/MainMenuHandler.h"

#include "game/state/Operations.h"

void MainMenuHandler::awake() {
    expose(Operations::HideIcons, [this](const engine::Args&) { HideIcons(); });
}

void MainMenuHandler::start() {
    auto& rt = engine::Runtime::get();
    bool found = false;
    if (!jp) found |= static_cast<bool>(jp = rt.findObjectOfTypeName(Operations::jsonParsingType));
    // Each lookup runs only for an empty reference, so one set in the scene is kept.
    if (!cb) found |= static_cast<bool>(cb = rt.findObjectOfTypeName(Operations::VelmiraManagerType));
    // The first enable ran before these were found.
    if (found) onEnable();
}

void MainMenuHandler::onEnable() {
    if (engine::Component* m = cb.get()) m->callOperation(Operations::showVelmira);
    if (engine::Component* f = jp.get()) f->callOperation(Operations::showIcons); // raises showiconinmainmenu itself
}

void MainMenuHandler::onDisable() { HideIcons(); }

void MainMenuHandler::HideIcons() {
    if (engine::Component* f = jp.get()) f->callOperation(Operations::HideIcons);
}

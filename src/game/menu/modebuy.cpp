/*
 * Sets a mode button's usable state and caption from the level progress count, read at start and
 * whenever modeunlock is called; progress made in between needs another call.
 */
#include "game/menu/modebuy.h"

#include "engine/ui/Text.h"
#include "game/menu/LevelProgress.h"

void modebuy::start() { modeunlock(); }

void modebuy::modeunlock() {
    engine::Button* button = gunsmode.get();
    if (!button) return;
    const bool open = LevelProgress::UnlockMode1Levels() >= kLevelsToUnlock;
    button->interactable = open;
    engine::Transform& t = button->transform();
    if (t.childCount() > 0)
        if (auto* caption = t.getChild(0)->gameObject().getComponent<engine::Text>())
            caption->text = open ? " " : kLockedCaption;
}

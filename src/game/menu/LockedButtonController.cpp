/*
 * Shows or hides its own object by comparing `level` with Constant's level numbers, at start() and
 * on each refreshLevel(); UnlockLevel() hides it until a later refresh decides anew.
 */
#include "game/menu/LockedButtonController.h"

#include "game/state/Constant.h"

void LockedButtonController::awake() {
    expose("UnlockLevel", [this](const engine::Args&) { UnlockLevel(); });
}

void LockedButtonController::start() { refreshLevel(); }

void LockedButtonController::refreshLevel() {
    LevelNumber = level;
    // Bands in order small, medium, high; a later band's answer replaces an earlier one.
    bool decided = false, locked = false;
    if (IsSmallLevel) {
        locked = Constant::currentLevel < level;
        decided = true;
    }
    if (IsMediumLevel) {
        // With currentLevel 23 the comparison uses 23; with currentLevel 14 it uses
        // NumberOfLeveUnlock instead.
        const int reference = Constant::currentLevel >= 20 ? Constant::currentLevel : Constant::NumberOfLeveUnlock;
        locked = reference < level;
        decided = true;
    }
    if (IsHighLevel) {
        const int reference = Constant::currentLevel >= 30 ? Constant::currentLevel : Constant::NumberOfLeveUnlock;
        locked = reference < level;
        decided = true;
    }
    // With no band set, the object stays as the scene made it.
    if (decided) gameObject().setActive(locked);
}

void LockedButtonController::UnlockLevel() { gameObject().setActive(false); }

/*
 * Hides its object `seconds` after each enable, restarting any pending countdown.
 */
#include "game/utilities/AutoHide.h"

void AutoHide::onEnable() {
    cancelInvoke("Hide");
    invoke("Hide", seconds, [this] { gameObject().setActive(false); });
}

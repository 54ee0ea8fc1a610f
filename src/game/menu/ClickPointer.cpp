/*
 * Registers the empty click handler by name as soon as it is constructed.
 */
#include "game/menu/ClickPointer.h"

#include "game/menu/Tutorial.h"

ClickPointer::ClickPointer() {
    expose("OnPointerClick", [this](const engine::Args&) { OnPointerClick(); });
}

#include "game/tutorial/TextDisableHandler.h"

TextDisableHandler::TextDisableHandler() {
    expose("Disablenow", [this](const engine::Args&) { Disablenow(); });
}

void TextDisableHandler::onEnable() {
    // Shown again before the last one ran out: the new showing gets its full time.
    cancelInvoke("Disablenow");
    invoke("Disablenow", kSeconds, [this] { Disablenow(); });
}

void TextDisableHandler::Disablenow() { gameObject().setActive(false); }

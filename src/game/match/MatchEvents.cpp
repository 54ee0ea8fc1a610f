#include "game/match/MatchEvents.h"

#include "game/match/GamePlayHud.h"
#include "game/utilities/ComponentCalls.h"

engine::Component* MatchEvents::findHud() {
    // By type name and a checked cast, so a stand-in HUD of a test is found as well.
    for (engine::Component* c : ComponentCalls::findAllInScene(GamePlayHud::kTypeName))
        if (of(c)) return c;
    return nullptr;
}

MatchEvents* MatchEvents::of(engine::Component* hud) { return dynamic_cast<MatchEvents*>(hud); }

#include "game/match/FinalScene.h"

#include "engine/store/Prefs.h"
#include "game/state/PrefStrings.h"

void FinalScene::start() {
    for (auto& car : playerCars)
        if (engine::GameObject* o = car.get()) o->setActive(false);
    const int selected = engine::Prefs::getInt(PrefStrings::SelectedBus, 0);
    // A vehicle index beyond the list shows none rather than reading past it.
    if (selected >= 0 && selected < static_cast<int>(playerCars.size()))
        if (engine::GameObject* o = playerCars[selected].get()) o->setActive(true);
}

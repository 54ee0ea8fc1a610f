#include "game/menu/ShowCoins.h"

#include <algorithm>

#include "engine/store/Prefs.h"

void ShowCoins::start() { refresh(); }
void ShowCoins::onEnable() { refresh(); }

void ShowCoins::refresh() {
    if (!CoinText) return;
    // Shown without a sign: a negative saved number (never written by the game) reads as 0.
    CoinText->text = std::to_string(std::max(0, engine::Prefs::getInt(PlayerPrefString, 0)));
}
